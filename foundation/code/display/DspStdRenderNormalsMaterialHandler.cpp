/*
 * Draws geometry with its view-space normal encoded as a colour. The pass activates its two
 * shaders, uploads the world-view rows, the caller's colour and the mapping matrix, then sets the
 * render states and returns the vertex elements needed.
 */
#include "DspStdRenderNormalsMaterialHandler.h"

#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspPassShaderClasses.h"
#include "DspRenderState.h"
#include "DspView.h"

CDspStdRenderNormalsMaterialHandler::CDspStdRenderNormalsMaterialHandler()
    : TDspMaterialHandlerSingleton("StdRenderNormals"),
      ps(DspPassShaderClasses::PS_Avatar_Shade(), 0),
      vs(DspPassShaderClasses::VS_Avatar_Shade(), 1) {}

CDspStdRenderNormalsMaterialHandler::~CDspStdRenderNormalsMaterialHandler() = default;

std::uint32_t CDspStdRenderNormalsMaterialHandler::Render(CDspView& view, const CDrwRenderContext& context,
                                                          const float color[4], std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    // Leaves before any shader is activated; 0 tells the caller that nothing was drawn.
    if (!rs) return 0;
    ps.Activate();
    const std::uint32_t mask = vs.Activate(context, 8) | 0x6E020813u;
    const CMatMatrix43 w = view.GetCamera().GetWorldViewMatrix();
    const float t[3] = {w.t.x, w.t.y, w.t.z};
    // Transposes the matrix: each row gathers one output axis, with its translation as fourth
    // float, so a dot product with (x, y, z, 1) gives one view-space coordinate.
    float worldView[3][4];
    for (int k = 0; k < 3; ++k) {
        worldView[k][0] = w.m[0][k];
        worldView[k][1] = w.m[1][k];
        worldView[k][2] = w.m[2][k];
        worldView[k][3] = t[k];
    }
    DspWriteVertexEntry(vs, 2, worldView[0], 3);
    DspWriteVertexEntry(vs, 3, color);
    // The transformed normal carries the view translation t: remove it while mapping [-1, 1] to [0, 1].
    const float mapping[4][4] = {{0.5f, 0.0f, 0.0f, 0.5f - 0.5f * t[0]},
                                 {0.0f, 0.5f, 0.0f, 0.5f - 0.5f * t[1]},
                                 {0.0f, 0.0f, 0.5f, 0.5f - 0.5f * t[2]},
                                 {0.0f, 0.0f, 0.0f, 1.0f}};
    // With t[0] = 10, a normal x of -1 arrives as 9 and maps to 0.5 × 9 + 0.5 - 5 = 0; a normal x
    // of +1 arrives as 11 and maps to 1.
    DspWriteVertexEntry(vs, 1, mapping[0], 4);
    rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return mask;
}
