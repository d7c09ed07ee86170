#pragma once

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

// The shader classes of the water decals. The vertex programs lay the decal's grid at the water level and move
// it with the water's wave model; parameters are named and the register maps place them.
namespace TrnWaterDecalShaderClasses {
// Lit by the hemisphere, the directional light and 0, 1, 2, 4 or 8 point lights (feature keys 0x2 to 0x3F, each
// in versions 1.1 and 2.0).
const SDspShaderClass& VS_TDW();
// The shadow-map depth of the waved grid, with the texture coordinates the masked shadow-map pixel program reads.
const SDspShaderClass& VS_TDW_Rtsm();
const SDspShaderClass& PS_TDW();
const SDspShaderClass& PS_TDW_Shadowmap1x1();
const SDspShaderClass& PS_TDW_ShadowmapIrregular();
}  // namespace TrnWaterDecalShaderClasses

// The handler of water decal materials ("TrnDecalDynamicWater"), created by the first water decal draw and
// destroyed with the display: its five sets in order.
class CTrnWaterDecalMaterialHandler : public TDspMaterialHandlerSingleton<CTrnWaterDecalMaterialHandler> {
public:
    // The vertex feature flags of CShdVS_TDW: skinned, directional light, up to eight point lights.
    static constexpr std::uint32_t kVertexFeatures = 63;

    CTrnWaterDecalMaterialHandler();
    ~CTrnWaterDecalMaterialHandler() override;

    CDspTableVertexShader vsTDW;
    CDspTableVertexShader vsTDWRtsm;
    CDspTablePixelShader psTDW;
    CDspTablePixelShader psShadowmap1x1;
    CDspTablePixelShader psShadowmapIrregular;
};
