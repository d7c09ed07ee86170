#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"
#include "MtlTerrainHaze.h"
#include "MtlWaterParameters.h"

class CBaseStreamInput;
class CDspStdTexture;

// Running water on meshes with the optics and waves of the water presets: drawn in two passes like the water
// areas (pass 0 multiplies the scene behind by what the water lets through, pass 1 adds what it sends to the
// eye), with foam from a scrolling rushwater map where the vertex colours allow it. The colour preset is named
// by strings[0], the wave preset by strings[1]; the material follows preset reloads as a listener. The mesh
// carries a per-vertex water depth (format 0x2800C001). Owns its map. GUI thread only.
class CMtlRushwater2 : public CDspMaterial, public CMtlWaterParametersListener {
public:
    static constexpr std::uint16_t kType = 0x7232;
    static constexpr std::uint32_t kFormat = 0x6E02C813;

    // No map, UV speeds −0.2 and −0.141, two empty preset names (the "default" presets).
    CMtlRushwater2();
    // The record after the type code: 'cst1' the rushwater map (load flags 0), the UV speeds the first two float
    // entries by position (a short list keeps the defaults), the string list cut or padded to the two preset
    // names. Throws what CDspMaterial's reader throws.
    explicit CMtlRushwater2(CBaseStreamInput& in);
    ~CMtlRushwater2() override;

    // → kFormat for passes 0 and 1 at water quality 0 to 2; 0 (nothing drawn, nothing set) without scene targets,
    // for another water quality or another pass.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    // Casts no shadow.
    std::uint32_t RenderShadowmap(CDspView&, const CDrwRenderContext&, const CDspMaterialDynamicData*) override {
        return 0;
    }
    std::uint16_t GetMaterialType() const override { return kType; }
    // The kind's description with the data entries pointing at this material's preset names.
    void Describe(CDspMaterialDescription& d) const override;
    // The data entries point at a shared empty name.
    static void DescribeKind(CDspMaterialDescription& d);

    // Optics from the colour preset of strings[0], wave constants from the wave preset of strings[1].
    void OnWaterParametersChanged() override;

    CDspStdTexture* rushwaterMap = nullptr;  // owned, may be null
    CMtlWaterParameters::SWaterOptics optics{};
    CMtlWaterParameters::SWaveConstants waveConstants{};
    float uvSpeed1 = -0.2f;
    float uvSpeed2 = -0.141f;

private:
    void Finish();
};

// Register-map entries of the rushing-water-2 sets.
namespace MtlRushwater2Inputs {
enum EVertexMul : std::uint32_t {
    VM_AMPLITUDES,
    VM_UV_SCROLL,
    VM_TIME,
    VM_WAVE0,
    VM_WAVE1,
    VM_WAVE2,
    VM_WAVE3,
    VM_RIPPLE0_CROSS,
    VM_RIPPLE0_ALONG,
    VM_RIPPLE1_CROSS,
    VM_RIPPLE1_ALONG,
    VM_SLOPE_X,
    VM_SLOPE_Z
};
enum EVertexAdd : std::uint32_t {
    VA_AMPLITUDES,
    VA_ALBEDO_ROOT,
    VA_UV_SCROLL,
    VA_TIME,
    VA_AMBIENT,
    VA_LIGHT_DIRECTION,
    VA_LIGHT_COLOR,
    VA_WAVE0,
    VA_WAVE1,
    VA_WAVE2,
    VA_WAVE3,
    VA_RIPPLE0_CROSS,
    VA_RIPPLE0_ALONG,
    VA_RIPPLE1_CROSS,
    VA_RIPPLE1_ALONG,
    VA_SCREEN,
    VA_HAZE_COEFFICIENTS,
    VA_HAZE_EXTINCTION,
    VA_SLOPE_X,
    VA_SLOPE_Z
};
enum EVertexSimpleMul : std::uint32_t {
    VSM_AMPLITUDES,
    VSM_EXTINCTION,
    VSM_TIME,
    VSM_WAVE0,
    VSM_WAVE1,
    VSM_WAVE2,
    VSM_WAVE3,
    VSM_SLOPE_X,
    VSM_SLOPE_Z
};
enum EVertexSimpleAdd : std::uint32_t {
    VSA_AMPLITUDES,
    VSA_ALBEDO_ROOT,
    VSA_EXTINCTION,
    VSA_TIME,
    VSA_AMBIENT,
    VSA_WAVE0,
    VSA_WAVE1,
    VSA_WAVE2,
    VSA_WAVE3,
    VSA_LIGHT_DIRECTION,
    VSA_LIGHT_COLOR,
    VSA_HAZE_COEFFICIENTS,
    VSA_HAZE_EXTINCTION,
    VSA_SLOPE_X,
    VSA_SLOPE_Z
};
enum EPixelMul : std::uint32_t { PM_EXTINCTION, PM_RIPPLE_MIX, PM_RIPPLE_MAP, PM_RUSHWATER_MAP };
enum EPixelAdd : std::uint32_t {
    PA_EXTINCTION_REFLECTION,
    PA_CAMERA_UP,
    PA_CAMERA_RIGHT,
    PA_RIPPLE_MIX,
    PA_LIGHT_DIRECTION,
    PA_HIGHLIGHT,
    PA_LIGHT_COLOR,
    PA_AMBIENT,
    PA_ALPHA_A,
    PA_ALPHA_B,
    PA_CUBE,
    PA_FOG_CUBE,
    PA_REFLECTION,
    PA_RIPPLE_MAP,
    PA_RUSHWATER_MAP
};
}  // namespace MtlRushwater2Inputs

// The own shader classes (the simple pixel sets are the water's MUL and ADD classes).
namespace MtlRushwater2ShaderClasses {
const SDspShaderClass& VS_RushWater2_MUL();
const SDspShaderClass& PS_RushWater2_MUL();
const SDspShaderClass& VS_RushWater2_ADD();
const SDspShaderClass& PS_RushWater2_ADD();
const SDspShaderClass& VS_RushWater2_Simple_MUL();
const SDspShaderClass& VS_RushWater2_Simple_ADD();
}  // namespace MtlRushwater2ShaderClasses

// The nine sets in their order; ADD_NR is built from the ADD class and the simple pixel sets from the water's
// classes.
class CMtlRushwater2Handler : public TDspMaterialHandlerSingleton<CMtlRushwater2Handler> {
public:
    CMtlRushwater2Handler();
    ~CMtlRushwater2Handler() override;

    // One pass of a material with scene targets; → kFormat, or 0 for a water quality outside 0 to 2 or a pass
    // outside 0 and 1 (then nothing is set).
    std::uint32_t Render(const CMtlRushwater2& material, CDspView& view, const CDrwRenderContext& context,
                         std::uint32_t pass);

    CDspTableVertexShader vsMul;
    CDspTablePixelShader psMul;
    CDspTableVertexShader vsAdd;
    CDspTablePixelShader psAdd;
    CDspTablePixelShader psAddNoReflection;
    CDspTableVertexShader vsSimpleMul;
    CDspTablePixelShader psSimpleMul;
    CDspTableVertexShader vsSimpleAdd;
    CDspTablePixelShader psSimpleAdd;
};
