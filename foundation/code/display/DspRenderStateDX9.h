#pragma once

#include <cstdint>

#include "DspRenderState.h"

namespace gpu {
class IDspDevice;
}

class IDspRenderStateBlock;

// The render-state block over the device layer: the sampler and texture-stage counts of the device and the
// apply step that writes what changed. The display creates one with its device (through the render-state
// service below) and it is then the global current render state. GUI thread only.
class CDspRenderStateDX9 : public CDspRenderState {
public:
    // Both counts are limited to 16. `pixelShaderVersion` (0x200 = 2.0) decides the sRGB writes and reads.
    CDspRenderStateDX9(gpu::IDspDevice& device, std::uint32_t pixelShaderVersion, std::uint32_t samplerCount,
                       std::uint32_t stageCount);
    ~CDspRenderStateDX9() override;

    std::uint32_t GetSamplerCount() const { return m_SamplerCount; }
    std::uint32_t GetStageCount() const { return m_StageCount; }

    // Writes the changed groups, constant ranges and sampler slots to the device and clears their flags.
    // Texture handles are looked up in the installed texture service. Device results are not examined; codes
    // without a device value are not written.
    void Apply();

private:
    void ApplyBlend(bool level2);
    void ApplyTests();
    void ApplyConstants();
    void ApplySamplers(bool level2);
    void ApplyRaster();

    gpu::IDspDevice* m_Device;
    std::uint32_t m_PixelShaderVersion;
    std::uint32_t m_SamplerCount;
    std::uint32_t m_StageCount;
};

// The render-state service the display creates, resets and applies through (DspDisplayServices.h): it owns
// the global block.
IDspRenderStateBlock& DspRenderStateService();
