/*
 * Draws geometry in one lit colour, with the shader sources and register tables that this needs.
 * Each static shader class pairs a GLSL source with named parameters and a register row per
 * variant, and the constructor wraps these classes in shader objects. Render activates the vertex
 * program, writes constants by their position in the parameter list, picks a pixel program by
 * shader level and shadows, and then sets blend, depth and cull state. The parameter order is
 * therefore a contract between the tables and the entry numbers in Render.
 */
#include "DspSingleColorMaterialHandler.h"

#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterialHandler.h"
#include "DspStdMaterials.h"

namespace {

using DspShaderMap::_;

// D, P and T are the diffuse, specular and third colours; σ the specular strength of the level.
const char* const kVertexSC = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vec3 N = gN;
    vec3 V = SafeNormalize(vc[7].xyz - gQ.xyz);
    vec3 R = 2.0 * dot(N, V) * N - V;
    vec3 hN = Hemisphere(N.y);
    vec3 hR = Hemisphere(clamp(3.0 * R.y, -1.0, 1.0));
#if LEVEL == 1
    const float sigma = 2.91;
#else
    const float sigma = 8.5;
#endif
    vec3 L = DirectionalDirection();
    vec3 eD = DirectionalTerm(N);
    vec3 eP = vec3(0.0);
    vec3 specP = vec3(0.0);
    vec3 pointDirections = vec3(0.0);
#if NPOINT > 0
    for (int j = 0; j < NPOINT; ++j) {
        vec3 dir;
        float a = PointAttenuation(j, dir);
        vec3 e = max(0.0, dot(N, dir) * a) * PointColor(j);
        eP += e;
        specP += e * sigma * pow(max(0.0, dot(N, SafeNormalize(dir + V))), 16.0);
        pointDirections += a * dir;
    }
#endif
    vec3 D = vc[R_Diffuse].rgb;
    vec3 P = vc[R_Specular].rgb;
    vec3 T = vc[R_Third].rgb;
#if LEVEL == 1
    vec3 specular = eD * sigma * pow(max(0.0, dot(N, SafeNormalize(L + V))), 16.0) + specP;
    vec4 color = vec4(D * (eD + eP + hN) + P * (specular + hR) + T, 1.0);
#ifdef R_Color
    color = color * vc[R_Color] + vc[R_InScatter];
#endif
    vT0 = color;
#else
    vT1 = vec4(N, 0.0);
    vT2 = vec4(V + L, 0.0);
    vT4 = vec4(eD, 0.0);
    vT5 = vec4(eP, 0.0);
    vT6 = vec4(SafeNormalize(pointDirections) + V, 0.0);
    vT7 = vec4(D * hN + P * hR + T, 0.0);
#ifdef R_ShadowRow0
    vT3 = ShadowCoordinates();
#endif
#endif
}
)";

const char* const kPixelSC = R"(
vec4 PixelMain() {
#if LEVEL == 1
    return vec4(vT0.rgb, 1.0);
#else
    vec3 N = SafeNormalize(vT1.xyz);
    vec3 eD = vT4.rgb * ShadowFactor();
    vec3 eP = vT5.rgb;
    vec3 D = pc[R_Diffuse].rgb;
    vec3 P = pc[R_Specular].rgb;
    vec3 specular = eD * 8.5 * pow(max(0.0, dot(N, SafeNormalize(vT2.xyz))), 16.0) +
                eP * 8.5 * pow(max(0.0, dot(N, SafeNormalize(vT6.xyz))), 16.0);
    vec3 rgb = (D * (eD + eP) + P * specular + vT7.rgb) * pc[R_Color].rgb + pc[R_InScatter].rgb;
    return vec4(rgb, GlowAlpha(rgb, 1.0));
#endif
}
)";

SDspShaderClass MakeSingleColorPS(const char* defines, std::vector<SDspShaderVariant> variants, bool shadow,
                                  bool second) {
    SDspShaderClass c;
    // The defines go first because the shadow source tests SHADOW_SAMPLES, and ShadowFactor must
    // be declared before PixelMain calls it.
    c.source = DspKeepShaderSource(std::string(defines) + DspPixelShaderCommon() + DspShadowFactorSource() + kPixelSC);
    // List positions are the entry numbers Render writes to: Specular 0, Diffuse 1, Color 4,
    // InScatter 5. Shadow maps are appended behind them, so these numbers hold with and without
    // shadows and ShadowMap is entry 6.
    c.parameters = {"Specular", "Diffuse", "Glow1", "Glow0", "Color", "InScatter"};
    if (shadow) c.parameters.push_back("ShadowMap");
    if (second) c.parameters.push_back("ShadowMapB");
    c.variants = std::move(variants);
    return c;
}

// A variant row lists thirteen registers in the order of the names, with _ for a parameter that is
// not mapped, and ends with the point-light count. Color and InScatter are mapped at 0x101 and the
// shadow rows at 0x200, in step with the #ifdef tests in kVertexSC.
SDspShaderClass MakeVS_SC() {
    SDspShaderClass c = DspVertexClass(kVertexSC,
                                       {"PointLights", "Bones", "ShadowRow2", "ShadowRow1", "ShadowRow0", "ShadowRow3",
                                        "Specular", "Third", "Diffuse", "Color", "InScatter", "Directional", "Ambient"},
                                       {}, 1);
    // These are positions in the name list, not registers: Ambient is the thirteenth name, hence
    // 12.
    c.ambientEntry = 12;
    c.directionalEntry = 11;
    c.pointLightEntry = 0;
    // At 0x101 the skinned keys from 7 up share a map with one point light, and the unskinned keys
    // from 14 up share one with two. Render passes the same limits to Activate.
    const std::vector<std::int32_t> k7_11{89, 10, _, _, _, _, 94, 95, 93, 91, 92, 87, 85, 1};
    const std::vector<std::int32_t> k14_11{10, _, _, _, _, _, 21, 22, 20, 18, 19, 16, 14, 2};
    // Odd keys map the Bones array. A point light takes two registers: key 30 at 0x200 has
    // PointLights at 10 and Ambient at 18, which leaves eight registers for its four lights. Bones
    // start at 10 and push the other constants to 85 and above.
    c.variants = {
        {2, 0x101, {_, _, _, _, _, _, 17, 18, 16, 14, 15, 12, 10, 0}},
        {2, 0x200, {_, _, 16, 15, 14, 17, 19, 20, 18, _, _, 12, 10, 0}},
        {3, 0x101, {_, 10, _, _, _, _, 92, 93, 91, 89, 90, 87, 85, 0}},
        {3, 0x200, {_, 10, 91, 90, 89, 92, 94, 95, 93, _, _, 87, 85, 0}},
        {6, 0x101, {14, _, _, _, _, _, 19, 20, 18, 16, 17, 12, 10, 1}},
        {6, 0x200, {14, _, 18, 17, 16, 19, 21, 22, 20, _, _, 12, 10, 1}},
        {7, 0x101, k7_11},
        {7, 0x200, {89, 10, 93, 92, 91, 94, 96, 97, 95, _, _, 87, 85, 1}},
        {14, 0x101, k14_11},
        {14, 0x200, {10, _, 20, 19, 18, 21, 23, 24, 22, _, _, 16, 14, 2}},
        {15, 0x101, k7_11},
        {15, 0x200, {85, 10, 95, 94, 93, 96, 98, 99, 97, _, _, 91, 89, 2}},
        {30, 0x101, k14_11},
        {30, 0x200, {10, _, 24, 23, 22, 25, 27, 28, 26, _, _, 20, 18, 4}},
        {31, 0x101, k7_11},
        {31, 0x200, {85, 10, 99, 98, 97, 100, 102, 103, 101, _, _, 95, 93, 4}},
        {62, 0x101, k14_11},
        {62, 0x200, {10, _, 32, 31, 30, 33, 35, 36, 34, _, _, 28, 26, 8}},
        {63, 0x101, k7_11},
        {63, 0x200, {85, 10, 107, 106, 105, 108, 110, 111, 109, _, _, 103, 101, 8}},
    };
    return c;
}

}  // namespace

namespace DspStdShaderClasses {
const SDspShaderClass& PS_SC() {
    static const SDspShaderClass c = MakeSingleColorPS(
        "#define SHADOW_SAMPLES 0\n",
        {{0, 0x101, {_, _, _, _, _, _}}, {0, 0x104, {_, _, _, _, _, _}}, {0, 0x200, {5, 4, 1, 0, 2, 3}}},
        false, false);
    return c;
}
const SDspShaderClass& PS_SC_Shadowmap1x1() {
    static const SDspShaderClass c =
        MakeSingleColorPS("#define SHADOW_SAMPLES 1\n", {{0, 0x200, {5, 4, 1, 0, 2, 3, 0}}}, true, false);
    return c;
}
const SDspShaderClass& PS_SC_Shadowmap2x2() {
    static const SDspShaderClass c =
        MakeSingleColorPS("#define SHADOW_SAMPLES 0\n", {{0, 0x200, {5, 4, 1, 0, 2, 3, 1, 0}}}, true, true);
    return c;
}
const SDspShaderClass& PS_SC_ShadowmapIrregular() {
    // Twelve of the sixteen offsets are sampled, so nine lit samples give a factor of 9/12 = 0.75.
    static const SDspShaderClass c =
        MakeSingleColorPS("#define SHADOW_SAMPLES 12\n", {{0, 0x200, {5, 4, 1, 0, 2, 3, 0}}}, true, false);
    return c;
}
const SDspShaderClass& VS_SC() {
    static const SDspShaderClass c = MakeVS_SC();
    return c;
}
}  // namespace DspStdShaderClasses

CDspSingleColorMaterialHandler::CDspSingleColorMaterialHandler()
    : TDspMaterialHandlerSingleton("SingleColor"),
      ps(DspStdShaderClasses::PS_SC(), 0),
      psShadow1x1(DspStdShaderClasses::PS_SC_Shadowmap1x1(), 0),
      psShadow2x2(DspStdShaderClasses::PS_SC_Shadowmap2x2(), 0),
      psShadowIrregular(DspStdShaderClasses::PS_SC_ShadowmapIrregular(), 0),
      vs(DspStdShaderClasses::VS_SC(), 63) {}

CDspSingleColorMaterialHandler::~CDspSingleColorMaterialHandler() = default;

std::uint32_t CDspSingleColorMaterialHandler::Render(CDspView&, CDspSingleColorMaterial& material,
                                                     const CDrwRenderContext& context,
                                                     const CDspMaterialDynamicData*, std::uint32_t) {
    const float y = context.opacity * material.alpha;
    // The negated test also stops a NaN, and it returns before any state has changed.
    if (!(y > 0.0f)) return 0;
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    float color[4], inScattering[4];
    DspContextColor(context, color);
    DspContextInScattering(context, inScattering);
    // Level 2 works on squared (linear) colours and lights per pixel.
    const bool level1 = DspHandlerShaderLevel() == 1;
    // A component of 0.5 stays 0.5 at level 1 and becomes 0.25 at level 2.
    auto colour = [level1](const float* c, float out[4]) {
        for (int i = 0; i < 3; ++i) out[i] = level1 ? c[i] : c[i] * c[i];
        out[3] = 0.0f;
    };
    float d[4], p[4], t[4];
    colour(material.diffuse, d);
    colour(material.specular, p);
    colour(material.third, t);
    const std::uint32_t lights = level1 ? (context.skinned ? 1u : 2u) : 8u;
    // Activation precedes the writes because an entry's register depends on the variant: at 0x200,
    // Diffuse is at 18 for key 2 but at 93 for key 3.
    const std::uint32_t result = vs.Activate(context, lights) | 0xE000813u;
    DspWriteVertexEntry(vs, 8, d);
    DspWriteVertexEntry(vs, 6, p);
    DspWriteVertexEntry(vs, 7, t);
    // At level 1 the vertex program applies the context colour and in-scattering itself, so they
    // go to its entries 9 and 10 and the pixel program gets no constants.
    if (level1) {
        DspWriteVertexEntry(vs, 9, color);
        DspWriteVertexEntry(vs, 10, inScattering);
        ps.Activate();
    } else {
        CDspTablePixelShader* pixel = &ps;
        const bool shadows = DspShadowsOn(context);
        if (shadows) {
            DspWriteShadowRows(vs, context);
            const std::int32_t quality = DspShadowMapQuality();
            pixel = quality == 1 || quality == 2 ? &psShadowIrregular : &psShadow1x1;
        }
        pixel->Activate();
        // Entry 6 exists just in the shadowed classes, so the binding depends on the same flag
        // that chose the program.
        if (shadows) DspBindTextureEntry(*pixel, 6, context.shadowTexture);
        DspWritePixelEntry(*pixel, 4, color);
        DspWritePixelEntry(*pixel, 5, inScattering);
        // The third colour is not written here, since the vertex program has already added it into
        // vT7.
        DspWritePixelEntry(*pixel, 1, d);
        DspWritePixelEntry(*pixel, 0, p);
    }
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    // With opacity 0.8 and alpha 0.5, y is 0.4: the draw is blended with that factor and, being
    // below 0.5, leaves the depth buffer unwritten.
    if (y < 1.0f) {
        rs->ApplyBlendMode(781);
        rs->SetBlendColor(y, y, y, y);
    } else {
        rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
    }
    rs->SetDepthTest(material.depthTestOff ? DSP_CMP_OFF : DSP_CMP_LESSEQUAL, y >= 0.5f);
    rs->SetCullMode(DSP_CULL_CCW);
    rs->SetColorSpace(DSP_COLORSPACE_LINEAR);
    return result;
}
