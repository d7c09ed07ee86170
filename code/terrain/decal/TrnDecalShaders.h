#pragma once

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

// The shader classes of the terrain decals (every variant has key 0). Parameters are named; the register maps
// place them.
namespace TrnDecalShaderClasses {
// Static decals, lit like the terrain under them.
const SDspShaderClass& VS_TerrainDecal();
const SDspShaderClass& PS_TerrainDecal();
const SDspShaderClass& PS_TerrainDecal_Shadowmap_1x1();
const SDspShaderClass& PS_TerrainDecal_Shadowmap_12irregular();
// Dynamic decals: unlit textures over heights passed as constants.
const SDspShaderClass& VS_TerrainDecalDynamic();
const SDspShaderClass& PS_TDD();
const SDspShaderClass& PS_TDDP();
const SDspShaderClass& PS_TDDPPF();
const SDspShaderClass& PS_TDDPPA();
const SDspShaderClass& PS_TDDIP();
const SDspShaderClass& PS_TDDSA();
const SDspShaderClass& PS_TDDSB();
// GLSL of ShadowMapFactor() after the terrain pixel prologue: 1 for SHADOW 0, else the shadow-map test of the
// projected point vT4 against R_ShadowMap (one tap for SHADOW 1, the mean of eight irregular taps for SHADOW 2).
const char* ShadowMapFactorGlsl();
}  // namespace TrnDecalShaderClasses

// Whether the class has a variant of that key the device can run (activating one without leaves the last program
// bound).
bool TrnDecalHasVariant(const CDspGeneratedShader& shader, std::uint32_t key = 0);

// The handler of static decal materials ("TrnDecal"): its four sets, created by the first static decal draw and
// destroyed with the display.
class CTrnDecalMaterialHandler : public TDspMaterialHandlerSingleton<CTrnDecalMaterialHandler> {
public:
    CTrnDecalMaterialHandler();
    ~CTrnDecalMaterialHandler() override;

    CDspTableVertexShader vsTerrainDecal;
    CDspTablePixelShader psTerrainDecal;
    CDspTablePixelShader psShadowmap1x1;
    CDspTablePixelShader psShadowmap12Irregular;
};

// The handler of dynamic decal materials ("TrnDecalDynamic"): the vertex set, then the seven pixel sets.
class CTrnDecalDynamicMaterialHandler : public TDspMaterialHandlerSingleton<CTrnDecalDynamicMaterialHandler> {
public:
    CTrnDecalDynamicMaterialHandler();
    ~CTrnDecalDynamicMaterialHandler() override;

    CDspTableVertexShader vsTerrainDecalDynamic;
    CDspTablePixelShader psTDD;
    CDspTablePixelShader psTDDP;
    CDspTablePixelShader psTDDPPF;
    CDspTablePixelShader psTDDPPA;
    CDspTablePixelShader psTDDIP;
    CDspTablePixelShader psTDDSA;
    CDspTablePixelShader psTDDSB;
};
