#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseSingleton.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "FsFileSystem.h"
#include "GdIdAdministrationService.h"
#include "GdReadReplacements.h"
#include "GdTriggerBase.h"
#include "GdTriggerManager.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

namespace {
using Log = std::vector<std::string>;

// Logs "<name><key>" when woken and runs the action scripted for that key, if any. Removes its events when
// destroyed, as every triggerable class does.
class ScriptedTrigger : public CGdTriggerBase {
public:
    ScriptedTrigger(CGdTriggerManager& clock, Log& log, std::string name)
        : CGdTriggerBase(TRIGGER_ENTITY), m_Clock(clock), m_Log(log), m_Name(std::move(name)) {}
    ~ScriptedTrigger() override { m_Clock.TriggerRemoveAll(this); }

    int Trigger(uint32_t key) override {
        m_Log.push_back(m_Name + std::to_string(key));
        if (auto it = m_Actions.find(key); it != m_Actions.end()) it->second();
        return 0;
    }
    void On(uint32_t key, std::function<void()> action) { m_Actions[key] = std::move(action); }

private:
    CGdTriggerManager& m_Clock;
    Log& m_Log;
    std::string m_Name;
    std::map<uint32_t, std::function<void()>> m_Actions;
};

class RecordingIdAdministration : public IGdIdAdministration {
public:
    explicit RecordingIdAdministration(CGdTriggerManager& clock, Log& log) : m_Clock(clock), m_Log(log) {}
    void DeleteFlaggedEntities() override {
        m_Log.push_back(m_Clock.IsRunning() ? "delete while running" : "delete");
    }

private:
    CGdTriggerManager& m_Clock;
    Log& m_Log;
};

// What the game-data root does for each step granted to it.
void DoStep(CGdTriggerManager& clock, uint32_t step) {
    if (step - clock.GetStep() > 1) clock.TriggerCatchUp(step + 1);
    clock.SetStep(step);
    clock.TriggerRun();
}

struct TriggerFixture {
    CGdTriggerManager clock;
    Log log;
    std::map<std::string, std::unique_ptr<ScriptedTrigger>> triggers;

    ScriptedTrigger& T(const std::string& name) {
        auto& slot = triggers[name];
        if (!slot) slot = std::make_unique<ScriptedTrigger>(clock, log, name);
        return *slot;
    }
    // Runs the steps and returns what was logged, one string per step.
    std::vector<std::string> Run(const std::vector<uint32_t>& steps) {
        std::vector<std::string> perStep;
        for (uint32_t step : steps) {
            log.clear();
            DoStep(clock, step);
            std::string line;
            for (const std::string& entry : log) line += (line.empty() ? "" : " ") + entry;
            perStep.push_back(line);
        }
        return perStep;
    }
};

std::string TriggerBytes(const CBaseMemoryStreamOutput& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

std::unique_ptr<CCnkFileInput> TriggerReader(const std::string& bytes) {
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "save.sav");
}

// Critical errors also go to the log in the diagnostics folder: keep that in a temporary home.
struct ScopedDiagnosticsHome {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    ~ScopedDiagnosticsHome() {
        CBaseSingleton::DestroyAll();
        CFsFileSystem::ResetProcessState();
    }
};
}  // namespace

TEST(GdTriggerManager, StepsDeliverEveryStepEventsFirstThenTheStepsInRegistrationOrder) {
    TriggerFixture f;
    f.clock.TriggerAddAtStep(&f.T("A"), 0, 1);  // the current step: ignored
    f.clock.TriggerAddAtStep(&f.T("A"), 1, 2);
    f.clock.TriggerAddDelayed(&f.T("B"), 1, 3);
    f.clock.TriggerAddAtStep(&f.T("A"), 1, 2);  // the same pair twice is delivered twice
    f.clock.TriggerAddEveryStep(&f.T("E"), 9);
    f.clock.TriggerAddDelayed(&f.T("C"), 3, 4);
    EXPECT_EQ(f.Run({1, 2, 3, 4}), (std::vector<std::string>{"E9 A2 B3 A2", "E9", "E9 C4", "E9"}));
    EXPECT_EQ(f.clock.GetSchedule().count(1), 0u);  // a step's list goes once it has run
}

TEST(GdTriggerManager, EventsAddedDuringAPassWaitForTheirPass) {
    TriggerFixture f;
    ScriptedTrigger& every = f.T("E");
    ScriptedTrigger& step = f.T("S");
    every.On(1, [&] {
        if (f.clock.GetStep() != 1) return;
        f.clock.TriggerAddDelayed(&f.T("N"), 0, 1);  // from the every-step pass: runs later in this step
        f.clock.TriggerAddEveryStep(&f.T("M"), 1);   // runs from the next step on
    });
    step.On(2, [&] {
        f.clock.TriggerAddDelayed(&f.T("L"), 0, 1);  // from the step pass: lost
        f.clock.TriggerAddDelayed(&f.T("D"), 1, 1);
    });
    f.clock.TriggerAddEveryStep(&every, 1);
    f.clock.TriggerAddAtStep(&step, 1, 2);
    EXPECT_EQ(f.Run({1, 2}), (std::vector<std::string>{"E1 S2 N1", "E1 M1 D1"}));
}

TEST(GdTriggerManager, RemovalDuringAPassKeepsTheRunPositionRight) {
    TriggerFixture f;
    ScriptedTrigger& self = f.T("A");
    self.On(1, [&] { f.clock.TriggerRemoveAll(&self); });  // A's later event of this pass is not delivered
    f.T("K").On(1, [&] { f.triggers.erase("V"); });        // V is destroyed: none of its events come
    for (const char* name : {"A", "B", "K", "V", "A", "C", "V"}) f.clock.TriggerAddAtStep(&f.T(name), 1, 1);
    EXPECT_EQ(f.Run({1}), (std::vector<std::string>{"A1 B1 K1 C1"}));

    // The same in the every-step pass, where the removed events also leave the stored list.
    TriggerFixture g;
    g.T("X").On(1, [&] { g.clock.TriggerRemoveEveryStep(&g.T("Y"), 1); });
    for (const char* name : {"X", "Y", "Z"}) g.clock.TriggerAddEveryStep(&g.T(name), 1);
    EXPECT_EQ(g.Run({1, 2}), (std::vector<std::string>{"X1 Z1", "X1 Z1"}));
}

TEST(GdTriggerManager, RemoveTakesTheFirstMatchOfEachListAndRemoveAllTakesEvery) {
    TriggerFixture f;
    ScriptedTrigger& t = f.T("T");
    for (uint32_t step : {4u, 4u, 6u}) f.clock.TriggerAddAtStep(&t, step, 5);
    f.clock.TriggerAddEveryStep(&t, 5);
    f.clock.TriggerAddEveryStep(&t, 5);
    f.clock.TriggerRemove(&t, 5);
    EXPECT_EQ(f.clock.GetSchedule().at(4).size(), 1u);
    EXPECT_EQ(f.clock.GetSchedule().at(6).size(), 0u);  // emptied, still listed
    EXPECT_EQ(f.clock.GetSchedule().at(CGdTriggerManager::kEveryStep).size(), 1u);
    f.clock.TriggerRemoveEveryStep(&t, 5);
    EXPECT_EQ(f.clock.GetSchedule().at(4).size(), 1u);
    EXPECT_EQ(f.clock.GetSchedule().at(CGdTriggerManager::kEveryStep).size(), 0u);
    f.clock.TriggerAddAtStep(&t, 4, 5);
    f.clock.TriggerRemoveAll(&t);
    EXPECT_EQ(f.clock.GetSchedule().at(4).size(), 0u);
}

TEST(GdTriggerManager, JumpsCatchUpTheSkippedStepsAfterTheTargetStep) {
    TriggerFixture f;
    f.clock.TriggerAddEveryStep(&f.T("E"), 0);
    for (uint32_t step : {2u, 3u, 5u, 6u, 7u}) f.clock.TriggerAddAtStep(&f.T("S"), step, step);
    // 0 -> 5: the events of 2, 3 and 5 move to step 6 behind its own; backwards 6 -> 6 reruns every-step.
    EXPECT_EQ(f.Run({5, 6, 6, 7}), (std::vector<std::string>{"E0", "E0 S6 S2 S3 S5", "E0", "E0 S7"}));

    TriggerFixture g;
    for (uint32_t step : {7u, 9u, 10u}) g.clock.TriggerAddAtStep(&g.T("S"), step, step);
    g.clock.TriggerAddEveryStep(&g.T("E"), 0);
    g.clock.TriggerCatchUp(10);
    ASSERT_EQ(g.clock.GetSchedule().size(), 2u);  // step 10 and the every-step list, which never moves
    g.clock.SetStep(10);
    g.log.clear();
    g.clock.TriggerRun();
    EXPECT_EQ(g.log, (Log{"E0", "S10", "S7", "S9"}));
}

TEST(GdTriggerManager, FlaggedEntitiesAreDeletedAfterBothPasses) {
    TriggerFixture f;
    RecordingIdAdministration admin(f.clock, f.log);
    f.clock.SetIdAdministration(&admin);
    f.clock.TriggerAddEveryStep(&f.T("E"), 0);
    f.clock.TriggerAddAtStep(&f.T("S"), 1, 0);
    EXPECT_EQ(f.Run({1}), (std::vector<std::string>{"E0 S0 delete"}));
    f.clock.SetIdAdministration(nullptr);
    EXPECT_EQ(f.Run({2}), (std::vector<std::string>{"E0"}));
}

TEST(GdTriggerManager, EventRecordsSaveAndLoad) {
    TriggerFixture f;
    ScriptedTrigger& t = f.T("T");
    f.clock.TriggerAddEveryStep(&t, 3);
    f.clock.TriggerAddAtStep(&t, 30, 2);
    f.clock.TriggerAddAtStep(&f.T("other"), 12, 9);
    f.clock.TriggerAddAtStep(&t, 12, 1);
    CBaseMemoryStreamOutput out;
    f.clock.TriggerSave(&t, out);
    const std::string expected =
        FmtBlobWriter().U8(1).U16(3).U32(12).U8(1).U32(30).U8(2).U32(0xFFFFFFFF).U8(3).Data();
    EXPECT_EQ(TriggerBytes(out), expected);

    TriggerFixture g;
    ScriptedTrigger& u = g.T("U");
    g.clock.TriggerAddAtStep(&g.T("first"), 30, 7);
    g.clock.SetStep(12);
    CBaseMemoryStreamInput in(expected.data(), uint32_t(expected.size()), false);
    g.clock.TriggerLoad(&u, in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(g.clock.GetSchedule().count(12), 0u);  // the current step's event is dropped
    EXPECT_EQ(g.clock.GetSchedule().at(30),
              (std::vector<CGdTriggerManager::SEvent>{{&g.T("first"), 7}, {&u, 2}}));
    EXPECT_EQ(g.clock.GetSchedule().at(CGdTriggerManager::kEveryStep),
              (std::vector<CGdTriggerManager::SEvent>{{&u, 3}}));
}

// A trigger that arms its next event a step ahead each time it runs, as regeneration and combat do, read with
// an event in the every-step list would arm one more at every step. Read for a class that arms none there,
// such an event is due in the next step instead, and noted for the report.
TEST(GdTriggerManager, AnEveryStepEventOfAClassThatArmsNoneThereRunsInTheNextStep) {
    const uint32_t kEvery = CGdTriggerManager::kEveryStep;
    const struct {
        uint32_t step;
        std::vector<std::pair<uint32_t, uint8_t>> read;
        std::map<uint32_t, std::vector<uint32_t>> keys;  // the schedule's keys of the trigger, by step
        std::string notes;
    } cases[] = {
        {11,
         {{kEvery, 4}, {kEvery, 3}, {20, 4}},
         {{12, {4, 3}}, {20, {4}}},
         "event step: 4294967295, now 12 / event step: 4294967295, now 12"},
        {11, {{10, 3}, {12, 4}}, {{12, {4}}}, ""},
        // No later step to run it in.
        {0xFFFFFFFEu, {{kEvery, 4}}, {}, "event step: 4294967295, now dropped"},
        {kEvery, {{kEvery, 4}}, {}, "event step: 4294967295, now dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        TriggerFixture f;
        ScriptedTrigger& t = f.T("T");
        f.clock.SetStep(c.step);
        FmtBlobWriter record;
        record.U8(1).U16(uint16_t(c.read.size()));
        for (const auto& [step, key] : c.read) record.U32(step).U8(key);
        const std::string bytes = record.Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        CGdReadReplacements replaced;
        f.clock.TriggerLoad(&t, in, replaced);
        std::map<uint32_t, std::vector<uint32_t>> keys;
        for (const auto& [step, list] : f.clock.GetSchedule())
            for (const CGdTriggerManager::SEvent& event : list) keys[step].push_back(event.key);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(replaced.GetNotes(), c.notes);
    }

    // Run for many steps, the trigger keeps as many events as it was read with.
    TriggerFixture f;
    ScriptedTrigger& t = f.T("T");
    t.On(4, [&] { f.clock.TriggerAddDelayed(&t, 10, 4); });
    f.clock.SetStep(11);
    const std::string bytes = FmtBlobWriter().U8(1).U16(2).U32(kEvery).U8(4).U32(20).U8(4).Data();
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CGdReadReplacements replaced;
    f.clock.TriggerLoad(&t, in, replaced);
    for (uint32_t step = 12; step < 60; ++step) {
        f.Run({step});
        size_t events = 0;
        for (const auto& [at, list] : f.clock.GetSchedule()) events += list.size();
        ASSERT_EQ(events, 2u) << step;
    }
}

TEST(GdTriggerManager, EventRecordErrors) {
    ScopedDiagnosticsHome diagnostics;
    TriggerFixture f;
    for (uint8_t version : {0, 2}) {
        const std::string bytes = FmtBlobWriter().U8(version).U16(0).Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        try {
            f.clock.TriggerLoad(&f.T("T"), in);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "CGdTriggerManager::TriggerLoad: wrong file version! (Version: " +
                          std::to_string(version) + ")\n");
        }
    }

    // A key the record cannot hold is a programming error: reported once where it is registered, while a
    // save writes its low byte without a report (a save must never end the program).
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    ScriptedTrigger& t = f.T("T");
    f.clock.TriggerAddAtStep(&t, 5, 0x1FF);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("key 511"), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find(".\\GdTriggerManager.cpp"), std::string::npos);
    f.clock.TriggerAddDelayed(&t, 2, 0x1FF);  // the same key again: already reported
    f.clock.TriggerAddEveryStep(&t, 0x100);
    f.clock.TriggerAddAtStep(&t, 5, 0xFF);
    EXPECT_EQ(boxes.Requests().size(), 2u);
    boxes.Clear();
    CBaseMemoryStreamOutput out;
    f.clock.TriggerSave(&t, out);
    EXPECT_EQ(TriggerBytes(out), FmtBlobWriter()
                                     .U8(1)
                                     .U16(4)
                                     .U32(2)
                                     .U8(0xFF)
                                     .U32(5)
                                     .U8(0xFF)
                                     .U32(5)
                                     .U8(0xFF)
                                     .U32(0xFFFFFFFF)
                                     .U8(0x00)
                                     .Data());
    EXPECT_TRUE(boxes.Requests().empty());

    // Events beyond the 16-bit count are left out and logged, again without a box.
    f.clock.TriggerRemoveAll(&t);
    for (uint32_t i = 0; i < 65535; ++i) f.clock.TriggerAddAtStep(&t, 6, 1);
    f.clock.TriggerAddEveryStep(&t, 2);
    CBaseMemoryStreamOutput many;
    f.clock.TriggerSave(&t, many);
    EXPECT_EQ(many.GetSize(), 3u + 65535u * 5u);
    EXPECT_EQ(TriggerBytes(many).substr(1, 2), std::string("\xFF\xFF"));
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST(GdTriggerManager, StepChunkOnlyInSaveGames) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        CGdTriggerManager clock;
        clock.SetStep(123456);
        CBaseMemoryStreamOutput file;
        {
            CCnkFileOutput writer(&file, 1, 0, true);
            clock.SaveStep(writer, mode);
        }
        const FmtCnkFile parsed = FmtCnkReadFile(TriggerBytes(file));
        if (mode == 1) {
            EXPECT_TRUE(parsed.chunks.empty());
            continue;
        }
        ASSERT_EQ(parsed.chunks.size(), 1u);
        EXPECT_EQ(parsed.chunks[0].id, 1023);
        EXPECT_EQ(parsed.chunks[0].version, 1);
        EXPECT_EQ(parsed.chunks[0].payload, FmtBlobWriter().U32(123456).Data());
        EXPECT_EQ(CGdTriggerManager(*TriggerReader(TriggerBytes(file)), 2).GetStep(), 123456u);
        EXPECT_EQ(CGdTriggerManager(*TriggerReader(TriggerBytes(file)), 1).GetStep(), 0u);
    }
    // Only version 1 is known; a file without it starts at step 0.
    for (uint16_t version : {1, 2}) {
        FmtCnkChunk chunk;
        chunk.id = 1023;
        chunk.version = version;
        chunk.payload = FmtBlobWriter().U32(77).Data();
        EXPECT_EQ(CGdTriggerManager(*TriggerReader(FmtCnkWriteFile({}, {chunk})), 2).GetStep(),
                  version == 1 ? 77u : 0u);
    }
}

TEST(GdTriggerManager, TheSingletonIsReadFromTheFileOnlyWhenNew) {
    FmtCnkChunk chunk;
    chunk.id = 1023;
    chunk.version = 1;
    chunk.payload = FmtBlobWriter().U32(40).Data();
    auto reader = TriggerReader(FmtCnkWriteFile({}, {chunk}));
    EXPECT_EQ(CGdTriggerManager::CreateInstance(*reader, 2).GetStep(), 40u);
    CGdTriggerManager::GetInstance().SetStep(41);
    EXPECT_EQ(CGdTriggerManager::CreateInstance(*reader, 2).GetStep(), 41u);
    CGdTriggerManager::DestroyTheInstance();
    EXPECT_FALSE(CGdTriggerManager::HasInstance());
}

TEST(GdTriggerManager, DayTime) {
    const struct {
        uint32_t step;
        uint32_t stepInDay;
    } cases[] = {{0, 6000}, {8400, 0}, {8399, 14399}, {14400, 6000}, {0xFFFFFFFFu, 5999}};
    for (const auto& c : cases) {
        CGdTriggerManager clock;
        clock.SetStep(c.step);
        EXPECT_EQ(clock.GetDayTime(), float(c.stepInDay / 14400.0)) << c.step;
    }
}
