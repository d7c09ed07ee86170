/*
 * Drives CLogTypeEditorEmptyMap::Update with scripted input and checks which commands are
 * dispatched, which steps run and when the call returns. ScriptedTrigger supplies the polls, while
 * RecordingReceiver and StepProbe write into one shared log, so the order between commands and
 * steps can be compared as a single list. The guard comes first in a test, then the trigger, then
 * the logic type that points to it, so destruction runs in the opposite order and the singletons
 * go last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseTimer.h"
#include "GdMain.h"
#include "GdTriggerBase.h"
#include "GdTriggerManager.h"
#include "LogCmdReceiver.h"
#include "LogCmdSender.h"
#include "LogCmdServices.h"
#include "LogGroups.h"
#include "LogMapInfo.h"
#include "LogTestKit.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"

namespace {
// Hands out a scripted sequence of step records; counts the polls.
class ScriptedTrigger : public CLogTriggerBase {
public:
    struct Poll {
        // In the scripts below, ready 1 lets a step run, while more 1 makes Update poll again
        // within the same call and more 0 ends it.
        uint32_t ready = 0, more = 0;
        std::string commands;  // empty: no stream
        uint32_t step = 0;
    };
    void SaveState(CBaseStreamOutput&) override {}
    void GetStep(SLogStepInfo& info) override {
        ++polls;
        // Noted before the script is looked at, so polls that find it empty are timed as well; the
        // time limit test relies on this.
        totals.push_back(CBaseTimer::GetInstance().GetTotalTime());
        info = SLogStepInfo{};
        // An exhausted script leaves the default step record in place.
        if (script.empty()) return;
        // The entry is kept in a member, so the command bytes handed to the stream outlive this
        // call. They stay until the next scripted poll overwrites them.
        current = script.front();
        script.erase(script.begin());
        info.ready = current.ready;
        info.more = current.more;
        if (!current.commands.empty()) {
            stream = std::make_unique<CBaseMemoryStreamInput>(current.commands.data(),
                                                              uint32_t(current.commands.size()), true);
            // The trigger keeps ownership of the stream; the pointer is valid until a later poll
            // with commands replaces it.
            info.stream = stream.get();
        }
    }
    uint32_t GetCurrentStep() override { return current.step; }
    void GetTiming(float& start, float& rate) override {
        start = 0.0f;
        rate = 10.0f;
    }
    std::vector<Poll> script;
    Poll current;
    std::unique_ptr<CBaseMemoryStreamInput> stream;
    int polls = 0;
    std::vector<float> totals;
};

// Logs each dispatched command and the step the clock stood at.
class RecordingReceiver : public ILogCmdReceiver {
public:
    explicit RecordingReceiver(std::vector<std::string>& log) : m_Log(log) {}
    uint32_t DispatchCommand(uint32_t id, CBaseStreamInput& stream) override {
        uint8_t parameter = 0;
        // One byte is taken per command, matching what Command writes. Reading more or less would
        // shift the id of the next command in the same stream.
        stream >> parameter;
        m_Log.push_back("cmd " + std::to_string(id) + "/" + std::to_string(parameter));
        return 0;
    }

private:
    std::vector<std::string>& m_Log;
};

// Wakes every step and logs the clock's step.
class StepProbe : public CGdTriggerBase {
public:
    explicit StepProbe(std::vector<std::string>& log) : CGdTriggerBase(TRIGGER_JOB), m_Log(log) {
        // Registers with the manager singleton, so a probe has to be built after the logic type
        // whose steps it watches.
        CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, 1);
    }
    ~StepProbe() override {
        // The manager may already be gone when a probe dies; asking HasInstance first avoids
        // calling GetInstance in that case.
        if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    }
    int Trigger(uint32_t) override {
        m_Log.push_back("step " + std::to_string(CGdTriggerManager::GetInstance().GetStep()));
        return 1;
    }

private:
    std::vector<std::string>& m_Log;
};

// Five bytes, the id with its lowest byte first and then the parameter: Command(7, 1) gives 07 00
// 00 00 01, which RecordingReceiver logs as "cmd 7/1".
std::string Command(uint32_t id, uint8_t parameter) {
    return std::string{char(id), char(id >> 8), char(id >> 16), char(id >> 24), char(parameter)};
}
}  // namespace

TEST(LogTypePump, EditorPumpPollsOnceAndNeverSteps) {
    LogWorldGuard guard;
    CLogTriggerEditor trigger(10.0f);
    // Both start with values other than the expected ones, so the comparison fails if GetTiming
    // leaves either of them unwritten.
    float start = 1.0f, rate = 0.0f;
    trigger.GetTiming(start, rate);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(rate, 10.0f);
    EXPECT_FLOAT_EQ(trigger.GetSecondsPerStep(), 0.1f);

    CLogTypeEditorEmptyMap logic(&trigger, 256, 512, 0);
    EXPECT_TRUE(logic.IsEditor());
    std::vector<std::string> log;
    StepProbe probe(log);
    logic.SetCmdReceiver(std::make_unique<RecordingReceiver>(log));
    logic.Update();
    logic.Update();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(CGdTriggerManager::GetInstance().GetStep(), 0u);
}

TEST(LogTypePump, ReadyStepsDispatchTheirCommandsThenRun) {
    LogWorldGuard guard;
    ScriptedTrigger trigger;
    CLogTypeEditorEmptyMap logic(&trigger, 256, 256, 0);
    std::vector<std::string> log;
    StepProbe probe(log);
    logic.SetCmdReceiver(std::make_unique<RecordingReceiver>(log));

    // The first poll carries 15 bytes holding three commands, and they are dispatched before step
    // 1 runs. The third poll has nothing ready, so it adds no step to the log but counts as a
    // poll. The fourth has more 0, which ends the call after four polls and three steps.
    trigger.script = {{1, 1, Command(7, 1) + Command(8, 2) + Command(9, 3), 1},
                      {1, 1, "", 2},  // no stream: the step still runs
                      {0, 1, "", 0},  // nothing ready, poll again
                      {1, 0, Command(4, 4), 3}};
    logic.Update();
    EXPECT_EQ(trigger.polls, 4);
    const std::vector<std::string> expected = {"cmd 7/1", "cmd 8/2", "cmd 9/3", "step 1", "step 2", "cmd 4/4",
                                               "step 3"};
    EXPECT_EQ(log, expected);
}

TEST(LogTypePump, TimeLimitedModeReturnsAfterMoreThanATenthOfASecond) {
    LogWorldGuard guard;
    ScriptedTrigger trigger;
    CLogTypeEditorEmptyMap logic(&trigger, 256, 256, 0);
    CBaseTimer& timer = CBaseTimer::GetInstance();
    // With a fixed delta the clock moves 0.02 s per timer update whatever the speed of the
    // machine, so the 0.1 s limit is passed after a handful of updates.
    timer.SetFixedDelta(0.02f);
    for (int i = 0; i < 5; ++i) timer.Update();
    logic.SetTimeLimited(true);

    logic.Update();
    const float returned = timer.GetTotalTime();
    EXPECT_GT(double(returned) - 0.0, double(0.1f));
    // Drops the records of the first call, so the loop below looks at polls of the second one
    // alone.
    trigger.totals.clear();
    trigger.polls = 0;
    logic.Update();
    // Every poll but the first happened while no more than 0.1 s had passed since the last return.
    for (size_t i = 0; i < trigger.totals.size(); ++i) {
        EXPECT_LE(double(trigger.totals[i]) - double(returned), double(0.1f)) << i;
    }
    // The test does not tick the timer between the two readings, so the time that passed was added
    // during Update.
    EXPECT_GT(double(timer.GetTotalTime()) - double(returned), double(0.1f));
    EXPECT_GT(trigger.polls, 1);
    // The timer is not among the singletons LogWorldGuard destroys, so its fixed delta would
    // otherwise leak into later tests.
    timer.ClearFixedDelta();
    CBaseTimer::DestroyTheInstance();
}

TEST(LogTypePump, ReplacingTheLogicTypeTearsTheOldWorldDownFirst) {
    LogWorldGuard guard;
    CLogTriggerEditor trigger(10.0f);
    auto logic = std::make_unique<CLogTypeEditorEmptyMap>(&trigger, 256, 256, 0);
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(10), 2u);
    // The reset has to come before the new object is made. A plain assignment from make_unique
    // would build the second world first and destroy the old one afterwards, while both share the
    // same singletons.
    logic.reset();
    EXPECT_FALSE(CGdIdAdministration::HasInstance());
    EXPECT_FALSE(CGdTriggerManager::HasInstance());
    logic = std::make_unique<CLogTypeEditorEmptyMap>(&trigger, 512, 256, 0);
    // The same count as in the first world shows that no ids were carried over.
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(10), 2u);
    EXPECT_EQ(logic->GetMapInfo().GetMinimap().GetWidth(), 512u);
}

TEST(LogTypePump, EmptyMapTypeDispatchesIntoTheRealCommandPath) {
    LogWorldGuard guard;
    ScriptedTrigger trigger;
    CLogTypeEditorEmptyMap logic(&trigger, 256, 256, 0);
    // The getter's result is cast to the concrete class to prove which one the logic type
    // installed; the ASSERT stops the test here because the pointer is dereferenced below.
    auto* receiver = dynamic_cast<CLogCmdReceiver*>(&logic.GetCmdReceiver());
    ASSERT_NE(receiver, nullptr);
    EXPECT_NE(dynamic_cast<CLogCmdSender*>(&logic.GetCmdSender()), nullptr);
    EXPECT_NE(dynamic_cast<CLogGroups*>(&logic.GetGroups()), nullptr);
    EXPECT_EQ(logic.GetCmdSender().GetGlobalPlayer(), 0u);

    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Add entity 5 to group 3 of owner 1; a desync dump with no bits; then an unknown id that reads nothing.
    const std::string commands = u32(4002) + u32(1) + u16(3) + u16(1) + u32(5) + u32(4026) + u32(0) + u16(0) +
                                 u32(4055) + u32(4050);
    trigger.script = {{1, 0, commands, 1}};
    logic.Update();
    EXPECT_EQ(receiver->GetGroups().GetGroup(1, 3), std::vector<uint32_t>{5});
    EXPECT_EQ(logic.GetGameData().GetDesyncFlag(), 1);
    EXPECT_EQ(CGdTriggerManager::GetInstance().GetStep(), 1u);
}
