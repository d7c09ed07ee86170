#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspStdMaterial;
class CDspView;
struct CDspMaterialDynamicData;

// The shader classes of the lit standard handlers (also the textured handler's glow alpha and the shadow
// factor of the standard and single-colour pixel classes).
namespace DspStdShaderClasses {
const SDspShaderClass& VS_SM();
const SDspShaderClass& PS_SM();
const SDspShaderClass& PS_SM_Shadowmap1x1();
const SDspShaderClass& PS_SM_ShadowmapIrregular();
const SDspShaderClass& PS_SM_Cobweb();
const SDspShaderClass& PS_SM_Shadowmap1x1_Cobweb();
const SDspShaderClass& PS_SM_ShadowmapIrregular_Cobweb();
}  // namespace DspStdShaderClasses

// GLSL of ShadowFactor() over vT3 and R_ShadowMap, for pixel sources that define SHADOW_SAMPLES (0, 1 or the
// number of irregular offsets, at most 16).
const char* DspShadowFactorSource();

// Writes the context's shadow matrix rows 0 to 3 into the vertex registers of map entries 4, 3, 2 and 5 of the
// lit vertex classes.
void DspWriteShadowRows(const CDspGeneratedShader& vertexShader, const CDrwRenderContext& context);

// "Standard": the colour pass of the standard diffuse material (lit, optionally shadowed, cobweb mode).
class CDspStdMaterialHandler : public TDspMaterialHandlerSingleton<CDspStdMaterialHandler> {
public:
    CDspStdMaterialHandler();
    ~CDspStdMaterialHandler() override;

    // → the vertex elements the draw reads; 0 (nothing drawn) when the context's opacity is not above 0.
    std::uint32_t Render(CDspView& view, CDspStdMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t passArgument);

    CDspTableVertexShader vs;
    CDspTablePixelShader ps;
    CDspTablePixelShader psShadow1x1;
    CDspTablePixelShader psShadowIrregular;
    CDspTablePixelShader psCobweb;
    CDspTablePixelShader psShadow1x1Cobweb;
    CDspTablePixelShader psShadowIrregularCobweb;
};
