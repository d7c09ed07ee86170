/*
 * Keeps a decal's grid, texture projection and draw volume in step with the water beneath it. Each
 * update refreshes the projection, and returns early unless a refresh is pending or the covered
 * cells changed. Otherwise it searches for water, which fills the material's presets and level and
 * yields a grid step. A new step alters the projection, so the update then runs a second time.
 * Both constructors end in an update, so the first search happens during construction, and
 * rendering just queues the current mesh with the embedded material.
 */
#include "TrnWaterDecalNode.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "DrwRenderQueue.h"
#include "DspBaseMain.h"
#include "GeoHeightField.h"
#include "IDrwScene.h"
#include "MtlWaterParametersProvider.h"
#include "SceDAQ.h"

CTrnWaterDecalNode::CTrnWaterDecalNode(const CGeoHeightField* heightField, const std::string& textureName,
                                       float size, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CTrnDecalDynamicBase(heightField, size, scene, std::move(link)), m_Material(textureName) {
    Setup();
}

CTrnWaterDecalNode::CTrnWaterDecalNode(const CTrnWaterDecalNode& other, IDrwScene* scene)
    : CTrnDecalDynamicBase(other, scene), m_Material(other.m_Material) {
    Setup();
}

CTrnWaterDecalNode::~CTrnWaterDecalNode() = default;

void CTrnWaterDecalNode::Setup() {
    // The shadow bits 0x2 and 0x10000 are among those cleared, so a new node and a copy alike
    // start with no shadow mode until SetShadowMode is called.
    ClearPassBits(0x2u | 0x8u | 0x40u | 0x10000u);
    if (m_HeightField) m_Material.cellSize = {m_HeightField->GetCellSizeX(), m_HeightField->GetCellSizeZ()};
    m_FlipV = true;
    UpdateVolumes();
}

// Without a display the frame reads as 0, so a refresh stamped for frame 1 or later stays pending.
std::uint64_t CTrnWaterDecalNode::FrameNumber() const {
    const CDspBaseMain* display = DspGetDisplay();
    return display ? display->GetFrameCount() : 0;
}

void CTrnWaterDecalNode::UpdateVolumes() {
    // One retry after a change of grid step, always run through; a second change in the same update waits for the
    // next update, so a decal on the border between two waters cannot flip for ever.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UpdateProjection();
        const std::array<float, 16>& L = m_Inverse;
        // These are columns 0 and 1 of the inverse. The vertex program takes the dot product with
        // a point whose w is 1, so u = x·L[0] + y·L[4] + z·L[8] + L[12].
        m_Material.uRow = {L[0], L[4], L[8], L[12]};
        m_Material.vRow = {L[1], L[5], L[9], L[13]};
        // The origin is in grid units, as the vertex program adds it before scaling by the cell
        // size: vertex 3 with origin 10 and cell size 8 lands at 104.
        m_Material.gridOrigin = {float(m_OriginX), float(m_OriginZ), 0.0f, 0.0f};

        const std::uint64_t frame = FrameNumber();
        // After a step change the stamp is at least one frame ahead, so the retry cannot clear the
        // flag and the refresh survives to the next frame.
        if ((GetFlags() & kRefreshPending) && frame >= m_CreationStamp)
            SetFlags(GetFlags() & ~kRefreshPending);
        else if (attempt == 0 && m_OriginX == m_PreviousOriginX && m_OriginZ == m_PreviousOriginZ &&
                 m_Cells == m_PreviousCells)
            return;

        const CMatVector3& t = GetWorldTransform().t;
        const float cellX = m_HeightField ? m_HeightField->GetCellSizeX() : 1.0f;
        const float cellZ = m_HeightField ? m_HeightField->GetCellSizeZ() : 1.0f;
        const float hx = float(m_Cells) * cellX * 0.5f, hz = float(m_Cells) * cellZ * 0.5f;
        constexpr float kHuge = std::numeric_limits<float>::max();
        // The box is unbounded in height because the water level is known only after the search.
        // Sideways it reaches half the covered cells: 8 cells of size 2 give 8 units each way.
        const CGeoAABox box(t.x - hx, -kHuge, t.z - hz, t.x + hx, kHuge, t.z + hz);

        const std::int32_t step = FindWaterParameters(box);
        if (step != m_GridStep) {
            SetFlags(GetFlags() | kRefreshPending);
            m_GridStep = step;
            // The new step is applied at once (the retry below) and looked up once more on the next frame's
            // update, never earlier than the refresh due one frame after creation.
            m_CreationStamp = std::max(m_CreationStamp, frame + 1);
            if (attempt == 0) continue;
            // The new presets and level are already in the material here, while cell size and draw
            // volume keep their earlier values until the pending refresh.
            return;
        }
        // Over the default water a terrain cell of 2 becomes a grid cell of 8, over local water it
        // stays 2.
        m_Material.cellSize = {float(step) * cellX, float(step) * cellZ};
        const float level = m_Material.waterLevel;
        m_Volumes.Clear();
        m_Volumes.SetBBox(CDrwVolumes::Draw, CGeoAABox(box.min.x, level - kVolumeHalfHeight, box.min.z, box.max.x,
                                                       level + kVolumeHalfHeight, box.max.z));
        return;
    }
}

std::int32_t CTrnWaterDecalNode::FindWaterParameters(const CGeoAABox& box) {
    if (IDrwScene* scene = GetScene()) {
        std::vector<CDrwNode*> hits;
        scene->GetDAQ().QueryBox(box, 1u, 0u, hits);
        for (CDrwNode* node : hits) {
            // The query returns scene nodes of various kinds, so the cast filters out those that
            // provide no water. The first provider that accepts the box wins, and local water
            // thereby takes precedence over the scene's default.
            const auto* provider = dynamic_cast<const CMtlWaterParametersProvider*>(node);
            if (provider && provider->AcceptsBox(box)) {
                TakeWater(*provider);
                return kLocalStep;
            }
        }
        if (const CMtlWaterParametersProvider* provider = scene->GetWaterParametersProvider();
            provider && provider->AcceptsBox(box)) {
            TakeWater(*provider);
            return kDefaultStep;
        }
    }
    // No presets, and no waves: a decal that left the water must not keep moving with the water's.
    m_Material.SetPresetNames({}, {});
    m_Material.OnWaterParametersChanged();
    const CMatVector3 centre = box.GetCenter();
    // The height field is sampled in cell units: a centre at x = 10 with cells of size 2 reads at
    // 5. Without a height field the ground counts as 0, which puts the decal at 0.25.
    const float ground = m_HeightField ? m_HeightField->GetHeight(centre.x * m_HeightField->GetInvCellSizeX(),
                                                                  centre.z * m_HeightField->GetInvCellSizeZ())
                                       : 0.0f;
    m_Material.waterLevel = ground + kDryLandOffset;
    return kLocalStep;
}

// The names must be stored before the callback, which reads the presets through them.
void CTrnWaterDecalNode::TakeWater(const CMtlWaterParametersProvider& provider) {
    m_Material.SetPresetNames(provider.GetColorPreset(), provider.GetWavePreset());
    m_Material.waterLevel = provider.GetWaterLevel();
    m_Material.OnWaterParametersChanged();
}

void CTrnWaterDecalNode::Render(CDrwRenderQueue& queue, float passArgument) {
    if (!m_CurrentMesh) return;
    queue.AddMesh(*this, *m_CurrentMesh, m_Material, nullptr, passArgument, nullptr);
}

void CTrnWaterDecalNode::SetShadowMode(EShadowMode mode) {
    // Both shadow bits are cleared before the new ones are set, and the others survive: mask
    // 0x10042 with mode cast becomes 0x42.
    SetPassMask((GetPassMask() & ~std::uint32_t(ShadowCastReceive)) | std::uint32_t(mode));
}

bool CTrnWaterDecalNode::ShadowModeFromChoice(std::string_view choice, EShadowMode& mode) {
    if (choice == "none")
        mode = ShadowNone;
    else if (choice == "cast")
        mode = ShadowCast;
    else if (choice == "receive")
        mode = ShadowReceive;
    else if (choice == "cast + receive")
        mode = ShadowCastReceive;
    else
        return false;
    return true;
}
