/*
 * Draws shadow casters as depth, with one shader pair for solid casters and another for those with
 * an alpha texture. Render picks the pair, activates it, fills the chosen vertex shader from the
 * shadow-map data and then sets the render states. The pixel shader choice and the depth constants
 * are separate methods, so other depth drawing can use them without Render.
 */
#include "DspStdRenderToShadowmapMaterialHandler.h"

#include <cmath>

#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspPassShaderClasses.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"

CDspStdRenderToShadowmapMaterialHandler::CDspStdRenderToShadowmapMaterialHandler()
    : TDspMaterialHandlerSingleton("StdRenderToShadowmap"),
      ps(DspPassShaderClasses::PS_StdRenderToShadowmap(), 0),
      psMask(DspPassShaderClasses::PS_StdRenderToShadowmap_Mask(), 0),
      vs(DspPassShaderClasses::VS_StdRenderToShadowmap(), 1),
      vsMask(DspPassShaderClasses::VS_StdRenderToShadowmap_Mask(), 1) {}

CDspStdRenderToShadowmapMaterialHandler::~CDspStdRenderToShadowmapMaterialHandler() = default;

void CDspStdRenderToShadowmapMaterialHandler::SetPixelShader(std::int32_t textureHandle, float alphaReference) {
    // Any negative handle selects the plain shader, and the alpha reference is then ignored.
    if (textureHandle < 0) {
        ps.Activate();
        return;
    }
    psMask.Activate();
    DspBindHandleEntry(psMask, 1, textureHandle);
    // Only x carries the reference; the zeros fill up the four-float register.
    const float reference[4] = {alphaReference, 0.0f, 0.0f, 0.0f};
    DspWritePixelEntry(psMask, 0, reference);
}

void CDspStdRenderToShadowmapMaterialHandler::WriteDepthConstants(const CDspGeneratedShader& vertexShader,
                                                                  const CDspShadowMapData& data,
                                                                  std::uint32_t biasEntry,
                                                                  std::uint32_t lightDirectionEntry,
                                                                  std::uint32_t depthRowEntry) {
    const CMatVector4& row = data.rows[2];
    // Normalises the direction of the depth row: (0, 3, 4) has length 5 and gives (0, 0.6, 0.8). A
    // row of length zero gives a zero direction instead of a division by zero.
    const float length = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
    const float n[4] = {length > 0.0f ? row.x / length : 0.0f, length > 0.0f ? row.y / length : 0.0f,
                        length > 0.0f ? row.z / length : 0.0f, 0.0f};
    // Passed on with its original length, unlike n, because its scale and w define the depth value
    // itself.
    const float depthRow[4] = {row.x, row.y, row.z, row.w};
    // The block's fourth bias float is never written: 0.
    const float bias[4] = {data.bias.x, data.bias.y, data.bias.z, 0.0f};
    DspWriteVertexEntry(vertexShader, depthRowEntry, depthRow);
    DspWriteVertexEntry(vertexShader, lightDirectionEntry, n);
    DspWriteVertexEntry(vertexShader, biasEntry, bias);
}

std::uint32_t CDspStdRenderToShadowmapMaterialHandler::Render(CDspTexture* alphaTexture, const CDspShadowMapData& data,
                                                              const CDrwRenderContext& context, float alphaReference,
                                                              std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    // Activation and constants below go through this pointer, so they reach whichever vertex
    // shader was chosen.
    CDspTableVertexShader* vertex = &vs;
    if (alphaTexture) {
        SetPixelShader(alphaTexture->GetHandle(), alphaReference);
        vertex = &vsMask;
    } else {
        SetPixelShader(-1, alphaReference);
    }
    const std::uint32_t mask = vertex->Activate(context, 8) | 0x6E020813u;
    // Entry 1 takes the bias, 2 the direction and 3 the depth row; both vertex shaders use this
    // numbering.
    WriteDepthConstants(*vertex, data, 1, 2, 3);
    rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
    // Off for masked casters too: their reference went to the pixel shader as a constant.
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return mask;
}
