#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspTexture;
struct CDspShadowMapData;

// "StdRenderToShadowmap": draws shadow casters (and the depth-texture pass) as the depth the view's shadow-map
// data block defines, alpha-tested through a mask when the material has an alpha texture.
class CDspStdRenderToShadowmapMaterialHandler
    : public TDspMaterialHandlerSingleton<CDspStdRenderToShadowmapMaterialHandler> {
public:
    CDspStdRenderToShadowmapMaterialHandler();
    ~CDspStdRenderToShadowmapMaterialHandler() override;

    // → the vertex elements the pass reads.
    std::uint32_t Render(CDspTexture* alphaTexture, const CDspShadowMapData& data, const CDrwRenderContext& context,
                         float alphaReference, std::uint32_t argument);
    // Binds the pixel shader alone: the masked one with the texture handle and the reference, the plain one for
    // handle −1 (the display's own shadow-map drawing).
    void SetPixelShader(std::int32_t textureHandle, float alphaReference);
    // The depth row of the data block, its unit direction and the bias (fourth float 0) into the vertex registers
    // of the given map entries of a depth vertex class.
    static void WriteDepthConstants(const CDspGeneratedShader& vertexShader, const CDspShadowMapData& data,
                                    std::uint32_t biasEntry, std::uint32_t lightDirectionEntry,
                                    std::uint32_t depthRowEntry);

    CDspTablePixelShader ps;
    CDspTablePixelShader psMask;
    CDspTableVertexShader vs;
    CDspTableVertexShader vsMask;
};
