#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"
#include "DspTextureShader.h"

class CBaseStreamInput;
class CDspDynamicTexture;
class CDspStdTexture;

// The scale of a noise lookup that repeats every 64 × noiseSize units: 1 / (64 · noiseSize), or 0 when that is not
// finite (a size of 0 would send infinities; the noise then stands still). The lava, the black hole and the water's
// lava mode share it.
float MtlNoiseScale(float noiseSize);

// The glow colours of lava at the light intensity e, w 0. One pass (pixel shader 2.0): cold = cold colour² ·
// min(e · cold radiance, 31000), hot minus cold likewise. Two passes: cold = cold colour · √(e · cold radiance),
// a negative product giving no glow rather than NaN. The lava material and lava pools share it.
void MtlLavaGlowColours(const float coldColor[3], const float hotColor[3], float coldRadiance, float hotRadiance,
                        float e, bool singlePass, float cold[4], float hotMinusCold[4]);

// Glowing lava on meshes and the noise volume it shares with other materials: a diffuse and specular surface lit
// like the diffuse-specular family, plus a radiance between a cold and a hot colour where the diffuse map's alpha
// (the temperature) is high; two scrolling noise lookups move the crust. Pixel shader 2.0 draws one pass, older
// devices a lit pass and an additive glow pass. GUI thread only.
class CMtlLava : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x6C76;

    // Textures 'dffs' and 'spcl'; colours and floats by position. A record with fewer than two colours or six
    // floats keeps the defaults for what it lacks (colours (1, 0, 1), radiances 0, noise size 1, the rest 0).
    // Throws what CDspMaterial's reader throws.
    explicit CMtlLava(CBaseStreamInput& in);
    // Render flags 0x400, colours (1, 0, 1), no maps.
    CMtlLava();
    ~CMtlLava() override;

    // Pixel shader 2.0: one pass; below: pass 0 lit, pass 1 glow, other passes nothing. → 0x6E020813 with the
    // vertex set's skinning bits, 0 when nothing is drawn (opacity not above 0).
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    float NoiseScale() const { return MtlNoiseScale(noiseSize); }

    CDspStdTexture* diffuseMap = nullptr;
    CDspStdTexture* specularMap = nullptr;
    float coldColor[3] = {1.0f, 0.0f, 1.0f};
    float hotColor[3] = {1.0f, 0.0f, 1.0f};
    float coldRadiance = 0.0f;
    float hotRadiance = 0.0f;
    float noiseSize = 1.0f;
    float noiseSpeed = 0.0f;
    float warpStrength = 0.2f;
    float noiseHardness = 0.0f;
    float colorPerturb = 0.0f;
    float temperaturePerturb = 0.01f;
    float hdrExponent = 0.25f;
    bool alphaTest = false;
};

// Register-map entries of the lava's pixel sets (each set places the ones it reads).
enum EMtlLavaPixelInput : std::uint32_t {
    MTL_LAVA_ALPHA_A,
    MTL_LAVA_ALPHA_B,
    MTL_LAVA_COLOR_SCALE,
    MTL_LAVA_COLOR_OFFSET,
    MTL_LAVA_PERTURB,
    MTL_LAVA_COLD,
    MTL_LAVA_HOT_MINUS_COLD,
    MTL_LAVA_TINT,
    MTL_LAVA_DIFFUSE_MAP,
    MTL_LAVA_SPECULAR_MAP,
    MTL_LAVA_NOISE,
    MTL_LAVA_SHADOW_MAP,
};
// Register-map entries of the noise inputs of CShdVS_Lava (after the family's eight) and CShdVS_Lava_NS.
enum EMtlLavaVertexInput : std::uint32_t {
    MTL_LAVA_NOISE_SCALE_A = 8,
    MTL_LAVA_NOISE_SCALE_B = 9,
    MTL_LAVA_NOISE_OFFSET_A = 10,
    MTL_LAVA_NOISE_OFFSET_B = 11,
    MTL_LAVA_NS_BONES = 0,
    MTL_LAVA_NS_NOISE_SCALE = 1,
    MTL_LAVA_NS_NOISE_OFFSET = 2,
};

// The lava's shader classes (tests compile every variant through them).
namespace MtlLavaShaderClasses {
const SDspShaderClass& VS_Lava();
const SDspShaderClass& VS_Lava_MC();
const SDspShaderClass& VS_Lava_NS();
// The main set, and the shadow sets (one program for all three).
const SDspShaderClass& PS_Lava();
const SDspShaderClass& PS_Lava_Shadowmap();
const SDspShaderClass& PS_Lava_MC();
const SDspShaderClass& PS_Lava_NS();
}  // namespace MtlLavaShaderClasses

// The volume's gradient noise: smooth, deterministic (a fixed-seed permutation, no shared generator state),
// values in −1..1, zero at integer lattice points.
float MtlLavaNoise(float x, float y, float z);
// One texel of the noise volume: each channel is 0.5 + 0.354 · (the sum of four noise values around the texel
// centre scaled to the volume's texel count, each channel at its own offsets).
void MtlLavaNoiseTexel(const gpu::TexelFillInput& in, const SDspTextureShaderConstants& constants, float rgba[4]);

// The texture shader that fills the noise volume (one variant, tx_1_0, no constants).
class CShdTS_Noise : public CDspGeneratedTextureShader {
public:
    CShdTS_Noise();
    bool GetVariantDesc(std::uint32_t index, SDspShaderVariantDesc& out) const override;
    const std::vector<std::int32_t>* GetVariantRegisterMap(std::uint32_t) const override { return nullptr; }
    bool GetTextureShaderCode(std::uint32_t index, SDspTextureShaderCode& out) const override;
};

class CMtlLavaHandler : public TDspMaterialHandlerSingleton<CMtlLavaHandler> {
public:
    static constexpr std::uint32_t kNoiseSize = 32;

    CMtlLavaHandler();
    ~CMtlLavaHandler() override;
    // The material's colour pass (see CMtlLava::RenderColor).
    std::uint32_t Render(const CMtlLava& material, CDspView& view, const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data, std::uint32_t pass);
    // Refills the noise volume: a reset loses the default-pool copy.
    void OnDeviceRestored() override;
    // The handler's noise volume (creates the handler when needed); the black hole and the water's lava mode
    // bind it too.
    static CDspDynamicTexture* GetNoiseTexture();

    CDspTableVertexShader vsLava;
    CDspTablePixelShader psLava;
    CDspTablePixelShader psLavaShadowmap1x1;
    CDspTablePixelShader psLavaShadowmap2x2;
    CDspTablePixelShader psLavaShadowmap16irregular;
    CDspTableVertexShader vsLavaMC;
    CDspTableVertexShader vsLavaNS;
    CDspTablePixelShader psLavaMC;
    CDspTablePixelShader psLavaNS;
    CShdTS_Noise tsNoise;
    // 32 × 32 × 32, A8R8G8B8, linear filtering, wrap addressing.
    std::unique_ptr<CDspDynamicTexture> noiseVolume;

private:
    void FillNoiseVolume();
    std::uint32_t RenderSingle(const CMtlLava& m, CDspView& view, const CDrwRenderContext& context,
                               const CDspMaterialDynamicData* data);
    std::uint32_t RenderLit(const CMtlLava& m, const CDrwRenderContext& context, const CDspMaterialDynamicData* data);
    std::uint32_t RenderGlow(const CMtlLava& m, const CDrwRenderContext& context);
};
