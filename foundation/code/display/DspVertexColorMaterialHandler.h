#pragma once

#include <cstdint>
#include <memory>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspVertexColorMaterial;
class CDspView;
struct CDspMaterialDynamicData;

namespace DspStdShaderClasses {
const SDspShaderClass& VS_VertexColor();
const SDspShaderClass& PS_VertexColor();
}  // namespace DspStdShaderClasses

// "VertexColor": the vertex colours unlit, with the material's blend mode, cull mode and last-pixel value.
class CDspVertexColorMaterialHandler : public TDspMaterialHandlerSingleton<CDspVertexColorMaterialHandler> {
public:
    CDspVertexColorMaterialHandler();
    ~CDspVertexColorMaterialHandler() override;

    // → the positions and the vertex colour (0x6008013).
    std::uint32_t Render(CDspView& view, CDspVertexColorMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t passArgument);

    std::unique_ptr<CDspTableVertexShader> vs;
    std::unique_ptr<CDspTablePixelShader> ps;
};
