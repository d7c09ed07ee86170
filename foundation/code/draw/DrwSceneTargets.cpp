/*
 * Builds a scene's offscreen targets and the views that draw into them, sets the views' cameras
 * and measures the brightness of an image. The constructor makes the textures first and then the
 * views from their handles; targets that are not configured stay null, and the methods test for
 * that. For brightness, DownsampleLuminance, ReadLuminance and MeasureLuminance belong in that
 * order and share m_ReadbackIndex, which the last one advances through a ring of target and copy
 * pairs. The depth map is owned when made here and borrowed when SetDepthTarget brings in another
 * texture.
 */
#include "DrwSceneTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "DrwFastMath.h"
#include "DrwSceneConfig.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MatMatrix43.h"
#include "MatMatrix44.h"
#include "MatVector4.h"

namespace {
using ESampler = CDspBaseTextures::ESamplerState;

// Look, up and right of each cube face.
struct SFace {
    CMatVector3 look, up, right;
};
// Indexed by the face number that MakeView passes on, in the order +X, −X, +Y, −Y, +Z, −Z;
// reordering the rows would draw the wrong direction into a face.
constexpr SFace kFaceAxes[CDrwSceneTargets::kFaces] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
    {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
};
constexpr float kFaceNear = 0.1f;

std::int32_t HandleOf(const CDspTexture* texture) { return texture ? texture->GetHandle() : -1; }

// Materials sample these with their own settings; those are switched on before any is stored.
void OwnSamplerStates(CDspTexture& texture) {
    if (CDspBaseTextures* textures = DspGetTextures()) textures->SetOwnSamplerStates(texture.GetHandle(), true);
}

// An absent target still gets a view, with handle −1. Without a display the result is null, which
// is why the views are tested before use.
CDspView* MakeView(const std::string& name, const CDspTexture* target, std::uint32_t face) {
    CDspBaseMain* display = DspGetDisplay();
    return display ? display->CreateView(name, HandleOf(target), face) : nullptr;
}
}  // namespace

CDrwSceneConfig CDrwSceneConfig::ForVisualisation() {
    CDrwSceneConfig config;
    config.boundsMin = {-100.0f, -100.0f, -100.0f};
    config.boundsMax = {1124.0f, 60000.0f, 1124.0f};
    config.envMaps = config.fogEnvMaps = config.depthMap = true;
    return config;
}

CDrwSceneTargets::CDrwSceneTargets(const CDrwSceneConfig& config)
    : m_ReadbackSize(config.readbackSize > 0 ? std::uint32_t(config.readbackSize) : 0u) {
    const auto size = [](std::int32_t s) { return s > 0 ? std::uint32_t(s) : 1u; };
    if (config.envMaps) {
        m_EnvCube = std::make_unique<CDspRendertargetCubeTexture>(size(config.cubeSize), size(config.cubeSize),
                                                                  kColourFormat, true);
        OwnSamplerStates(*m_EnvCube);
        m_EnvCube->SetSamplerState(ESampler::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
        if (config.fogEnvMaps) {
            m_FogEnvCube = std::make_unique<CDspRendertargetCubeTexture>(size(config.cubeSize), size(config.cubeSize),
                                                                         kColourFormat, true);
            OwnSamplerStates(*m_FogEnvCube);
            m_FogEnvCube->SetSamplerState(ESampler::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
        }
        m_ReflectionMap = std::make_unique<CDspRendertargetTexture>(size(config.reflectionSize),
                                                                    size(config.reflectionSize), kColourFormat, 0x40);
        OwnSamplerStates(*m_ReflectionMap);
        m_ReflectionMap->SetSamplerState(ESampler::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
        m_ReflectionMap->SetSamplerState(ESampler::SAMPLER_MIPFILTER, CDspBaseTextures::kFilterNone);
        m_ReflectionMap->SetSamplerState(ESampler::SAMPLER_ADDRESS, CDspBaseTextures::kAddressMirror);
        m_LuminanceSource = std::make_unique<CDspRendertargetTexture>(
            size(config.luminanceSourceSize), size(config.luminanceSourceSize), kColourFormat, 0x40);
        OwnSamplerStates(*m_LuminanceSource);
        m_LuminanceSource->SetSamplerState(ESampler::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
        m_LuminanceSource->SetSamplerState(ESampler::SAMPLER_ADDRESS, CDspBaseTextures::kAddressMirror);
        m_LuminanceSource->SetSamplerState(ESampler::SAMPLER_PROJECTED, 1);
        const std::uint32_t rb = size(config.readbackSize);
        // Replaces the initial value by the clamped one, since MeasureLuminance uses it as the row
        // length of m_Pixels.
        m_ReadbackSize = rb;
        for (std::int32_t i = 0; i < m_ReadbackCount; ++i) {
            SReadback slot;
            slot.target = std::make_unique<CDspRendertargetTexture>(rb, rb, kColourFormat, 0);
            slot.copy = std::make_unique<CDspStdSysMemTexture>(rb, rb, kColourFormat);
            m_Readbacks.push_back(std::move(slot));
        }
        m_Pixels.assign(std::size_t(rb) * rb, 0u);
        m_ReflectionSlot = m_ReflectionMap.get();
        m_EnvironmentSlot = m_EnvCube.get();
        // Without a fog cube the slot falls back to the plain cube, so it holds a texture whenever
        // environment maps are on.
        m_FogEnvironmentSlot = m_FogEnvCube ? m_FogEnvCube.get() : m_EnvCube.get();
        m_LuminanceSlot = m_LuminanceSource.get();
    }
    // The depth map needs the shadow feature (pixel shader 2.0), not the environment maps.
    CDspBaseMain* display = DspGetDisplay();
    if (config.depthMap && display && (display->GetCapabilityMask() & 0x4u)) {
        std::uint32_t width = 0, height = 0;
        display->GetBackBufferSize(width, height);
        // Held by a plain pointer with an ownership flag, because SetDepthTarget can put a texture
        // owned elsewhere in its place.
        m_DepthMap = new CDspRendertargetTexture(width > 0 ? width : 1u, height > 0 ? height : 1u, kDepthFormat, 0);
        m_OwnsDepthMap = true;
        m_DepthSlot = m_DepthMap;
    }
    for (std::uint32_t face = 0; face < kFaces; ++face) {
        m_EnvViews[face] = MakeView("Envmap " + std::to_string(face), m_EnvCube.get(), face);
        m_FogEnvViews[face] = MakeView("FogEnvmap " + std::to_string(face), m_FogEnvCube.get(), face);
    }
    m_ReflectionView = MakeView("Reflectionmap", m_ReflectionMap.get(), 0);
    m_DepthView = MakeView("Depthmap", m_DepthMap, 0);
}

CDrwSceneTargets::~CDrwSceneTargets() {
    // The views go first, as they were made on the handles of the textures deleted below.
    ReleaseViews();
    if (m_OwnsDepthMap) delete m_DepthMap;
    m_DepthMap = nullptr;
    m_Readbacks.clear();
    m_LuminanceSource.reset();
    m_ReflectionMap.reset();
    m_FogEnvCube.reset();
    m_EnvCube.reset();
}

void CDrwSceneTargets::ReleaseViews() {
    auto release = [](CDspView*& view) {
        if (view) view->Release();
        // Clearing the pointer lets a second call do nothing.
        view = nullptr;
    };
    for (CDspView*& view : m_EnvViews) release(view);
    for (CDspView*& view : m_FogEnvViews) release(view);
    release(m_ReflectionView);
    release(m_DepthView);
}

CDspRendertargetTexture* CDrwSceneTargets::GetReadbackTarget() const {
    return m_Readbacks.empty() ? nullptr : m_Readbacks[m_ReadbackIndex].target.get();
}

CDspStdSysMemTexture* CDrwSceneTargets::GetReadbackCopy() const {
    return m_Readbacks.empty() ? nullptr : m_Readbacks[m_ReadbackIndex].copy.get();
}

void CDrwSceneTargets::SetCubeFaceCameras(const CMatMatrix43& camera) {
    CMatMatrix43 position;
    // Only the position is taken over, so the faces do not turn with the camera.
    position.t = camera.t;
    for (std::uint32_t face = 0; face < kFaces; ++face) {
        // The last two columns put the near plane at 0.1 and the far plane at infinity: the depth
        // (z − 0.1) / z is 0 at z = 0.1, 0.99 at 10 and stays below 1.
        const SFace& f = kFaceAxes[face];
        // clip = (p·R, p·U, p·L − 0.1, p·L) in the camera's frame.
        const CMatVector4 columns[4] = {{f.right.x, f.right.y, f.right.z, 0.0f},
                                        {f.up.x, f.up.y, f.up.z, 0.0f},
                                        {f.look.x, f.look.y, f.look.z, -kFaceNear},
                                        {f.look.x, f.look.y, f.look.z, 0.0f}};
        if (m_EnvViews[face]) m_EnvViews[face]->SetMatricesFromColumns(position, columns);
        if (m_FogEnvViews[face]) m_FogEnvViews[face]->SetMatricesFromColumns(position, columns);
    }
}

void CDrwSceneTargets::SetReflectionCamera(const CMatVector4& plane, const CMatMatrix43& camera,
                                           const CMatMatrix44& projection) {
    const CMatVector3 n(plane.x, plane.y, plane.z);
    // Dividing by n·n allows a plane that is not normalised, but its normal must not be zero. The
    // mirror is I − k·n·nᵀ with translation −k·w·n. For the plane (0, 1, 0, −5), k is 2 and a
    // point at height 7 goes to −7 + 10 = 3.
    const float k = 2.0f / n.Dot(n);
    CMatMatrix43 mirror;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mirror.m[r][c] = (r == c ? 1.0f : 0.0f) - k * n[r] * n[c];
    mirror.t = n * (-k * plane.w);
    const CMatMatrix43 reflected = mirror * camera;

    CMatMatrix44 flipped = projection;
    // The factor 0.875 shrinks the image, so the edge of the camera's own view lands at 0.875 and
    // a border of the map remains around it. The minus sign turns the image upside down, which
    // undoes the reversal of triangle winding caused by mirroring.
    for (int r = 0; r < 4; ++r) {
        flipped.m[r][0] *= 0.875f;
        flipped.m[r][1] *= -0.875f;
    }
    if (m_ReflectionView) {
        m_ReflectionView->SetMatrices(reflected, flipped);
        // Adding 0.3 moves the clip plane against its normal: for the unit plane at height 5 it
        // lies at 4.7.
        m_ReflectionView->SetClipPlane(CMatVector4(plane.x, plane.y, plane.z, plane.w + 0.3f));
    }
    // Kept even without a view. The y sign is turned back, so a projection value of 1.6 is stored
    // as 1.4.
    m_ReflectionScaleX = flipped.m[0][0];
    m_ReflectionScaleY = -flipped.m[1][1];
}

void CDrwSceneTargets::SetDepthCamera(const CMatMatrix43& camera, float xExtent, float yExtent, float depthScale,
                                      float depthOffset) {
    if (!m_DepthView) return;
    m_DepthView->SetProjection(camera, xExtent, yExtent);
    const CMatVector3 forward = camera.GetRow(2);
    CDspShadowMapData& data = m_DepthView->GetShadowMapData();
    data = CDspShadowMapData();
    data.values[0] = depthScale;
    data.values[1] = depthOffset;
    // Row 2 turns a world point into its scaled distance along the view direction: a point 50
    // ahead, with scale 0.01 and offset 0.1, gives 0.6.
    data.rows[2] = CMatVector4(forward.x * depthScale, forward.y * depthScale, forward.z * depthScale,
                               -forward.Dot(camera.t) * depthScale + depthOffset);
    data.rows[3] = CMatVector4(0.0f, 0.0f, 0.0f, 1.0f);
}

void CDrwSceneTargets::DownsampleLuminance() {
    if (m_LuminanceSource && !m_Readbacks.empty())
        m_LuminanceSource->CopyTo(*m_Readbacks[m_ReadbackIndex].target, 0, 0, 0);
}

void CDrwSceneTargets::ReadLuminance() {
    if (!m_Readbacks.empty()) m_Readbacks[m_ReadbackIndex].target->CopyTo(*m_Readbacks[m_ReadbackIndex].copy, 0, 0, 0);
}

float CDrwSceneTargets::MeasureLuminance() {
    if (m_Readbacks.empty()) return 0.0f;
    // The bounds are powers of two with negated exponents. With the negated logarithm below,
    // luminance 0 maps back to about m_LogLuminanceMin and 1 to about m_LogLuminanceMax.
    const float lo = Exp2Fast(-m_LogLuminanceMin), hi = Exp2Fast(-m_LogLuminanceMax);
    // Moves on before locking. With more than one slot this reads the oldest copy in the ring, not
    // the one ReadLuminance has just requested, which gives the transfer time to finish. The next
    // DownsampleLuminance then reuses this slot.
    m_ReadbackIndex = (m_ReadbackIndex + 1) % std::uint32_t(m_ReadbackCount);
    CDspStdSysMemTexture& copy = *m_Readbacks[m_ReadbackIndex].copy;
    SDspTextureLock lock;
    if (!copy.Lock(lock, kReadbackLockMode)) return 0.0f;
    if (lock.format != kColourFormat || !lock.bits) {
        copy.Unlock();
        return 0.0f;
    }
    const std::uint32_t n = m_ReadbackSize;
    // A smaller surface than asked for fills only its own rows and columns.
    const std::uint32_t rows = std::min(n, lock.height), columns = std::min(n, lock.width);
    // Copied row by row because the pitch can be larger than the pixels of a row.
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(&m_Pixels[std::size_t(y) * n], static_cast<const std::uint8_t*>(lock.bits) + std::size_t(y) * lock.pitch,
                    std::size_t(columns) * 4);
    copy.Unlock();

    float sum = 0.0f, weight = 0.0f;
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t p = m_Pixels[std::size_t(y) * n + x];
            // Black pixels, whatever their alpha, are left out of both sums. If nothing else
            // remains, weight is 0 and so is the result.
            if ((p & 0x00FFFFFFu) == 0) continue;
            const float r = float((p >> 16) & 0xFF) / 255.0f, g = float((p >> 8) & 0xFF) / 255.0f,
                        b = float(p & 0xFF) / 255.0f;
            // Squaring approximates the step from display values to linear ones. The weights add
            // up to 1, so white gives 1 and pure red 0.3.
            const float luminance = 0.3f * r * r + 0.5f * g * g + 0.2f * b * b;
            sum -= Log2Fast(lo + luminance * (hi - lo));
            weight += 1.0f - 2.0f * std::fabs((float(x) + 0.5f) / float(n) - 0.5f);
        }
    }
    if (weight <= 0.0f) return 0.0f;
    // The constant is ln 2 and turns base-2 logarithms into natural ones.
    return 0.69314718f * sum / weight;
}

void CDrwSceneTargets::SetDepthTarget(CDspTexture* texture) {
    // Passing the current texture again keeps its ownership as it was. Another texture is only
    // borrowed and has to stay alive while it is set. Null empties the slot and gives the view
    // handle −1.
    if (texture != m_DepthMap) {
        if (m_OwnsDepthMap) delete m_DepthMap;
        m_DepthMap = texture;
        m_OwnsDepthMap = false;
    }
    m_DepthSlot = texture;
    if (m_DepthView) m_DepthView->SetRenderTarget(HandleOf(texture), 0);
}

void CDrwSceneTargets::SetTerrainLightMap(const CDspTexture* texture, const float scale[4], const float offset[4]) {
    // Only the pointer is stored, so the texture must outlive its use here, whereas the four scale
    // and offset values are copied.
    m_TerrainLightMap = texture;
    for (int i = 0; i < 4; ++i) {
        m_TerrainLightMapScale[i] = scale[i];
        m_TerrainLightMapOffset[i] = offset[i];
    }
}
