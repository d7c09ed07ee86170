/*
 * Chooses the pixel set for a lit decal and sets the blend, test and sampler states that lay
 * decals over the drawn terrain.
 */
#include "TrnDecalPass.h"

#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"

namespace TrnDecalPass {

CDspTablePixelShader* PickPixelShader(bool shadows, CDspTablePixelShader& plain, CDspTablePixelShader& oneTap,
                                      CDspTablePixelShader& irregular) {
    // Shadow quality matters only past this point: without shadows the plain set serves even a
    // quality that has no set.
    if (!shadows) return &plain;
    switch (DspShadowMapQuality()) {
    case 0: return &oneTap;
    case 1:
    case 2: return &irregular;
    default: return nullptr;
    }
}

void SetOverlayStates(CDspRenderState& state, const CDspView& view, bool blendFactor) {
    if (blendFactor) {
        state.SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVSRCALPHA);
        // The colour factor is 1, so the shader must already have applied its alpha: colour 0.25
        // with alpha 0.5 over 0.8 gives 0.25 + 0.4 = 0.65.
        state.SetBlendColor(1.0f, 1.0f, 1.0f, DspGlowOffsetOr(view, 1.0f));
    } else {
        state.SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_SRCALPHA, DSP_BLEND_INVSRCALPHA);
    }
    state.SetAlphaTest(DSP_CMP_GREATER, 4.0f / 255.0f);
    state.SetDepthTest(DSP_CMP_LESSEQUAL, false);
    state.SetColorSpace(DSP_COLORSPACE_LINEAR);
}

void SetBorderSamplers(const CDspTexture& texture) {
    CDspBaseTextures* service = DspGetTextures();
    if (!service) return;
    const std::int32_t h = texture.GetHandle();
    service->SetOwnSamplerStates(h, true);
    service->SetSamplerState(h, CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
    service->SetSamplerState(h, CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressBorder);
    // Border alpha 0 gives a static decal output alpha 0 outside the unit square, which the alpha
    // test drops.
    service->SetSamplerColor(h, CDspBaseTextures::SAMPLER_BORDERCOLOR, 0.5f, 0.5f, 0.5f, 0.0f);
}

}  // namespace TrnDecalPass
