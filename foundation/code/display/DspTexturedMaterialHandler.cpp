/*
 * Draws textured materials with shaders chosen by display mode and blend mode. The shader bodies
 * are GLSL strings; the class functions join them with defines and register tables, and the
 * constructor makes the handler's shaders from the results. Render works in a fixed order:
 * colours, then the blend mode, which adapts them, then vertex shader, pixel shader and render
 * states. The sky gradient and the blur offsets lie in one static record that the static setters
 * fill and Render reads, so they must be set before the draw that needs them.
 */
#include "DspTexturedMaterialHandler.h"

#include <algorithm>
#include <cmath>

#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspFormats.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MatVector4.h"

namespace {

using DspShaderMap::_;

// t = texel, v = the vertex colour, C = colour, E = offset colour. Each class picks its formula by MODE.
const char* const kPixelTextured = R"(
vec4 PixelMain() {
    vec4 t = Tex(R_Texture, vT0.xy);
    vec4 v = vD0;
#if MODE == 0
    return t * v * pc[R_Color] + pc[R_Offset];
#elif MODE == 1
    vec4 r = t * v * pc[R_Color] + pc[R_Offset];
    return vec4(r.rgb * r.a, r.a);
#elif MODE == 2
    vec4 r = t * v;
    r.rgb *= r.a;
    return r * pc[R_Color] + pc[R_Offset];
#elif MODE == 3
    vec4 q = t * v;
    return (q * pc[R_Color] + pc[R_Offset]) * q.a;
#elif MODE == 4
    vec4 q = t * v;
    return (q * pc[R_Color] + pc[R_Offset]) * q.a + (1.0 - q.a);
#elif MODE == 5
    return t.a * v * pc[R_Color] + pc[R_Offset];
#elif MODE == 6
    return t.b * v * pc[R_Color] + pc[R_Offset];
#elif MODE == 7
    float u = pc[R_Interpolation].x;
    return (u * t.a + (1.0 - u) * t.b) * v * pc[R_Color] + pc[R_Offset];
#elif MODE == 8
    return t;
#else
    return t * v;
#endif
}
)";

// Adds two texture layers, each weighted by its own alpha and tint. LEVEL 1 doubles the sum of the
// raw texels; the other branch squares the texels first, alpha included, and derives the output
// alpha from the colour through GlowAlpha. With one layer at 0.5, alpha 1 and tint 1, the first
// gives 1.0 and the second 0.25.
const char* const kPixelSky = R"(
vec4 PixelMain() {
    vec4 t0 = Tex(R_Texture, vT0.xy);
    vec4 t1 = Tex(R_Texture2, vT1.xy);
    vec4 m = pc[R_Color1];
    vec3 m2 = pc[R_Color2].rgb;
#if LEVEL == 1
    return vec4(2.0 * (t0.rgb * t0.a * m.rgb + t1.rgb * t1.a * m2), m.a);
#else
    t0 *= t0;
    t1 *= t1;
    vec3 rgb = t0.rgb * t0.a * m.rgb + t1.rgb * t1.a * m2;
    return vec4(rgb, GlowAlpha(rgb, m.a));
#endif
}
)";

// Turns the target's alpha into a slope by central differences at four distances. The slope g is
// packed as g × 127/255 + 128/255, so that a signed value fits an unsigned channel: 0 is stored as
// 128/255, 1 as 1.0 and -1 as 1/255. The third channel is 1 - 4|g|², which reaches 0 at a slope of
// length 0.5.
const char* const kPixelWarpGradient = R"(
#if LEVEL == 2
float A(vec2 p, float dx, float dy) { return Tex(R_Target, p + vec2(dx, dy)).a; }
#endif
vec4 PixelMain() {
#if LEVEL == 1
    return vec4(0.0);
#else
    vec2 p = vT0.xy * pc[R_Extent].xy;
    const float s[4] = float[4](1.0 / 512.0, 1.0 / 256.0, 1.0 / 128.0, 1.0 / 64.0);
    const float weight[4] = float[4](2.0, 2.0, 2.0, 4.0);
    vec2 g = vec2(0.0);
    for (int i = 0; i < 4; ++i) {
        g.x += weight[i] * (A(p, s[i], 0.0) - A(p, -s[i], 0.0));
        g.y += weight[i] * (A(p, 0.0, s[i]) - A(p, 0.0, -s[i]));
    }
    g *= 0.125;
    return vec4(g * 0.498039 + 0.501961, 1.0 - 4.0 * dot(g, g), 0.0);
#endif
}
)";

const char* const kPixelWarp = R"(
vec4 PixelMain() {
#if LEVEL == 1
    return vec4(0.0);
#else
    vec4 n = Tex(R_Gradient, vT0.xy);
    vec2 o = (n.xy - 0.501961) * 0.501969;
    return n.z * Tex(R_Target, vT0.xy * pc[R_Extent].xy + o);
#endif
}
)";

// Averages four samples. The factor 2.0 undoes the halving of the colour in kVertexAccuBlur, so
// the two must stay paired. The tint reaches only the colour; alpha is the plain average, and the
// PREMULTIPLIED form also scales the colour by it.
const char* const kPixelAccuBlur = R"(
vec4 PixelMain() {
    vec4 m = (Tex(R_Texture0, vT0.xy) + Tex(R_Texture1, vT1.xy) + Tex(R_Texture2, vT2.xy) +
              Tex(R_Texture3, vT3.xy)) * 0.25;
#ifdef PREMULTIPLIED
    return vec4(2.0 * m.rgb * m.a * vD0.rgb, m.a);
#else
    return vec4(2.0 * m.rgb * vD0.rgb, m.a);
#endif
}
)";

// Doubles the texel, clamps it to 1 and then scales all four channels by the doubled alpha. A
// colour of 0.4 with alpha 0.25 becomes 0.8 and 0.5, and leaves as 0.4 and 0.25.
const char* const kPixelAccuBlurReturn = R"(
vec4 PixelMain() {
    vec4 t = min(2.0 * Tex(R_Texture, vT0.xy), vec4(1.0));
    return t * t.a;
}
)";

// One body serves two classes: R_Color exists where the class lists a "Color" parameter, and then
// the constant replaces the vertex colour. Without it the mesh must supply iColor0.
const char* const kVertexTextured = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vT0 = iTexCoord0;
#ifdef R_Color
    vD0 = vc[R_Color];
#else
    vD0 = iColor0;
#endif
}
)";

// The dome: no world transform; 16-bit texture coordinates.
const char* const kVertexSky = R"(
void VertexMain() {
    InitOutputs();
    vec4 p = vec4(iPosition0.xyz, 1.0);
    gl_Position = vec4(dot(vc[3], p), dot(vc[4], p), dot(vc[5], p), dot(vc[6], p));
    vec2 uv = iTexCoord0.xy / 32767.0;
#if LEVEL == 2
    uv *= uv.y < 0.0 ? 1.0 + uv.y : 1.0;
#endif
    vT0 = vec4(uv, 0.0, 0.0);
    vT1 = vec4(uv, 0.0, 0.0);
}
)";

// Points coloured from the sky gradient by their elevation.
const char* const kVertexStars = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vec3 P = gQ.xyz;
    float len = length(P);
    float e = len > 0.0 ? max(0.0, P.y / len) : 0.0;
    int i = min(int(floor(16.0 * e)), 15);
    float w = 16.0 * e - float(i);
    vec4 g = vc[R_Gradient + i] + w * (vc[R_Gradient + i + 1] - vc[R_Gradient + i]);
    vD0 = g * vc[R_Color] * iColor0;
    vT0 = iTexCoord0;
    gl_PointSize = 4.0 * max(vD0.r, 1.0);
}
)";

// The four offsets give each sampler its own coordinates, so the pixel shader needs no arithmetic
// on them. The halved colour is doubled again there.
const char* const kVertexAccuBlur = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = 0.5 * vc[R_Color];
    vT0 = vec4(iTexCoord0.xy + vc[R_Offset0].xy, 0.0, 0.0);
    vT1 = vec4(iTexCoord0.xy + vc[R_Offset1].xy, 0.0, 0.0);
    vT2 = vec4(iTexCoord0.xy + vc[R_Offset2].xy, 0.0, 0.0);
    vT3 = vec4(iTexCoord0.xy + vc[R_Offset3].xy, 0.0, 0.0);
}
)";

// The formula of the t·v·C + E family (MODE) is chosen in front of the prologue.
SDspShaderClass TexturedPixel(const std::string& defines, const char* body,
                              std::vector<std::string> parameters, std::vector<SDspShaderVariant> variants) {
    // The parameter list and the registers of each variant run in parallel. Render addresses a
    // parameter by its position in the list, not by its register, so reordering the names breaks
    // the entry numbers used there.
    SDspShaderClass c;
    c.source = DspKeepShaderSource(defines + DspPixelShaderCommon() + body);
    c.parameters = std::move(parameters);
    c.variants = std::move(variants);
    return c;
}

// The members of this family differ only in MODE and share one layout: entry 0 is Offset, 1 is
// Color and 2 is Texture. Render depends on this when it binds whichever was chosen through a
// single pointer.
SDspShaderClass Family(int mode) {
    return TexturedPixel("#define MODE " + std::to_string(mode) + "\n", kPixelTextured,
                         {"Offset", "Color", "Texture"}, {{0, 0x101, {3, 2, 0}}});
}

// The skinning entry is the position of "Bones" in the parameter list: 0 for the two classes that
// have it, -1 for the others. In variants with a leading 1, Bones starts at register 10, which
// moves Color from 10 to 85.
SDspShaderClass TexturedVertex(const char* body, std::vector<std::string> parameters,
                               std::vector<SDspShaderVariant> variants, std::int32_t skinningEntry) {
    return DspVertexClass(body, std::move(parameters), std::move(variants), skinningEntry);
}

// The defaults are neutral. A white gradient leaves the stars with their own colour times the
// tint, and zero offsets make the four blur samples coincide, so their average is the unblurred
// texel.
struct SSharedRecords {
    float gradient[CDspTexturedMaterialHandler::kGradientEntries][4];
    float offsets[4][4] = {};
    SSharedRecords() {
        for (auto& entry : gradient) std::fill(entry, entry + 4, 1.0f);
    }
};

// The record is created on first use, so a setter may run before a handler exists.
SSharedRecords& Shared() {
    static SSharedRecords records;
    return records;
}

// E_c^0.4545 × (1 − C_c)^0.5454: the offset colour for linear output.
float LinearOffset(float e, float c) {
    // The clamps keep negative bases away from pow, which would return NaN for these fractional
    // exponents. An offset of 0 stays 0, and a colour of 1 or more removes the offset. For e =
    // 0.25 and c = 0.5 the result is about 0.533 × 0.685 = 0.365.
    return std::pow(std::max(e, 0.0f), 0.4545f) * std::pow(std::max(1.0f - c, 0.0f), 0.5454f);
}

}  // namespace

namespace DspTexturedShaderClasses {
// Each class is a local static, built when its function is first called, so the order of static
// initialisation does not matter. The returned reference stays valid until the statics are
// destroyed at program end.
#define DSP_CLASS(name, ...)                          \
    const SDspShaderClass& name() {                   \
        static const SDspShaderClass c = __VA_ARGS__; \
        return c;                                     \
    }

// These seven can stand in for one another behind the family pointer in Render. MODE 7 has an
// additional constant, which shifts its texture to entry 3, so it is bound on its own.
DSP_CLASS(PS_Textured, Family(0))
DSP_CLASS(PS_Textured_Premultiplied, Family(1))
DSP_CLASS(PS_Textured_PremultipliedPreFog, Family(2))
DSP_CLASS(PS_Textured_PremultipliedPostAlpha, Family(3))
DSP_CLASS(PS_Textured_InvPremultiplied, Family(4))
DSP_CLASS(PS_Textured_ShowAlpha, Family(5))
DSP_CLASS(PS_Textured_ShowBlue, Family(6))
DSP_CLASS(PS_Textured_InterpolateBlueAlpha,
          TexturedPixel("#define MODE 7\n", kPixelTextured, {"Offset", "Color", "Interpolation", "Texture"},
                        {{0, 0x101, {4, 3, 2, 0}}}))
DSP_CLASS(PS_Textured_Plain,
          TexturedPixel("#define MODE 8\n", kPixelTextured, {"Texture"}, {{0, 0x101, {0}}}))
DSP_CLASS(PS_Textured_Sky,
          TexturedPixel("", kPixelSky, {"Glow1", "Glow0", "Color2", "Color1", "Texture", "Texture2"},
                        {{0, 0x101, {_, _, 1, 0, 0, 1}},
                         {0, 0x104, {_, _, 1, 0, 0, 1}},
                         {0, 0x200, {1, 0, 3, 2, 0, 1}}}))
DSP_CLASS(PS_Textured_Stars,
          TexturedPixel("#define MODE 9\n", kPixelTextured, {"Texture"}, {{0, 0x101, {0}}}))
DSP_CLASS(PS_Textured_WarpGradient,
          TexturedPixel("", kPixelWarpGradient, {"Extent", "Target"},
                        {{0, 0x101, {_, _}}, {0, 0x104, {_, _}}, {0, 0x200, {2, 0}}}))
DSP_CLASS(PS_Textured_Warp,
          TexturedPixel("", kPixelWarp, {"Extent", "Target", "Gradient"},
                        {{0, 0x101, {_, _, _}}, {0, 0x104, {_, _, _}}, {0, 0x200, {2, 1, 0}}}))
DSP_CLASS(PS_Textured_AccuBlur,
          TexturedPixel("", kPixelAccuBlur, {"Texture0", "Texture1", "Texture2", "Texture3"},
                        {{0, 0x101, {0, 1, 2, 3}}}))
DSP_CLASS(PS_Textured_AccuBlurPM,
          TexturedPixel("#define PREMULTIPLIED\n", kPixelAccuBlur,
                        {"Texture0", "Texture1", "Texture2", "Texture3"}, {{0, 0x101, {0, 1, 2, 3}}}))
DSP_CLASS(PS_Textured_AccuBlurReturn, TexturedPixel("", kPixelAccuBlurReturn, {"Texture"}, {{0, 0x101, {0}}}))
DSP_CLASS(VS_Textured,
          TexturedVertex(kVertexTextured, {"Bones"},
                         {{0, 0x101, {_, 0}}, {0, 0x200, {_, 0}}, {1, 0x101, {10, 0}}, {1, 0x200, {10, 0}}},
                         0))
DSP_CLASS(VS_Textured_NoVertexColor, TexturedVertex(kVertexTextured, {"Bones", "Color"},
                                                    {{0, 0x101, {_, 10, 0}},
                                                     {0, 0x200, {_, 10, 0}},
                                                     {1, 0x101, {10, 85, 0}},
                                                     {1, 0x200, {10, 85, 0}}},
                                                    0))
DSP_CLASS(VS_Textured_Sky, TexturedVertex(kVertexSky, {}, {{0, 0x101, {}}, {0, 0x200, {}}}, -1))
DSP_CLASS(VS_Textured_Stars, TexturedVertex(kVertexStars, {"Gradient", "Color"},
                                            {{0, 0x101, {10, 27, 0}}, {0, 0x200, {10, 27, 0}}}, -1))
DSP_CLASS(VS_Textured_AccuBlur,
          TexturedVertex(kVertexAccuBlur, {"Color", "Offset3", "Offset2", "Offset1", "Offset0"},
                         {{0, 0x101, {10, 14, 13, 12, 11, 0}}}, -1))

#undef DSP_CLASS
}  // namespace DspTexturedShaderClasses

// The second argument is 1 only for the two vertex shaders with a Bones parameter, whose tables
// also hold variants with a leading 1. The remaining shaders list only variants with a leading 0.
CDspTexturedMaterialHandler::CDspTexturedMaterialHandler()
    : TDspMaterialHandlerSingleton("Textured"),
      psTextured(DspTexturedShaderClasses::PS_Textured(), 0),
      psPremultiplied(DspTexturedShaderClasses::PS_Textured_Premultiplied(), 0),
      psPremultipliedPreFog(DspTexturedShaderClasses::PS_Textured_PremultipliedPreFog(), 0),
      psPremultipliedPostAlpha(DspTexturedShaderClasses::PS_Textured_PremultipliedPostAlpha(), 0),
      psInvPremultiplied(DspTexturedShaderClasses::PS_Textured_InvPremultiplied(), 0),
      psShowAlpha(DspTexturedShaderClasses::PS_Textured_ShowAlpha(), 0),
      psShowBlue(DspTexturedShaderClasses::PS_Textured_ShowBlue(), 0),
      psInterpolateBlueAlpha(DspTexturedShaderClasses::PS_Textured_InterpolateBlueAlpha(), 0),
      psPlain(DspTexturedShaderClasses::PS_Textured_Plain(), 0),
      psSky(DspTexturedShaderClasses::PS_Textured_Sky(), 0),
      psStars(DspTexturedShaderClasses::PS_Textured_Stars(), 0),
      psWarpGradient(DspTexturedShaderClasses::PS_Textured_WarpGradient(), 0),
      psWarp(DspTexturedShaderClasses::PS_Textured_Warp(), 0),
      psAccuBlur(DspTexturedShaderClasses::PS_Textured_AccuBlur(), 0),
      psAccuBlurPM(DspTexturedShaderClasses::PS_Textured_AccuBlurPM(), 0),
      psAccuBlurReturn(DspTexturedShaderClasses::PS_Textured_AccuBlurReturn(), 0),
      vsTextured(DspTexturedShaderClasses::VS_Textured(), 1),
      vsNoVertexColor(DspTexturedShaderClasses::VS_Textured_NoVertexColor(), 1),
      vsSky(DspTexturedShaderClasses::VS_Textured_Sky(), 0),
      vsStars(DspTexturedShaderClasses::VS_Textured_Stars(), 0),
      vsAccuBlur(DspTexturedShaderClasses::VS_Textured_AccuBlur(), 0) {}

CDspTexturedMaterialHandler::~CDspTexturedMaterialHandler() = default;

// The values are copied, so the caller's array may go away afterwards. They apply to the stars
// drawn from then on.
void CDspTexturedMaterialHandler::SetSkyGradient(const float gradient[kGradientEntries][4]) {
    for (std::uint32_t i = 0; i < kGradientEntries; ++i) std::copy(gradient[i], gradient[i] + 4, Shared().gradient[i]);
}

// The order matters: offset i moves the coordinates of sampler i.
void CDspTexturedMaterialHandler::SetAccumulationOffsets(const float offsets[4][4]) {
    for (int i = 0; i < 4; ++i) std::copy(offsets[i], offsets[i] + 4, Shared().offsets[i]);
}

// Leaves shaders and states chosen for one draw and returns the mask of vertex elements that draw
// needs. Without a render state or a display it returns 0 and changes nothing.
std::uint32_t CDspTexturedMaterialHandler::Render(CDspView& view, CDspTexturedMaterial& material,
                                                  const CDrwRenderContext& context, const CDspMaterialDynamicData*,
                                                  std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    CDspBaseMain* display = DspGetDisplay();
    if (!rs || !display) return 0;
    const bool glow = view.IsGlowEnabled();
    const CDspGlowParameters& gp = view.GetGlowParameters();
    // A material without texture counts as not sRGB.
    const bool srgb = material.texture && (material.texture->GetFlags() & DSP_USAGE_SRGB);

    // 1. Colour, offset colour (glow in its alpha) and brightness.
    float in[4];
    DspContextInScattering(context, in);
    CMatVector4 color(context.colorFactor[0], context.colorFactor[1], context.colorFactor[2], context.colorFactor[3]);
    // The glow amount is the weighted in-scattered light, scaled and offset. With no in-scattering
    // it is still gp.offset, so the offset alpha becomes 0.729 × gp.offset; a view without glow
    // gets 0.
    const float g = glow ? (in[0] * gp.w0 + in[1] * gp.w1 + in[2] * gp.w2) * gp.scale + gp.offset : 0.0f;
    CMatVector4 offset(in[0], in[1], in[2], g * 0.729f);
    float brightness = context.secondFactor;
    // 2. Linear output of a texture that is not read as sRGB.
    if (display->GetColorSpace() == DSP_COLORSPACE_LINEAR && !srgb) {
        // Each channel uses the colour before the blend mode adapts it. The glow amount in w is
        // left as it is.
        offset.x = LinearOffset(offset.x, color.x);
        offset.y = LinearOffset(offset.y, color.y);
        offset.z = LinearOffset(offset.z, color.z);
        // The root matches the conversion to linear output: 0.25 becomes 0.5. The clamp prevents
        // the root of a negative number.
        brightness = std::sqrt(std::max(brightness, 0.0f));
    }
    // 3. The blend mode adapts the blending and both colours.
    rs->SetBlendMode(material.blendMode, context.opacity, glow ? material.glowAlpha : 1.0f, brightness, color, offset);
    // These copies must follow SetBlendMode, which adapts both colours; taken earlier, they would
    // send the unadapted values to the pixel shader.
    const float c[4] = {color.x, color.y, color.z, color.w};
    const float e[4] = {offset.x, offset.y, offset.z, offset.w};
    // The material's own tint and alpha bypass the conversions above. They go to the vertex
    // shaders with a Color entry and to the sky.
    const float materialColor[4] = {material.tint[0], material.tint[1], material.tint[2], material.alpha};

    // 4. Vertex shader.
    std::uint32_t result = 0;
    // Stars, sky and accumulation blur have vertex shaders of their own, so these modes are tested
    // before useVertexColor, which has no effect on them.
    const std::uint32_t mode = material.displayMode;
    if (mode == 8) {
        DspActivateWithoutFeatures(vsStars);
        DspWriteVertexEntry(vsStars, 1, materialColor);
        // The shader blends entries i and i + 1, so 16 steps need 17 entries. At elevation 0.3, 16
        // × 0.3 = 4.8 blends entry 4 with entry 5 at weight 0.8. At elevation 1 the index is held
        // at 15 with weight 1, which yields the last entry and reads no further.
        DspWriteVertexEntry(vsStars, 0, Shared().gradient[0], kGradientEntries);
        // The two fixed masks differ by 0x8000, set where the vertex shader reads iColor0. The
        // mask must change with the shader's inputs.
        result = 0x66028013u;
    } else if (mode == 7) {
        DspActivateWithoutFeatures(vsSky);
        result = 0x66020013u;
    } else if (mode == 1024 || mode == 1025) {
        DspActivateWithoutFeatures(vsAccuBlur);
        // The parameter list names the offsets backwards, from Offset3 at entry 1 to Offset0 at
        // entry 4, hence 4 - i.
        for (std::uint32_t i = 0; i < 4; ++i) DspWriteVertexEntry(vsAccuBlur, 4 - i, Shared().offsets[i]);
        DspWriteVertexEntry(vsAccuBlur, 0, materialColor);
        result = 0x66020013u;
    } else if (material.useVertexColor) {
        // The elements reported by Activate are added to the fixed mask.
        result = vsTextured.Activate(context, 8) | 0x66028013u;
    } else {
        result = vsNoVertexColor.Activate(context, 8) | 0x66020013u;
        DspWriteVertexEntry(vsNoVertexColor, 1, materialColor);
    }

    // 5. Pixel shader.
    CDspTablePixelShader* family = nullptr;
    // Modes whose shader has the Offset, Color, Texture layout only set the family pointer and are
    // bound after the switch. The others activate and bind their shader here and leave it null.
    switch (mode) {
    case 0: family = &psTextured; break;
    case 1:
        // The blend mode decides where alpha is multiplied in. Take texel × vertex colour 0.8 with
        // alpha 0.5, colour factor 1 and offset 0.2 with alpha 0. The pre-fog form gives 0.8 × 0.5
        // + 0.2 = 0.6, as the offset is not scaled; the plain and post-alpha forms give (0.8 +
        // 0.2) × 0.5 = 0.5, but with alpha 0.5 and 0.25. The inverse form adds 1 - 0.5 and gives
        // 1.0, so it fades to white as alpha falls. A blend mode not listed activates no pixel
        // shader.
        switch (material.blendMode) {
        case 770:
        case 771:
        case 773:
        case 774:
        case 783: family = &psPremultipliedPreFog; break;
        case 776: family = &psPremultipliedPostAlpha; break;
        case 780: family = &psPremultiplied; break;
        case 782: family = &psInvPremultiplied; break;
        default: break;
        }
        break;
    case 2: family = &psInvPremultiplied; break;
    case 3: family = &psShowBlue; break;
    case 4: family = &psShowAlpha; break;
    // Blends the texture's alpha and blue channels: interpolation 1 shows alpha, 0 shows blue.
    // With 0.25, alpha 0.8 and blue 0.4 the factor is 0.2 + 0.3 = 0.5.
    case 5:
        psInterpolateBlueAlpha.Activate();
        DspBindTextureEntry(psInterpolateBlueAlpha, 3, material.texture);
        {
            const float u[4] = {material.interpolation, material.interpolation, material.interpolation,
                                material.interpolation};
            DspWritePixelEntry(psInterpolateBlueAlpha, 2, u);
        }
        DspWritePixelEntry(psInterpolateBlueAlpha, 1, c);
        DspWritePixelEntry(psInterpolateBlueAlpha, 0, e);
        break;
    case 6:
    case 8:
    case 1026: {
        // These three have the texture as their only parameter, at entry 0, so the colours
        // computed above do not reach them. The tint of the stars arrives through the vertex
        // shader instead.
        CDspTablePixelShader& plain = mode == 6 ? psPlain : mode == 8 ? psStars : psAccuBlurReturn;
        plain.Activate();
        DspBindTextureEntry(plain, 0, material.texture);
        break;
    }
    case 7: {
        psSky.Activate();
        DspBindTextureEntry(psSky, 4, material.texture);
        DspBindTextureEntry(psSky, 5, material.skyTexture);
        // The sky shader reads only the rgb of this tint; its alpha comes from the first one.
        const float second[4] = {material.secondTint[0], material.secondTint[1], material.secondTint[2], 0.0f};
        DspWritePixelEntry(psSky, 3, materialColor);
        DspWritePixelEntry(psSky, 2, second);
        break;
    }
    case 10:
    case 11: {
        // Both warp shaders keep Extent at entry 0 and Target at entry 1, so one path serves them.
        // The image comes from the display's accumulation target, not from the material.
        CDspTablePixelShader& warp = mode == 10 ? psWarpGradient : psWarp;
        warp.Activate();
        DspBindHandleEntry(warp, 1, display->GetAccumulationTarget());
        const float* region = display->GetAccumulationRegion();
        // The shader multiplies the quad's coordinates by this extent. With 0.5, coordinate 1
        // reads the middle of the target, so only the used region is sampled.
        const float extent[4] = {region[2], region[3], 1.0f, 0.0f};
        DspWritePixelEntry(warp, 0, extent);
        break;
    }
    case 1024:
    case 1025: {
        CDspTablePixelShader& blur = mode == 1024 ? psAccuBlur : psAccuBlurPM;
        blur.Activate();
        // The shader has four samplers, and all get the same texture; the samples differ only by
        // the offsets from the vertex shader.
        for (std::uint32_t i = 0; i < 4; ++i) DspBindTextureEntry(blur, i, material.texture);
        break;
    }
    default: break;  // 9 and unknown modes: no pixel shader
    }
    if (family) {
        family->Activate();
        DspBindTextureEntry(*family, 2, material.texture);
        DspWritePixelEntry(*family, 1, c);
        DspWritePixelEntry(*family, 0, e);
    }

    // 6. Render states.
    rs->SetCullMode(DSP_CULL_CCW);
    // A reference of 0 or less turns the test off. In a glow view the reference is scaled by
    // gp.offset: 0.5 with an offset of 0.25 tests against 0.125.
    if (material.alphaTestReference > 0.0f)
        rs->SetAlphaTest(DSP_CMP_GREATER, material.alphaTestReference * (glow ? gp.offset : 1.0f));
    else
        rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    // Turning the depth test off also turns depth writes off, whatever depthWriteOff says. That
    // flag matters only while the test is on.
    if (material.depthTestOff)
        rs->SetDepthTest(DSP_CMP_OFF, false);
    else
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, !material.depthWriteOff);
    // The sky counts as linear whatever its texture's flags.
    rs->SetColorSpace(srgb || mode == 7 ? DSP_COLORSPACE_LINEAR : DSP_COLORSPACE_RGB);
    return result;
}
