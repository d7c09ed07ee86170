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
}  // namespace TrnDecalShaderClasses

// Whether the class has a key-0 variant the device can run (activating one without leaves the last program bound).
bool TrnDecalHasVariant(const CDspGeneratedShader& shader);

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
