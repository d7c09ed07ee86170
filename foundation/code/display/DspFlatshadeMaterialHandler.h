#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspTexture;

// "Flatshade": the parts of an object behind already drawn geometry in one flat colour, without depth writes.
class CDspFlatshadeMaterialHandler : public TDspMaterialHandlerSingleton<CDspFlatshadeMaterialHandler> {
public:
    CDspFlatshadeMaterialHandler();
    ~CDspFlatshadeMaterialHandler() override;

    // → the vertex elements the pass reads.
    std::uint32_t Render(CDspTexture* alphaTexture, const CDrwRenderContext& context, const float color[4],
                         float alphaReference, std::uint32_t argument);

    CDspTablePixelShader ps;
    CDspTablePixelShader psMask;
    CDspTableVertexShader vs;
};
