#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "OsClock.h"
#include "SonoClock.h"
#include "SonoSoundSystem.h"
#include "TestAudRecordingBackend.h"
#include "TestSoundFiles.h"
#include "TestTempDir.h"

// Milliseconds set by hand, for the sound clock.
class SonoKitClock : public os::ClockSource {
public:
    int64_t GetTicks() override { return ms; }
    int64_t GetFrequency() override { return 1000; }
    int64_t ms = 10000;
};

// Sound files in a temporary home (read through the file system), the sound clock by hand, and a root over
// the recording library whose calls land in `calls`.
class SonoKitTest : public testing::Test {
protected:
    SonoKitTest() {
        os::SetClockSource(&clock);
        CSonoClock::Reset();
    }
    ~SonoKitTest() override {
        sound.reset();
        CBaseSingleton::DestroyAll();
        os::SetClockSource(nullptr);
        CSonoClock::Reset();
    }

    // A 0.1 s mono tone of 22050 Hz as a WAV file; its size in bytes.
    size_t WriteTone(const std::string& name, int channels = 1, int frames = 2205) {
        const std::string image =
            TestWavImage(TestSineFrames(440, 22050, frames, 0.5, channels), channels, 22050);
        dir.WriteFile(name, image);
        return image.size();
    }
    // Replaces the root of the test (the one before goes first).
    CSonoSoundSystem& MakeRoot(const CSonoSettings& settings = CSonoSettings(),
                               const CSonoMusicConfig& music = CSonoMusicConfig()) {
        sound.reset();
        sound = std::make_unique<CSonoSoundSystem>(
            settings, music, std::make_unique<TestAudRecordingBackend>(calls, true, true, state));
        return *sound;
    }
    // The clock moves on and the root takes a frame.
    void Frame(int64_t ms) {
        clock.ms += ms;
        sound->Update();
    }
    // The calls since the last look, without the per-frame "Update".
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> taken;
        for (const std::string& call : *calls)
            if (call != "Update") taken.push_back(call);
        calls->clear();
        return taken;
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    SonoKitClock clock;
    TestAudRecordingBackend::Log calls = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<TestAudRecordingBackend::SState> state =
        std::make_shared<TestAudRecordingBackend::SState>();
    std::unique_ptr<CSonoSoundSystem> sound;
};
