#pragma once

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

// The shader classes of grass (every variant has key 0; only the 2.0 ones draw). Vertex parameters and pixel
// parameters are named; the register maps place them.
namespace PlnGrassShaderClasses {
const SDspShaderClass& VS_Grass();
const SDspShaderClass& VS_GrassNoShadow();
const SDspShaderClass& PS_Grass();
const SDspShaderClass& PS_GrassNoShadow();
const SDspShaderClass& PS_GrassHiShadow();
}  // namespace PlnGrassShaderClasses

// The handler of every grass material ("DrwGrass"): the five shader sets, created on first use by the first grass
// draw and destroyed with the display.
class CPlnGrassMaterialHandler : public TDspMaterialHandlerSingleton<CPlnGrassMaterialHandler> {
public:
    CPlnGrassMaterialHandler();
    ~CPlnGrassMaterialHandler() override;

    CDspTableVertexShader vsGrass;
    CDspTablePixelShader psGrass;
    CDspTableVertexShader vsGrassNoShadow;
    CDspTablePixelShader psGrassNoShadow;
    CDspTablePixelShader psGrassHiShadow;
};
