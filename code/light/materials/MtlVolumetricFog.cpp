/*
 * Draws fog volumes as a translucent colour whose density follows from the thickness measured
 * against the scene's linear depth. RenderColor chooses the way: nothing when the option or shader
 * level is missing, a flat single-colour material in the reflection pass, and the handler's full
 * program otherwise. The depth pass draws the opposite faces to the colour pass. The handler needs
 * the depth view of the scene targets and draws nothing without it.
 */
#include "MtlVolumetricFog.h"

#include <cmath>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlFrame.h"
#include "MtlWaveValues.h"

namespace {

constexpr std::uint32_t kFogDensityTag = DspTag("dffs");
// The water reflection draws fog volumes flat.
constexpr std::uint32_t kReflectionPassKind = 8;
// Share of the density map in the extinction weight; the rest is a constant floor.
constexpr float kDensityWeight = 0.7f;

// A quotient that a zero or non-finite divisor would turn into inf or NaN becomes 0.
float Ratio(float numerator, float denominator) {
    // Tests the quotient and not the divisor, which also catches overflow and NaN operands.
    // Ratio(0.5, 0) is 0.
    const float r = numerator / denominator;
    return std::isfinite(r) ? r : 0.0f;
}

// Red is only a starting value: RenderFallback overwrites all four components before it draws.
std::unique_ptr<CDspMonoColorMaterial> MakeFallback() {
    const float red[3] = {1.0f, 0.0f, 0.0f};
    auto fallback = std::make_unique<CDspMonoColorMaterial>(red, 0);
    fallback->monoColor[3] = 1.0f;
    fallback->blendMode = 779;
    // Every render key gets the same value, so the fallback sorts alike whichever key is used.
    for (std::uint32_t& key : fallback->renderKeys) key = 0x1400;
    return fallback;
}

}  // namespace

// ---- material ----

CMtlVolumetricFog::CMtlVolumetricFog() : CDspMaterial(kRenderKey), fallback(MakeFallback()) {}

// The maps and values come from lists that the base constructor has already read from the stream,
// so only lookups remain here.
CMtlVolumetricFog::CMtlVolumetricFog(CBaseStreamInput& in) : CDspMaterial(in, kRenderKey) {
    densityMap = MtlLoadTexture(*this, kFogDensityTag);
    // By position; a record with fewer entries keeps the defaults instead of reading past its lists.
    if (!colors.empty()) {
        fogColor[0] = colors[0].r;
        fogColor[1] = colors[0].g;
        fogColor[2] = colors[0].b;
    }
    // The floats have no tags here, so their position is their meaning: 0 is the extinction and 1
    // the density map influence, the order in which DescribeKind declares them.
    if (floats.size() > 0) extinction = floats[0].value;
    if (floats.size() > 1) densityMapInfluence = floats[1].value;
    fallback = MakeFallback();
}

CMtlVolumetricFog::~CMtlVolumetricFog() {
    fallback.reset();
    delete densityMap;
}

bool CMtlVolumetricFog::IsEnabled() {
    const CDspBaseMain* display = DspGetDisplay();
    // Needs a display, the user option and shader level 2 or higher. It is asked again on each
    // colour and depth call, so switching the option takes effect without reloading the material.
    return display &&
           (display->GetDisplayParameters().secondOptions & CDspDisplayParameters::kVolumetricFogOn) != 0 &&
           DspHandlerShaderLevel() >= 2;
}

std::uint32_t CMtlVolumetricFog::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                             const CDspMaterialDynamicData* data, std::uint32_t pass) {
    if (!IsEnabled()) return 0;
    // Comes before the opacity test because RenderFallback does its own.
    if (view.GetPassKind() == kReflectionPassKind) return RenderFallback(view, context, data, pass);
    if (!(context.opacity > 0.0f)) return 0;
    return CMtlVolumetricFogHandler::GetInstance().Render(*this, view, context);
}

std::uint32_t CMtlVolumetricFog::RenderShadowmap(CDspView&, const CDrwRenderContext&,
                                                 const CDspMaterialDynamicData*) {
    // Fog volumes cast no shadow.
    return 0;
}

std::uint32_t CMtlVolumetricFog::RenderDepth(CDspView& view, const CDrwRenderContext& context,
                                             const CDspMaterialDynamicData* data) {
    if (!IsEnabled()) return 0;
    const std::uint32_t result = CDspMaterial::RenderDepth(view, context, data);
    // Set after the base call so that this mode is the one left in force. The colour pass culls
    // the other winding, so the two passes see opposite sides of the volume. The render state may
    // be absent, hence the test.
    if (CDspRenderState* rs = DspGetRenderState()) rs->SetCullMode(DSP_CULL_CW);
    return result;
}

// Stands in for the measured thickness with the length of the four-component base colour. Opacity
// is 1 − exp(−1.5 · o · length · extinction): a length of 2, extinction 0.5 and o = 1 give 1 −
// exp(−1.5), about 0.78. A thickness or extinction of 0 gives 0, and large values approach 1.
std::uint32_t CMtlVolumetricFog::RenderFallback(CDspView& view, const CDrwRenderContext& context,
                                                const CDspMaterialDynamicData* data, std::uint32_t pass) {
    const float o = context.opacity;
    if (!(o > 0.0f)) return 0;
    const float length = std::sqrt(color[0] * color[0] + color[1] * color[1] + color[2] * color[2] +
                                   color[3] * color[3]);
    const float opacity = 1.0f - std::exp(-1.5f * o * length * extinction);
    // The fallback belongs to the material and is refilled on each draw, so changes to fogColor or
    // extinction show at once.
    fallback->monoColor[0] = fogColor[0];
    fallback->monoColor[1] = fogColor[1];
    fallback->monoColor[2] = fogColor[2];
    // 0 · inf (a colour of 0 with an infinite extinction) shows no fog rather than NaN.
    fallback->monoColor[3] = std::isnan(opacity) ? 0.0f : opacity;
    return fallback->RenderColor(view, context, data, pass);
}

// New floats belong at the end, since the reading constructor picks them by index.
void CMtlVolumetricFog::DescribeKind(CDspMaterialDescription& d) {
    d.name = "VolumetricFog";
    d.option = 1;
    d.vertexFormat = 0x00020801;
    d.AddTexture("Density Map", kFogDensityTag);
    for (const char* name : {"Extinction Coefficient", "Density Map Influence", "Density Map Scroll Speed"})
        d.AddFloat(name, 0, 0.0f, 0.0f, 0.0f);
    d.AddColor("Fog Color", 0);
}

// ---- handler ----

CMtlVolumetricFogHandler::CMtlVolumetricFogHandler()
    : TDspMaterialHandlerSingleton("MtlFog"),
      vs(MtlVolumetricFogShaderClasses::VS_VOLFOG(), 0),
      ps(MtlVolumetricFogShaderClasses::PS_VOLFOG(), 0) {}

CMtlVolumetricFogHandler::~CMtlVolumetricFogHandler() = default;

std::uint32_t CMtlVolumetricFogHandler::Render(const CMtlVolumetricFog& m, CDspView& view,
                                               const CDrwRenderContext& context) {
    using namespace MtlVolumetricFogInputs;
    CDspRenderState* rs = DspGetRenderState();
    // The thickness needs the scene targets' linear depth.
    CDspView* depthView = context.sceneTargets ? context.sceneTargets->GetDepthView() : nullptr;
    if (!rs || !depthView) return 0;
    const float o = context.opacity;
    // The activation reports the vertex elements it needs, and the format of this material is
    // added to them.
    const std::uint32_t result = vs.Activate(context, 0) | CMtlVolumetricFog::kFormat;

    const CDspShadowMapData& depth = depthView->GetShadowMapData();
    float value[4];
    // The third row of the depth view's matrix gives a point's depth in that view by one dot
    // product.
    MtlSet4(value, depth.rows[2].x, depth.rows[2].y, depth.rows[2].z, depth.rows[2].w);
    DspWriteVertexEntry(vs, V_DEPTH_PLANE, value);
    // Clip space to texture space, through the texel centres.
    const CDspViewport& viewport = view.GetViewport();
    // Laid out for row vectors, with the translation in the last row. For a viewport 1000 wide x
    // becomes 0.5·x + 0.5005·w, so the left edge, x = −w, lands at 0.0005, the centre of the first
    // texel. The negative y term turns clip space's upward axis into the texture's downward one. z
    // is dropped and w kept for the later division.
    const float screen[16] = {0.5f, 0.0f, 0.0f, 0.0f,
                              0.0f, -0.5f, 0.0f, 0.0f,
                              0.0f, 0.0f, 0.0f, 0.0f,
                              0.5f + Ratio(0.5f, static_cast<float>(viewport.width)),
                              0.5f + Ratio(0.5f, static_cast<float>(viewport.height)), 0.0f, 1.0f};
    DspWriteVertexEntry(vs, V_SCREEN, screen, 4);

    ps.Activate();
    const float t = CBaseTimer::GetInstance().GetTotalTime();
    // The scroll offset is recomputed from total time and not accumulated, so it does not depend
    // on the frame rate. The density weight shares the register as w.
    MtlSet4(value, t * m.scrollSpeed[0], t * m.scrollSpeed[1], t * m.scrollSpeed[2], kDensityWeight);
    DspWritePixelEntry(ps, P_SCROLL, value);
    // Without a depth scale (the depth camera never set) no thickness can be measured: no fog.
    MtlSet4(value, m.fogColor[0], m.fogColor[1], m.fogColor[2], Ratio(m.extinction, depth.values[0]) * o);
    DspWritePixelEntry(ps, P_FOG, value);
    DspBindTextureEntry(ps, P_DEPTH_MAP, context.sceneTargets->GetDepthMap());
    DspBindTextureEntry(ps, P_DENSITY_MAP, m.densityMap);

    // The source is multiplied by the constant blend colour and not by its alpha: with ones in rgb
    // the fog colour is added in full, while the background is dimmed by 1 − alpha. Only the alpha
    // channel is scaled, by the view's glow offset, or by 1 if there is none.
    rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVSRCALPHA);
    rs->SetBlendColor(1.0f, 1.0f, 1.0f, DspGlowOffsetOr(view, 1.0f));
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    // Tests depth but does not write it, so the translucent volume cannot hide what is drawn after
    // it.
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, false);
    rs->SetCullMode(DSP_CULL_CCW);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return result;
}
