#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The tree kit: loads tree descriptions, computes their geometry from a seed and answers geometry, level of
// detail, leaf tables and collision objects for a tree and for its instances. The file format and the
// placeholder rule are described in README.md. Everything is single-threaded.

// The alpha-test value (0..255) of a part shown in full: its texels are drawn where their alpha reaches
// value / 255. Low enough that the thin parts of a leaf card, which the smaller mip levels average down,
// still pass at a distance; a leaf level that fades out rises from it towards 255.
constexpr float TREEKIT_SHOWN_ALPHA = 80.0f;

// Branches (trunk) and fronds: all vertices of every level in one array; the asked level's one strip.
struct STreeKitIndexed {
    int32_t level = 0;       // the level filled in (asked, or the tree's current one)
    float alphaValue = 0.0f; // alpha-test value: TREEKIT_SHOWN_ALPHA when drawn, 0 hidden
    uint32_t vertexCount = 0;
    const float* positions = nullptr;   // 3 per vertex
    const float* normals = nullptr;     // 3 per vertex
    const float* texCoords0 = nullptr;  // 2 per vertex
    const float* texCoords1 = nullptr;  // 2 per vertex
    const uint8_t* windWeights = nullptr;      // 0 at the foot of the tree, rising with height
    const float* windMatrixValues = nullptr;   // 0..3, which wind matrix moves the vertex
    const float* tangents = nullptr;    // 3 per vertex (null for fronds)
    const float* binormals = nullptr;   // 3 per vertex (null for fronds)
    uint32_t stripCount = 0;            // 0 or 1
    const uint16_t* strip = nullptr;    // 16-bit indices of the level's strip
    uint32_t stripLength = 0;
};

// One leaf level. A tree query fills slot 0 only; an instance fills both slots, the two levels it blends.
struct STreeKitLeaves {
    int32_t level = -1;
    bool visible = false;
    float alphaValue = 0.0f;  // alpha-test value: TREEKIT_SHOWN_ALPHA, rising to 255 as the level fades
    uint32_t leafCount = 0;
    const float* centres = nullptr;          // 3 per leaf
    const float* normals = nullptr;          // 3 per leaf
    const uint8_t* clusterIndices = nullptr; // row block of the leaf table
    const float* texCoords = nullptr;        // 8 per leaf: u, v of corners 0 to 3
    const uint8_t* windWeights = nullptr;
    const float* windMatrixValues = nullptr;
};

struct STreeKitBillboard {
    bool visible = false;
    float alphaValue = 0.0f;  // opacity 0..255 (the billboard fades in)
    float corners[12] = {};   // 4 corners relative to the tree position, x y z each
    float texCoords[8] = {};  // u, v of the 4 corners
};

struct STreeKitGeometry {
    STreeKitIndexed branches;
    STreeKitIndexed fronds;
    STreeKitLeaves leaves[2];
    STreeKitBillboard billboard;
};

// Category bits of a geometry query.
enum : uint32_t {
    TREEKIT_BRANCHES = 1,
    TREEKIT_FRONDS = 2,
    TREEKIT_LEAVES = 4,
    TREEKIT_BILLBOARD = 8,
    TREEKIT_ALL = 15,
};

struct STreeKitTextures {
    const char* branch = nullptr;     // never null (may be empty)
    const char* composite = nullptr;  // never null (may be empty)
    const char* shadow = nullptr;     // null when the file names none
};

// What ComputeLodLevel found: the leaf level drawn in full detail terms, and the cross-fade between the two
// leaf slots (255: slot 0 alone).
struct STreeKitLod {
    float lod = 1.0f;  // 1 full detail .. 0 lowest
    int32_t level = 0;
    uint8_t fade = 255;
    bool billboard = false;
};

// Collision object types.
enum : int32_t { TREEKIT_SPHERE = 0, TREEKIT_UPRIGHT_BOX = 1, TREEKIT_BOX = 2 };

class ITreeKitTree {
public:
    virtual ~ITreeKitTree() = default;

    // Reads a tree description; false (with the kit's error text) for an empty block or a malformed one of
    // the kit's format. Any other block loads as a placeholder tree.
    virtual bool LoadTree(const uint8_t* data, uint32_t size) = 0;

    virtual void SetBranchLightingMethod(int method) = 0;
    virtual void SetLeafLightingMethod(int method) = 0;
    virtual void SetFrondLightingMethod(int method) = 0;
    virtual void SetBranchWindMethod(int method) = 0;
    virtual void SetLeafWindMethod(int method) = 0;
    virtual void SetFrondWindMethod(int method) = 0;
    virtual void SetNumLeafRockingGroups(int groups) = 0;
    // A size of 0 keeps the file's; variance widens it by up to ± variance, drawn from the seed.
    virtual void SetTreeSize(float size, float variance) = 0;

    // Builds the geometry; the same bytes and seed give the same tree. False (with the kit's error text) only
    // when no tree was loaded. `reserved` is unused (pass null); `compositeLeaves` is accepted for the callers.
    virtual bool Compute(const void* reserved, uint32_t seed, int compositeLeaves) = 0;

    virtual void GetBoundingBox(float box[6]) const = 0;  // min x y z, max x y z
    virtual void GetTextures(STreeKitTextures& textures) const = 0;

    virtual void SetLodLimits(float nearDistance, float farDistance) = 0;
    virtual void SetLodLevel(float lod) = 0;  // 1 full detail .. 0 lowest
    virtual int32_t GetBranchLodLevelCount() const = 0;
    virtual int32_t GetFrondLodLevelCount() const = 0;
    virtual int32_t GetLeafLodLevelCount() const = 0;
    // Fills the categories of `mask`; a level of -1 takes the current one (an instance's from ComputeLodLevel).
    virtual void GetGeometry(STreeKitGeometry& geometry, uint32_t mask, int32_t branchLevel = -1,
                             int32_t frondLevel = -1, int32_t leafLevel = -1) = 0;
    virtual void DeleteBranchGeometry() = 0;
    virtual void DeleteFrondGeometry() = 0;
    virtual void DeleteTransientData() = 0;

    // The camera-facing leaf corners for the kit's camera: cluster × 4 + corner rows of four floats (at most
    // 48 rows); `size` is the number of floats. Valid until the next call or DeleteTransientData.
    virtual const float* GetLeafBillboardTable(uint32_t& size) = 0;
    // One size factor per leaf level (fewer leaves, larger cards).
    virtual const float* GetLeafLodSizeAdjustments() const = 0;

    virtual int32_t GetCollisionObjectCount() const = 0;
    virtual void GetCollisionObject(int32_t index, int32_t& type, float position[3], float dimensions[3]) const = 0;

    virtual void SetTreePosition(float x, float y, float z) = 0;
    virtual const float* GetTreePosition() const = 0;
    // A new instance of the computed tree sharing its geometry, at the tree's position until moved. Null for a
    // tree not computed. The instance must not outlive the kit.
    virtual std::unique_ptr<ITreeKitTree> MakeInstance() = 0;
    virtual bool IsInstance() const = 0;
    // Level of detail from the distance between the kit's camera and this tree's position. No allocation.
    virtual STreeKitLod ComputeLodLevel() = 0;
};

class ITreeKit {
public:
    virtual ~ITreeKit() = default;

    virtual std::unique_ptr<ITreeKitTree> CreateTree() = 0;

    // Negates v of every texture coordinate pair computed afterwards.
    virtual void SetTextureFlip(bool flip) = 0;
    // On: an extra, empty level of detail behind the last one, taken beyond the far distance.
    virtual void SetDropToBillboard(bool drop) = 0;
    // Drives level of detail (position) and the leaf table's orientation (direction).
    virtual void SetCamera(const float position[3], const float direction[3]) = 0;
    virtual const std::string& GetCurrentError() const = 0;
};

// The kit. Trees and instances it creates keep a reference to it.
std::unique_ptr<ITreeKit> CreateTreeKit();
