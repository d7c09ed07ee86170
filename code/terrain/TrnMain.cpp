/*
 * Owns the terrain's data, display, textures, sun shadow sweep and fog of war, and passes edits,
 * camera and light from the caller to them. Create must come first: it builds the data, then the
 * display over it, then the sweep and fog on the same height field, and until then the calls that
 * need those parts do nothing or return a neutral value. For a frame, CollectVisibleSectors hands
 * the visible list to the display before Render draws. UpdateSunShadows advances a sweep that
 * spans several calls, using the direction and rotation remembered from the one before. Height,
 * colour and light queries answer from the same state on the CPU.
 */
#include "TrnMain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrwLightingValues.h"
#include "DrwRenderContext.h"
#include "DspShadowMap.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GeoAABox.h"
#include "GeoHeightField.h"
#include "GeoRay.h"
#include "MatScalar.h"
#include "TrnData.h"
#include "TrnDisplay.h"
#include "TrnSectorList.h"
#include "TrnSectorTextureCache.h"
#include "TrnSunShadowMap.h"
#include "TrnTextureManager.h"

// The texture manager keeps the address of m_Options, so the options have to stay in this object
// for as long as the maps live. Display, data and sweep stay null until Create, which is why the
// other methods test for them.
CTrnMain::CTrnMain()
    : m_Maps(std::make_unique<CTrnTextureManager>(&m_Options)),
      m_Visible(std::make_unique<CTrnSectorList>(kVisibleCapacity)) {}

CTrnMain::~CTrnMain() {
    // The sweep and the list go first; the display before the maps and the data it points at.
    m_SunShadows.reset();
    m_Visible.reset();
    m_Display.reset();
    m_Maps.reset();
    m_Data.reset();
}

// Replaces everything that depends on the height field; the texture manager alone survives, so its
// layer colours carry over to the new map. The height field is kept as a plain pointer and must
// outlive its use here. A null or empty field still gets data and a display, but with map size 0.
void CTrnMain::Create(const CGeoHeightField* heights, const STrnLayerGrid& layers) {
    m_Heights = heights;
    m_Layers = layers;
    // The fog grid writes into the old display's texture: detach it before that display goes.
    m_FogOfWar.Reset(nullptr, nullptr);
    // The display was built with a pointer to the data, so it has to go before the data does.
    m_Display.reset();
    m_Data.reset();
    m_Data = std::make_unique<CTrnData>(heights, layers);
    m_Display = std::make_unique<CTrnDisplay>(m_Maps.get(), m_Data.get());
    const bool empty = heights == nullptr || heights->IsEmpty();
    if (heights) m_Display->SetCellSize(heights->GetCellSizeX(), heights->GetCellSizeZ());
    m_Display->SetMapSize(empty ? 0.0f : static_cast<float>(m_Data->GetWidth()),
                          empty ? 0.0f : static_cast<float>(m_Data->GetHeight()));
    for (std::uint32_t id = 0; id < CTrnDisplay::kLayers; ++id) m_Display->SetLayerWeight(id, m_Data->GetLayerCellCount(id));
    m_Display->SortLayerTriples();
    m_Data->AttachDisplay(*m_Display);
    m_Display->UpdateNormalMap(m_Data.get(), STrnRect{0, 0, static_cast<std::int32_t>(m_Data->GetWidth()),
                                                      static_cast<std::int32_t>(m_Data->GetHeight())});
    // The old sweep is released before the new one is built, so the two never take up memory
    // together.
    m_SunShadows.reset();
    m_SunShadows = std::make_unique<CTrnSunShadowMap>(heights);
    m_FogOfWar.Reset(heights, m_Display.get());
}

void CTrnMain::SetDetailRange(float range) {
    if (!m_Display) return;
    // Ranges below 90 would give no near vertices while sectors are still classified near: holes.
    const float ratio = range / CTrnDisplay::kDefaultDetailRange;
    // The near vertex count grows with the square of the range, as the covered area does, in whole
    // blocks: 1.5 times the default range gives 2.25, hence 2 blocks, and twice the range gives 4.
    // The lower bound of 1 catches shorter ranges, whose square truncates to 0.
    const auto blocks = static_cast<std::uint32_t>(std::max(1.0f, std::trunc(ratio * ratio)));
    m_Display->SetDetailRange(range, blocks * CTrnDisplay::kDefaultNearVertices);
}

void CTrnMain::UpdateHeights(const STrnRect& rect) {
    if (!m_Data) return;
    // One more cell on each side is refreshed because the normals next to a changed height change
    // with it. The result may leave the map: UpdateAll passes the whole map, which becomes -1 to
    // width + 1 here, so the callees must accept such rectangles.
    const STrnRect grown{rect.x0 - 1, rect.z0 - 1, rect.x1 + 1, rect.z1 + 1};
    m_Data->UpdateHeights(grown);
    if (m_Display) m_Display->UpdateNormalMap(m_Data.get(), grown);
}

void CTrnMain::UpdateTextures(const STrnRect& rect) {
    if (!m_Data || !m_Display) return;
    // A cell's layer is a corner of the triangles of the cells left of and above it too, which may lie in
    // another leaf.
    const STrnRect grown{rect.x0 - 1, rect.z0 - 1, rect.x1, rect.z1};
    m_Data->UpdateTextures(grown, *m_Display);
    // Cached sector textures were composed from the old layers, so the same grown rectangle has to
    // be dropped from the cache as well.
    if (CTrnSectorTextureCache* cache = m_Display->GetSectorTextureCache()) cache->Invalidate(grown);
}

void CTrnMain::UpdateAll() {
    if (!m_Data) return;
    UpdateHeights(STrnRect{0, 0, static_cast<std::int32_t>(m_Data->GetWidth()),
                           static_cast<std::int32_t>(m_Data->GetHeight())});
}

// Refills the one visible list and gives the display a pointer to it, so the list must stay
// untouched until the frame is drawn. Testing the display is enough: Create makes the data before
// the display and drops it after, so a display implies data.
void CTrnMain::CollectVisibleSectors(const CGeoFrustum& frustum) {
    if (!m_Display) return;
    m_Visible->Clear();
    m_Data->CollectVisible(frustum, *m_Visible, m_ViewDistance);
    m_Statistics[2] = m_Visible->GetCount();
    m_Display->PrepareFrame(m_Visible.get(), m_ViewDistance);
}

// Reads the first three values of rows 0 to 2 of the context's block; the fourth row is not used.
// The lighting pointer is cast without a check and must point to SDrwLightingValues or be null, in
// which case skyCube keeps its default.
STrnLighting CTrnMain::LightingFromContext(const CDrwRenderContext& context) {
    STrnLighting lighting;
    const float(&block)[4][3] = context.objectBlock;
    lighting.sunDirection = {block[0][0], block[0][1], block[0][2]};
    lighting.sunColor = {block[1][0], block[1][1], block[1][2]};
    lighting.ambient = {block[2][0], block[2][1], block[2][2]};
    if (const auto* values = static_cast<const SDrwLightingValues*>(context.lighting))
        lighting.skyCube = values->skyCube;
    return lighting;
}

void CTrnMain::Render(CDspView& view, const CDrwRenderContext& context) { Render(view, LightingFromContext(context)); }

void CTrnMain::Render(CDspView& view, const STrnLighting& lighting) {
    if (!m_Display) return;
    // Mode 0 draws with the second pass off and mode 2 draws twice, off and then on; other values
    // draw once with it on. Each branch sets the flag itself, so what the last frame left behind
    // does not matter.
    const std::uint32_t mode = m_Options.words[STrnDisplayOptions::kDrawMode];
    if (mode == 2) {
        m_Display->SetSecondPass(false);
        m_Display->Render(view, lighting, m_Options);
        m_Display->SetSecondPass(true);
        m_Display->Render(view, lighting, m_Options);
    } else {
        m_Display->SetSecondPass(mode != 0);
        m_Display->Render(view, lighting, m_Options);
    }
    m_Display->GetStatistics(m_Statistics.data());
}

void CTrnMain::RenderToShadowMap(CDspView& view, const CDrwRenderContext&) {
    if (m_Display) m_Display->RenderToShadowMap(view, &m_Options);
}

void CTrnMain::RenderShadowMapPass(IDrwScene& scene) {
    if (!m_Display) return;
    if (CDspShadowMap* map = m_Display->GetShadowMap()) map->Render(scene);
}

void CTrnMain::RenderLightMap(const CGeoAABox& region, IDrwScene& scene) {
    if (!m_Display) return;
    // The fog texture holds both the previous and the current visibility, so the display needs the
    // present fraction before it draws the light map.
    m_Display->SetFogOfWarFraction(m_FogOfWar.GetBlendFraction());
    m_Display->UpdateLightMap(region, scene, &m_Options);
}

// Expands the quaternion product into cross products. As t uses v × u and not u × v, the turn runs
// opposite to q·v·q⁻¹: with w = z = √½, (1, 0, 0) becomes (0, -1, 0). The result is scaled by the
// squared length of q, so only a unit q keeps the length of v.
CMatVector3 CTrnMain::Rotate(const CMatQuaternion& q, const CMatVector3& v) {
    const CMatVector3 u{q.x, q.y, q.z};
    const float norm = q.w * q.w + u.LengthSquared();
    const CMatVector3 t = v * q.w + v.Cross(u);
    return v * norm + t.Cross(u) * 2.0f;
}

// Takes the square root of the quaternion from a to b by adding its length t to w and rescaling.
// For a 90° turn w is 0.7071 and t is 1, so w becomes 1.7071, k is 0.5412 and the result has w =
// 0.9239, the cosine of 22.5°, which is a 45° turn.
CMatQuaternion CTrnMain::HalfRotation(const CMatVector3& a, const CMatVector3& b) {
    const CMatQuaternion q = CMatQuaternion::FromTo(a, b);
    const float s = q.x * q.x + q.y * q.y + q.z * q.z;
    const float t = std::sqrt(q.w * q.w + s);
    const float w = q.w + t;
    const float denominator = s + w * w;
    // Opposite directions have no unique half-way rotation; keep the identity then.
    if (denominator <= 0.0f) return CMatQuaternion{1.0f, 0.0f, 0.0f, 0.0f};
    const float k = std::sqrt(t / denominator);
    return CMatQuaternion{w * k, q.x * k, q.y * k, q.z * k};
}

void CTrnMain::UploadSunShadows() {
    if (!m_Display || !m_SunShadows) return;
    CDspTexture* texture = m_Display->GetSunShadowTexture();
    if (!texture) return;
    const std::vector<std::uint16_t>& plane = m_SunShadows->GetLightPlane();
    const std::uint32_t w = m_SunShadows->GetWidth();
    const std::uint32_t h = m_SunShadows->GetHeight();
    // A plane smaller than its stated size would be read past its end by the row copies below.
    if (plane.size() < static_cast<std::size_t>(w) * h) return;
    SDspTextureLock lock;
    if (!texture->Lock(lock)) return;
    const std::uint32_t rows = std::min(h, lock.height);
    // Rows are copied one by one because the texture's pitch may be larger than the w × 2 bytes of
    // a plane row; a smaller pitch cuts the row short.
    const std::size_t rowBytes = std::min<std::size_t>(static_cast<std::size_t>(w) * 2, lock.pitch);
    for (std::uint32_t z = 0; z < rows; ++z)
        std::memcpy(static_cast<std::uint8_t*>(lock.bits) + static_cast<std::size_t>(z) * lock.pitch,
                    plane.data() + static_cast<std::size_t>(z) * w, rowBytes);
    texture->Unlock();
}

void CTrnMain::StoreSweepProgress() {
    if (!m_Display || !m_SunShadows) return;
    const std::uint32_t rows = m_SunShadows->GetHeight();
    m_Display->SetSunShadowProgress(rows ? static_cast<float>(m_SunShadows->GetCurrentRow()) / rows : 0.0f);
}

namespace {
void RunSweep(CTrnSunShadowMap& sweep) {
    while (sweep.IsRunning()) sweep.Step(CTrnMain::kSliceCycles, 0);
}
}  // namespace

// Blocks until two full sweeps for this direction are done, then starts a third and leaves it to
// the steps of UpdateSunShadows. The remembered rotation becomes the identity, so no turn is
// assumed while that third sweep runs. Each start also pushes the matrix of the slot then being
// read, keeping the display's matrices in step with the sweeps.
void CTrnMain::RecomputeSunShadows(const CMatVector3& sunDirection) {
    if (!m_SunShadows) return;
    const CMatVector3 light = sunDirection * -1.0f;
    m_SweepDirection = light;
    m_SweepRotation = CMatQuaternion{1.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        m_SunShadows->Start(light, kPenumbraAngle);
        if (m_Display) m_Display->PushSunShadowMatrix(m_SunShadows->GetWorldToSweep(m_SunShadows->GetReadSlot()));
        if (i < 2) RunSweep(*m_SunShadows);
    }
    UploadSunShadows();
    StoreSweepProgress();
}

void CTrnMain::UpdateSunShadows(const CMatVector3& sunDirection) {
    if (!m_SunShadows) return;
    const CMatVector3 light = sunDirection * -1.0f;
    // A new direction is chosen only between sweeps; while one is running, the call skips to the
    // step below. The finished plane is uploaded before the next sweep starts.
    if (!m_SunShadows->IsRunning()) {
        UploadSunShadows();
        const CMatQuaternion q = HalfRotation(light, m_SweepDirection);
        m_SweepRotation = q;
        // q is half the turn between the light and the last sweep direction, so for a unit q its w
        // is the cosine of a quarter of that angle. After a large jump of the sun, stepping on
        // from the old sweep is given up for a full recompute, which uploads and stores the
        // progress itself.
        if (q.w < kRecomputeCosine) {
            RecomputeSunShadows(sunDirection);
            return;
        }
        // Sweep ahead of the turn so the finished sweep matches the sun when it is shown.
        const CMatVector3 ahead = Rotate(q.Power(3.0f), light);
        // The cube of the half turn is one and a half times the whole: if the light and the last
        // sweep direction are 2° apart, the new sweep is made for a direction 3° from the light.
        m_SunShadows->Start(ahead, kPenumbraAngle);
        m_SweepDirection = ahead;
        if (m_Display) m_Display->PushSunShadowMatrix(m_SunShadows->GetWorldToSweep(m_SunShadows->GetReadSlot()));
    }
    const std::uint32_t rows = m_SunShadows->GetHeight();
    const float progress = rows ? static_cast<float>(m_SunShadows->GetCurrentRow()) / rows : 0.0f;
    const CMatVector3 shown = Rotate(m_SweepRotation.Power(progress), m_SweepDirection);
    const float lag = shown.Cross(light).Length();
    // The step grows with the lag, the sine of the angle between the two directions when they are
    // unit vectors: lag 0 gives 1 million cycles and 0.024 about 2 million. The cap comes first in
    // std::min, so a NaN lag also yields 48 million and the cast stays defined.
    const double budget = std::min(48.0e6, (lag * 41.666668 + 1.0) * 1.0e6);
    const auto cycles = static_cast<std::uint64_t>(budget);
    m_SunShadows->Step(static_cast<std::uint32_t>(cycles), static_cast<std::uint32_t>(cycles >> 32));
    StoreSweepProgress();
}

CTrnMain::SDepthRange CTrnMain::ComputeDepthRange(CDspView& view, const CMatVector3& towardsLight, float nearLimit,
                                                  float farMinimum, float shadowFarLimit) {
    const SDepthMeasure m = MeasureDepthRange(view.GetCamera(), nearLimit, farMinimum, shadowFarLimit);
    // The shadow far distance can be cut below the near distance by its limit; the projection is
    // then left as it was, since it would have no depth.
    if (m_Heights && m.shadowFar > m.range.nearDistance && m_Display)
        if (CDspShadowMap* map = m_Display->GetShadowMap())
            map->UpdateProjection(view, towardsLight, m.range.nearDistance, m.shadowFar, m.lowest, m.lowestBottomRow);
    return m.range;
}

// Finds the depths the view needs by casting a 5 × 5 fan of rays, edges included, at the terrain
// and measuring the hits along the view direction. The height field's box, which spans c - a to c
// + a in that direction, stands in where rays miss.
CTrnMain::SDepthMeasure CTrnMain::MeasureDepthRange(const CDspCamera& view, float nearLimit, float farMinimum,
                                                    float shadowFarLimit) const {
    SDepthMeasure out;
    if (!m_Heights) return out;
    const CMatMatrix43& camera = view.GetCameraMatrix();
    const CMatVector3 eye = camera.t;
    const CMatVector3 right = camera.GetRow(0);
    const CMatVector3 up = camera.GetRow(1);
    const CMatVector3 forward = camera.GetRow(2);
    const CMatMatrix44 projection = view.GetProjectionMatrix();
    const CGeoAABox box = m_Heights->GetBoundingBox();
    const CMatVector3 centre = (box.min + box.max) * 0.5f;
    const CMatVector3 half = (box.max - box.min) * 0.5f;
    const float c = (centre - eye).Dot(forward);
    const float a = std::fabs(half.x * forward.x) + std::fabs(half.y * forward.y) + std::fabs(half.z * forward.z);
    // The interval starts inside out, nearest at the far end of the box and farthest at the near
    // end, so the first hit replaces both.
    float nearest = c + a;
    float farthest = c - a;
    float lowest = box.max.y;
    float lowestBottomRow = box.max.y;
    for (int iv = 0; iv < 5; ++iv) {
        const float v = 0.25f * static_cast<float>(iv);
        for (int iu = 0; iu < 5; ++iu) {
            const float u = 0.25f * static_cast<float>(iu);
            const float sx = 2.0f * u - 1.0f;
            const float sy = 2.0f * v - 1.0f;
            // Dividing by the projection's diagonal turns a screen position from -1 to 1 into a
            // slope: with a 90° field of view the entry is 1 and the edge ray goes one unit
            // sideways per unit forward.
            const CMatVector3 direction =
                (right * (sx / projection.m[0][0]) + up * (sy / projection.m[1][1]) + forward) * kRayLength;
            const CGeoHeightFieldHit hit = m_Heights->IntersectRay(CGeoRay(eye, direction), 0);
            if (hit.hit) {
                const float t = (hit.point - eye).Dot(forward);
                nearest = std::min(nearest, t);
                farthest = std::max(farthest, t);
                lowest = std::min(lowest, hit.point.y);
            } else {
                // A miss says nothing about what lies beyond, so the far end of the box is taken.
                // Only a miss in the bottom row, where the nearest ground is expected, also pulls
                // the near end in to the box.
                farthest = c + a;
                if (iv == 0) nearest = c - a;
            }
        }
        // After the first row, lowest covers just the bottom edge of the view, so it is saved
        // before the other rows lower it.
        if (iv == 0) lowestBottomRow = lowest;
    }
    // An eye inside the box can give a negative near end; 0.5 is the floor and wins even over a
    // smaller nearLimit.
    nearest = std::max(0.5f, std::min(nearest, nearLimit));
    farthest = std::max(farthest, farMinimum);
    // The shadow range is held to 256 times the near distance: nearest 0.5, farthest 400 and a
    // limit of 300 give 128.
    const float shadowFar = std::min({farthest, 256.0f * nearest, shadowFarLimit});
    // If every hit lies above the eye, or nothing was hit and the eye is below the box top, ground
    // lower than the samples may exist, so the bottom of the box is used.
    if (lowest > eye.y) lowest = std::min(lowest, box.min.y);
    out.range = {nearest, farthest};
    out.shadowFar = shadowFar;
    out.lowest = lowest;
    out.lowestBottomRow = lowestBottomRow;
    return out;
}

CMatVector3 CTrnMain::GetTerrainColor(float gx, float gz) const {
    if (m_Layers.IsEmpty()) return {};
    // Any point gives a cell (one beyond every map wraps like the others, NaN is 0) and a fraction: a field
    // of no size gives the grass points at infinity.
    const std::int64_t x = MatTruncClamped<std::int32_t>(gx);
    const std::int64_t z = MatTruncClamped<std::int32_t>(gz);
    const auto w = static_cast<std::int64_t>(m_Layers.width);
    const auto h = static_cast<std::int64_t>(m_Layers.height);
    // Inside the grid no wrapping is needed (grass asks this per blade).
    if (gx >= 0.0f && gz >= 0.0f && x + 1 < w && z + 1 < h) {
        // The test looks at gx and gz themselves because -0.5 truncates to cell 0 and would pass
        // as inside; NaN fails it too and takes the wrapping path.
        const auto cx = std::uint32_t(x), cz = std::uint32_t(z);
        return BlendCellColors(GetCellColor(cx, cz), GetCellColor(cx + 1, cz), GetCellColor(cx, cz + 1),
                               GetCellColor(cx + 1, cz + 1), gx - float(x), gz - float(z));
    }
    auto colour = [&](std::int64_t cx, std::int64_t cz) {
        // The remainder of a negative number is negative in C++, so the width is added and the
        // remainder taken again: for width 8, cell -1 gives -1, then 7.
        const auto wx = static_cast<std::uint32_t>(((cx % w) + w) % w);
        const auto wz = static_cast<std::uint32_t>(((cz % h) + h) % h);
        const float* c = m_Maps->GetLayerColor(m_Layers.At(wx, wz));
        return CMatVector3{c[0], c[1], c[2]};
    };
    // std::fmod of infinity is NaN, which would spread through the blended colour, so such input
    // counts as fraction 0.
    auto fraction = [](float g) { return std::isfinite(g) ? std::fmod(g, 1.0f) : 0.0f; };
    return BlendCellColors(colour(x, z), colour(x + 1, z), colour(x, z + 1), colour(x + 1, z + 1),
                           fraction(gx), fraction(gz));
}

// Does no range check: x and z must lie inside the layer grid, which the caller's test ensures for
// the neighbours at + 1 too.
CMatVector3 CTrnMain::GetCellColor(std::uint32_t x, std::uint32_t z) const {
    const float* c = m_Maps->GetLayerColor(m_Layers.data[std::size_t(z) * m_Layers.width + x]);
    return {c[0], c[1], c[2]};
}

// Points straight into the display's record, so writes take effect there, and the pointer dies
// when Create replaces the display.
float* CTrnMain::GetLighting() { return m_Display ? m_Display->GetLighting().data() : nullptr; }

const float* CTrnMain::GetHazeVectors() const { return m_Display ? m_Display->GetLighting().data() : nullptr; }

// The twelve values live in the display, so they are dropped when there is none and have to be set
// again after Create.
void CTrnMain::SetLighting(const float record[12]) {
    if (m_Display) std::copy(record, record + 12, m_Display->GetLighting().begin());
}

CDspRendertargetTexture* CTrnMain::GetShadowMapTexture() const {
    CDspShadowMap* map = m_Display ? m_Display->GetShadowMap() : nullptr;
    return map ? map->GetRenderTarget() : nullptr;
}

CMatMatrix44 CTrnMain::GetShadowMapMatrix() const {
    CDspShadowMap* map = m_Display ? m_Display->GetShadowMap() : nullptr;
    return map ? map->GetTextureMatrix() : CMatMatrix44();
}

void CTrnMain::ResetSectorTextures() {
    if (!m_Display) return;
    if (CTrnSectorTextureCache* cache = m_Display->GetSectorTextureCache()) cache->ResetAll();
}

// The light plane is still in main memory, so it is copied into the texture again without a new
// sweep.
void CTrnMain::OnDeviceReset() {
    ResetSectorTextures();
    UploadSunShadows();
}

std::uint8_t CTrnMain::GetVisibility(const CMatVector3& point) const { return m_FogOfWar.GetVisibility(point); }

// World x and z become grid coordinates through the inverse cell sizes; without a field the height
// is 0.
float CTrnMain::GetHeight(const CMatVector3& point) const {
    if (!m_Heights) return 0.0f;
    return m_Heights->GetHeight(point.x * m_Heights->GetInvCellSizeX(), point.z * m_Heights->GetInvCellSizeZ());
}

float CTrnMain::ShadowHeightAt(const CMatVector3& point) const {
    return m_SunShadows ? m_SunShadows->ShadowHeightAt(point) : 0.0f;
}

// Without a sweep nothing casts a shadow, so every point counts as fully lit.
float CTrnMain::LightAt(const CMatVector3& point) const { return m_SunShadows ? m_SunShadows->LightAt(point) : 1.0f; }

CMatVector3 CTrnMain::GetTerrainColor(const CMatVector3& point) const {
    if (!m_Heights) return {};
    return GetTerrainColor(point.x * m_Heights->GetInvCellSizeX(), point.z * m_Heights->GetInvCellSizeZ());
}

// Copies the first eight of the twelve values as two rows of four, zeros without a display. It is
// chosen only through a const object; otherwise the overload that returns the pointer is called.
std::array<std::array<float, 4>, 2> CTrnMain::GetLighting() const {
    std::array<std::array<float, 4>, 2> out{};
    if (!m_Display) return out;
    const std::array<float, 12>& record = m_Display->GetLighting();
    for (int i = 0; i < 4; ++i) {
        out[0][i] = record[i];
        out[1][i] = record[4 + i];
    }
    return out;
}
