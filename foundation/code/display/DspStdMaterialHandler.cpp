/*
 * Draws the lit, textured standard material, and supplies the shadow-factor source and
 * shadow-matrix upload that the single-colour handler also uses. The vertex program computes light
 * per vertex, and the pixel program multiplies it by the texture and applies the context's colour
 * and in-scattering. At level 2 the directional light travels separately so that shadow can dim it
 * alone. Render activates the vertex program, then follows either the cobweb or the ordinary path,
 * which differ in blending, pixel classes and entry numbers. Alpha test, culling and colour space
 * are set at the end for both.
 */
#include "DspStdMaterialHandler.h"

#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspView.h"

namespace {

using DspShaderMap::_;

// Lit vertex part of the standard material: hemisphere, directional and point-light terms; at level 2 the
// directional term and the shadow-map coordinates go to the pixel program separately.
const char* const kVertexSM = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vT0 = iTexCoord0;
    vec3 light = Hemisphere(gN.y);
    vec3 directional = vec3(0.0);
#ifdef R_Directional
    directional = DirectionalTerm(gN);
#endif
#if NPOINT > 0
    for (int j = 0; j < NPOINT; ++j) {
        vec3 dir;
        float a = PointAttenuation(j, dir);
        light += max(0.0, dot(gN, dir) * a) * PointColor(j);
    }
#endif
#if LEVEL == 1
    vT1 = vec4(light + directional, 1.0);
#else
    vT1 = vec4(light, 1.0);
    vT2 = vec4(directional, 1.0);
#ifdef R_ShadowRow0
    vT3 = ShadowCoordinates();
#endif
#endif
}
)";

// The shadow factor g of the shadowed pixel classes from the shadow coordinates in vT3: SHADOW_SAMPLES 0 (no
// shadow), 1 (one sample) or the irregular pattern (fixed offsets), each at the projected point (x, y) / w
// (the warped shadow projection's w is not 1) against the undivided depth z, as the casters wrote it.
const char* const kShadowFactor = R"(
float ShadowFactor() {
#if SHADOW_SAMPLES == 0
    return 1.0;
#elif SHADOW_SAMPLES == 1
    return vT3.z >= Tex(R_ShadowMap, ShadowMapPoint(vT3)).r ? 0.0 : 1.0;
#else
    const vec2 offsets[16] = vec2[16](
        vec2(-3.75e-5, 7.875e-5), vec2(1.3275e-4, 4.8525e-4), vec2(5.13e-4, 2.0475e-4), vec2(6.0825e-4, 3.1575e-4),
        vec2(-3.1875e-4, -6.8625e-4), vec2(-5.19e-4, -6.51e-4), vec2(4.065e-4, 1.11825e-3), vec2(8.55e-4, -9.09e-4),
        vec2(-9.06e-4, -8.985e-4), vec2(-1.39125e-3, -3e-6), vec2(-5.6475e-4, 1.28925e-3), vec2(5.7975e-4, -1.5315e-3),
        vec2(-1.76025e-3, 3.375e-4), vec2(4.0275e-4, 1.77525e-3), vec2(-1.194e-3, 1.41e-3), vec2(-1.086e-3, 1.57125e-3));
    vec2 c = ShadowMapPoint(vT3);
    float sum = 0.0;
    for (int i = 0; i < SHADOW_SAMPLES; ++i) sum += vT3.z >= Tex(R_ShadowMap, c + offsets[i]).r ? 0.0 : 1.0;
    return sum / float(SHADOW_SAMPLES);
#endif
}
)";

// Cobweb output is multiplied by its own alpha, once at level 1 and twice at level 2: with q.a =
// 0.5 the colour is scaled by 0.5 or 0.25, while the returned alpha stays 0.5. The ordinary path
// ignores the alpha of O and S and passes on the texture's alpha, through GlowAlpha at level 2.
const char* const kPixelSM = R"(
vec4 PixelMain() {
    vec4 t = Tex(R_Texture, vT0.xy);
    vec4 O = pc[R_Color];
    vec4 S = pc[R_InScatter];
#ifdef COBWEB
#if LEVEL == 1
    vec4 q = vec4(t.rgb * vT1.rgb, t.a) * O + S;
    return vec4(q.rgb * q.a, q.a);
#else
    vec4 q = vec4(t.rgb * (vT1.rgb + vT2.rgb * ShadowFactor()), t.a) * O + S;
    return vec4(q.rgb * q.a * q.a, q.a);
#endif
#else
#if LEVEL == 1
    return vec4(t.rgb * vT1.rgb * O.rgb + S.rgb, t.a);
#else
    vec3 rgb = t.rgb * (vT1.rgb + vT2.rgb * ShadowFactor()) * O.rgb + S.rgb;
    return vec4(rgb, GlowAlpha(rgb, t.a));
#endif
#endif
}
)";

// The defines must lead, because both the shadow factor and kPixelSM branch on them.
std::string PixelSource(const char* defines) {
    return std::string(defines) + DspPixelShaderCommon() + kShadowFactor + kPixelSM;
}

// A variant row gives eight registers in the order of the names, then the point-light count. The
// first six names match those of the single-colour vertex class, which is what lets
// DspWriteShadowRows serve both; reordering them here would break the other handler.
SDspShaderClass MakeVS_SM() {
    SDspShaderClass c = DspVertexClass(
        kVertexSM, {"PointLights", "Bones", "ShadowRow2", "ShadowRow1", "ShadowRow0", "ShadowRow3", "Directional", "Ambient"},
        {}, 1);
    // Positions in the name list above, where Directional is 6 and Ambient 7.
    c.ambientEntry = 7;
    c.directionalEntry = 6;
    c.pointLightEntry = 0;
    // At 0x101 the keys from 14 up stop at two point lights, skinned or not, so three keys share
    // each map.
    const std::vector<std::int32_t> k14_11{10, _, _, _, _, _, 16, 14, 2}, k15_11{85, 10, _, _, _, _, 91, 89, 2};
    // Key 15 at 0x200 shows the packing: Bones from 10, two lights in 85 to 88, Ambient at 89,
    // Directional at 91 and shadow rows 0 to 3 in 93 to 96. Registers must not overlap within a
    // row, so a larger light array moves what follows it: key 31 with four lights has Ambient at
    // 93.
    c.variants = {
        {2, 0x101, {_, _, _, _, _, _, 12, 10, 0}},
        {2, 0x200, {_, _, 16, 15, 14, 17, 12, 10, 0}},
        {3, 0x101, {_, 10, _, _, _, _, 87, 85, 0}},
        {3, 0x200, {_, 10, 91, 90, 89, 92, 87, 85, 0}},
        {6, 0x101, {14, _, _, _, _, _, 12, 10, 1}},
        {6, 0x200, {14, _, 18, 17, 16, 19, 12, 10, 1}},
        {7, 0x101, {89, 10, _, _, _, _, 87, 85, 1}},
        {7, 0x200, {89, 10, 93, 92, 91, 94, 87, 85, 1}},
        {14, 0x101, k14_11},
        {14, 0x200, {10, _, 20, 19, 18, 21, 16, 14, 2}},
        {15, 0x101, k15_11},
        {15, 0x200, {85, 10, 95, 94, 93, 96, 91, 89, 2}},
        {30, 0x101, k14_11},
        {30, 0x200, {10, _, 24, 23, 22, 25, 20, 18, 4}},
        {31, 0x101, k15_11},
        {31, 0x200, {85, 10, 99, 98, 97, 100, 95, 93, 4}},
        {62, 0x101, k14_11},
        {62, 0x200, {10, _, 32, 31, 30, 33, 28, 26, 8}},
        {63, 0x101, k15_11},
        {63, 0x200, {85, 10, 107, 106, 105, 108, 103, 101, 8}},
    };
    return c;
}

// Cobweb classes have no glow parameters, which shifts the entry numbers: Color, InScatter,
// Texture and ShadowMap are 0 to 3 there and 2 to 5 otherwise. Render has to use the numbers of
// the class it picked. Shadowed classes have just a 0x200 row, as the level 1 branches of kPixelSM
// do not call ShadowFactor.
SDspShaderClass MakeStdPS(const char* defines, bool cobweb, bool shadow) {
    SDspShaderClass c;
    c.source = DspKeepShaderSource(PixelSource(defines));
    if (cobweb) {
        c.parameters = {"Color", "InScatter", "Texture"};
        if (shadow) {
            c.parameters.push_back("ShadowMap");
            c.variants = {{0, 0x200, {2, 3, 1, 0}}};
        } else {
            c.variants = {{0, 0x101, {0, 1, 0}}, {0, 0x104, {0, 1, 0}}, {0, 0x200, {2, 3, 0}}};
        }
    } else {
        c.parameters = {"Glow1", "Glow0", "Color", "InScatter", "Texture"};
        if (shadow) {
            c.parameters.push_back("ShadowMap");
            // Constants and samplers are numbered separately, so 1 and 0 occur twice: Glow1 and
            // Glow0 as constants, Texture and ShadowMap as samplers.
            c.variants = {{0, 0x200, {1, 0, 2, 3, 1, 0}}};
        } else {
            c.variants = {{0, 0x101, {_, _, 0, 1, 0}}, {0, 0x104, {_, _, 0, 1, 0}}, {0, 0x200, {1, 0, 2, 3, 0}}};
        }
    }
    return c;
}

}  // namespace

namespace DspStdShaderClasses {
const SDspShaderClass& VS_SM() {
    static const SDspShaderClass c = MakeVS_SM();
    return c;
}
const SDspShaderClass& PS_SM() {
    static const SDspShaderClass c = MakeStdPS("#define SHADOW_SAMPLES 0\n", false, false);
    return c;
}
const SDspShaderClass& PS_SM_Shadowmap1x1() {
    static const SDspShaderClass c = MakeStdPS("#define SHADOW_SAMPLES 1\n", false, true);
    return c;
}
const SDspShaderClass& PS_SM_ShadowmapIrregular() {
    // All sixteen offsets are used, so twelve lit samples give 12/16 = 0.75.
    static const SDspShaderClass c = MakeStdPS("#define SHADOW_SAMPLES 16\n", false, true);
    return c;
}
const SDspShaderClass& PS_SM_Cobweb() {
    static const SDspShaderClass c = MakeStdPS("#define SHADOW_SAMPLES 0\n#define COBWEB\n", true, false);
    return c;
}
const SDspShaderClass& PS_SM_Shadowmap1x1_Cobweb() {
    static const SDspShaderClass c = MakeStdPS("#define SHADOW_SAMPLES 1\n#define COBWEB\n", true, true);
    return c;
}
const SDspShaderClass& PS_SM_ShadowmapIrregular_Cobweb() {
    static const SDspShaderClass c = MakeStdPS("#define SHADOW_SAMPLES 16\n#define COBWEB\n", true, true);
    return c;
}
}  // namespace DspStdShaderClasses

// The pointer is to a string literal and stays valid for the whole run.
const char* DspShadowFactorSource() { return kShadowFactor; }

void DspWriteShadowRows(const CDspGeneratedShader& vertexShader, const CDrwRenderContext& context) {
    // The name lists hold the rows in the order 2, 1, 0, 3 from position 2 on, so row 0 is entry 4
    // and row 3 is entry 5.
    static constexpr std::uint32_t kEntries[4] = {4, 3, 2, 5};
    // Each row is four consecutive floats: row 2 starts at shadowMatrix[8].
    for (std::uint32_t row = 0; row < 4; ++row)
        DspWriteVertexEntry(vertexShader, kEntries[row], &context.shadowMatrix[row * 4]);
}

// 63 is the highest key in the vertex table, and 0 is the one key in the pixel tables.
CDspStdMaterialHandler::CDspStdMaterialHandler()
    : TDspMaterialHandlerSingleton("Standard"),
      vs(DspStdShaderClasses::VS_SM(), 63),
      ps(DspStdShaderClasses::PS_SM(), 0),
      psShadow1x1(DspStdShaderClasses::PS_SM_Shadowmap1x1(), 0),
      psShadowIrregular(DspStdShaderClasses::PS_SM_ShadowmapIrregular(), 0),
      psCobweb(DspStdShaderClasses::PS_SM_Cobweb(), 0),
      psShadow1x1Cobweb(DspStdShaderClasses::PS_SM_Shadowmap1x1_Cobweb(), 0),
      psShadowIrregularCobweb(DspStdShaderClasses::PS_SM_ShadowmapIrregular_Cobweb(), 0) {}

CDspStdMaterialHandler::~CDspStdMaterialHandler() = default;

std::uint32_t CDspStdMaterialHandler::Render(CDspView& view, CDspStdMaterial& material,
                                             const CDrwRenderContext& context, const CDspMaterialDynamicData*,
                                             std::uint32_t) {
    // A NaN opacity fails this test too, and no shader or state has been touched yet.
    if (!(context.opacity > 0.0f)) return 0;
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    // Must run before the shadow rows are written, because their registers differ between
    // variants. The fixed mask adds its elements to the result whichever variant is active.
    const std::uint32_t result = vs.Activate(context, 8) | 0x6E020813u;
    float color[4], inScattering[4];
    DspContextColor(context, color);
    DspContextInScattering(context, inScattering);
    const bool shadows = DspShadowsOn(context);
    const std::int32_t quality = DspShadowMapQuality();
    const bool irregular = quality == 1 || quality == 2;

    if (material.cobweb) {
        // The pixel program has already multiplied colour by alpha, so the source enters at full
        // weight and the target keeps 1 - alpha. The zero alpha in the blend factor keeps the
        // source alpha from being added to the target's.
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVSRCALPHA);
        rs->SetBlendColor(1.0f, 1.0f, 1.0f, 0.0f);
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, false);
        // Cobweb opacity travels in the colour's alpha, as the blend factor is fixed here. The
        // ordinary path puts it in the blend factor instead.
        color[3] *= context.opacity;
        CDspTablePixelShader* pixel = &psCobweb;
        if (shadows) {
            DspWriteShadowRows(vs, context);
            // Qualities 1 and 2 take the multi-sample pattern, and other values take the single
            // sample.
            pixel = irregular ? &psShadowIrregularCobweb : &psShadow1x1Cobweb;
        }
        pixel->Activate();
        DspBindTextureEntry(*pixel, 2, material.texture);
        if (shadows) DspBindTextureEntry(*pixel, 3, context.shadowTexture);
        DspWritePixelEntry(*pixel, 0, color);
        DspWritePixelEntry(*pixel, 1, inScattering);
    } else {
        if (context.opacity < 1.0f) {
            rs->ApplyBlendMode(781);
            rs->SetBlendColor(context.opacity, context.opacity, context.opacity, context.opacity);
            // A surface at opacity 0.5 or more still writes depth and hides what is drawn behind
            // it later; at 0.3 it is blended without writing depth.
            rs->SetDepthTest(DSP_CMP_LESSEQUAL, context.opacity >= 0.5f);
        } else {
            // Blending is switched off explicitly, since an earlier draw may have left it on.
            rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
            rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
        }
        CDspTablePixelShader* pixel = &ps;
        if (shadows) {
            DspWriteShadowRows(vs, context);
            pixel = irregular ? &psShadowIrregular : &psShadow1x1;
        }
        pixel->Activate();
        // Entry 4 is Texture in the ordinary classes; the cobweb classes have it at 2.
        DspBindTextureEntry(*pixel, 4, material.texture);
        if (shadows) DspBindTextureEntry(*pixel, 5, context.shadowTexture);
        DspWritePixelEntry(*pixel, 2, color);
        DspWritePixelEntry(*pixel, 3, inScattering);
    }
    // The threshold scales with the view's glow offset: a value of 1 gives 0.5. It has no effect
    // when the comparison is off.
    rs->SetAlphaTest(material.alphaTest ? DSP_CMP_GREATEREQUAL : DSP_CMP_OFF, DspGlowOffsetOr(view, 1.0f) * 0.5f);
    rs->SetCullMode(DSP_CULL_CCW);
    rs->SetColorSpace(DSP_COLORSPACE_LINEAR);
    return result;
}
