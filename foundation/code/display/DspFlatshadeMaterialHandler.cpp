/*
 * Sets up the shaders and render states for drawing hidden parts of an object in a flat colour.
 * Render activates the shaders before binding their texture and colour, since activation selects
 * the register map that places them.
 */
#include "DspFlatshadeMaterialHandler.h"

#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspPassShaderClasses.h"
#include "DspRenderState.h"

CDspFlatshadeMaterialHandler::CDspFlatshadeMaterialHandler()
    : TDspMaterialHandlerSingleton("Flatshade"),
      ps(DspPassShaderClasses::PS_Flatshade(), 0),
      psMask(DspPassShaderClasses::PS_Flatshade_Mask(), 0),
      vs(DspPassShaderClasses::VS_Flatshade(), 1) {}

CDspFlatshadeMaterialHandler::~CDspFlatshadeMaterialHandler() = default;

std::uint32_t CDspFlatshadeMaterialHandler::Render(CDspTexture* alphaTexture, const CDrwRenderContext& context,
                                                   const float color[4], float alphaReference, std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    if (alphaTexture) {
        psMask.Activate();
        DspBindTextureEntry(psMask, 0, alphaTexture);
    } else {
        ps.Activate();
    }
    // Activate adds the vertex elements that skinning needs to the fixed ones of this pass.
    const std::uint32_t mask = vs.Activate(context, 8) | 0x6E020813u;
    DspWriteVertexEntry(vs, 1, color);
    rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVSRCALPHA);
    // The factor is 1 for colour, so a source alpha of 0.25 gives source + 0.75 * target.
    rs->SetBlendColor(1.0f, 1.0f, 1.0f, 0.0f);
    rs->SetAlphaTest(alphaTexture ? DSP_CMP_GREATER : DSP_CMP_OFF, alphaReference);
    // Only behind what is drawn already, and without changing the depth buffer.
    rs->SetDepthTest(DSP_CMP_GREATER, false);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return mask;
}
