/*
 * Draws cloud puffs with a shader pair that has a simple and a fuller variant, chosen by shader
 * level. The handler singleton holds the two programs, while each material has its own density
 * texture and intensity. RenderColor activates the vertex program and writes its constants,
 * activates the pixel program and binds the texture, then sets sampler and blend state to suit the
 * level.
 */
#include "CldMaterial.h"

#include "DrwRenderContext.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"

namespace {

constexpr std::uint32_t kCloudDensityTag = DspTag("cst1");
constexpr std::uint32_t kRenderKey = 5120;
// Alpha written into views whose alpha carries the glow mask is scaled down so the clouds barely glow.
constexpr float kOverrideAlphaFactor = 0.0625f;

// Level 1 hands the density factor over in the specular alpha and the intensity in vT1; level 2 hands the
// camera-to-point vector (vT1), the light direction and density factor (vT2) and the light under the layer
// with the intensity (vT3) to the pixel program.
const char* const kVertexClouds = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vT0 = iTexCoord0;
    vD0 = iColor0;
    vD1 = iColor1;
#if LEVEL == 1
    vD1.a = iNormal0.y;
    vT1 = vec4(vc[R_Clouds + 1].w);
#else
    vT1 = vec4(gQ.xyz - vc[7].xyz, iNormal0.z);
    vT2 = vec4(SafeNormalize(vc[R_Clouds].xyz), iNormal0.y);
    vT3 = vec4(iNormal0.x * vc[R_Clouds + 1].rgb, vc[R_Clouds + 1].w);
#endif
}
)";

// The level-2 sum is taken in squared (light) space: the vertex colours are display values.
const char* const kPixelClouds = R"(
vec4 PixelMain() {
    vec4 T = Tex(R_Density, vT0.xy);
#if LEVEL == 1
    float intensity = vT1.x;
    float a = clamp(T.a * vD1.a, 0.0, 1.0);
    float q = vD0.a * a * intensity;
    vec3 rgb = vD0.rgb * mix(vec3(1.0), T.rgb, vD1.rgb) * intensity * q;
    return vec4(rgb, q * q);
#else
    vec3 V = SafeNormalize(vT1.xyz);
    float c = max(dot(V, SafeNormalize(vT2.xyz)), 0.0);
    float tau = exp2(-T.a * vT2.w);
    vec3 highlight = pow(c, 64.0 * tau) * 32.0 * tau * (T.rgb * vD1.rgb * vT3.rgb);
    vec3 d = 4.0 * vD0.rgb;
    vec3 base = d * d * (vD1.rgb * (T.rgb - 1.0) + 1.0);
    vec3 colour = sqrt(max(base + highlight, vec3(0.0))) * vT3.w;
    float alpha = clamp(1.0 - tau, 0.0, 1.0) * vD0.a;
    return vec4(colour * alpha, alpha);
#endif
}
)";

}  // namespace

namespace CldShaderClasses {

// Built on the first call and kept for the rest of the run, so the handler can refer to it
// whenever it is constructed.
const SDspShaderClass& VS_Clouds() {
    static const SDspShaderClass c =
        DspVertexClass(kVertexClouds, {"Clouds"}, {{0, 0x101, {10, 0}}, {0, 0x200, {10, 0}}}, -1);
    return c;
}

const SDspShaderClass& PS_Clouds() {
    static const SDspShaderClass c =
        DspPixelClass(kPixelClouds, {"Density"}, {{0, 0x101, {0}}, {0, 0x104, {0}}, {0, 0x200, {0}}});
    return c;
}

}  // namespace CldShaderClasses

CCldMaterialHandler::CCldMaterialHandler()
    : TDspMaterialHandlerSingleton("CldMaterial"),
      vs(CldShaderClasses::VS_Clouds(), 0),
      ps(CldShaderClasses::PS_Clouds(), 0) {}

CCldMaterialHandler::~CCldMaterialHandler() = default;

CCldMaterial::CCldMaterial() : CDspMaterial(kRenderKey) {}

// The material owns its texture, so a texture assigned to it must not be deleted elsewhere; null
// is fine.
CCldMaterial::~CCldMaterial() { delete texture; }

void CCldMaterial::Describe(CDspMaterialDescription& d) const {
    d.name = "Clouds";
    d.vertexFormat = 163841;
    d.AddTexture("Density Map", kCloudDensityTag);
}

std::uint32_t CCldMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                        const CDspMaterialDynamicData*, std::uint32_t) {
    CCldMaterialHandler& handler = CCldMaterialHandler::GetInstance();
    DspActivateWithoutFeatures(handler.vs);
    const float* direction = context.objectBlock[0];
    const float* colour = context.objectBlock[1];
    // Two registers of four floats: the light direction with an unused 0, then the light colour
    // with the intensity in w, where both shader levels read it.
    const float constants[8] = {direction[0], direction[1], direction[2], 0.0f,
                                colour[0],    colour[1],    colour[2],    intensity};
    DspWriteVertexEntry(handler.vs, 0, constants, 2);

    handler.ps.Activate();
    DspBindTextureEntry(handler.ps, 0, texture);
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return kResult;
    // The map gives the sampler stage for each texture entry. An entry without a stage is
    // negative, so the stage is checked before it indexes the slots.
    const std::vector<std::int32_t>* map = handler.ps.GetCurrentMap();
    if (map && !map->empty() && (*map)[0] >= 0 && static_cast<std::uint32_t>((*map)[0]) < CDspRenderState::kSamplerSlots) {
        const auto stage = static_cast<std::uint32_t>((*map)[0]);
        const SDspSamplerSlot& slot = rs->samplers[stage];
        // The filter is set only if one of the three differs from linear, and the slot's
        // anisotropy is passed back unchanged.
        if (slot.minFilter != DSP_TEXF_LINEAR || slot.magFilter != DSP_TEXF_LINEAR || slot.mipFilter != DSP_TEXF_LINEAR)
            rs->SetSamplerFilter(stage, DSP_TEXF_LINEAR, DSP_TEXF_LINEAR, DSP_TEXF_LINEAR, slot.maxAnisotropy);
    }

    // Level 1 multiplies its colour by coverage in the shader, so the source factor is one.
    if (DspHandlerShaderLevel() < 2) {
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_INVSRCALPHA);
    } else {
        // The constant factor is 1 for colour, so only the written alpha shrinks: with glow on,
        // 0.8 contributes 0.05. The background is still dimmed by the full 0.8, since the inverse
        // factor uses the shader's own alpha.
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVSRCALPHA);
        rs->SetBlendColor(1.0f, 1.0f, 1.0f, view.IsGlowEnabled() ? kOverrideAlphaFactor : 1.0f);
    }
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    rs->SetCullMode(DSP_CULL_CCW);
    // Without a depth test, the order of drawing decides what covers what.
    rs->SetDepthTest(DSP_CMP_OFF, false);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return kResult;
}
