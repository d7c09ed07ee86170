#pragma once

#include <cstdint>
#include <string>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"

class CBaseStreamInput;
class CDspStdTexture;

// A pre-rendered image lit per pixel by four stored spherical-harmonic terms (constant and linear) for the sun
// and the upper hemisphere, mixed with the fog environment and cut out by the vertex alpha. The impostors make
// it from their two images; meshes read it by type code. Owns both maps. GUI thread only.
class CMtlSH4 : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x7334;
    static constexpr std::uint32_t kRenderKey = 0x800;
    // The vertex elements the main pass reads.
    static constexpr std::uint32_t kFormat = 0x66028013;

    // The two maps by file name (detail bias 0).
    CMtlSH4(const std::string& colorMapName, const std::string& parameterMapName);
    // The record after the type code: the colour map from 'dffs' and the parameter map from 'cst1', each only
    // when listed. Throws what CDspMaterial's reader throws.
    explicit CMtlSH4(CBaseStreamInput& in);
    ~CMtlSH4() override;

    // → kFormat, or 0 at opacity 0 or below or without scene targets.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    // The owner's two colours (the impostors' extinction and in-scattering), alpha included. They are kept
    // apart from the base colour and the floats after it, which scale and offset the quantised positions.
    void SetColors(const float first[4], const float second[4]);
    const float* GetFirstColor() const { return m_Colors[0]; }
    const float* GetSecondColor() const { return m_Colors[1]; }

    // The base colour over 32767 (w as stored) and the four floats after the colour.
    void GetPositionTransform(float scale[4], float offset[4]) const;

    CDspStdTexture* colorMap = nullptr;      // owned, may be null
    CDspStdTexture* parameterMap = nullptr;  // owned, may be null
    // Per channel: 0 shows the environment, 1 the lit colour.
    float colorWeights[4] = {1.0f, 1.0f, 1.0f, 1.0f};

private:
    float m_Colors[2][4] = {};
};

// Register-map entries of the two SH4 sets.
namespace MtlSH4Inputs {
enum EVertex : std::uint32_t { V_POSITION_SCALE, V_POSITION_OFFSET, V_POINT_LIGHT_COUNT };
enum EPixel : std::uint32_t {
    P_LIGHT_COLOR,
    P_SUN_RESPONSE,
    P_AMBIENT,
    P_SKY_RESPONSE,
    P_COLOR_WEIGHTS,
    P_COLOR_MAP,
    P_PARAMETER_MAP,
    P_FOG_CUBE
};
}  // namespace MtlSH4Inputs

// The shader classes (tests compile every variant through them).
namespace MtlSH4ShaderClasses {
const SDspShaderClass& VS_SH4();
const SDspShaderClass& PS_SH4();
}  // namespace MtlSH4ShaderClasses

// Owns CShdVS_SH4 (1.1, 2.0) and CShdPS_SH4 (1.1, 1.4, 2.0).
class CMtlSH4Handler : public TDspMaterialHandlerSingleton<CMtlSH4Handler> {
public:
    CMtlSH4Handler();
    ~CMtlSH4Handler() override;

    // The main pass of a material drawn at an opacity above 0 with scene targets. → kFormat.
    std::uint32_t Render(const CMtlSH4& material, CDspView& view, const CDrwRenderContext& context);

    CDspTableVertexShader vs;
    CDspTablePixelShader ps;
};
