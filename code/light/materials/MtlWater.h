#pragma once

#include <cstdint>
#include <memory>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"
#include "MtlWaterParameters.h"

class CDspDynamicTexture;
class CDspStdTexture;
class CDspView;

// The material of water areas, swamps, lava pools and the ocean. The water and ocean nodes create it (it is
// never read from a mesh stream), name its colour, wave and lava presets in strings[0..2] and draw their grid
// mesh with it in two passes: pass 0 multiplies the frame by what survives the water, pass 1 adds what the
// surface sends to the camera. Lava (mode 3) is one opaque pass on pixel shader 2.0, else an opaque lit pass and
// an additive glow pass. The preset-derived values are computed when the presets or names change, never per draw.
// Owns its lava texture. GUI thread only.
class CMtlWater : public CDspMaterial, public CMtlWaterParametersListener {
public:
    static constexpr std::uint16_t kType = 0x7774;
    // The vertex-format key of every water pass: the grid mesh's 16-bit grid coordinates and texture set 6.
    static constexpr std::uint32_t kFormat = 0x6800013;

    // Three empty preset names (the "default" presets), mode 1, two passes 0x1000 and 0x1100.
    CMtlWater();
    ~CMtlWater() override;

    // → kFormat when a pass was set up, 0 when nothing is drawn: no scene targets in the context, a surface
    // mode other than 1 to 4, a water quality outside 0 to 2 (water), or a pass index above 1 for the two-pass
    // lava.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context,
                              const CDspMaterialDynamicData* data, std::uint32_t pass) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    // Water has no editor description.
    void Describe(CDspMaterialDescription&) const override {}

    // Re-reads the three named presets; the lava texture is reloaded only when its file name changed.
    void OnWaterParametersChanged() override;
    // 1, 2 or 4 water, 3 lava, anything else draws nothing. Lava on a pixel-shader-2.0 device is one pass
    // 0x400; on an older device pass 0 becomes 0x500 and both passes stay.
    void SetSurfaceMode(std::int32_t mode);

    CMtlWaterParameters::SWaterOptics optics{};
    CMtlWaterParameters::SWaveConstants waveConstants{};
    CMtlWaterParameters::SLavaParameters lava{};
    bool reflectionEnabled = true;
    float gridScaleX = 1.0f;
    float gridScaleZ = 1.0f;
    float waterLevel = 5.0f;
    float gridW = 0.0f;
    std::int32_t surfaceMode = 1;
    // Null while the lava preset names no texture.
    std::unique_ptr<CDspStdTexture> lavaTexture;
};

// Register-map entries of the water families, in each family's map order.
namespace MtlWaterInputs {
enum EVertexMul : std::uint32_t {
    VM_AMPLITUDES,
    VM_GRID,
    VM_EXTINCTION,
    VM_TIME,
    VM_WAVE3,
    VM_WAVE2,
    VM_WAVE1,
    VM_WAVE0,
    VM_SLOPE_Z,
    VM_SLOPE_X
};
enum EVertexAdd : std::uint32_t {
    VA_AMPLITUDES,
    VA_GRID,
    VA_ALBEDO_ROOT,
    VA_EXTINCTION,
    VA_TIME,
    VA_WAVE3,
    VA_WAVE2,
    VA_WAVE1,
    VA_WAVE0,
    VA_HAZE_COEFFICIENTS,
    VA_HAZE_EXTINCTION,
    VA_SLOPE_Z,
    VA_SLOPE_X,
    VA_LIGHT,
    VA_AMBIENT
};
enum EVertexSingle : std::uint32_t {
    VS_AMPLITUDES,
    VS_GRID,
    VS_TIME,
    VS_WAVE3,
    VS_WAVE2,
    VS_WAVE1,
    VS_WAVE0
};
enum EVertexBumpMul : std::uint32_t {
    VBM_AMPLITUDES,
    VBM_GRID,
    VBM_TIME,
    VBM_RIPPLE1_ALONG,
    VBM_RIPPLE1_CROSS,
    VBM_RIPPLE0_ALONG,
    VBM_RIPPLE0_CROSS,
    VBM_WAVE3,
    VBM_WAVE2,
    VBM_WAVE1,
    VBM_WAVE0,
    VBM_SLOPE_Z,
    VBM_SLOPE_X
};
enum EVertexBumpAdd : std::uint32_t {
    VBA_AMPLITUDES,
    VBA_GRID,
    VBA_ALBEDO_ROOT,
    VBA_TIME,
    VBA_RIPPLE1_ALONG,
    VBA_RIPPLE1_CROSS,
    VBA_RIPPLE0_ALONG,
    VBA_RIPPLE0_CROSS,
    VBA_SCREEN,
    VBA_WAVE3,
    VBA_WAVE2,
    VBA_WAVE1,
    VBA_WAVE0,
    VBA_LIGHT_MAP_SCALE,
    VBA_LIGHT_MAP_OFFSET,
    VBA_HAZE_COEFFICIENTS,
    VBA_HAZE_EXTINCTION,
    VBA_SLOPE_Z,
    VBA_SLOPE_X,
    VBA_LIGHT,
    VBA_AMBIENT
};
enum EPixelAdd : std::uint32_t { PA_ALPHA_B, PA_ALPHA_A, PA_CUBE_REFLECTED, PA_CUBE_VIEW };
enum EPixelBumpMul : std::uint32_t { PBM_EXTINCTION, PBM_RIPPLE_MIX, PBM_RIPPLE_MAP };
enum EPixelBumpAdd : std::uint32_t {
    PBA_EXTINCTION_REFLECTION,
    PBA_CAMERA_UP,
    PBA_CAMERA_RIGHT,
    PBA_RIPPLE_MIX,
    PBA_ALPHA_B,
    PBA_ALPHA_A,
    PBA_HIGHLIGHT,
    PBA_LIGHT_DIRECTION,
    PBA_CUBE,
    PBA_LIGHT_MAP,
    PBA_REFLECTION,
    PBA_RIPPLE_MAP
};
// The lava families.
enum EPixelLava : std::uint32_t {
    PL_PERTURBATION,
    PL_LIGHT_DIRECTION,
    PL_LIGHT_COLOUR,
    PL_ALPHA_B,
    PL_ALPHA_A,
    PL_HOT_MINUS_COLD,
    PL_COLD,
    PL_UPPER_AMBIENT,
    PL_LAVA_TEXTURE,
    PL_CUBE,
    PL_LIGHT_MAP,
    PL_NOISE
};
enum EVertexLava : std::uint32_t {
    VL_AMPLITUDES,
    VL_GRID,
    VL_TIME,
    VL_SHADOW_ROW2,
    VL_SHADOW_ROW1,
    VL_SHADOW_ROW0,
    VL_SHADOW_ROW3,
    VL_WAVE3,
    VL_WAVE2,
    VL_WAVE1,
    VL_WAVE0,
    VL_NOISE_SCROLL2,
    VL_NOISE_SCROLL1,
    VL_NOISE_SCALE2,
    VL_NOISE_SCALE1,
    VL_LIGHT_MAP,
    VL_HAZE_COEFFICIENTS,
    VL_HAZE_EXTINCTION,
    VL_SLOPE_Z,
    VL_SLOPE_X,
    VL_TILING
};
enum EPixelLavaDC : std::uint32_t { PLD_LAVA_TEXTURE, PLD_CUBE, PLD_LIGHT_MAP };
enum EPixelLavaNS : std::uint32_t {
    PLN_HOT_MINUS_COLD,
    PLN_COLD,
    PLN_PERTURBATION,
    PLN_LAVA_TEXTURE,
    PLN_NOISE,
    PLN_LIGHT_MAP
};
enum EVertexLavaDC : std::uint32_t {
    VLD_AMPLITUDES,
    VLD_GRID,
    VLD_TIME,
    VLD_WAVE3,
    VLD_WAVE2,
    VLD_WAVE1,
    VLD_WAVE0,
    VLD_LIGHT_MAP,
    VLD_LIGHT_DIRECTION,
    VLD_LIGHT_COLOUR,
    VLD_HAZE_COEFFICIENTS,
    VLD_HAZE_EXTINCTION,
    VLD_SLOPE_Z,
    VLD_SLOPE_X,
    VLD_TILING,
    VLD_UPPER_AMBIENT
};
enum EVertexLavaNS : std::uint32_t {
    VLN_AMPLITUDES,
    VLN_GRID,
    VLN_TIME,
    VLN_WAVE3,
    VLN_WAVE2,
    VLN_WAVE1,
    VLN_WAVE0,
    VLN_NOISE_SCROLL1,
    VLN_NOISE_SCALE1,
    VLN_LIGHT_MAP,
    VLN_HAZE_COEFFICIENTS,
    VLN_HAZE_EXTINCTION,
    VLN_TILING
};
}  // namespace MtlWaterInputs

// The water families' shader classes (tests compile every variant through them).
namespace MtlWaterShaderClasses {
const SDspShaderClass& VS_Water_MUL();
const SDspShaderClass& VS_Water_ADD();
const SDspShaderClass& PS_Water_MUL();
const SDspShaderClass& PS_Water_ADD();
const SDspShaderClass& VS_Water_Bump_Reflection_MUL();
const SDspShaderClass& VS_Water_Bump_Reflection_ADD();
const SDspShaderClass& PS_Water_Bump_Reflection_MUL();
const SDspShaderClass& PS_Water_Bump_Reflection_ADD();
const SDspShaderClass& VS_Water_SINGLE();
const SDspShaderClass& PS_Water_SINGLE();
const SDspShaderClass& PS_Water_Lava();
const SDspShaderClass& VS_Water_Lava();
const SDspShaderClass& PS_Water_Lava_DC();
const SDspShaderClass& PS_Water_Lava_NS();
const SDspShaderClass& VS_Water_Lava_DC();
const SDspShaderClass& VS_Water_Lava_NS();
}  // namespace MtlWaterShaderClasses

// The ripple map's texels: 256 rows of 256 16-bit texels (low byte the u gradient, high byte the v gradient
// of twenty circular ripples on a wrapping square), `pitch` bytes apart.
void MtlFillRippleMap(std::uint8_t* texels, std::uint32_t pitch);

// What every water material shares: the shader sets in member order (the lava sets last) and the ripple map.
class CMtlWaterHandler : public TDspMaterialHandlerSingleton<CMtlWaterHandler> {
public:
    static constexpr std::uint32_t kRippleSize = 256;

    CMtlWaterHandler();
    ~CMtlWaterHandler() override;
    // Refills the ripple map (a reset loses the locked copy of a default-pool texture).
    void OnDeviceRestored() override;
    // The handler's ripple map (creates the handler when needed); the rushing-water material binds it too.
    static CDspDynamicTexture* GetRippleMap();

    // One water pass for modes 1, 2 and 4 (→ kFormat, or 0 at a water quality outside 0 to 2).
    std::uint32_t RenderWater(const CMtlWater& material, CDspView& view, const CDrwRenderContext& context,
                              std::uint32_t pass);
    // One lava pass for mode 3: the single pass for every index on pixel shader 2.0, else pass 0 the lit base
    // and pass 1 the additive glow (→ kFormat; 0 for any other index, nothing changed).
    std::uint32_t RenderLava(const CMtlWater& material, CDspView& view, const CDrwRenderContext& context,
                             std::uint32_t pass);

    CDspTableVertexShader vsMul;
    CDspTableVertexShader vsAdd;
    CDspTablePixelShader psMul;
    CDspTablePixelShader psAdd;
    CDspTableVertexShader vsBumpMul;
    CDspTableVertexShader vsBumpAdd;
    CDspTablePixelShader psBumpMul;
    CDspTablePixelShader psBumpAdd;
    CDspTableVertexShader vsSingle;
    CDspTablePixelShader psSingle;
    CDspTablePixelShader psLava;
    CDspTableVertexShader vsLava;
    CDspTablePixelShader psLavaDC;
    CDspTablePixelShader psLavaNS;
    CDspTableVertexShader vsLavaDC;
    CDspTableVertexShader vsLavaNS;
    std::unique_ptr<CDspDynamicTexture> rippleMap;

private:
    void FillRippleMap();
};
