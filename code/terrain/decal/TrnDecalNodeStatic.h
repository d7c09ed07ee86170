#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "DrwNode.h"
#include "DspTemplateMesh.h"
#include "MatMatrix43.h"
#include "TrnDecalMaterial.h"

class CDrwResource;
class CDspTexture;
class CGeoHeightField;
class CTrnDisplay;
class CTrnMain;

// A terrain decal of fixed placement (ground decals of buildings and objects): its mesh is built on the CPU from
// the terrain cells the decal box covers and follows the height field, rebuilt only when the node's placement
// (through the inverse projection) or the heights (through the field's change counter) changed. The height
// field and the display are not owned and must outlive the node. GUI thread only.
class CTrnDecalNodeStatic : public CDrwNode {
public:
    // One height sample of the mesh: grid column and row (not wrapped), the unit normal's x and z (y implied
    // positive) and the height.
    struct SDecalVertex {
        static constexpr std::uint32_t kFormat = 0x2220000;
        std::int16_t column;
        std::int16_t row;
        float normalX;
        float normalZ;
        float height;
    };
    static_assert(sizeof(SDecalVertex) == 16);

    // 16-bit indices: a mesh needing more vertices is refused.
    static constexpr std::uint32_t kMaxVertices = 65536;
    // The cached counter at construction, which no change counter reaches: the first update builds.
    static constexpr std::uint64_t kNeverBuilt = 0x8000000000000000ull;

    // From an explicit decal box (rows A, B, C half axes, translation T the centre; A spans u, C spans v) and one
    // texture (not owned), over the terrain's height field and display.
    CTrnDecalNodeStatic(const CTrnMain* terrain, CDspTexture* texture, const CMatMatrix43& box, IDrwScene* scene,
                        std::unique_ptr<CDrwNodeLink> link);
    // The same over a height field and a display given directly (either may be null: no mesh, unlit defaults).
    CTrnDecalNodeStatic(const CGeoHeightField* heightField, const CTrnDisplay* display, CDspTexture* texture,
                        const CMatMatrix43& box, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link);
    // From a decal resource (not owned; it keeps the textures alive): the first and second texture of its mesh
    // file's first material, sampling a transparent border outside the unit square, and the box from the mesh
    // file's projection points P0, P1, P2 (texture coordinate (0, 0) at P0, (1, 0) at P1, (0, 1) at P2).
    CTrnDecalNodeStatic(const CTrnMain* terrain, const CDrwResource& decal, IDrwScene* scene,
                        std::unique_ptr<CDrwNodeLink> link);
    // The same over a height field and a display given directly.
    CTrnDecalNodeStatic(const CGeoHeightField* heightField, const CTrnDisplay* display, const CDrwResource& decal,
                        IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link);
    ~CTrnDecalNodeStatic() override;

    // While pickable: the ray against the decal box in the node's frame, then against the height field.
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;
    // Rebuilds the mesh when the placement or the heights changed; the draw volume is the mesh's box.
    void UpdateVolumes() override;
    // Queues the mesh with the material (nothing while the mesh has no indices).
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    // Whether two inverse-projection columns are equal within the relative tolerance of the change test.
    static bool RowsMatch(const std::array<float, 4>& a, const std::array<float, 4>& b);
    // The box from three projection points.
    static CMatMatrix43 BoxFromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2);

    const CMatMatrix43& GetDecalBox() const { return m_DecalBox; }
    void SetDecalBox(const CMatMatrix43& box) { m_DecalBox = box; }
    const std::array<float, 6>& GetCachedBox() const { return m_CachedBox; }
    CTrnDecalMaterial& GetMaterial() { return m_Material; }
    const CTrnDecalMaterial& GetMaterial() const { return m_Material; }
    const CDspTemplateMesh<SDecalVertex>& GetMesh() const { return m_Mesh; }
    // The vertices and indices of the last build (kept on the CPU beside the buffers).
    const std::vector<SDecalVertex>& GetBuiltVertices() const { return m_Vertices; }
    const std::vector<std::uint16_t>& GetBuiltIndices() const { return m_Indices; }
    // Mesh builds so far (the change test skipped the others).
    std::uint32_t GetBuildCount() const { return m_BuildCount; }

private:
    void SetFlagsForDecal();
    void Check(const CMatMatrix43& world, std::uint64_t counter);
    void Build(const float inverse[4][4], const float projection[4][4]);
    void Refuse();

    const CGeoHeightField* m_HeightField;
    CMatMatrix43 m_DecalBox;
    std::array<float, 6> m_CachedBox{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    std::uint64_t m_CachedCounter = kNeverBuilt;
    CTrnDecalMaterial m_Material;
    std::array<float, 4> m_CachedU{};
    std::array<float, 4> m_CachedV{};
    // The placement last found current: the same world transform and box again skip the inverse.
    CMatMatrix43 m_CheckedWorld;
    CMatMatrix43 m_CheckedBox;
    // The draw volume of m_CachedBox as of the last check.
    CDrwVolumes m_DrawVolumes;
    CDspTemplateMesh<SDecalVertex> m_Mesh;
    std::vector<SDecalVertex> m_Vertices;
    std::vector<std::uint16_t> m_Indices;
    std::uint32_t m_BuildCount = 0;
};
