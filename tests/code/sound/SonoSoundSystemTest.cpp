/*
 * Checks the life of a sound root over a recording library: the calls of start-up and shut-down,
 * the update of plug-ins, pausing, the first clock tick and what a failed start leaves behind.
 * Each root is local to its test, and the library's calls land in the fixture's shared `calls`.
 * Tests clear that log just before the step they look at and then compare the whole list, so the
 * order of the calls counts as much as their content.
 */
#include <gtest/gtest.h>

#include "BaseRegistration.h"
#include "SonoChannelEffect.h"
#include "SonoPlugin.h"
#include "SonoSampleData.h"
#include "SonoTestKit.h"
#include "TestRegistrationFaults.h"

namespace {

// Writes its name on each update. The log is held by reference and must outlive the plug-in; given
// `*calls`, the names fall between the library's own calls, so one comparison shows who came
// first.
class SonoRootTestPlugin : public CSonoPlugin {
public:
    SonoRootTestPlugin(CSonoSoundSystem* root, std::vector<std::string>& log, std::string name)
        : CSonoPlugin(root), m_Log(log), m_Name(std::move(name)) {}
    void Update() override { m_Log.push_back(m_Name); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

class SonoSoundSystemTest : public SonoKitTest {
protected:
    // Hides the kit's MakeRoot: the root goes to the caller and not into `sound`, so a test can
    // destroy it halfway and still read the shut-down calls from the shared log.
    std::unique_ptr<CSonoSoundSystem> MakeRoot(bool startupWorks = true, bool outputWorks = true) {
        return std::make_unique<CSonoSoundSystem>(
            CSonoSettings(), CSonoMusicConfig(),
            std::make_unique<TestAudRecordingBackend>(calls, startupWorks, outputWorks));
    }
};

}  // namespace

TEST_F(SonoSoundSystemTest, StartUpStateAndShutDownInEveryState) {
    struct Case {
        const char* name;
        bool startupWorks, outputWorks;
        int32_t state;
        std::vector<std::string> calls;
    } cases[] = {
        {"library fails", false, true, 1, {"Startup", "ReadFile a.wav", "Shutdown"}},
        // Start-up got as far as the library: it is released although no pool was made.
        {"no output device",
         true,
         false,
         2,
         {"Startup", "SetFileCallbacks", "OpenOutput 22050 16 2", "ReadFile a.wav", "Shutdown", "FreeFile"}},
        {"running", true, true, 4, {"Startup", "SetFileCallbacks", "OpenOutput 22050 16 2"}},
    };
    // Running: 52 2D and 8 3D voices are made and the sound plays on the first; going, every channel
    // stops, the voices are released, the library shuts down, and then the cached image is freed.
    std::vector<std::string>& running = cases[2].calls;
    for (int i = 0; i < 60; ++i) running.push_back("AllocateSample");
    running.insert(running.end(),
                   {"ReadFile a.wav", "InitSample 1", "SetSampleImage 1 0", "SetSampleVolumePan 1 1 0.5",
                    "SetSampleLoopCount 1 1", "SetSamplePlaybackRate 1 22050", "StartSample 1"});
    // Two loops, not one: all 60 voices are ended before the first is released.
    for (int i = 1; i <= 60; ++i) running.push_back("EndSample " + std::to_string(i));
    for (int i = 1; i <= 60; ++i) running.push_back("ReleaseSample " + std::to_string(i));
    running.insert(running.end(), {"Shutdown", "FreeFile"});
    WriteTone("a.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls->clear();
        auto root = MakeRoot(c.startupWorks, c.outputWorks);
        EXPECT_EQ(root->GetState(), c.state);
        EXPECT_EQ(root->IsRunning(), c.state == 4);
        EXPECT_EQ(root->GetChannelPool() != nullptr, c.state == 4);
        EXPECT_EQ(root->GetListener() != nullptr, c.state == 4);
        // Requests are cached in every state, but only a running root plays them.
        CSonoSoundRequest* request = root->GetRequest("a.wav", kSonoChannel2d);
        ASSERT_NE(request, nullptr);
        // Playable only says that the sound's data is there. Without an output device (state 2)
        // the request is playable, yet Play still returns null.
        EXPECT_EQ(request->IsPlayable(), c.state != 1);
        EXPECT_EQ(root->Play(*request, CSonoChannelEffectNone()) != nullptr, c.state == 4);
        // Destroyed before the comparison, because the expected lists end with the shut-down
        // calls.
        root.reset();
        EXPECT_EQ(*calls, c.calls);
    }
}

TEST_F(SonoSoundSystemTest, UpdateRunsInOrderOnlyWhileRunningAndNotPaused) {
    std::vector<std::string> order;
    // The root that is not running goes first, while the sound clock still stands at the 0 of the
    // fixture's reset.
    for (bool outputWorks : {false, true}) {
        calls->clear();
        auto root = MakeRoot(true, outputWorks);
        auto* first = new SonoRootTestPlugin(root.get(), *calls, "first");
        auto* second = new SonoRootTestPlugin(root.get(), *calls, "second");
        root->AddPlugin(first);
        root->AddPlugin(second);
        // Drops the start-up calls, so that only what Update causes is compared.
        calls->clear();
        root->Update();
        if (!outputWorks) {
            EXPECT_TRUE(calls->empty());
            EXPECT_EQ(CSonoClock::GetTime(), 0u);
            continue;  // the root deletes what is left in its list
        }
        EXPECT_EQ(*calls, (std::vector<std::string>{"Update", "first", "second"}));
        EXPECT_EQ(CSonoClock::GetTime(), 10000u);

        root->Pause(1);
        calls->clear();
        // A paused root does not tick the clock either: the time stays 10000 instead of going to
        // 10040.
        clock.ms += 40;
        root->Update();
        EXPECT_TRUE(calls->empty());
        EXPECT_EQ(CSonoClock::GetTime(), 10000u);
        root->Resume(1);

        // Removing hands the plug-in back without deleting it, so the test deletes it; `second`
        // stays in the list and is left to the root.
        root->RemovePlugin(first);
        delete first;
        calls->clear();
        root->Update();
        EXPECT_EQ(*calls, (std::vector<std::string>{"Update", "second"}));
    }
}

// The bits go 1, 3, 2, 0. Only the steps from zero to non-zero and back to zero reach the channel,
// so two overlapping reasons to pause give one PauseSample and one ResumeSample.
TEST_F(SonoSoundSystemTest, PauseBitsPauseAndResumeTheChannelsOnce) {
    auto root = MakeRoot();
    WriteTone("a.wav");
    ASSERT_NE(root->Play(*root->GetRequest("a.wav", kSonoChannel2d), CSonoChannelEffectNone()), nullptr);
    calls->clear();
    root->Pause(1);
    root->Pause(2);
    EXPECT_EQ(*calls, std::vector<std::string>{"PauseSample 1"});
    root->Resume(1);
    EXPECT_EQ(*calls, std::vector<std::string>{"PauseSample 1"});
    EXPECT_EQ(root->GetPauseBits(), 2u);
    root->Resume(2);
    EXPECT_EQ(*calls, (std::vector<std::string>{"PauseSample 1", "ResumeSample 1"}));
    EXPECT_EQ(root->GetPauseBits(), 0u);
}

// The first tick has no earlier time to measure from, so its delta is 0 and the fade stays at 0.
// The second comes 250 ms later and takes it a quarter of the way.
TEST_F(SonoSoundSystemTest, TheFirstTickHasNoDeltaSoAFadeMovesFromTheSecondFrame) {
    auto root = MakeRoot();
    CSonoVolumeMixer& mixer = root->GetVolumeMixer();
    mixer.GetMaster().Set(0.0f);
    mixer.GetMaster().FadeTo(1.0f, 1.0f);
    root->Update();
    EXPECT_EQ(CSonoClock::GetDelta(), 0u);
    EXPECT_EQ(mixer.GetMaster().GetCurrent(), 0.0f);
    clock.ms += 250;
    root->Update();
    EXPECT_EQ(CSonoClock::GetDelta(), 250u);
    EXPECT_FLOAT_EQ(mixer.GetMaster().GetCurrent(), 0.25f);
}

// The root hands its backend to the sample data before it starts the library: the step after that failing
// leaves the sample data no freed backend. A plug-in added under a registration leaves the list with it.
TEST_F(SonoSoundSystemTest, AFailedStartLeavesNoBackendAndAHeldPlugInLeavesWithItsRegistration) {
    // Builds a root and destroys it at once, so a run covers both start-up and shut-down.
    const auto make = [&] { auto root = MakeRoot(); };
    CTestRegistrationFaults faults;
    ASSERT_EQ(faults.Count(make), 1);
    EXPECT_EQ(faults.GetNotes(), std::vector<std::string>{"CSonoSampleDataManager::SetBackend"});
    EXPECT_TRUE(faults.ThrowAt(1, make));
    EXPECT_EQ(CSonoSampleDataManager::GetInstance().GetBackend(), nullptr);

    auto root = MakeRoot();
    std::vector<std::string> log;
    // Lives on the stack, while the root deletes plug-ins still in its list. It must therefore be
    // out of the list before the root goes, which the end of `entry` sees to.
    SonoRootTestPlugin plugin(root.get(), log, "held");
    {
        CBaseRegistration entry;
        root->AddPlugin(entry, &plugin);
        root->Update();
    }
    EXPECT_TRUE(root->GetPlugins().empty());
    // The second update must add nothing: a single "held" in the log shows that the plug-in ran
    // only while registered.
    root->Update();
    EXPECT_EQ(log, std::vector<std::string>{"held"});
}
