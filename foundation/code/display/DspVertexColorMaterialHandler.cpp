/*
 * Draws unlit geometry in its vertex colours, using one vertex and one pixel shader without
 * parameters. The handler creates both in its constructor; Render activates them, then puts the
 * material's blend, cull, depth and last-pixel settings into the shared render state.
 */
#include "DspVertexColorMaterialHandler.h"

#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterials.h"

namespace {

// The colour passes through unchanged, so the mesh must supply iColor0.
const char* const kVertexColor = R"(
void VertexMain() {
    InitOutputs();
    StdTransform();
    vD0 = iColor0;
    vD1 = vec4(1.0);  // fog
}
)";

const char* const kPixelVertexColor = R"(
vec4 PixelMain() { return vD0; }
)";

}  // namespace

namespace DspStdShaderClasses {
const SDspShaderClass& VS_VertexColor() {
    static const SDspShaderClass c = DspVertexClass(kVertexColor, {}, {{0, 0x101, {}}, {0, 0x200, {}}}, -1);
    return c;
}
const SDspShaderClass& PS_VertexColor() {
    static const SDspShaderClass c =
        DspPixelClass(kPixelVertexColor, {}, {{0, 0x101, {}}, {0, 0x104, {}}, {0, 0x200, {}}});
    return c;
}
}  // namespace DspStdShaderClasses

CDspVertexColorMaterialHandler::CDspVertexColorMaterialHandler()
    : TDspMaterialHandlerSingleton("VertexColor"),
      vs(std::make_unique<CDspTableVertexShader>(DspStdShaderClasses::VS_VertexColor(), 0)),
      ps(std::make_unique<CDspTablePixelShader>(DspStdShaderClasses::PS_VertexColor(), 0)) {}

CDspVertexColorMaterialHandler::~CDspVertexColorMaterialHandler() {
    // Released in the reverse order of their creation.
    ps.reset();
    vs.reset();
}

std::uint32_t CDspVertexColorMaterialHandler::Render(CDspView&, CDspVertexColorMaterial& material,
                                                     const CDrwRenderContext&, const CDspMaterialDynamicData*,
                                                     std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    DspActivateWithoutFeatures(*vs);
    ps->Activate();
    // Blend mode 769 skips the call, so the blending already set in the render state stays in
    // force.
    if (material.blendMode != 769) rs->ApplyBlendMode(material.blendMode);
    rs->SetCullMode(material.cullCode);
    // With the test off, depth is not written either.
    if (material.depthTestOff)
        rs->SetDepthTest(DSP_CMP_OFF, false);
    else
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    // The flag is raised only when the value differs, so draws with equal settings do not mark the
    // raster state as changed.
    if (rs->lastPixel != material.lastPixel) {
        rs->lastPixel = material.lastPixel;
        rs->rasterChanged = true;
    }
    return 0x6008013u;
}
