#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspFontMaterial;
class CDspView;
struct CDspMaterialDynamicData;

namespace DspStdShaderClasses {
const SDspShaderClass& PS_Font();
const SDspShaderClass& VS_Font();
}  // namespace DspStdShaderClasses

// "Font": two glyph layers from the font texture over clip-space positions, layer 1 over layer 0.
class CDspFontMaterialHandler : public TDspMaterialHandlerSingleton<CDspFontMaterialHandler> {
public:
    CDspFontMaterialHandler();
    ~CDspFontMaterialHandler() override;

    // → 0x66078017 (positions, both colours, blend weights, two texture coordinates).
    std::uint32_t Render(CDspView& view, CDspFontMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t passArgument);

    CDspTablePixelShader ps;
    CDspTableVertexShader vs;
};
