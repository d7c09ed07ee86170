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
    explicit SBenchRecordingDisplay(std::uint16_t shaderVersion = 0x200) {
        previous = TestInstallRecordingSystem(shaderVersion, shaderVersion, 640, 480);
        window.clientWidth = 640;
        window.clientHeight = 480;
        CreateDisplay(0, &window, 0, 0);
        CDspBaseMainDX9::GetInstance()->CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false);
        view = CDspBaseMainDX9::GetInstance()->CreateView("Bench", -1, 0);
    }
    ~SBenchRecordingDisplay() {
        if (view) view->Release();
        DestroyDisplay();
        SetDspSystemFactory(previous);
    }
    SBenchRecordingDisplay(const SBenchRecordingDisplay&) = delete;
    SBenchRecordingDisplay& operator=(const SBenchRecordingDisplay&) = delete;

    CTestWindow window;
    DspSystemFactory previous;
    CDspView* view = nullptr;
};
