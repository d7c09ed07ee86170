#pragma once

// The display over the recording device (no GL) with one view on the back buffer, for benchmarks that time
// material set-ups: what they write into the render state, not what a device does with it.

#include <cstdint>

#include "DspBaseMainDX9.h"
#include "DspFormats.h"
#include "DspRecordingSystem.h"
#include "DspTestDoubles.h"
#include "DspView.h"

struct SBenchRecordingDisplay {
    // Without `makeView` the caller's root makes the views it draws into. `quiet` keeps the device's call log
    // off, for benchmarks whose frames would otherwise mostly time the log's own strings.
    explicit SBenchRecordingDisplay(std::uint16_t shaderVersion = 0x200, std::uint32_t width = 640,
                                    std::uint32_t height = 480, bool makeView = true, bool quiet = false) {
        previous = TestInstallRecordingSystem(shaderVersion, shaderVersion, width, height, &system);
        window.clientWidth = width;
        window.clientHeight = height;
        CreateDisplay(0, &window, 0, 0);
        CDspBaseMainDX9::GetInstance()->CreateDevice(DSP_FMT_X8R8G8B8, width, height, false);
        if (quiet && system && system->LastDevice()) system->LastDevice()->SetLogging(false);
        if (makeView) view = CDspBaseMainDX9::GetInstance()->CreateView("Bench", -1, 0);
    }
    ~SBenchRecordingDisplay() {
        if (view) view->Release();
        DestroyDisplay();
        SetDspSystemFactory(previous);
    }
    SBenchRecordingDisplay(const SBenchRecordingDisplay&) = delete;
    SBenchRecordingDisplay& operator=(const SBenchRecordingDisplay&) = delete;

    gpu::CDspSystemRecorder* system = nullptr;  // the recording adapter side of the display
    CTestWindow window;
    DspSystemFactory previous;
    CDspView* view = nullptr;
};
