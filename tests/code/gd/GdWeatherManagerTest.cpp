/*
 * Checks the weather schedule: how it is read from a map or a save game, how forced weather fades
 * in, and how the random choice is timed by the trigger clock. A manager registers its own events
 * with the global trigger manager, key 23 for the next check and key 24 for a running transition,
 * and the tests read these back from the clock's schedule. Time moves when a test sets the step,
 * and events run when it also calls TriggerRun. The clock and the random generator are shared
 * singletons, so the fixture destroys them after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtChunkFile.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWeatherManager.h"
#include "TestMessageBox.h"

namespace {
using Entry = CGdWeatherManager::SWeatherEntry;

// Strings are stored as a 32-bit length, low byte first, and then the characters: "A" becomes 01
// 00 00 00 41 in hex.
std::string Str(const std::string& s) {
    std::string out{char(s.size()), char(s.size() >> 8), char(s.size() >> 16), char(s.size() >> 24)};
    return out + s;
}

// The version here is the byte inside the payload; FileWith leaves the version of the chunk around
// it at 1, whatever is passed here.
std::string MapPayload(const std::vector<Entry>& entries, uint8_t version = 1) {
    std::string p{char(version), char(entries.size()), char(entries.size() >> 8)};
    for (const Entry& e : entries) p += Str(e.FileName) + char(e.Probability);
    return p;
}

std::unique_ptr<CCnkFileInput> FileWith(const std::string& payload) {
    FmtCnkChunk chunk;
    chunk.id = 1019;
    chunk.version = 1;
    chunk.payload = payload;
    const std::string bytes = FmtCnkWriteFile({}, {chunk});
    // The returned reader outlives `bytes`, so the stream must not go on pointing into this local
    // string.
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "weather");
}

std::unique_ptr<CCnkFileInput> Saved(const CGdWeatherManager& weather, int mode) {
    CBaseMemoryStreamOutput file;
    {
        // The writer's scope ends before the bytes are taken, so whatever it completes on
        // destruction is already in `file`.
        CCnkFileOutput writer(&file, 0, 0, false);
        weather.Save(writer, mode);
    }
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(file.GetData(), file.GetSize(), true), "saved");
}

std::vector<std::string> Names(const CGdWeatherManager& weather) {
    std::vector<std::string> names;
    for (const Entry& e : weather.GetSchedule()) names.push_back(e.FileName);
    return names;
}

// The events of `trigger` as (step, key).
std::vector<std::pair<uint32_t, uint32_t>> Events(const CGdTriggerBase* trigger) {
    std::vector<std::pair<uint32_t, uint32_t>> events;
    for (const auto& [step, list] : CGdTriggerManager::GetInstance().GetSchedule()) {
        for (const auto& event : list) {
            if (event.trigger == trigger) events.emplace_back(step, event.key);
        }
    }
    return events;
}

void RunTo(uint32_t step) {
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    // Steps are taken one at a time because a jump would pass over events due in between. A target
    // at or before the current step does nothing.
    while (clock.GetStep() < step) {
        clock.SetStep(clock.GetStep() + 1);
        clock.TriggerRun();
    }
}

class GdWeatherManagerTest : public ::testing::Test {
protected:
    ~GdWeatherManagerTest() override {
        // The weather manager goes first because its events are registered with the trigger
        // manager, which must still exist when they are taken out.
        CGdWeatherManager::Destroy();
        CGdRandomGenerator::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
    }
    TestMessageBoxRecorder boxes;
};
}  // namespace

TEST_F(GdWeatherManagerTest, MapFormSortsByProbabilityAndSchedulesTheFirstCheck) {
    // Higher probability comes first and equal ones keep their file order: 20, 90, 20 gives B, A,
    // C. The first entry after sorting becomes the current weather.
    auto file = FileWith(MapPayload({{"A", 20}, {"B", 90}, {"C", 20}}));
    CGdWeatherManager& weather = CGdWeatherManager::Create(*file, 1);
    EXPECT_EQ(Names(weather), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(weather.GetWeatherName(), "B");
    EXPECT_EQ(weather.GetPreviousWeather(), "");
    EXPECT_EQ(Events(&weather), (std::vector<std::pair<uint32_t, uint32_t>>{{300, 23}}));
}

TEST_F(GdWeatherManagerTest, EmptyOrMissingScheduleRegistersNothing) {
    auto empty = FileWith(MapPayload({}));
    // Built directly instead of through Create, so that two managers can stand side by side in one
    // test.
    CGdWeatherManager fromEmpty(*empty, 1);
    EXPECT_TRUE(fromEmpty.GetSchedule().empty());
    EXPECT_TRUE(Events(&fromEmpty).empty());
    EXPECT_EQ(fromEmpty.GetTransitionProgress(), 0.0f);

    // A file without chunk 1019 is no error: the manager stays empty and has no current weather.
    FmtCnkChunk other;
    other.id = 1000;
    const std::string bytes = FmtCnkWriteFile({}, {other});
    CCnkFileInput none(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "x");
    CGdWeatherManager fromNone(none, 2);
    EXPECT_EQ(fromNone.GetWeatherName(), "");
    EXPECT_TRUE(Events(&fromNone).empty());
}

TEST_F(GdWeatherManagerTest, UnhandledVersionsThrow) {
    struct Case {
        int mode;
        const char* text;
    };
    const Case cases[] = {
        {1, "CGdWeatherManager::CGdWeatherManager: map, unhandled version! (Version: 2 / Current: 1\n"},
        {2, "CGdWeatherManager::CGdWeatherManager: save, unhandled version! (Version: 2 / Current: 1\n"},
    };
    for (const Case& c : cases) {
        // The payload has the map layout in both modes. That is enough, since the version byte is
        // refused before the entries matter.
        auto file = FileWith(MapPayload({{"A", 1}}, 2));
        try {
            CGdWeatherManager weather(*file, c.mode);
            ADD_FAILURE() << c.mode;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(GdWeatherManagerTest, SaveGameFormKeepsTheWholeState) {
    CGdTriggerManager::GetInstance().SetStep(500);
    auto weather = std::make_unique<CGdWeatherManager>();
    weather->AddWeather({"low", 10});
    weather->AddWeather({"high", 90});
    // 3000 ms are 30 steps, so the transition runs from step 500 to 530, and the 1 locks the
    // weather.
    weather->SetWeather("forced", 1, 3000);
    auto saved = Saved(*weather, 2);
    auto map = Saved(*weather, 1);
    // The first manager goes before the copy is loaded, which shows that its events leave the
    // schedule with it.
    weather.reset();
    EXPECT_TRUE(CGdTriggerManager::GetInstance().GetSchedule().empty() ||
                CGdTriggerManager::GetInstance().GetSchedule().begin()->second.empty());

    CGdWeatherManager loaded(*saved, 2);
    // AddWeather does not sort and neither does loading a save game, so "low" stays ahead of
    // "high".
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(loaded.GetWeatherName(), "forced");
    EXPECT_EQ(loaded.GetPreviousWeather(), "");
    EXPECT_EQ(loaded.GetLocked(), 1u);
    EXPECT_EQ(loaded.GetTransitionStart(), 500u);
    EXPECT_EQ(loaded.GetTransitionEnd(), 530u);
    EXPECT_EQ(Events(&loaded), (std::vector<std::pair<uint32_t, uint32_t>>{{CGdTriggerManager::kEveryStep, 24}}));

    // The map form brings back the schedule without the lock, and sorts it while loading.
    CGdWeatherManager fromMap(*map, 1);
    EXPECT_EQ(Names(fromMap), (std::vector<std::string>{"high", "low"}));
    EXPECT_EQ(fromMap.GetLocked(), 0u);
}

TEST_F(GdWeatherManagerTest, ForcedWeatherTransitionLengths) {
    struct Case {
        uint32_t ms;
        uint32_t steps;
    };
    // A step is 100 ms and the division drops the rest: 150 ms give 1 step and 99 ms give 0.
    const Case cases[] = {{3000, 30}, {150, 1}, {99, 0}, {0, 0}};
    for (const Case& c : cases) {
        CGdTriggerManager::GetInstance().SetStep(500);
        CGdWeatherManager weather;
        weather.SetWeather("w", 0, c.ms);
        EXPECT_EQ(weather.GetTransitionEnd() - weather.GetTransitionStart(), c.steps) << c.ms;
    }
    CGdWeatherManager weather;
    weather.SetWeather("w", 0, 3000);
    // The loop left the clock at 500, so this is step 15 of 30.
    CGdTriggerManager::GetInstance().SetStep(515);
    EXPECT_FLOAT_EQ(weather.GetTransitionProgress(), 0.5f);

    // The quotient is taken in double: float operands would lose the odd step (2^24 + 1).
    CGdTriggerManager::GetInstance().SetStep(0);
    weather.SetWeather("long", 0, 429496729u);
    EXPECT_EQ(weather.GetTransitionEnd(), 4294967u);
    // This step lies far past the end of the transition. Progress is not capped at 1 but comes to
    // about 3.906.
    CGdTriggerManager::GetInstance().SetStep(16777217);
    EXPECT_EQ(weather.GetTransitionProgress(), float(16777217.0 / 4294967.0));
    EXPECT_NE(weather.GetTransitionProgress(), float(16777216.0f / 4294967.0f));
}

TEST_F(GdWeatherManagerTest, RandomScheduleTimingWithASeededGenerator) {
    // A fixed seed makes the run repeatable; the checks below hold for whichever weather is drawn.
    CGdRandomGenerator::GetInstance().GetRandom().Seed(0x1234);
    auto file = FileWith(MapPayload({{"rain", 50}, {"sun", 50}, {"fog", 50}}));
    CGdWeatherManager& weather = CGdWeatherManager::Create(*file, 1);
    std::vector<uint32_t> switches;
    // The first check is due at step 300, and further ones follow 300 steps apart until a switch
    // happens.
    uint32_t nextCheck = 300;
    for (uint32_t step = 1; step <= 60000; ++step) {
        const std::string before = weather.GetWeatherName();
        RunTo(step);
        if (weather.GetWeatherName() == before) continue;
        // A switch happens only at a due check and starts a 300-step transition.
        ASSERT_GE(step, nextCheck);
        ASSERT_EQ((step - nextCheck) % 300, 0u) << "switch outside a check";
        switches.push_back(step);
        EXPECT_EQ(weather.GetPreviousWeather(), before);
        EXPECT_EQ(weather.GetTransitionStart(), step);
        EXPECT_EQ(weather.GetTransitionEnd(), step + 300);
        RunTo(step + 150);
        EXPECT_FLOAT_EQ(weather.GetTransitionProgress(), 0.5f);
        RunTo(step + 300);
        EXPECT_EQ(weather.GetTransitionEnd(), 0u);
        // The next check waits another 300 steps after the transition: a switch at step 600 fades
        // until 900 and is followed by a check at 1200. The key 24 event is gone by then.
        EXPECT_EQ(Events(&weather), (std::vector<std::pair<uint32_t, uint32_t>>{{step + 600, 23}}));
        nextCheck = step + 600;
        // The clock already stands at step + 300, so the loop counter has to catch up with it.
        step += 300;
        continue;
    }
    EXPECT_GE(switches.size(), 2u);
}

TEST_F(GdWeatherManagerTest, LockedScheduleNeverChooses) {
    CGdRandomGenerator::GetInstance().GetRandom().Seed(0x1234);
    auto file = FileWith(MapPayload({{"rain", 100}, {"sun", 100}}));
    CGdWeatherManager& weather = CGdWeatherManager::Create(*file, 1);
    weather.SetWeather("storm", 1, 1000);
    RunTo(20000);
    EXPECT_EQ(weather.GetWeatherName(), "storm");
    // The lock stops the choice but not the checks: one is still pending, at most 300 steps ahead.
    const auto events = Events(&weather);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, 23u);
    EXPECT_GT(events[0].first, 20000u);
    EXPECT_LE(events[0].first, 20300u);
}

TEST_F(GdWeatherManagerTest, ScheduleEditing) {
    CGdWeatherManager weather;
    for (int i = 0; i < 5; ++i) weather.AddWeather({"w" + std::to_string(i), uint8_t(i)});
    // Index 5 is one past the end. The call changes nothing and shows no box, as the total of one
    // box further down confirms.
    weather.RemoveWeather(5);
    EXPECT_EQ(weather.GetSchedule().size(), 5u);
    weather.RemoveWeather(1);
    weather.SetWeatherEntry(0, {"first", 77});
    EXPECT_EQ(Names(weather), (std::vector<std::string>{"first", "w2", "w3", "w4"}));
    // Replacing an entry that does not exist is reported in a message box and leaves the schedule
    // as it was.
    weather.SetWeatherEntry(9, {"none", 1});
    EXPECT_EQ(boxes.Requests().size(), 1u);
    weather.ClearSchedule();
    EXPECT_TRUE(weather.GetSchedule().empty());
}
