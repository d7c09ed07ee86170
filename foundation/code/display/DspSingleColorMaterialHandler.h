#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspSingleColorMaterial;
class CDspView;
struct CDspMaterialDynamicData;

namespace DspStdShaderClasses {
const SDspShaderClass& PS_SC();
const SDspShaderClass& PS_SC_Shadowmap1x1();
// Never activated: it draws the unshadowed colour.
const SDspShaderClass& PS_SC_Shadowmap2x2();
const SDspShaderClass& PS_SC_ShadowmapIrregular();
const SDspShaderClass& VS_SC();
}  // namespace DspStdShaderClasses

// "SingleColor": a lit colour with diffuse, specular and third colours, per vertex at shader level 1 and per
// pixel (optionally shadowed) at level 2.
class CDspSingleColorMaterialHandler : public TDspMaterialHandlerSingleton<CDspSingleColorMaterialHandler> {
public:
    CDspSingleColorMaterialHandler();
    ~CDspSingleColorMaterialHandler() override;

    // → the vertex elements the draw reads; 0 when opacity × the material's alpha is not above 0.
    std::uint32_t Render(CDspView& view, CDspSingleColorMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t passArgument);

    CDspTablePixelShader ps;
    CDspTablePixelShader psShadow1x1;
    CDspTablePixelShader psShadow2x2;
    CDspTablePixelShader psShadowIrregular;
    CDspTableVertexShader vs;
};
