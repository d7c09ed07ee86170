#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DspGeneratedShader.h"
#include "DspMaterialHandler.h"
#include "DspTextureShader.h"

class CDspDynamicTexture;

// Glowing lava on meshes and the noise volume it shares with other materials. GUI thread only.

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
    // Refills the noise volume: a reset loses the default-pool copy.
    void OnDeviceRestored() override;
    // The handler's noise volume (creates the handler when needed); the black hole and the water's lava mode
    // bind it too.
    static CDspDynamicTexture* GetNoiseTexture();

    CShdTS_Noise tsNoise;
    // 32 × 32 × 32, A8R8G8B8, linear filtering, wrap addressing.
    std::unique_ptr<CDspDynamicTexture> noiseVolume;

private:
    void FillNoiseVolume();
};
