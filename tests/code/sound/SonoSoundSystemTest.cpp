#include <gtest/gtest.h>

#include "OsClock.h"
#include "SonoClock.h"
#include "SonoPlugin.h"
#include "SonoSoundSystem.h"
#include "TestAudRecordingBackend.h"

namespace {

// Milliseconds set by hand.
class SonoRootTestClock : public os::ClockSource {
public:
    int64_t GetTicks() override { return ms; }
    int64_t GetFrequency() override { return 1000; }
    int64_t ms = 5000;
};

class SonoRootTestPlugin : public CSonoPlugin {
public:
    SonoRootTestPlugin(CSonoSoundSystem* root, std::vector<std::string>& log, std::string name)
        : CSonoPlugin(root), m_Log(log), m_Name(std::move(name)) {}
    void Update() override { m_Log.push_back(m_Name); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

class SonoRootTestPool : public CSonoNullChannelPool {
public:
    explicit SonoRootTestPool(std::vector<std::string>& log) : m_Log(log) {}
    void Update() override { m_Log.push_back("pool"); }
    void PauseAll() override { m_Log.push_back("PauseAll"); }
    void ResumeAll() override { m_Log.push_back("ResumeAll"); }
    void StopAll() override { m_Log.push_back("StopAll"); }

private:
    std::vector<std::string>& m_Log;
};

class SonoSoundSystemTest : public testing::Test {
protected:
    SonoSoundSystemTest() {
        os::SetClockSource(&clock);
        CSonoClock::Reset();
    }
    ~SonoSoundSystemTest() override {
        os::SetClockSource(nullptr);
        CSonoClock::Reset();
    }

    std::unique_ptr<CSonoSoundSystem> MakeRoot(bool startupWorks = true, bool outputWorks = true) {
        return std::make_unique<CSonoSoundSystem>(
            CSonoSettings(), std::make_unique<TestAudRecordingBackend>(calls, startupWorks, outputWorks),
            [this](CSonoSoundSystem&, const CSonoSettings&) {
                return std::make_unique<SonoRootTestPool>(*calls);
            });
    }

    SonoRootTestClock clock;
    TestAudRecordingBackend::Log calls = std::make_shared<std::vector<std::string>>();
};

}  // namespace

TEST_F(SonoSoundSystemTest, StartUpStateAndShutDownInEveryState) {
    struct Case {
        const char* name;
        bool startupWorks, outputWorks;
        int32_t state;
        std::vector<std::string> calls;
    } cases[] = {
        {"library fails", false, true, 1, {"Startup", "Shutdown"}},
        // Start-up got as far as the library: it is released although no pool was made.
        {"no output device",
         true,
         false,
         2,
         {"Startup", "SetFileCallbacks", "OpenOutput 22050 16 2", "Shutdown"}},
        {"running",
         true,
         true,
         4,
         {"Startup", "SetFileCallbacks", "OpenOutput 22050 16 2", "StopAll", "Shutdown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls->clear();
        auto root = MakeRoot(c.startupWorks, c.outputWorks);
        EXPECT_EQ(root->GetState(), c.state);
        EXPECT_EQ(root->IsRunning(), c.state == 4);
        EXPECT_EQ(root->GetChannelPool() != nullptr, c.state == 4);
        EXPECT_EQ(root->GetListener() != nullptr, c.state == 4);
        EXPECT_EQ(root->GetRequest("a.wav", ESonoChannelKind(0)), nullptr);
        root.reset();
        EXPECT_EQ(*calls, c.calls);
    }
}

TEST_F(SonoSoundSystemTest, UpdateRunsInOrderOnlyWhileRunningAndNotPaused) {
    std::vector<std::string> order;
    for (bool outputWorks : {false, true}) {
        calls->clear();
        auto root = MakeRoot(true, outputWorks);
        auto* first = new SonoRootTestPlugin(root.get(), *calls, "first");
        auto* second = new SonoRootTestPlugin(root.get(), *calls, "second");
        root->AddPlugin(first);
        root->AddPlugin(second);
        calls->clear();
        root->Update();
        if (!outputWorks) {
            EXPECT_TRUE(calls->empty());
            EXPECT_EQ(CSonoClock::GetTime(), 0u);
            continue;  // the root deletes what is left in its list
        }
        EXPECT_EQ(*calls, (std::vector<std::string>{"Update", "pool", "first", "second"}));
        EXPECT_EQ(CSonoClock::GetTime(), 5000u);

        root->Pause(1);
        calls->clear();
        clock.ms += 40;
        root->Update();
        EXPECT_TRUE(calls->empty());
        EXPECT_EQ(CSonoClock::GetTime(), 5000u);
        root->Resume(1);

        root->RemovePlugin(first);
        delete first;
        calls->clear();
        root->Update();
        EXPECT_EQ(*calls, (std::vector<std::string>{"Update", "pool", "second"}));
    }
}

TEST_F(SonoSoundSystemTest, PauseBitsPauseAndResumeTheChannelsOnce) {
    auto root = MakeRoot();
    calls->clear();
    root->Pause(1);
    root->Pause(2);
    EXPECT_EQ(*calls, std::vector<std::string>{"PauseAll"});
    root->Resume(1);
    EXPECT_EQ(*calls, std::vector<std::string>{"PauseAll"});
    EXPECT_EQ(root->GetPauseBits(), 2u);
    root->Resume(2);
    EXPECT_EQ(*calls, (std::vector<std::string>{"PauseAll", "ResumeAll"}));
    EXPECT_EQ(root->GetPauseBits(), 0u);
}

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
