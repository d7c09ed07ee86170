#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DspBaseMainDX9.h"
#include "DspBaseTexturesDX9.h"
#include "DspDeviceRecorder.h"
#include "DspFormats.h"
#include "DspGeneratedShader.h"
#include "DspRecordingSystem.h"
#include "DspRenderState.h"
#include "DspShaderManager.h"
#include "DspSystem.h"
#include "DspTexture.h"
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
    // Whether one of the shader's variants is the pixel shader in use.
    static bool IsCurrentPixelShader(const CDspGeneratedShader& shader) {
        const std::int32_t current = CDspShaderManager::GetInstance()->GetCurrentPixelShader();
        for (const SDspShaderSlot& slot : shader.GetSlots())
            if (slot.handle >= 0 && slot.handle == current) return true;
        return false;
    }
    // Clears the changed flags and dirty ranges, so a later check sees only what the next draw changed.
    void ClearChangeFlags() {
        CDspRenderState& rs = State();
        rs.blendChanged = rs.testChanged = rs.rasterChanged = false;
        rs.changedSamplers = 0;
        rs.vertexDirtyStart = rs.vertexDirtyEnd = rs.pixelDirtyStart = rs.pixelDirtyEnd = 0;
    }
    // Sets the granted shadow features and quality directly: the device would never grant quality 3.
    void GrantShadows(std::uint32_t features, std::int32_t quality) {
        auto& p = const_cast<CDspDisplayParameters&>(display->GetDisplayParameters());
        p.features = (p.features & ~12u) | features;
        p.shadowMapQuality = quality;
    }

    CTestLog log;
    CTestWindow window;
    gpu::CDspSystemRecorder* system = nullptr;
    CDspBaseMainDX9* display = nullptr;

private:
    DspSystemFactory m_PreviousFactory;
};

// The register a parameter of the shader's current map lands in; −1 for a name the shader does not have.
inline std::int32_t DspTestRegister(const CDspGeneratedShader& shader, const std::string& name) {
    const std::vector<std::string>& names = shader.GetParameterNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return (*shader.GetCurrentMap())[i];
    return -1;
}

// The texture samples with its own states (they replace the stage's), with this filter and addressing.
inline void DspTestExpectOwnSampling(const CDspTexture* texture, std::uint32_t filter, std::uint32_t address,
                                     const std::string& what) {
    ASSERT_NE(texture, nullptr) << what;
    const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(texture->GetHandle());
    ASSERT_NE(entry, nullptr) << what;
    EXPECT_TRUE(entry->useOwnSamplerStates) << what;
    const SDspSamplerStates& s = entry->samplerStates;
    EXPECT_EQ(s.minFilter, filter) << what;
    EXPECT_EQ(s.magFilter, filter) << what;
    for (const std::uint32_t a : {s.addressU, s.addressV, s.addressW}) EXPECT_EQ(a, address) << what;
}

// The vertex or pixel constant, or the stage's texture handle, where a parameter of the shader's current map
// landed (a test failure, and slot 0, for a name the shader lacks).
inline std::int32_t DspTestPlaced(const CDspGeneratedShader& shader, const char* name) {
    const std::int32_t r = DspTestRegister(shader, name);
    EXPECT_GE(r, 0) << name;
    return r < 0 ? 0 : r;
}
inline const float* DspTestVertexConstant(const CDspRenderState& rs, const CDspGeneratedShader& shader,
                                          const char* name) {
    return rs.vertexConstants[DspTestPlaced(shader, name)];
}
inline const float* DspTestPixelConstant(const CDspRenderState& rs, const CDspGeneratedShader& shader,
                                         const char* name) {
    return rs.pixelConstants[DspTestPlaced(shader, name)];
}
inline std::int32_t DspTestStageTexture(const CDspRenderState& rs, const CDspGeneratedShader& shader,
                                        const char* name) {
    return rs.samplers[DspTestPlaced(shader, name)].texture;
}
