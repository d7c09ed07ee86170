/*
 * Draws geometry in a single unlit colour. The vertex shader passes a colour register through and
 * the pixel shader returns it. Render writes that register from the material, sets blend, depth
 * and cull state, and returns the vertex elements to bind.
 */
#include "DspMonoColorMaterialHandler.h"

#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"

namespace {

const char* const kVertexMono = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = vc[R_Color];
}
)";

const char* const kPixelMonoColor = R"(
vec4 PixelMain() { return vD0; }
)";

}  // namespace

namespace DspStdShaderClasses {
const SDspShaderClass& VS_MonoColor() {
    // Map entries follow the order of the names: Bones has no register (-1) in the plain variants
    // and starts at 10 in the skinned ones, where Color moves from 10 to 85.
    static const SDspShaderClass c = DspVertexClass(
        kVertexMono, {"Bones", "Color"},
        {{0, 0x101, {-1, 10, 0}}, {0, 0x200, {-1, 10, 0}}, {1, 0x101, {10, 85, 0}}, {1, 0x200, {10, 85, 0}}}, 0);
    return c;
}
const SDspShaderClass& PS_MonoColor() {
    static const SDspShaderClass c = DspPixelClass(kPixelMonoColor, {}, {{0, 0x101, {}}});
    return c;
}
}  // namespace DspStdShaderClasses

CDspMonoColorMaterialHandler::CDspMonoColorMaterialHandler()
    : TDspMaterialHandlerSingleton("MonoColor"),
      vs(std::make_unique<CDspTableVertexShader>(DspStdShaderClasses::VS_MonoColor(), 1)),
      ps(std::make_unique<CDspTablePixelShader>(DspStdShaderClasses::PS_MonoColor(), 0)) {}

CDspMonoColorMaterialHandler::~CDspMonoColorMaterialHandler() {
    // Reverse order of construction.
    ps.reset();
    vs.reset();
}

std::uint32_t CDspMonoColorMaterialHandler::Render(CDspView&, CDspMonoColorMaterial& material,
                                                   const CDrwRenderContext& context,
                                                   const CDspMaterialDynamicData*, std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    DspActivateWithoutFeatures(*vs);
    // Entry 1 is "Color" in the name list of VS_MonoColor, so this index and that order must
    // change together.
    DspWriteVertexEntry(*vs, 1, material.monoColor);
    ps->Activate();
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    bool depthWrite = true;
    if (material.blendMode == 770) {
        // Mode 770 fades with the context's opacity: 0.4 draws with 781, blend colour 0.4 and no
        // depth write, while 0.5 still writes depth.
        const float f = context.opacity;
        if (f >= 1.0f) {
            rs->ApplyBlendMode(770);
        } else {
            rs->ApplyBlendMode(781);
            rs->SetBlendColor(f, f, f, f);
            depthWrite = f >= 0.5f;
        }
    } else if (material.blendMode != 769) {
        // Mode 769 does not get here and keeps the blend state set before the draw.
        rs->ApplyBlendMode(material.blendMode);
    }
    if (material.depthTestOff)
        rs->SetDepthTest(DSP_CMP_OFF, false);
    else
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, depthWrite);
    rs->SetCullMode(DSP_CULL_CCW);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return 0x6000013u;
}
