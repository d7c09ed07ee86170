#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"

class CDrwRenderContext;
class CDspTexturedMaterial;
class CDspView;
struct CDspMaterialDynamicData;

namespace DspTexturedShaderClasses {
const SDspShaderClass& PS_Textured();
const SDspShaderClass& PS_Textured_Premultiplied();
const SDspShaderClass& PS_Textured_PremultipliedPreFog();
const SDspShaderClass& PS_Textured_PremultipliedPostAlpha();
const SDspShaderClass& PS_Textured_InvPremultiplied();
const SDspShaderClass& PS_Textured_ShowAlpha();
const SDspShaderClass& PS_Textured_ShowBlue();
const SDspShaderClass& PS_Textured_InterpolateBlueAlpha();
const SDspShaderClass& PS_Textured_Plain();
const SDspShaderClass& PS_Textured_Sky();
const SDspShaderClass& PS_Textured_Stars();
const SDspShaderClass& PS_Textured_WarpGradient();
const SDspShaderClass& PS_Textured_Warp();
const SDspShaderClass& PS_Textured_AccuBlur();
const SDspShaderClass& PS_Textured_AccuBlurPM();
const SDspShaderClass& PS_Textured_AccuBlurReturn();
const SDspShaderClass& VS_Textured();
const SDspShaderClass& VS_Textured_NoVertexColor();
const SDspShaderClass& VS_Textured_Sky();
const SDspShaderClass& VS_Textured_Stars();
const SDspShaderClass& VS_Textured_AccuBlur();
}  // namespace DspTexturedShaderClasses

// "Textured": every textured material (effects, billboards, images, sky and stars, post-procedure quads). The
// display mode and blend mode choose the shaders; colours are converted for glow views and linear output, and the
// blend mode goes through CDspRenderState::SetBlendMode.
class CDspTexturedMaterialHandler : public TDspMaterialHandlerSingleton<CDspTexturedMaterialHandler> {
public:
    static constexpr std::uint32_t kGradientEntries = 17;

    CDspTexturedMaterialHandler();
    ~CDspTexturedMaterialHandler() override;

    // → the vertex elements the draw reads.
    std::uint32_t Render(CDspView& view, CDspTexturedMaterial& material, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t passArgument);

    // The shared records the owners of such materials hand over: the sky gradient (elevation 0, 1/16, …, 1; four
    // floats each) for the stars, and the four sample offsets of the accumulation blur.
    static void SetSkyGradient(const float gradient[kGradientEntries][4]);
    static void SetAccumulationOffsets(const float offsets[4][4]);

    CDspTablePixelShader psTextured;
    CDspTablePixelShader psPremultiplied;
    CDspTablePixelShader psPremultipliedPreFog;
    CDspTablePixelShader psPremultipliedPostAlpha;
    CDspTablePixelShader psInvPremultiplied;
    CDspTablePixelShader psShowAlpha;
    CDspTablePixelShader psShowBlue;
    CDspTablePixelShader psInterpolateBlueAlpha;
    CDspTablePixelShader psPlain;
    CDspTablePixelShader psSky;
    CDspTablePixelShader psStars;
    CDspTablePixelShader psWarpGradient;
    CDspTablePixelShader psWarp;
    CDspTablePixelShader psAccuBlur;
    CDspTablePixelShader psAccuBlurPM;
    CDspTablePixelShader psAccuBlurReturn;
    CDspTableVertexShader vsTextured;
    CDspTableVertexShader vsNoVertexColor;
    CDspTableVertexShader vsSky;
    CDspTableVertexShader vsStars;
    CDspTableVertexShader vsAccuBlur;
};
