#pragma once

#include "DspGeneratedShader.h"

class CDspRenderState;
class CDspTexture;
class CDspView;

// What the decal materials' passes share. GUI thread only.
namespace TrnDecalPass {

// The pixel set of a lit decal pass: `plain` without shadows, else by the display's shadow technique (0 one tap,
// 1 and 2 the irregular taps); null for any other technique, which no decal set draws.
CDspTablePixelShader* PickPixelShader(bool shadows, CDspTablePixelShader& plain, CDspTablePixelShader& oneTap,
                                      CDspTablePixelShader& irregular);

// Decal over what is drawn: with `blendFactor` the premultiplied colour through the blend factor (1, 1, 1, the
// view's glow offset or 1) over the inverse source alpha, else source alpha over its inverse; alpha test above
// 4/255, depth test without writes, linear colour writes.
void SetOverlayStates(CDspRenderState& state, const CDspView& view, bool blendFactor);

// The texture's own sampler states: linear, and a transparent grey border outside the unit square in every
// coordinate. An invalid texture or no texture service changes nothing.
void SetBorderSamplers(const CDspTexture& texture);

}  // namespace TrnDecalPass
