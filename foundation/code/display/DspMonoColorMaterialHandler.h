/*
 * Declares the handler that draws with one flat colour, and the two shader classes its shaders are
 * built from. The constructor makes both shaders, Render activates them and the destructor frees
 * them.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspMonoColorMaterial;
class CDspView;
struct CDspMaterialDynamicData;

namespace DspStdShaderClasses {
const SDspShaderClass& VS_MonoColor();
const SDspShaderClass& PS_MonoColor();
}  // namespace DspStdShaderClasses

// "MonoColor": one unlit colour with the material's blend mode.
class CDspMonoColorMaterialHandler : public TDspMaterialHandlerSingleton<CDspMonoColorMaterialHandler> {
public:
    CDspMonoColorMaterialHandler();
    ~CDspMonoColorMaterialHandler() override;

    // → the position elements (0x6000013).
    std::uint32_t Render(CDspView& view, CDspMonoColorMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t passArgument);

    // Declared before ps and so constructed first, in the order of the constructor's initialiser
    // list.
    std::unique_ptr<CDspTableVertexShader> vs;
    std::unique_ptr<CDspTablePixelShader> ps;
};
