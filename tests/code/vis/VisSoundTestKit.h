#pragma once

// Sound files in a temporary home, a sound root over the recording library and the visualisation sound made
// on it; the C library's roll made to order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseRegistration.h"
#include "BaseSingleton.h"
#include "LogCheckBattleAnalyser.h"
#include "SonoSoundSystem.h"
#include "TestAudRecordingBackend.h"
#include "TestSoundFiles.h"
#include "TestTempDir.h"
#include "VisSound.h"
#include "VisSoundMain.h"

// A seed after which the first rand() % 100 is `roll`.
inline unsigned VisSoundSeedForRoll(int roll) {
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % 100 == roll) {
            std::srand(seed);
            return seed;
        }
    }
}

// The listeners the world music registers with the battle analyser, with their descriptions.
class VisSoundRecordingAnalyser final : public CLogCheckBattleAnalyser {
public:
    void AddListener(CLogCheckBattleAnalyserListener* listener, const char* description) override {
        listeners.emplace_back(listener, description);
        BaseNoteRegistration(description);
    }
    void RemoveListener(CLogCheckBattleAnalyserListener* listener) override {
        std::erase_if(listeners, [listener](const auto& entry) { return entry.first == listener; });
    }
    std::vector<std::pair<CLogCheckBattleAnalyserListener*, std::string>> listeners;
};

// The 3D sounds the visuals asked for, as text: "file group max min loops volume rate mode x y z".
class VisSoundRecording3d : public IVisSound {
public:
    VisSoundRecording3d() { IVisSound::Set(this); }
    ~VisSoundRecording3d() override { IVisSound::Set(nullptr); }
    void PlayEffectSound(std::uint32_t, CFxNodeMaster&, CDrwNode&) override {}
    void Play3d(const std::string& file, std::uint32_t group, const CMatVector3& p, const SVisSound3d& how) override {
        char text[256];
        std::snprintf(text, sizeof(text), "%s %08x %g %g %d %g %g %d %g %g %g", file.c_str(), group,
                      how.maxDistance, how.minDistance, how.loops, how.volume, how.rate, how.mode, p.x, p.y, p.z);
        plays.emplace_back(text);
    }
    std::vector<std::string> plays;
};

class VisSoundKitTest : public testing::Test {
protected:
    ~VisSoundKitTest() override {
        sound.reset();
        root.reset();
        CBaseSingleton::DestroyAll();
    }
    // A 0.1 s mono tone as a WAV file.
    void WriteTone(const std::string& name) {
        dir.WriteFile(name, TestWavImage(TestSineFrames(440, 22050, 2205, 0.5, 1), 1, 22050));
    }
    CSonoSoundSystem& MakeRoot() {
        root = std::make_unique<CSonoSoundSystem>(CSonoSettings(), CSonoMusicConfig(),
                                                  std::make_unique<TestAudRecordingBackend>(calls, true, true));
        return *root;
    }
    // The visualisation sound on the root of the test (none before MakeRoot).
    CVisSound& MakeSound() {
        sound.reset();
        sound = CVisSound::Create(root.get(), nullptr, nullptr, nullptr, nullptr);
        return *sound;
    }
    // The library calls since the last look that begin with `prefix`.
    std::vector<std::string> TakeCalls(const std::string& prefix) {
        std::vector<std::string> taken;
        for (const std::string& call : *calls)
            if (call.rfind(prefix, 0) == 0) taken.push_back(call);
        calls->clear();
        return taken;
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    TestAudRecordingBackend::Log calls = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<CSonoSoundSystem> root;
    std::unique_ptr<CVisSound> sound;
};
