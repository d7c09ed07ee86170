/*
 * Loads, describes and draws a material whose two texture layers scroll with time and which is
 * alpha-blended over the scene. The reading constructor turns a record into two owned maps, a tint
 * and six numbers. RenderColor checks the preconditions and hands the material to a shared
 * handler, whose Render derives the shader constants from those fields, the view and the frame's
 * targets anew for every draw. Render activates a shader set before it writes constants or binds
 * textures to it.
 */
#include "MtlRushwater.h"

#include <algorithm>
#include <cmath>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlFrame.h"
#include "MtlWaveValues.h"

namespace {

constexpr std::uint32_t kRushTag = DspTag("cst1");
constexpr std::uint32_t kWaterTag = DspTag("cst2");

}  // namespace

// ---- material ----

CMtlRushwater::CMtlRushwater() : CDspMaterial(kRenderKey) {}

CMtlRushwater::CMtlRushwater(CBaseStreamInput& in) : CDspMaterial(in, kRenderKey) {
    rushMap = MtlLoadTexture(*this, kRushTag, false, 0);
    waterMap = MtlLoadTexture(*this, kWaterTag, false, 0);
    if (!colors.empty()) {
        tint[0] = colors[0].r;
        tint[1] = colors[0].g;
        tint[2] = colors[0].b;
    }
    // By position; a short list leaves the rest at their defaults instead of reading past it.
    float* const numbers[] = {&indexOfRefraction, &bumpStrength, &rThreshold, &tThreshold, &uvSpeed1, &uvSpeed2};
    // With two float entries, for example, only indexOfRefraction and bumpStrength are replaced.
    // The order of the pointers is the record's order and has to match the AddFloat calls in
    // DescribeKind.
    for (std::size_t i = 0; i < std::size(numbers) && i < floats.size(); ++i) *numbers[i] = floats[i].value;
}

CMtlRushwater::~CMtlRushwater() {
    delete rushMap;
    delete waterMap;
}

std::uint32_t CMtlRushwater::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                         const CDspMaterialDynamicData*, std::uint32_t) {
    // The shader level is tested only here; Render checks the scene targets again but not the
    // level.
    if (!context.sceneTargets || DspHandlerShaderLevel() < 2) return 0;
    return CMtlRushwaterHandler::GetInstance().Render(*this, view, context);
}

void CMtlRushwater::DescribeKind(CDspMaterialDescription& d) {
    d.name = "Rushwater";
    d.vertexFormat = 0x08028001;
    d.AddTexture("Rush Map", kRushTag);
    d.AddTexture("Water Map", kWaterTag);
    d.AddColor("Tint Color", DspTag("cst1"));
    d.AddFloat("Index of Refraction", DspTag("cst1"), 0.0f, 0.0f, 0.0f);
    d.AddFloat("Bump Strength", DspTag("cst2"), 0.0f, 0.0f, 0.0f);
    d.AddFloat("R-Threshold", DspTag("cst3"), 0.0f, 0.0f, 0.0f);
    d.AddFloat("T-Threshold", DspTag("cst4"), 0.0f, 0.0f, 0.0f);
    d.AddFloat("UV speed 1", DspTag("cst5"), 0.0f, 0.0f, 0.0f);
    d.AddFloat("UV speed 2", DspTag("cst6"), 0.0f, 0.0f, 0.0f);
}

// For n = 1.5, b is 0.5, d about 0.962 and c about 0.091, giving a scale of about 0.874 and a bias
// of about 0.087; their sum is d. n = 1 gives zero for both. Values at 0.98 or −4 would make a
// divisor zero.
void MtlRushwaterFresnel(float n, float& scale, float& bias) {
    const float b = n - 1.0f;
    const float d = b / (b + 0.02f);
    const float c = b / (b + 5.0f);
    scale = d * (1.0f - c);
    bias = d * c;
}

// ---- handler ----

CMtlRushwaterHandler::CMtlRushwaterHandler()
    : TDspMaterialHandlerSingleton("MtlRushwater"),
      vs(MtlRushwaterShaderClasses::VS_Rushwater(), 0),
      ps(MtlRushwaterShaderClasses::PS_Rushwater(), 0) {}

CMtlRushwaterHandler::~CMtlRushwaterHandler() = default;

std::uint32_t CMtlRushwaterHandler::Render(const CMtlRushwater& m, CDspView& view, const CDrwRenderContext& context) {
    using namespace MtlRushwaterInputs;
    CDspRenderState* rs = DspGetRenderState();
    // Leaving here happens before any shader or state is touched.
    if (!rs || !context.sceneTargets) return 0;
    const CDrwSceneTargets& targets = *context.sceneTargets;
    const float t = CBaseTimer::GetInstance().GetTotalTime();
    float scale = 0.0f, bias = 0.0f;
    MtlRushwaterFresnel(m.indexOfRefraction, scale, bias);

    float value[4];
    DspActivateWithoutFeatures(vs);
    // The speeds go to y and w, so both layers move along one axis only. With the default speeds,
    // a total time of 10 gives −1.0 and −1.41.
    MtlSet4(value, 0.0f, t * m.uvSpeed1, 0.0f, t * m.uvSpeed2);
    DspWriteVertexEntry(vs, V_UV_SCROLL, value);

    ps.Activate();
    DspBindTextureEntry(ps, P_RUSH_MAP, m.rushMap);
    DspBindTextureEntry(ps, P_WATER_MAP, m.waterMap);
    DspBindTextureEntry(ps, P_ENVIRONMENT_CUBE, targets.GetEnvironmentCube());
    DspBindTextureEntry(ps, P_LUMINANCE_SOURCE, targets.GetLuminanceSource());

    // The hemisphere ambient and the light colour are stored squared.
    const float(&block)[4][3] = context.objectBlock;
    // Clamping first keeps a slightly negative colour from becoming NaN.
    const auto root = [](float x) { return std::sqrt(std::max(0.0f, x)); };
    // The roots are averaged, not the stored squares: 0.25 and 1.0 give (0.5 + 1.0) / 2 = 0.75,
    // whereas the root of their average would be about 0.79.
    MtlSet4(value, (root(block[2][0]) + root(block[3][0])) * 0.5f, (root(block[2][1]) + root(block[3][1])) * 0.5f,
         (root(block[2][2]) + root(block[3][2])) * 0.5f, 0.0f);
    DspWritePixelEntry(ps, P_AMBIENT, value);
    // The direction is passed on unchanged; its components may be negative and are not squared.
    MtlSet4(value, block[0][0], block[0][1], block[0][2], 0.0f);
    DspWritePixelEntry(ps, P_LIGHT_DIRECTION, value);
    MtlSet4(value, root(block[1][0]), root(block[1][1]), root(block[1][2]), 0.0f);
    DspWritePixelEntry(ps, P_LIGHT_COLOR, value);

    const CMatMatrix43& camera = view.GetCamera().GetCameraMatrix();
    // An index of 1 makes both refraction axes zero, so the background is not shifted; 1.5 scales
    // them by 0.5.
    const float bend = m.indexOfRefraction - 1.0f;
    MtlSetScaled(value, camera.GetRow(0), bend);
    DspWritePixelEntry(ps, P_REFRACTION_AXIS1, value);
    MtlSetScaled(value, camera.GetRow(1), bend);
    DspWritePixelEntry(ps, P_REFRACTION_AXIS2, value);
    const CMatMatrix43& world = view.GetCamera().GetWorldMatrix();
    MtlSetScaled(value, world.GetRow(0), m.bumpStrength);
    DspWritePixelEntry(ps, P_BUMP_AXIS1, value);
    MtlSetScaled(value, world.GetRow(1), m.bumpStrength);
    DspWritePixelEntry(ps, P_BUMP_AXIS2, value);
    MtlSet4(value, 3.0f * m.rThreshold, 3.0f * m.tThreshold - 1.0f, 1.0f, -0.5f);
    DspWritePixelEntry(ps, P_THRESHOLDS, value);
    MtlSet4(value, m.tint[0], m.tint[1], m.tint[2], 0.0f);
    DspWritePixelEntry(ps, P_TINT, value);
    MtlSet4(value, scale, bias, 0.0f, 0.0f);
    DspWritePixelEntry(ps, P_FRESNEL, value);

    rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_SRCALPHA, DSP_BLEND_INVSRCALPHA);
    // Passing the current reference back switches the test off without choosing a new reference
    // value.
    rs->SetAlphaTest(DSP_CMP_OFF, rs->alphaRef);
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    rs->SetCullMode(DSP_CULL_CCW);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return CMtlRushwater::kFormat;
}
