/*
 * Keeps a moving decal's material in step with its placement. Each update recomputes the
 * projection and hands its rows and grid origin to the material. The costlier height table and
 * draw volume are redone when a refresh is pending or the decal has reached other grid cells.
 * Rendering queues the shared mesh that the projection step chose, so an update has to come before
 * it, and the constructors run the first one.
 */
#include "TrnDecalNodeDynamic.h"

#include <algorithm>
#include <limits>

#include "DrwRenderQueue.h"
#include "DspMesh.h"
#include "GeoHeightField.h"

CTrnDecalNodeDynamic::CTrnDecalNodeDynamic(const CGeoHeightField* heightField, CDspTexture* texture, float size,
                                           IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CTrnDecalDynamicBase(heightField, size, scene, std::move(link)), m_Material(heightField, texture) {
    Setup();
}

CTrnDecalNodeDynamic::CTrnDecalNodeDynamic(const CGeoHeightField* heightField, const std::string& textureName,
                                           float size, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CTrnDecalDynamicBase(heightField, size, scene, std::move(link)), m_Material(heightField, textureName) {
    Setup();
}

CTrnDecalNodeDynamic::CTrnDecalNodeDynamic(const CTrnDecalNodeDynamic& other, IDrwScene* scene)
    : CTrnDecalDynamicBase(other, scene), m_Material(other.m_Material, other.m_Material.GetTextureName()) {
    Setup();
}

CTrnDecalNodeDynamic::~CTrnDecalNodeDynamic() = default;

void CTrnDecalNodeDynamic::Setup() {
    ClearPassBits(0x2u | 0x8u | 0x40u | 0x10000u);
    UpdateVolumes();
}

void CTrnDecalNodeDynamic::UpdateVolumes() {
    UpdateProjection();
    const std::array<float, 16>& L = m_Inverse;
    m_Material.uRow = {L[0], L[4], L[8], L[12]};
    // Rows and origin are written before the early return below, because a small move inside the
    // same cells changes the projection while the heights stay valid.
    m_Material.vRow = {L[1], L[5], L[9], L[13]};
    m_Material.gridOrigin = {float(m_OriginX), float(m_OriginZ), 0.0f, 0.0f};
    if (!(GetFlags() & kRefreshPending) && m_OriginX == m_PreviousOriginX && m_OriginZ == m_PreviousOriginZ &&
        m_Cells == m_PreviousCells)
        return;

    // Cleared as the refill starts, so one request causes one refill.
    SetFlags(GetFlags() & ~kRefreshPending);
    const std::int32_t n = m_Cells;
    float hMin = std::numeric_limits<float>::max(), hMax = -hMin;
    const bool samples = m_HeightField && !m_HeightField->IsEmpty();
    for (std::int32_t r = 0; r <= n; ++r)
        for (std::int32_t c = 0; c <= n; ++c) {
            const float h = samples ? m_HeightField->GetSample(std::uint32_t(m_OriginX + c),
                                                               std::uint32_t(m_OriginZ + r))
                                    : 0.0f;
            // Row by row, as the mesh's height registers expect: with n = 4, row 1 and column 2
            // give k = 7, which is register 1, component 3. The largest grid, n = 15, ends at k =
            // 255.
            m_Heights[std::size_t(r * (n + 1) + c)] = h;
            hMin = std::min(hMin, h), hMax = std::max(hMax, h);
        }
    m_Material.heights = m_Heights.data();

    const CMatVector3& t = GetWorldTransform().t;
    const float hx = m_HeightField ? float(n) * m_HeightField->GetCellSizeX() * 0.5f : 0.0f;
    const float hz = m_HeightField ? float(n) * m_HeightField->GetCellSizeZ() * 0.5f : 0.0f;
    m_Volumes.Clear();
    m_Volumes.SetBBox(CDrwVolumes::Draw, CGeoAABox(t.x - hx, hMin, t.z - hz, t.x + hx, hMax, t.z + hz));
}

void CTrnDecalNodeDynamic::Render(CDrwRenderQueue& queue, float passArgument) {
    if (!m_CurrentMesh) return;
    queue.AddMesh(*this, *m_CurrentMesh, m_Material, nullptr, passArgument, nullptr);
}
