/*
 * Draws lava whose glow runs between a cold and a hot colour, driven by a scrolling noise volume.
 * The material reads its settings and textures from a stream and hands each draw to the one
 * handler, which owns the shader sets and the noise. From shader level 2 a single pass does
 * lighting and glow through MtlRenderMainPass; below that, pass 0 draws the lit surface and pass 1
 * adds the glow on top. The constructor's pass count and the handler's dispatch both depend on the
 * shader level and have to agree. The noise must be filled again after a device reset.
 */
#include "MtlLava.h"

#include <algorithm>
#include <cmath>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspTextureInfo.h"
#include "MtlFrame.h"

namespace {

constexpr std::uint32_t kLavaDiffuseTag = DspTag("dffs");
constexpr std::uint32_t kLavaSpecularTag = DspTag("spcl");
constexpr std::uint32_t kLavaFormat = 0x6E020813u;
// Upper limit for the radiances of the single pass; the two-pass colours go without it.
constexpr float kIntensityCap = 31000.0f;

void WriteVertex4(const CDspGeneratedShader& shader, std::uint32_t entry, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    DspWriteVertexEntry(shader, entry, v);
}

float TotalTime() {
    return CBaseTimer::GetInstance().GetTotalTime();
}

}  // namespace

// ---- material ----

CMtlLava::CMtlLava(CBaseStreamInput& in) : CDspMaterial(in, 0x400) {
    alphaReference = 0.25f;
    diffuseMap = MtlLoadTexture(*this, kLavaDiffuseTag);
    specularMap = MtlLoadTexture(*this, kLavaSpecularTag);
    // By position; a short list keeps the defaults for what it lacks.
    float* const colours[2] = {coldColor, hotColor};
    for (std::size_t i = 0; i < 2 && i < colors.size(); ++i) {
        colours[i][0] = colors[i].r;
        colours[i][1] = colors[i].g;
        colours[i][2] = colors[i].b;
    }
    float* const byPosition[6] = {&coldRadiance, &hotRadiance, &noiseSize, &noiseSpeed, &noiseHardness,
                                  &colorPerturb};
    for (std::size_t i = 0; i < 6 && i < floats.size(); ++i) *byPosition[i] = floats[i].value;
    // These two are taken together or not at all: a record with seven floats leaves both at their
    // defaults.
    if (floats.size() >= 8) {
        temperaturePerturb = floats[6].value;
        hdrExponent = floats[7].value;
    }
    alphaTest = (flags & 1u) != 0;
    // The alpha test reads the diffuse map's own texture object, which stays owned through
    // diffuseMap and is deleted there.
    if (alphaTest) alphaTexture = diffuseMap;
    renderKeys[0] = alphaTest ? 0x800 : 0x400;
    // Below level 2 the glow needs a pass of its own, with a key 0x100 above the first one,
    // whether alpha tested or not.
    if (DspHandlerShaderLevel() < 2) {
        passCount = 2;
        renderKeys[1] = alphaTest ? 0x900 : 0x500;
    }
}

CMtlLava::CMtlLava() : CDspMaterial(0x400) {
    alphaReference = 0.25f;
}

CMtlLava::~CMtlLava() {
    delete diffuseMap;
    delete specularMap;
}

std::uint32_t CMtlLava::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                    const CDspMaterialDynamicData* data, std::uint32_t pass) {
    return CMtlLavaHandler::GetInstance().Render(*this, view, context, data, pass);
}

float MtlNoiseScale(float noiseSize) {
    // A noise size of 2 gives 1/128 = 0.0078125. Size 0 divides to infinity, which becomes 0 here,
    // so no infinite or NaN scale reaches the shader constants.
    const float m = 1.0f / (64.0f * noiseSize);
    return std::isfinite(m) ? m : 0.0f;
}

void MtlLavaGlowColours(const float coldColor[3], const float hotColor[3], float coldRadiance, float hotRadiance,
                        float e, bool singlePass, float cold[4], float hotMinusCold[4]) {
    // Both branches describe the same glow, the first in linear light and the second as its square
    // root. For a colour of 0.5 and a scaled radiance of 9, the single pass gives 0.25 * 9 = 2.25
    // and the other 0.5 * 3 = 1.5, whose square is 2.25 again. They part above the cap, which only
    // the first applies. Clamping at 0 keeps the square root from turning a negative radiance into
    // NaN.
    if (singlePass) {
        const float c = std::min(e * coldRadiance, kIntensityCap), h = std::min(e * hotRadiance, kIntensityCap);
        for (int i = 0; i < 3; ++i) {
            cold[i] = coldColor[i] * coldColor[i] * c;
            // Stored as a difference so that a blend needs just cold + t * difference. It is
            // negative where hot is darker than cold, and it needs cold[i] to be written first.
            hotMinusCold[i] = hotColor[i] * hotColor[i] * h - cold[i];
        }
    } else {
        const float c = std::sqrt(std::max(0.0f, e * coldRadiance)), h = std::sqrt(std::max(0.0f, e * hotRadiance));
        for (int i = 0; i < 3; ++i) {
            cold[i] = coldColor[i] * c;
            hotMinusCold[i] = hotColor[i] * h - cold[i];
        }
    }
    cold[3] = hotMinusCold[3] = 0.0f;
}

void CMtlLava::DescribeKind(CDspMaterialDescription& d) {
    d.name = "Diff/Spec Lava";
    d.vertexFormat = 0x00020801;
    d.AddTexture("Diffuse Map", kLavaDiffuseTag);
    d.AddTexture("Specular Map", kLavaSpecularTag);
    d.AddColor("Cold Color", 0);
    d.AddColor("Hot Color", 0);
    // The order of these names, like that of the two colours, matches the positions the stream
    // constructor reads; changing one side alone would mislabel the values.
    for (const char* name : {"Cold Radiance", "Hot Radiance", "Noise Size", "Noise Speed", "Noise Hardness",
                             "Color Perturb", "Temperature Perturb", "HDR Exponent"})
        d.AddFloat(name, 0, 0.0f, 0.0f, 0.0f);
    d.AddAlphaTestFlag();
}

// ---- handler ----

CMtlLavaHandler::CMtlLavaHandler()
    : TDspMaterialHandlerSingleton("MtlLava"),
      vsLava(MtlLavaShaderClasses::VS_Lava(), 0x3F),
      psLava(MtlLavaShaderClasses::PS_Lava(), 0),
      psLavaShadowmap1x1(MtlLavaShaderClasses::PS_Lava_Shadowmap(), 0),
      psLavaShadowmap2x2(MtlLavaShaderClasses::PS_Lava_Shadowmap(), 0),
      psLavaShadowmap16irregular(MtlLavaShaderClasses::PS_Lava_Shadowmap(), 0),
      vsLavaMC(MtlLavaShaderClasses::VS_Lava_MC(), 0x3F),
      vsLavaNS(MtlLavaShaderClasses::VS_Lava_NS(), 1),
      psLavaMC(MtlLavaShaderClasses::PS_Lava_MC(), 0),
      psLavaNS(MtlLavaShaderClasses::PS_Lava_NS(), 0),
      // Dynamic, so in the default pool: lost with the device and filled again after a reset.
      noiseVolume(std::make_unique<CDspDynamicTexture>(kNoiseSize, kNoiseSize, 1u, true, false,
                                                       DSP_TEXKIND_VOLUME, false)) {
    noiseVolume->UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap);
    FillNoiseVolume();
}

CMtlLavaHandler::~CMtlLavaHandler() = default;

void CMtlLavaHandler::OnDeviceRestored() {
    FillNoiseVolume();
}

CDspDynamicTexture* CMtlLavaHandler::GetNoiseTexture() {
    return GetInstance().noiseVolume.get();
}

void CMtlLavaHandler::FillNoiseVolume() {
    // The shader is created on first need and kept for later refills. If creation fails the volume
    // stays unfilled, and the next device restore tries again.
    if (tsNoise.GetHandle() < 0 && !tsNoise.CreateShader()) return;
    tsNoise.Fill(noiseVolume->GetHandle());
}

std::uint32_t CMtlLavaHandler::Render(const CMtlLava& m, CDspView& view, const CDrwRenderContext& context,
                                      const CDspMaterialDynamicData* data, std::uint32_t pass) {
    if (!(context.opacity > 0.0f)) return 0;
    // The single pass ignores the pass number, since the stream constructor sets up a second pass
    // only below level 2.
    if (DspHandlerShaderLevel() >= 2) return RenderSingle(m, view, context, data);
    if (pass == 0) return RenderLit(m, context, data);
    if (pass == 1) return RenderGlow(m, context);
    return 0;
}

std::uint32_t CMtlLavaHandler::RenderSingle(const CMtlLava& m, CDspView& view, const CDrwRenderContext& context,
                                            const CDspMaterialDynamicData* data) {
    // The scroll carries the factor s so that the speed is measured in unscaled noise units: a
    // larger noise size stretches the pattern without changing how fast it drifts. With a scale of
    // 0 the scroll is 0 too.
    const float s = m.NoiseScale(), scroll = TotalTime() * m.noiseSpeed * s;

    float perturb[4], cold[4], hotMinusCold[4], scale[4], offset[4], tint[4] = {0, 0, 0, 0};
    MtlSet4(perturb, m.warpStrength / 2, m.temperaturePerturb / 2, m.colorPerturb / 2, m.noiseHardness / 2);
    MtlLavaGlowColours(m.coldColor, m.hotColor, m.coldRadiance, m.hotRadiance,
                       context.GetScaledIntensity(m.hdrExponent), true, cold, hotMinusCold);
    DspContextColor(context, scale);
    DspContextInScattering(context, offset);
    // Squared to match the linear light of this pass, so 0.5 goes over as 0.25, the fourth
    // component included. RenderLit sends the same vector unsquared. Without data the tint stays
    // zero.
    if (data)
        for (int i = 0; i < 4; ++i) tint[i] = data->GetVector(0)[i] * data->GetVector(0)[i];

    SMtlMainPass p;
    p.vertex = &vsLava;
    p.pixel = &psLava;
    // Filter kinds 1 and 2 both draw with the irregular set; the 2x2 set is never chosen.
    p.shadow[0] = &psLavaShadowmap1x1;
    p.shadow[1] = &psLavaShadowmap16irregular;
    p.shadow[2] = &psLavaShadowmap16irregular;
    p.shadowMapEntry = MTL_LAVA_SHADOW_MAP;
    p.format = kLavaFormat;
    p.alphaTest = m.alphaTest;
    // Captures the locals by reference, so it may run only while this function is active;
    // MtlRenderMainPass calls it before returning.
    p.bind = [&](CDspGeneratedPixelShader& pixel) {
        // The vertex set is active by now, so its map places the noise inputs.
        WriteVertex4(vsLava, MTL_LAVA_NOISE_SCALE_A, s, s, s, 0.0f);
        // The second layer has three times the frequency and moves against the first. Measured in
        // unscaled units its offset is 0.9 / 3 = 0.3 of the first one's, so the two layers keep
        // sliding over each other.
        WriteVertex4(vsLava, MTL_LAVA_NOISE_SCALE_B, 3 * s, 3 * s, 3 * s, 0.0f);
        WriteVertex4(vsLava, MTL_LAVA_NOISE_OFFSET_A, 0.0f, -scroll, 0.0f, 0.0f);
        WriteVertex4(vsLava, MTL_LAVA_NOISE_OFFSET_B, 0.0f, 0.9f * scroll, 0.0f, 0.0f);
        DspBindTextureEntry(pixel, MTL_LAVA_DIFFUSE_MAP, m.diffuseMap);
        DspBindTextureEntry(pixel, MTL_LAVA_SPECULAR_MAP, m.specularMap);
        DspBindTextureEntry(pixel, MTL_LAVA_NOISE, noiseVolume.get());
        DspWritePixelEntry(pixel, MTL_LAVA_PERTURB, perturb);
        DspWritePixelEntry(pixel, MTL_LAVA_COLD, cold);
        DspWritePixelEntry(pixel, MTL_LAVA_HOT_MINUS_COLD, hotMinusCold);
        DspWritePixelEntry(pixel, MTL_LAVA_COLOR_SCALE, scale);
        DspWritePixelEntry(pixel, MTL_LAVA_COLOR_OFFSET, offset);
        DspWritePixelEntry(pixel, MTL_LAVA_TINT, tint);
    };
    return MtlRenderMainPass(view, context, p);
}

std::uint32_t CMtlLavaHandler::RenderLit(const CMtlLava& m, const CDrwRenderContext& context,
                                         const CDspMaterialDynamicData* data) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    // This pass sets everything up itself instead of going through MtlRenderMainPass, and it picks
    // no shadow set. Activation precedes the constants because they are placed through the active
    // set's map.
    const std::uint32_t result = vsLavaMC.Activate(context, 8) | kLavaFormat;
    float scale[4], offset[4], tint[4] = {0, 0, 0, 0};
    DspContextColor(context, scale);
    DspContextInScattering(context, offset);
    if (data) std::copy(data->GetVector(0), data->GetVector(0) + 4, tint);
    psLavaMC.Activate();
    DspBindTextureEntry(psLavaMC, MTL_LAVA_DIFFUSE_MAP, m.diffuseMap);
    DspBindTextureEntry(psLavaMC, MTL_LAVA_SPECULAR_MAP, m.specularMap);
    DspWritePixelEntry(psLavaMC, MTL_LAVA_COLOR_SCALE, scale);
    DspWritePixelEntry(psLavaMC, MTL_LAVA_COLOR_OFFSET, offset);
    DspWritePixelEntry(psLavaMC, MTL_LAVA_TINT, tint);

    MtlApplyOpacityStates(*rs, context.opacity);
    rs->SetAlphaTest(m.alphaTest ? DSP_CMP_GREATEREQUAL : DSP_CMP_OFF, 0.5f);
    return result;
}

std::uint32_t CMtlLavaHandler::RenderGlow(const CMtlLava& m, const CDrwRenderContext& context) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    // Zero point lights: the glow is emitted light, and pass 0 has already done the lighting.
    const std::uint32_t result = vsLavaNS.Activate(context, 0) | kLavaFormat;
    const float s = m.NoiseScale();
    WriteVertex4(vsLavaNS, MTL_LAVA_NS_NOISE_SCALE, s, s, s, 0.0f);
    WriteVertex4(vsLavaNS, MTL_LAVA_NS_NOISE_OFFSET, 0.0f, -TotalTime() * m.noiseSpeed * s, 0.0f, 0.0f);

    float scale[4], cold[4], hotMinusCold[4], perturb[4];
    DspContextColor(context, scale);
    MtlLavaGlowColours(m.coldColor, m.hotColor, m.coldRadiance, m.hotRadiance,
                       context.GetScaledIntensity(m.hdrExponent), false, cold, hotMinusCold);
    // A 1.x pixel constant stays within ±1: the glow colours go over at a sixteenth.
    for (int i = 0; i < 3; ++i) {
        cold[i] /= 16;
        hotMinusCold[i] /= 16;
    }
    // The hardness is sent at a sixteenth of the single pass's value, like the colours above: a
    // hardness of 8 becomes 0.25 here and 4 there. That keeps values up to 32 within the constant
    // range.
    MtlSet4(perturb, m.warpStrength / 2, m.temperaturePerturb / 2, m.colorPerturb / 2, m.noiseHardness / 32);
    psLavaNS.Activate();
    DspBindTextureEntry(psLavaNS, MTL_LAVA_DIFFUSE_MAP, m.diffuseMap);
    DspBindTextureEntry(psLavaNS, MTL_LAVA_NOISE, noiseVolume.get());
    DspWritePixelEntry(psLavaNS, MTL_LAVA_COLOR_SCALE, scale);
    DspWritePixelEntry(psLavaNS, MTL_LAVA_COLD, cold);
    DspWritePixelEntry(psLavaNS, MTL_LAVA_HOT_MINUS_COLD, hotMinusCold);
    DspWritePixelEntry(psLavaNS, MTL_LAVA_PERTURB, perturb);

    const float o = context.opacity;
    // Adds the glow, scaled by opacity, to what pass 0 drew: a glow of 0.6 at opacity 0.5 over 0.4
    // gives 0.7. In-scattering and tint are left out here because the lit pass has already put
    // them in.
    rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_ONE);
    rs->SetBlendColor(o, o, o, o);
    // Has to use the same test as RenderLit, otherwise glow would appear in the holes the alpha
    // test cuts into the lit surface.
    rs->SetAlphaTest(m.alphaTest ? DSP_CMP_GREATEREQUAL : DSP_CMP_OFF, 0.5f);
    rs->SetCullMode(DSP_CULL_CCW);
    // LESSEQUAL lets the glow pass at the very depth the lit pass wrote. Writing depth again would
    // add nothing, and at opacities below 0.5 it would undo the choice made by
    // MtlApplyOpacityStates.
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, false);
    return result;
}
