#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "DspBaseMainDX9.h"
#include "DspDeviceRecorder.h"
#include "DspFormats.h"
#include "DspGeneratedShader.h"
#include "DspRecordingSystem.h"
#include "DspRenderState.h"
#include "DspSystem.h"
#include "DspTestDoubles.h"

// A display over the recording device with the given shader versions and the real services.
class CTestRecordingDisplay {
public:
    CTestRecordingDisplay(std::uint16_t vertexVersion, std::uint16_t pixelVersion) {
        m_PreviousFactory = TestInstallRecordingSystem(vertexVersion, pixelVersion, 640, 480, &system);
        window.clientWidth = 640;
        window.clientHeight = 480;
        EXPECT_TRUE(CreateDisplay(0, &window, 0, 0));
        display = CDspBaseMainDX9::GetInstance();
        EXPECT_TRUE(display->CreateDevice(DSP_FMT_X8R8G8B8, 640, 480, false));
        bool reset = false;
        EXPECT_TRUE(display->GetValidDevice(reset));
    }
    ~CTestRecordingDisplay() {
        DestroyDisplay();
        SetDspSystemFactory(m_PreviousFactory);
    }
    gpu::CDspDeviceRecorder& Device() { return *system->LastDevice(); }
    CDspRenderState& State() { return *DspGetRenderState(); }

    CTestLog log;
    CTestWindow window;
    gpu::CDspSystemRecorder* system = nullptr;
    CDspBaseMainDX9* display = nullptr;

private:
    DspSystemFactory m_PreviousFactory;
};
