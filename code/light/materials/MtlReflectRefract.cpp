/*
 * Draws a see-through surface by sampling the scene already rendered behind it at a shifted screen
 * position and mixing in reflected light. The material holds the data: its reading constructor
 * loads two maps and turns the stored floats into a refraction strength and a reflectivity. At
 * draw time it passes itself to the singleton handler, which turns those numbers into shader
 * constants, picks a pixel set according to shadowing, binds the textures and sets the render
 * states. The handler keeps no per-material state of its own, so each draw writes its constants
 * afresh.
 */
#include "MtlReflectRefract.h"

#include <cmath>

#include "DrwRenderContext.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterialHandler.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlFrame.h"

namespace {

constexpr std::uint32_t kTintBlurTag = DspTag("cst1");
constexpr std::uint32_t kDecalTag = DspTag("cst2");

}  // namespace

void MtlReflectRefractFresnel(float r, float& k1, float& k2) {
    // r + 0.02 and r + 5 reach 0 only for negative r, which means nothing here; the limit of a huge r is full
    // reflection, where inf / inf would give NaN.
    if (!(r > 0.0f)) r = 0.0f;
    // Infinity passes the test above, so it needs its own exit before the divisions.
    if (std::isinf(r)) {
        k1 = 0.0f;
        k2 = 1.0f;
        return;
    }
    // g is the reflection at a grazing view (k1 + k2) and h the share of it that remains when
    // looking straight on (k2 = h · g). For r = 1, g is about 0.980 and h about 0.167, so k1 is
    // about 0.817 and k2 about 0.163.
    const float g = r / (r + 0.02f);
    const float h = r / (r + 5.0f);
    k1 = (1.0f - h) * g;
    k2 = h * g;
}

// ---- material ----

CMtlReflectRefract::CMtlReflectRefract() : CDspMaterial(kRenderKey) {}

CMtlReflectRefract::CMtlReflectRefract(CBaseStreamInput& in) : CDspMaterial(in, kRenderKey) {
    tintBlurMap = MtlLoadTexture(*this, kTintBlurTag);
    decalMap = MtlLoadTexture(*this, kDecalTag);
    // Without a float there is nothing to read the parameters from: the defaults stay.
    if (floats.empty()) return;
    // 1.5 alone gives 0.5 for both parameters; 1.5 and 0.9 give 0.5 and 0.3. A first value below 1
    // makes the strength negative, which reverses the shift, whereas a negative reflectivity is
    // later treated as 0 by the Fresnel function.
    const float a = floats[0].value;
    refractionStrength = a - 1.0f;
    if (floats.size() == 1) {
        reflectivity = a - 1.0f;
    } else {
        const float b = floats[1].value;
        reflectivity = (b == 0.0f ? 1.0f : b) / 3.0f;
    }
}

CMtlReflectRefract::~CMtlReflectRefract() {
    delete tintBlurMap;
    delete decalMap;
}

std::uint32_t CMtlReflectRefract::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                              const CDspMaterialDynamicData*, std::uint32_t) {
    // Written as a negated comparison so that a NaN opacity also draws nothing.
    if (!(context.opacity > 0.0f)) return 0;
    return CMtlReflectRefractHandler::GetInstance().Render(*this, view, context);
}

void CMtlReflectRefract::DescribeKind(CDspMaterialDescription& d) {
    d.name = "Reflect-Refract";
    d.vertexFormat = 0x08024001;
    d.AddTexture("Tint/Blur Map", kTintBlurTag);
    d.AddTexture("Decal Map", kDecalTag);
    // Listed in the order in which the reading constructor takes the floats by position.
    d.AddFloat("Index of Refraction", 0, 2.0f, 1.0f, 0.0f);
    d.AddFloat("Reflectivity", 0, 2.0f, 1.0f, 0.0f);
    d.closingFlag = true;
}

// ---- handler ----

CMtlReflectRefractHandler::CMtlReflectRefractHandler()
    : TDspMaterialHandlerSingleton("MtlReflectRefract"),
      vs(MtlReflectRefractShaderClasses::VS_ReflectRefract(), 63),
      ps(MtlReflectRefractShaderClasses::PS_ReflectRefract(), 0),
      psShadowmap1x1(MtlReflectRefractShaderClasses::PS_ReflectRefract_Shadowmap(), 0),
      psShadowmap2x2(MtlReflectRefractShaderClasses::PS_ReflectRefract_Shadowmap(), 0),
      psShadowmap16irregular(MtlReflectRefractShaderClasses::PS_ReflectRefract_Shadowmap(), 0) {}

CMtlReflectRefractHandler::~CMtlReflectRefractHandler() = default;

std::uint32_t CMtlReflectRefractHandler::Render(const CMtlReflectRefract& m, CDspView& view,
                                                const CDrwRenderContext& context) {
    using namespace MtlReflectRefractInputs;
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    const float o = context.opacity;
    float k1 = 0.0f, k2 = 0.0f;
    MtlReflectRefractFresnel(m.reflectivity, k1, k2);
    const CDspTexture* refraction = context.sceneTargets ? context.sceneTargets->GetLuminanceSource() : nullptr;
    // The variant is chosen before any entry is written, because the registers of the refraction
    // axes and Fresnel constants differ between variants.
    const std::uint32_t result = vs.Activate(context, 8) | CMtlReflectRefract::kFormat;

    const CMatMatrix43& camera = view.GetCamera().GetCameraMatrix();
    const CMatVector3 right = camera.GetRow(0), up = camera.GetRow(1);
    // The vertex program dots the normal with both scaled camera axes to get the shift in screen
    // widths and heights: at strength 0.5, a normal pointing along the camera's right axis moves
    // the lookup by half a screen. Strength 0 looks straight through.
    const float s = m.refractionStrength;
    float value[4];
    MtlSet4(value, right.x * s, right.y * s, right.z * s, 0.0f);
    DspWriteVertexEntry(vs, V_REFRACTION_AXIS_X, value);
    MtlSet4(value, up.x * s, up.y * s, up.z * s, 0.0f);
    DspWriteVertexEntry(vs, V_REFRACTION_AXIS_Y, value);
    MtlSet4(value, k1, k2, 0.0f, 0.0f);
    DspWriteVertexEntry(vs, V_FRESNEL, value);

    float scale[4], offset[4];
    DspContextColor(context, scale);
    DspContextInScattering(context, offset);

    CDspGeneratedPixelShader* pixel = &ps;
    const bool shadows = DspShadowsOn(context);
    if (shadows) {
        DspWriteShadowRows(vs, context);
        // Every filter kind takes the single tap; a kind the display does not know draws without a pixel set.
        const std::int32_t quality = DspShadowMapQuality();
        pixel = quality >= 0 && quality <= 2 ? &psShadowmap1x1 : nullptr;
    }
    if (pixel) {
        pixel->Activate();
        DspBindTextureEntry(*pixel, P_TINT_BLUR_MAP, m.tintBlurMap);
        DspBindTextureEntry(*pixel, P_DECAL_MAP, m.decalMap);
        DspBindTextureEntry(*pixel, P_REFRACTION, refraction);
        // Bound for shadow sets only: in the main set this entry is unplaced or holds the 1.4
        // variant's marker, not a sampler.
        if (shadows) DspBindTextureEntry(*pixel, P_SHADOW_MAP, context.shadowTexture);
        DspWritePixelEntry(*pixel, P_COLOR_SCALE, scale);
        DspWritePixelEntry(*pixel, P_COLOR_OFFSET, offset);
    }

    MtlApplyOpacityStates(*rs, o);
    rs->SetColorSpace(DSP_COLORSPACE_LINEAR);
    // The decal's alpha is mixed inside the pixel program rather than cutting pixels out, so no
    // test is needed.
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    return result;
}
