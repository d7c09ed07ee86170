/*
 * Draws text with two glyph layers in one pass. The shader sources at the top are wrapped into
 * shader classes, from which the handler builds its shaders. Render activates them, writes the
 * viewport shift, binds the font texture and sets the states.
 */
#include "DspFontMaterialHandler.h"

#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspView.h"

namespace {

// Positions arrive in clip space; the viewport constant is the half-texel shift.
const char* const kVertexFont = R"(
void VertexMain() {
    InitOutputs();
    gl_Position = iPosition0 + iPosition0.w * vc[R_Viewport];
    vT0 = iTexCoord0;
    vT1 = iTexCoord1;
    vD0 = iColor0;
    vD1 = iColor1;
    vT2 = vec4(iBlendWeight0.xyz, 0.0);  // channel mask
    vT3 = vec4(iBlendWeight0.w);         // alpha weight
}
)";

// Layer 1 covers layer 0, and the output alpha is the share of the background left visible. With
// both layer alphas at 0.5, layer 1 counts 0.5, layer 0 counts 0.25 and the alpha is 0.25.
const char* const kPixelFont = R"(
float Layer(int stage, vec2 uv, float colorAlpha) {
    vec4 t = Tex(stage, uv);
    float a = (dot(vT2.xyz, t.rgb) + vT3.x * t.a) * colorAlpha;
#if LEVEL == 2
    a = min(a, 1.0);
#endif
    return a;
}
vec4 PixelMain() {
    float a0 = Layer(R_Font0, vT0.xy, vD0.a);
    float a1 = Layer(R_Font1, vT1.xy, vD1.a);
    return vec4(vD1.rgb * a1 + vD0.rgb * a0 * (1.0 - a1), (1.0 - a0) * (1.0 - a1));
}
)";

}  // namespace

namespace DspStdShaderClasses {
const SDspShaderClass& PS_Font() {
    static const SDspShaderClass c =
        DspPixelClass(kPixelFont, {"Font0", "Font1"}, {{0, 0x101, {0, 1}}, {0, 0x104, {0, 1}}, {0, 0x200, {0, 1}}});
    return c;
}
// In each map the first entry is the register of Viewport, 10, and the last is the point light
// count, 0.
const SDspShaderClass& VS_Font() {
    static const SDspShaderClass c =
        DspVertexClass(kVertexFont, {"Viewport"}, {{0, 0x101, {10, 0}}, {0, 0x200, {10, 0}}}, -1);
    return c;
}
}  // namespace DspStdShaderClasses

CDspFontMaterialHandler::CDspFontMaterialHandler()
    : TDspMaterialHandlerSingleton("Font"), ps(DspStdShaderClasses::PS_Font(), 0), vs(DspStdShaderClasses::VS_Font(), 0) {}

CDspFontMaterialHandler::~CDspFontMaterialHandler() = default;

std::uint32_t CDspFontMaterialHandler::Render(CDspView& view, CDspFontMaterial& material, const CDrwRenderContext&,
                                              const CDspMaterialDynamicData*, std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    DspActivateWithoutFeatures(vs);
    const CDspViewport& viewport = view.GetViewport();
    const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    // Clip space is 2 units wide, so half a pixel is 1 / width: 800 pixels give -0.00125. An empty
    // viewport gets no shift instead of a division by zero.
    const float shift[4] = {w > 0.0f ? -1.0f / w : 0.0f, h > 0.0f ? 1.0f / h : 0.0f, 0.0f, 0.0f};
    DspWriteVertexEntry(vs, 0, shift);
    ps.Activate();
    // Both layers read the same texture, each with its own coordinates.
    DspBindTextureEntry(ps, 0, material.fontTexture);
    DspBindTextureEntry(ps, 1, material.fontTexture);
    rs->SetDepthTest(DSP_CMP_OFF, false);
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    rs->ApplyBlendMode(778);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return 0x66078017u;
}
