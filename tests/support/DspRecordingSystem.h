#pragma once

#include <cstdint>
#include <memory>

#include "DspBaseMainDX9.h"
#include "DspDeviceRecorder.h"

// Makes the display's next devices recording ones (no GL): one adapter with a width × height mode, the vertex
// and pixel shader versions given (0x300 = 3.0) and 8 texture stages. `*system` follows the newest recorder when
// given. Returns the previous factory, which the caller puts back. Free of test-framework headers, so the
// benchmarks use it too.
inline DspSystemFactory TestInstallRecordingSystem(std::uint16_t vertexVersion, std::uint16_t pixelVersion,
                                                   std::uint32_t width, std::uint32_t height,
                                                   gpu::CDspSystemRecorder** system = nullptr) {
    return SetDspSystemFactory([=](gpu::IDspContextProvider*) {
        auto recorder = std::make_unique<gpu::CDspSystemRecorder>();
        gpu::CDspSystemRecorder::Adapter adapter;
        adapter.modes = {gpu::DisplayMode{width, height, 60, gpu::Format::X8R8G8B8}};
        recorder->adapters = {adapter};
        recorder->caps.vertexShaderVersion = 0xFFFE0000u | vertexVersion;
        recorder->caps.pixelShaderVersion = 0xFFFF0000u | pixelVersion;
        recorder->caps.maxTextureBlendStages = 8;
        if (system) *system = recorder.get();
        return recorder;
    });
}
