/*
 * Draws a translucent vortex from an environment cube and a noise volume. The material keeps the
 * cube and five numbers; at draw time it passes itself to the singleton handler, which owns both
 * shader sets. The handler turns the numbers, the total time and the camera's axes into shader
 * constants, binds the two textures and sets the render state. Shader level 2 adds a second noise
 * layer and a warp, and blends differently from lower levels.
 */
#include "MtlBlackHole.h"

#include <bit>
#include <cmath>
#include <string>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlFrame.h"
#include "MtlLava.h"

namespace {

constexpr std::uint32_t kEnvironmentTag = DspTag("dffs");

// Blend factor while the view's alpha-reference override is on.
constexpr float kOverrideFactor = 4.0f / 7.0f;
constexpr float kOverrideAlpha = 0.25f;

// The caller owns the returned cube; null means the record names no such texture. The 32-bit value
// beside the name holds a float's bit pattern, so a numeric conversion would give a different
// number.
CDspStdCubeTexture* LoadCube(const CDspMaterial& material) {
    std::string name;
    std::uint32_t value = 0;
    if (!material.FindTexture(kEnvironmentTag, name, value)) return nullptr;
    auto* cube = new CDspStdCubeTexture(name, std::bit_cast<float>(value), 512);
    cube->UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressMirror);
    return cube;
}

}  // namespace

// ---- material ----

CMtlBlackHole::CMtlBlackHole() : CDspMaterial(kRenderKey) {}

CMtlBlackHole::CMtlBlackHole(CBaseStreamInput& in) : CDspMaterial(in, kRenderKey) {
    if (subKind != 1) return;
    innerEnvironment = LoadCube(*this);
    // By position; a short list leaves the rest at their defaults instead of reading past it.
    float* const numbers[] = {&noiseSize, &noiseSpeed, &noiseTurbulence, &noiseHardness, &warpMass};
    for (std::size_t i = 0; i < std::size(numbers) && i < floats.size(); ++i) *numbers[i] = floats[i].value;
}

CMtlBlackHole::~CMtlBlackHole() { delete innerEnvironment; }

std::uint32_t CMtlBlackHole::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                         const CDspMaterialDynamicData*, std::uint32_t) {
    // The negated test also drops a draw whose opacity is NaN.
    if (!(context.opacity > 0.0f)) return 0;
    return CMtlBlackHoleHandler::GetInstance().Render(*this, view, context);
}

void CMtlBlackHole::DescribeKind(CDspMaterialDescription& d) {
    d.name = "Black Hole";
    d.option = 1;
    d.vertexFormat = 0x20008801;
    d.AddTexture("Inner environment", kEnvironmentTag);
    // Same order as the array in the stream constructor, which assigns by position; change the two
    // together.
    for (const char* name : {"Noise size", "Noise speed", "Noise turbulence", "Noise hardness", "Warp mass"})
        d.AddFloat(name, 0, 0.0f, 0.0f, 0.0f);
}

// ---- handler ----

CMtlBlackHoleHandler::CMtlBlackHoleHandler()
    : TDspMaterialHandlerSingleton("MtlBlackHole"),
      vs(MtlBlackHoleShaderClasses::VS_BH(), DSP_SHADER_SKINNED),
      ps(MtlBlackHoleShaderClasses::PS_BH(), 0) {}

CMtlBlackHoleHandler::~CMtlBlackHoleHandler() = default;

std::uint32_t CMtlBlackHoleHandler::Render(const CMtlBlackHole& m, CDspView& view, const CDrwRenderContext& context) {
    using namespace MtlBlackHoleInputs;
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    const float o = context.opacity;
    const float t = CBaseTimer::GetInstance().GetTotalTime();
    const float f = MtlNoiseScale(m.noiseSize);
    const bool level2 = DspHandlerShaderLevel() >= 2;
    const std::uint32_t result = vs.Activate(context, 8) | CMtlBlackHole::kFormat;

    const CMatMatrix43& camera = view.GetCamera().GetCameraMatrix();
    float value[4];
    MtlSet4(value, f, f, f, 0.0f);
    DspWriteVertexEntry(vs, V_NOISE_SCALE1, value);
    // Scaled by f like the position, so the drift is in object-space units: at speed 10 and time 2
    // the pattern has moved 20 units up y. The finer second layer below moves the other way at 0.3
    // of the speed, here 6 units.
    MtlSet4(value, 0.0f, -f * t * m.noiseSpeed, 0.0f, 0.0f);
    DspWriteVertexEntry(vs, V_NOISE_OFFSET1, value);
    if (level2) {
        const float g = 3.0f * f;
        MtlSet4(value, g, g, g, 0.0f);
        DspWriteVertexEntry(vs, V_NOISE_SCALE2, value);
        MtlSet4(value, 0.0f, 0.3f * g * t * m.noiseSpeed, 0.0f, 0.0f);
        DspWriteVertexEntry(vs, V_NOISE_OFFSET2, value);
    }
    MtlSetScaled(value, camera.GetRow(2), 1.0f);
    DspWriteVertexEntry(vs, V_VIEW_AXIS, value);

    ps.Activate();
    DspBindTextureEntry(ps, P_INNER_ENVIRONMENT, m.innerEnvironment);
    DspBindTextureEntry(ps, P_NOISE_VOLUME, CMtlLavaHandler::GetNoiseTexture());

    if (level2) {
        // Hardness sets how far noise moves the alpha away from the vertex alpha. With hardness 2
        // the weight is 1: at vertex alpha 0.5 and opacity 1, noise 0.75 gives alpha 0.75 and
        // noise 0.25 gives 0.25.
        MtlSet4(value, m.noiseTurbulence * 0.5f, 0.0f, 0.0f, m.noiseHardness * 0.5f);
        DspWritePixelEntry(ps, P_NOISE_PARAMETERS, value);
        // The pixel program multiplies this by noise minus 0.5, so noise between 0 and 1 shifts
        // the lookup by at most warpMass / 32 each way.
        MtlSetScaled(value, camera.GetRow(0), m.warpMass / 16.0f);
        DspWritePixelEntry(ps, P_RIGHT_WARP, value);
        MtlSetScaled(value, camera.GetRow(1), m.warpMass / 16.0f);
        DspWritePixelEntry(ps, P_UP_WARP, value);
    } else {
        MtlSet4(value, 0.0f, 0.0f, 0.0f, m.noiseHardness / 8.0f);
        DspWritePixelEntry(ps, P_NOISE_PARAMETERS, value);
    }
    DspWritePixelEntry(ps, P_COLOR_SCALE, context.colorFactor);
    DspContextInScattering(context, value);
    DspWritePixelEntry(ps, P_COLOR_OFFSET, value);
    MtlSet4(value, 0.0f, 0.0f, 0.0f, o);
    DspWritePixelEntry(ps, P_OPACITY, value);

    if (level2) {
        // The level 2 program has already multiplied its colour by the squared alpha, so the
        // source factor is a constant; source alpha here would darken it again.
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVSRCALPHA);
        if (view.IsGlowEnabled())
            rs->SetBlendColor(kOverrideFactor, kOverrideFactor, kOverrideFactor, kOverrideAlpha);
        else
            rs->SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        rs->SetColorSpace(DSP_COLORSPACE_LINEAR);
    } else {
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_SRCALPHA, DSP_BLEND_INVSRCALPHA);
    }
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    rs->SetCullMode(DSP_CULL_CCW);
    return result;
}
