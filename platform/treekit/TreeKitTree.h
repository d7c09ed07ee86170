/*
 * Declares one tree of a kit and the buffers that hold its computed form. What belongs to a single
 * tree, such as its position, detail level, lighting and wind choices and leaf table, lives in the
 * tree object. The computed geometry sits apart, behind a shared pointer, so several tree objects
 * can refer to one result without copying the vertex arrays. The kit's settings are held by
 * reference, so a change made there is seen by the trees built on them without passing it on.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TreeKit.h"
#include "TreeKitDescription.h"

// The kit-wide settings every tree of a kit reads.
struct STreeKitSettings {
    bool textureFlip = false;
    bool dropToBillboard = false;
    float cameraPosition[3] = {0.0f, 0.0f, 0.0f};
    float cameraDirection[3] = {1.0f, 0.0f, 0.0f};
    std::string error;
};

// Branch or frond vertices of all levels, and one strip per level.
struct STreeKitIndexedData {
    uint32_t vertexCount = 0;
    std::vector<float> positions, normals, texCoords0, texCoords1, tangents, binormals, windMatrixValues;
    std::vector<uint8_t> windWeights;
    // Indices are 16 bits wide, so a strip can address vertices 0 to 65535 and no more. The strips
    // of all levels index the same vertex arrays above.
    std::vector<std::vector<uint16_t>> strips;
};

// Every leaf of the tree; level i draws the first counts[i].
struct STreeKitLeafData {
    std::vector<float> centres, normals, texCoords, windMatrixValues;
    std::vector<uint8_t> clusterIndices, windWeights;
    // Since a level is a prefix of the shared arrays, the order of the leaves matters: with counts
    // {100, 40}, level 1 draws leaves 0 to 39, which level 0 draws too. Reordering one array
    // without the others would mix up the leaves.
    std::vector<uint32_t> counts;
    std::vector<float> sizeAdjustments;
    float cardSize = 0.0f;
    float clusterAngles[treekit::kMaxClusters] = {};
    float clusterScales[treekit::kMaxClusters] = {};
    uint32_t clusters = 1;
};

// A computed tree, shared by the tree and its instances.
struct STreeKitComputed {
    float box[6] = {};
    int32_t branchLevels = 0, frondLevels = 0;
    STreeKitIndexedData branches, fronds;
    STreeKitLeafData leaves;
    float billboardCorners[12] = {};
    float billboardTexCoords[8] = {};
    float collisionPosition[3] = {};
    float collisionDimensions[3] = {};
};

class CTreeKitTree final : public ITreeKitTree {
public:
    // Keeps a reference, not a copy, so the settings object must outlive the tree.
    explicit CTreeKitTree(STreeKitSettings& settings) : m_Settings(settings) {}

    bool LoadTree(const uint8_t* data, uint32_t size) override;
    // The inline setters only store the number, with no range check. Both method arrays use the
    // same slots: 0 for branches, 1 for leaves, 2 for fronds.
    void SetBranchLightingMethod(int method) override { m_Lighting[0] = method; }
    void SetLeafLightingMethod(int method) override { m_Lighting[1] = method; }
    void SetFrondLightingMethod(int method) override { m_Lighting[2] = method; }
    void SetBranchWindMethod(int method) override { m_Wind[0] = method; }
    void SetLeafWindMethod(int method) override { m_Wind[1] = method; }
    void SetFrondWindMethod(int method) override { m_Wind[2] = method; }
    void SetNumLeafRockingGroups(int groups) override { m_RockingGroups = groups; }
    void SetTreeSize(float size, float variance) override;
    bool Compute(const void* reserved, uint32_t seed, int compositeLeaves) override;
    void GetBoundingBox(float box[6]) const override;
    void GetTextures(STreeKitTextures& textures) const override;
    void SetLodLimits(float nearDistance, float farDistance) override;
    void SetLodLevel(float lod) override;
    int32_t GetBranchLodLevelCount() const override;
    int32_t GetFrondLodLevelCount() const override;
    int32_t GetLeafLodLevelCount() const override;
    void GetGeometry(STreeKitGeometry& geometry, uint32_t mask, int32_t branchLevel, int32_t frondLevel,
                     int32_t leafLevel) override;
    void DeleteBranchGeometry() override;
    void DeleteFrondGeometry() override;
    void DeleteTransientData() override;
    const float* GetLeafBillboardTable(uint32_t& size) override;
    const float* GetLeafLodSizeAdjustments() const override;
    int32_t GetCollisionObjectCount() const override;
    void GetCollisionObject(int32_t index, int32_t& type, float position[3], float dimensions[3]) const override;
    void SetTreePosition(float x, float y, float z) override;
    // Points into this object: three floats, valid only while the tree lives.
    const float* GetTreePosition() const override { return m_Position; }
    // The caller owns the returned tree and frees it through the unique pointer.
    std::unique_ptr<ITreeKitTree> MakeInstance() override;
    bool IsInstance() const override { return m_Instance; }
    STreeKitLod ComputeLodLevel() override;

private:
    // The level of branches or fronds with `count` levels at the current detail (count: the empty level).
    int32_t CurrentLevel(int32_t count) const;
    void FillIndexed(STreeKitIndexed& out, const STreeKitIndexedData& data, int32_t levels, int32_t level,
                     bool current) const;
    void FillLeaves(STreeKitGeometry& geometry, int32_t level) const;
    // `share` 0..255: the slot's part of the blend (255: the level alone).
    void FillLeafSlot(STreeKitLeaves& slot, int32_t level, float share) const;
    float BillboardAlpha() const;
    // The current leaf level, the share of it against its successor, and the billboard's visibility.
    STreeKitLod CurrentLeafBlend() const;

    STreeKitSettings& m_Settings;
    bool m_Loaded = false;
    bool m_Instance = false;
    STreeKitDescription m_Description;
    uint64_t m_BytesHash = 0;
    int m_Lighting[3] = {};
    int m_Wind[3] = {};
    int m_RockingGroups = 1;
    float m_RequestedSize = 0.0f, m_SizeVariance = 0.0f;
    // Empty until something is assigned, so it has to be checked or filled before use. The data is
    // freed when the last tree object holding it goes away.
    std::shared_ptr<STreeKitComputed> m_Computed;
    float m_Near = 10.0f, m_Far = 25.0f;
    float m_Lod = 1.0f;
    float m_Distance = 0.0f;
    float m_Position[3] = {};
    // Sixteen floats for each of the kMaxClusters possible clusters, kept per tree object and not
    // in the shared data.
    float m_LeafTable[treekit::kMaxClusters * 4 * 4] = {};
};
