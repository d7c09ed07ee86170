#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BaseRegistration.h"
#include "DspStdMaterials.h"
#include "DspTemplateMesh.h"
#include "GdEntityPositionedListener.h"
#include "GeoAABox.h"
#include "GeoSphere.h"
#include "MtlWater.h"
#include "MtlWaterParametersProvider.h"
#include "VisNode.h"
#include "VisPickBall.h"

class CDrwMeshNode;
class CGdWater;

// The visual of a water area (category 13): the water surface over the cells the area covers, built once at
// construction as one mesh per 16 × 16 block of cells that holds water (vertices carry the terrain's depth
// under the surface), drawn with the water material. It is the water-parameter provider of its area for
// water decals. In the editor it shows a red pick ball one unit above the surface, answers ray picks with
// it and keeps the depths in step with terrain edits, one patch per drawn frame. Moving the entity moves the
// node but does not rebuild the surface. The node deletes itself (and leaves the manager's map) when its
// entity goes. Needs the world of the id administration; without one the surface stays empty. GUI thread only.
class CVisWater : public CVisNode, public CGdEntityPositionedListener, public CMtlWaterParametersProvider {
public:
    // 16 bytes: cell corner (16-bit x, z), depth (terrain height − level), 1, 0.
    struct SWaterVertex {
        static constexpr std::uint32_t kFormat = 0x2800000;
        std::uint16_t x = 0;
        std::uint16_t z = 0;
        float depth = 0.0f;
        float one = 1.0f;
        float zero = 0.0f;
    };
    // The cells of one 16 × 16 block (15 for the last block of a row or column of the world).
    struct SPatch {
        std::vector<SWaterVertex> vertices;  // the CPU copy, kept in the editor only
        std::unique_ptr<CDspTemplateMesh<SWaterVertex>> mesh;
        std::uint32_t firstX = 0;
        std::uint32_t firstZ = 0;
        std::uint32_t width = 0;
        std::uint32_t depth = 0;
    };
    static constexpr std::uint32_t kPatchCells = 16;
    static constexpr std::uint16_t kNoVertex = 0xFFFF;

    // water is not owned and outlives the node (the node goes when the entity reports its end).
    CVisWater(IDrwScene* scene, CGdWater* water, bool editor);
    ~CVisWater() override;

    // Area, patches, meshes and boxes from the entity's cell over the world's water cells.
    void BuildSurface();
    // Editor only: the depths of the next patch from the terrain as it is now.
    void RefreshDepths();

    // In the editor the pick ball; outside the editor no hit.
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;
    // Draw box and light sphere from the surface box (world coordinates, not transformed).
    void UpdateVolumes() override;
    // Queues each patch inside the view's frustum (far plane at 350) and keeps the nearest one's plane in
    // the queue; then refreshes one patch.
    void Render(CDrwRenderQueue& queue, float passArgument) override;
    void RegisterListeners() override;
    void UnregisterListeners() override;

    // The entity is going: leave the manager's map and delete the node.
    void OnPositionedDestroyed(CGdEntityPositioned* entity) override;
    // The entity's transform becomes the node's; the pick sphere follows.
    void OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3& previous) override;

    // Whether the world's water-id grid gives this water at the box's centre (a dry cell: only without water).
    bool AcceptsBox(const CGeoAABox& box) const override;

    // Outside the editor the factory sets it from the root's water-detail flag.
    void SetShown(bool shown) { m_Shown = shown ? 1 : 0; }
    bool IsShown() const { return m_Shown != 0; }
    bool IsEditor() const { return m_Editor != 0; }
    bool HasSurface() const { return m_HasSurface != 0; }
    const std::vector<SPatch>& GetPatches() const { return m_Patches; }
    const std::vector<CGeoAABox>& GetPatchBoxes() const { return m_PatchBoxes; }
    const CGeoAABox& GetSurfaceBox() const { return m_SurfaceBox; }
    std::uint32_t GetRefreshIndex() const { return m_RefreshIndex; }
    CGdWater* GetWater() const { return m_Water; }
    CMtlWater& GetMaterial() { return m_Material; }
    const CGeoSphere& GetPickSphere() const { return m_PickBall.GetSphere(); }
    // Null outside the editor.
    CDrwMeshNode* GetPickBallNode() const { return m_PickBall.GetNode(); }

private:
    void UploadVertices(SPatch& patch) const;

    std::vector<CGeoAABox> m_PatchBoxes;
    std::vector<SPatch> m_Patches;
    CGdWater* m_Water;
    CMtlWater m_Material;
    CGeoAABox m_SurfaceBox;
    std::uint8_t m_HasSurface = 0;
    CVisPickBall m_PickBall;
    std::uint8_t m_Editor;
    std::uint8_t m_Shown = 1;
    std::uint32_t m_RefreshIndex = 0;
    CBaseRegistration m_Listening;  // with the entity
    CBaseRegistration m_TreeEntry;  // in the scene's spatial tree
};
static_assert(sizeof(CVisWater::SWaterVertex) == 16);
