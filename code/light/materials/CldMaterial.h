#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"

class CDspTexture;

// The material of the sky's cloud quads: premultiplied sprites whose opacity comes from the density in the alpha
// of a cloud texture, lit by the directional light, with a forward-scattering highlight on pixel-shader 2.0
// devices. The cloud system makes its materials itself; the kind is never read from a mesh stream. GUI thread only.
//
// Vertex input (format 0x38801, 48 bytes): position; normal used as scalars (x light reaching the layer, y
// density factor, z 0); colour 0 (base colour × 0.25, opacity); colour 1 (tint); texture coordinate.
class CCldMaterial : public CDspMaterial {
public:
    // The same code as the reflect-refract material; the kind is never looked up by it.
    static constexpr std::uint16_t kType = 0x7272;
    static constexpr std::uint32_t kResult = 0x6E038813u;

    CCldMaterial();
    ~CCldMaterial() override;

    // Never refuses a draw. Light direction and colour come from the context's light block.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override;

    // Owned; null until the cloud system gives one.
    CDspTexture* texture = nullptr;
    // Brightness factor the cloud system sets before each drawing.
    float intensity = 1.0f;
};

// The cloud material's shader classes (tests compile every variant through them).
namespace CldShaderClasses {
// Two variants (1.1 and 2.0), map (10, 0): the first of the two cloud constant registers, no point lights.
const SDspShaderClass& VS_Clouds();
// Three variants (1.1, 1.4 the same program, 2.0); map: the density map's sampler stage.
const SDspShaderClass& PS_Clouds();
}  // namespace CldShaderClasses

class CCldMaterialHandler : public TDspMaterialHandlerSingleton<CCldMaterialHandler> {
public:
    CCldMaterialHandler();
    ~CCldMaterialHandler() override;

    CDspTableVertexShader vs;
    CDspTablePixelShader ps;
};
