/*
 * Turns a water material's preset names into optics, wave constants and lava values, and sends
 * each colour pass to the shared handler by surface mode. The derived values are refreshed in
 * OnWaterParametersChanged, so it has to run again after a name in strings is replaced. The
 * handler holds the shader sets and one ripple map for all water materials. That map is computed
 * on the CPU as the gradient of twenty overlapping ripples, once when the handler is created and
 * again whenever the device is restored.
 */
#include "MtlWater.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "DrwRenderContext.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspTexture.h"

namespace {

// Load flags of material textures.
constexpr std::uint32_t kTextureLoadFlags = 512;
// The ripple map: engine format 17 (two 8-bit channels), 2D, static, with mip maps.
constexpr std::uint32_t kRippleFormat = 17;

struct SRippleSource {
    float cx, cz, omega;
};
constexpr SRippleSource kRippleSources[20] = {
    {5.22f, -0.54f, 41.0f}, {-2.26f, 5.33f, 43.0f}, {-4.33f, 6.13f, 47.0f}, {2.54f, -1.26f, 51.0f},
    {-7.57f, 6.82f, 53.0f}, {-6.63f, 7.11f, 57.0f}, {5.99f, -4.08f, 59.0f}, {-3.76f, -2.79f, 61.0f},
    {-2.72f, -5.7f, 62.0f}, {2.43f, 9.56f, 63.0f},  {6.47f, 2.56f, 66.0f},  {9.51f, -0.74f, 69.0f},
    {9.5f, -0.78f, 70.0f},  {-6.96f, 3.49f, 71.0f}, {-6.98f, 3.48f, 72.0f}, {-7.63f, -6.14f, 75.0f},
    {4.85f, 9.33f, 79.0f},  {-3.24f, 8.95f, 81.0f}, {0.18f, 7.51f, 87.0f},  {1.47f, -4.01f, 89.0f},
};

// Falls back to an empty name when the list is short, so a shortened strings causes no
// out-of-range read. The fallback is static because a reference to it is returned.
const std::string& Name(const CDspMaterial& material, std::size_t i) {
    static const std::string empty;
    return i < material.strings.size() ? material.strings[i] : empty;
}

// Maps a gradient of -300 to 300 onto a byte, with 0 at 128: 150 gives 63.75 + 128, stored as 191.
// The cast does not clamp; with the sources and damping used here the sum stays below 180 in
// magnitude, so no value wraps. Stronger sources or weaker damping need this scale rechecked.
std::uint8_t RippleByte(float g) {
    return static_cast<std::uint8_t>(static_cast<int>(g * 0.0033333334f * 127.5f + 128.0f));
}

}  // namespace

// ---- material ----

CMtlWater::CMtlWater() : CDspMaterial(0x400) {
    strings.assign(3, std::string());
    passCount = 2;
    renderKeys[0] = 0x1000;
    renderKeys[1] = 0x1100;
    OnWaterParametersChanged();
}

CMtlWater::~CMtlWater() = default;

void CMtlWater::OnWaterParametersChanged() {
    // Copied before lava is overwritten below, so that the old and new file names can be compared.
    const std::string previousTexture = lava.diffuseTexture;
    const CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    optics = CMtlWaterParameters::ComputeOptics(presets.GetColorParameters(Name(*this, 0)));
    waveConstants = CMtlWaterParameters::ComputeWaveConstants(presets.GetWaveParameters(Name(*this, 1)));
    lava = presets.GetLavaParameters(Name(*this, 2));
    if (lava.diffuseTexture == previousTexture) return;
    lavaTexture.reset();
    if (lava.diffuseTexture.empty()) return;
    lavaTexture = std::make_unique<CDspStdTexture>(lava.diffuseTexture, 0.0f, kTextureLoadFlags);
    lavaTexture->UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap);
}

// Pass count and keys must match what RenderLava draws. Both test the shader level against 2;
// changing one threshold alone would lose the glow pass or draw the single pass twice. For lava
// renderKeys[1] is not written and keeps the 0x1100 set by the constructor.
void CMtlWater::SetSurfaceMode(std::int32_t mode) {
    surfaceMode = mode;
    if (mode != 3) {
        renderKeys[0] = 0x1000;
        renderKeys[1] = 0x1100;
        passCount = 2;
    } else if (DspHandlerShaderLevel() >= 2) {
        passCount = 1;
        renderKeys[0] = 0x400;
    } else {
        renderKeys[0] = 0x500;
        passCount = 2;
    }
}

std::uint32_t CMtlWater::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                     const CDspMaterialDynamicData*, std::uint32_t pass) {
    // Tested before the handler is looked up, so a draw without targets does not create it.
    if (!context.sceneTargets) return 0;
    switch (surfaceMode) {
        case 1:
        case 2:
        case 4:
            return CMtlWaterHandler::GetInstance().RenderWater(*this, view, context, pass);
        case 3:
            return CMtlWaterHandler::GetInstance().RenderLava(*this, view, context, pass);
        default:
            return 0;
    }
}

// ---- ripple map ----

void MtlFillRippleMap(std::uint8_t* texels, std::uint32_t pitch) {
    // Each source contributes the height r·cos(ω·r)·e^(−3·r), where r = sin²A + sin²B stands in
    // for a squared distance and runs from 0 to 2. Being built from sines, it repeats across the
    // map's edges, so wrapped sampling shows no seam. The texels hold the two slopes of the summed
    // height, not the height itself.
    constexpr std::uint32_t kSize = CMtlWaterHandler::kRippleSize;
    constexpr float kStep = 0.024543693f;  // 2π / 256
    constexpr float kTwoPi = 6.2831855f;
    constexpr float kDamping = 3.0f;
    constexpr std::size_t kSources = std::size(kRippleSources);
    // A depends only on the column and B only on the row: their sines, squared sines and cosines are taken once.
    std::vector<float> sinA(kSources * kSize), sqA(kSources * kSize), cosA(kSources * kSize),
        sinB(kSources * kSize), sqB(kSources * kSize), cosB(kSources * kSize);
    for (std::size_t k = 0; k < kSources; ++k)
        for (std::uint32_t n = 0; n < kSize; ++n) {
            // Samples at texel centres: n = 0 gives 0.0123 and n = 255 gives 6.2709, so the step
            // across the wrapped edge equals the step between neighbours.
            const float t = (static_cast<float>(n) + 0.5f) * kStep;
            const float a = t - kTwoPi * kRippleSources[k].cx, b = t - kTwoPi * kRippleSources[k].cz;
            const std::size_t at = k * kSize + n;
            sinA[at] = std::sin(a);
            cosA[at] = std::cos(a);
            sinB[at] = std::sin(b);
            cosB[at] = std::cos(b);
            sqA[at] = sinA[at] * sinA[at];
            sqB[at] = sinB[at] * sinB[at];
        }
    // A row at a time, source by source, so each texel sums its sources in the same order while the plain
    // arithmetic runs over whole rows; only exp, sin and cos stay one call per value.
    float gx[kSize], gy[kSize], r[kSize], wr[kSize], e[kSize], s[kSize], c[kSize];
    for (std::uint32_t i = 0; i < kSize; ++i) {
        std::fill(std::begin(gx), std::end(gx), 0.0f);
        std::fill(std::begin(gy), std::end(gy), 0.0f);
        for (std::size_t k = 0; k < kSources; ++k) {
            const float omega = kRippleSources[k].omega;
            const float sb = sinB[k * kSize + i], sbb = sqB[k * kSize + i], cb = cosB[k * kSize + i];
            const float* sa = &sinA[k * kSize];
            const float* saa = &sqA[k * kSize];
            const float* ca = &cosA[k * kSize];
            for (std::uint32_t j = 0; j < kSize; ++j) {
                r[j] = saa[j] + sbb;
                wr[j] = omega * r[j];
            }
            for (std::uint32_t j = 0; j < kSize; ++j) {
                e[j] = std::exp(-kDamping * r[j]);
                s[j] = std::sin(wr[j]);
                c[j] = std::cos(wr[j]);
            }
            for (std::uint32_t j = 0; j < kSize; ++j) {
                // d/du of r·cos(ω·r)·e^(−f·r), with dr/du = 2·sin A·cos A.
                const float g = 2.0f * e[j] * (c[j] * (1.0f - kDamping * r[j]) - wr[j] * s[j]);
                // The shared factor g lacks only the sin·cos of its axis: A varies along the row,
                // while sb and cb are fixed for it.
                gx[j] += g * sa[j] * ca[j];
                gy[j] += g * sb * cb;
            }
        }
        // Rows are stepped by the pitch, which may exceed the 512 bytes of texels; any padding is
        // left untouched.
        std::uint8_t* row = texels + static_cast<std::size_t>(i) * pitch;
        for (std::uint32_t j = 0; j < kSize; ++j) {
            row[2 * j] = RippleByte(gx[j]);
            row[2 * j + 1] = RippleByte(gy[j]);
        }
    }
}

// ---- handler ----

CMtlWaterHandler::CMtlWaterHandler()
    : TDspMaterialHandlerSingleton("MtlWater"),
      vsMul(MtlWaterShaderClasses::VS_Water_MUL(), 0),
      vsAdd(MtlWaterShaderClasses::VS_Water_ADD(), 0),
      psMul(MtlWaterShaderClasses::PS_Water_MUL(), 0),
      psAdd(MtlWaterShaderClasses::PS_Water_ADD(), 0),
      vsBumpMul(MtlWaterShaderClasses::VS_Water_Bump_Reflection_MUL(), 0),
      vsBumpAdd(MtlWaterShaderClasses::VS_Water_Bump_Reflection_ADD(), 0),
      psBumpMul(MtlWaterShaderClasses::PS_Water_Bump_Reflection_MUL(), 0),
      psBumpAdd(MtlWaterShaderClasses::PS_Water_Bump_Reflection_ADD(), 0),
      vsSingle(MtlWaterShaderClasses::VS_Water_SINGLE(), 0),
      psSingle(MtlWaterShaderClasses::PS_Water_SINGLE(), 0),
      psLava(MtlWaterShaderClasses::PS_Water_Lava(), 0),
      vsLava(MtlWaterShaderClasses::VS_Water_Lava(), 0),
      psLavaDC(MtlWaterShaderClasses::PS_Water_Lava_DC(), 0),
      psLavaNS(MtlWaterShaderClasses::PS_Water_Lava_NS(), 0),
      vsLavaDC(MtlWaterShaderClasses::VS_Water_Lava_DC(), 0),
      vsLavaNS(MtlWaterShaderClasses::VS_Water_Lava_NS(), 0),
      rippleMap(std::make_unique<CDspDynamicTexture>(kRippleSize, kRippleSize, kRippleFormat, false, false,
                                                     DSP_TEXKIND_2D, true)) {
    rippleMap->UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap);
    FillRippleMap();
}

CMtlWaterHandler::~CMtlWaterHandler() = default;

void CMtlWaterHandler::OnDeviceRestored() {
    FillRippleMap();
}

CDspDynamicTexture* CMtlWaterHandler::GetRippleMap() {
    return GetInstance().rippleMap.get();
}

// A failed lock leaves the map as it was until the next call. After a successful lock, Unlock runs
// even when the size test skips the fill, so the texture does not stay locked.
void CMtlWaterHandler::FillRippleMap() {
    SDspTextureLock lock;
    if (!rippleMap->Lock(lock)) return;
    // Never write past a lock smaller than the map.
    if (lock.bits && lock.width >= kRippleSize && lock.height >= kRippleSize && lock.pitch >= 2 * kRippleSize)
        MtlFillRippleMap(static_cast<std::uint8_t*>(lock.bits), lock.pitch);
    rippleMap->Unlock();
}
