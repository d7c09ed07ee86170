/*
 * Exercises the script host CScriptMain through its public calls, through the step clock of the
 * trigger manager and through save files built in memory. Free helpers write or unpack chunk 4000,
 * so a test can compare payload bytes or load a record put together field by field. The fixtures
 * keep the singletons in the order the host needs: trigger manager and id administration exist
 * before the host and go after it. Listener events land in a shared log and message boxes in a
 * recorder, where the tests check order as well as content. Loading, reloading or destroying
 * replaces the host object, so tests fetch it again with Get() afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FsFileSystem.h"
#include "GdAspectNPCTag.h"
#include "GdEntity.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdMain.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "OsPath.h"
#include "ScriptActionsCamera.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptMainListener.h"
#include "ScriptSoundParameters.h"
#include "ScriptStateMachine.h"
#include "ScriptTestKit.h"
#include "ScriptTestTutorial.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include <lua.hpp>

namespace {
namespace fs = std::filesystem;

// Writes what it is told as "<name> <event> [argument]".
class ScriptMainRecordingListener : public CScriptMainListener {
public:
    // Holds the log by reference, so several listeners can write into one vector and a test sees
    // the order across them. The vector must outlive the listener.
    ScriptMainRecordingListener(std::string name, std::vector<std::string>& log) : m_Name(std::move(name)), m_Log(log) {}

    void CutSceneEnd() override { Note("CutSceneEnd"); }
    // The event is noted before the hook runs, so it is in the log even when the hook changes the
    // host's listener list.
    void FadeIn() override {
        Note("FadeIn");
        if (onFadeIn) onFadeIn();
    }
    void StartSound(const CScriptSoundParameters& sound) override { Note("StartSound " + sound.File); }
    void StartSound(const std::string& sound, uint32_t value) override {
        Note("StartSound " + sound + " " + std::to_string(value));
    }
    void StartVisualTimer(uint32_t seconds) override { Note("StartVisualTimer " + std::to_string(seconds)); }
    void DisplayVisualText(std::string text) override { Note("DisplayVisualText " + text); }
    void StopVisualTimer(uint32_t seconds) override { Note("StopVisualTimer " + std::to_string(seconds)); }
    void VisualTimerUpdate(uint32_t seconds) override { Note("VisualTimerUpdate " + std::to_string(seconds)); }

    // Runs inside the host's own notification, which lets a test remove listeners while the host
    // is still telling them. Left empty, it does nothing.
    std::function<void()> onFadeIn;

private:
    void Note(const std::string& text) { m_Log.push_back(m_Name + " " + text); }
    std::string m_Name;
    std::vector<std::string>& m_Log;
};

// An entity of any category with a team; registered with the id administration, which owns it.
class ScriptMainTestEntity : public CGdEntity {
public:
    explicit ScriptMainTestEntity(uint32_t category) : CGdEntity(category, 0) {}
    int Trigger(uint32_t) override { return 1; }
    CGdTarget& FillTarget(CGdTarget& target) const override { return target; }
    uint8_t GetTeam() const override { return team; }
    // Changing this field notifies nobody; a test that sets it calls OnTeamChange on the host
    // itself.
    uint8_t team = 0;
};

// Chunk 4000's payload as CScriptMain::Save writes it.
std::string ScriptMainChunkPayload(const std::string& file) {
    CCnkFileInput input(std::make_unique<CBaseMemoryStreamInput>(file.data(), uint32_t(file.size()), true), "save");
    // A file without the chunk gives an empty string, the same as an empty payload, so tests read
    // emptiness as "no script data saved".
    if (!input.HasChunk(CScriptMain::kChunk, 0, CScriptMain::kChunkVersion)) return {};
    CBaseMemoryStreamInput* in = input.OpenChunk(CScriptMain::kChunk, 0, CScriptMain::kChunkVersion);
    if (!in) return {};
    // An unknown length counts as zero. The string is sized first and then filled in place, and
    // the payload may hold zero bytes.
    std::string bytes(in->BytesLeft().value_or(0), '\0');
    if (!bytes.empty()) in->Read(bytes.data(), uint32_t(bytes.size()));
    input.CloseChunk();
    return bytes;
}

std::string ScriptMainSaveFile(CScriptMain& host, int mode) {
    CBaseMemoryStreamOutput file;
    {
        // The writer lives in an inner block so that it is destroyed before the buffer is copied;
        // whatever it still writes at its end is then part of the result.
        CCnkFileOutput writer(&file, 1, 1, false);
        host.Save(writer, mode, nullptr);
    }
    // Built from pointer and size, since a chunk file contains zero bytes at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// A chunk file holding `payload` as chunk 4000.
std::string ScriptMainChunkFile(const std::string& payload) {
    CBaseMemoryStreamOutput file;
    {
        // The same inner block as in ScriptMainSaveFile: the writer must be gone before the bytes
        // are taken from the stream.
        CCnkFileOutput writer(&file, 1, 1, false);
        CBaseMemoryStreamOutput* out = writer.BeginChunk(CScriptMain::kChunk, 0, CScriptMain::kChunkVersion, 1024);
        out->Write(payload.data(), uint32_t(payload.size()));
        writer.EndChunk();
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// The loaded host is reached through CScriptMain::Get(), not returned. A host that existed before
// the call is replaced, so references to it must not be used afterwards.
void ScriptMainLoadFile(const std::string& file, int mapKind) {
    CCnkFileInput input(std::make_unique<CBaseMemoryStreamInput>(file.data(), uint32_t(file.size()), true), "save");
    CScriptMain::CreateOrLoad(input, mapKind, nullptr);
}

// The empty global script data, an unset timer and the unit information count.
FmtBlobWriter& ScriptMainEmptyDataAndTimer(FmtBlobWriter& blob) {
    // The caller appends the U16 count of unit informations itself: U16(1) followed by a "guard"
    // record, or U16(0) for none. Returning the blob lets that go on in the same chain.
    return blob.U8(0).U16(0).U16(0).Str("").U32(0).U32(0).U32(0).U32(0);
}

// An empty machine record.
FmtBlobWriter& ScriptMainMachineRecord(FmtBlobWriter& blob, uint32_t id, const std::string& name) {
    // Only id and name vary. The caller has written the machine count before the first record, and
    // nothing here checks that the count agrees with the number of records.
    return blob.U8(0).U32(id).Str(name).U16(0).U32(0).U32(0);
}

// The host's trigger record: registered every step with key 58.
FmtBlobWriter& ScriptMainEveryStepRecord(FmtBlobWriter& blob) {
    // Closes the payload. Callers write the next state machine id directly in front of it, as in
    // blob.U32(5), which the host then reports as 5.
    return blob.U8(1).U16(1).U32(CGdTriggerManager::kEveryStep).U8(58);
}

bool ScriptMainSteppedEveryStep(const CScriptMain& host) {
    const auto& schedule = CGdTriggerManager::GetInstance().GetSchedule();
    // Looks the key up without inserting it; no entry for the every-step key simply means that
    // nothing is registered.
    auto it = schedule.find(CGdTriggerManager::kEveryStep);
    if (it == schedule.end()) return false;
    for (const CGdTriggerManager::SEvent& event : it->second) {
        // Both address and key must match, so another trigger, or this host under another key,
        // does not count.
        if (event.trigger == &host && event.key == 58) return true;
    }
    return false;
}

fs::path ScriptMainDiagPath(const std::string& name) {
    return fs::path(os::ToNativeSeparators(CFsFileSystem::GetInstance().GetDiagnosticsPath(name)));
}

std::vector<std::string> ScriptMainMachineNames(const CScriptMain& host) {
    std::vector<std::string> names;
    // Names come in the container's own order. The tests expect them sorted by name, whatever
    // order the machines were created in.
    for (const auto& [name, machine] : host.GetStateMachines()) names.push_back(name);
    return names;
}

class ScriptMainTest : public ::testing::Test {
protected:
    // Asking for both singletons brings them into being before a test creates the host, which
    // registers with each of them.
    ScriptMainTest() {
        CGdTriggerManager::GetInstance();
        CGdIdAdministration::GetInstance();
    }
    ~ScriptMainTest() override {
        // The host goes first because it takes back its registrations, and the managers must still
        // exist for that. Clearing the id administration then releases the entities that tests
        // handed to it.
        CScriptMain::Destroy();
        CGdIdAdministration::GetInstance().Clear();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
    }
    // The reference stays good only until the host is destroyed, reloaded or replaced by a load.
    static CScriptMain& NewHost() {
        CScriptMain::Create();
        return *CScriptMain::Get();
    }
    static void RunStep(uint32_t step) {
        CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
        // The step is set first so that the triggers see the new number while they run. SetStep
        // alone moves the clock without making the host work, which the timer tests use to pick a
        // starting step.
        clock.SetStep(step);
        clock.TriggerRun();
    }

    TestMessageBoxRecorder boxes;
    std::vector<std::string> log;
};
}  // namespace

TEST_F(ScriptMainTest, NewHostIsSteppedAndListensToTheIdAdministration) {
    CScriptMain& host = NewHost();
    EXPECT_EQ(host.GetTriggerKind(), CGdTriggerBase::TRIGGER_SCRIPT);
    EXPECT_TRUE(ScriptMainSteppedEveryStep(host));
    EXPECT_TRUE(CGdIdAdministration::GetInstance().HasListener(&host));
    EXPECT_EQ(host.GetNextStateMachineId(), 0u);
    EXPECT_FALSE(host.IsVisualTimerActive());
    CScriptMain::Destroy();
    EXPECT_EQ(CScriptMain::Get(), nullptr);
    // Either no every-step entry or an empty one is accepted. The count is tested first because
    // at() throws on a missing key.
    EXPECT_EQ(CGdTriggerManager::GetInstance().GetSchedule().count(CGdTriggerManager::kEveryStep) &&
                  !CGdTriggerManager::GetInstance().GetSchedule().at(CGdTriggerManager::kEveryStep).empty(),
              false);
}

TEST_F(ScriptMainTest, MachinesByNameTakeTheNextIdAndReplaceTheirNamesake) {
    CScriptMain& host = NewHost();
    CScriptStateMachine* firstB = host.CreateStateMachine("b", 0);
    // The id is checked at once: the second "b" below replaces this machine, and the pointer must
    // not be used after that.
    EXPECT_EQ(firstB->GetId(), 0u);
    host.CreateStateMachine("a", 0);
    host.CreateStateMachine("b", 0);
    ASSERT_EQ(ScriptMainMachineNames(host), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(host.GetStateMachines().at("a")->GetId(), 1u);
    // Ids are handed out in order of creation and not reused: the first "b" took 0, "a" took 1, so
    // the new "b" gets 2, and a search for 0 finds nothing.
    EXPECT_EQ(host.GetStateMachines().at("b")->GetId(), 2u);
    EXPECT_EQ(host.FindStateMachine(0), nullptr);
    EXPECT_EQ(host.FindStateMachine(2), host.GetStateMachines().at("b").get());
    host.DeleteStateMachine("B");  // names are exact
    EXPECT_EQ(host.GetStateMachines().size(), 2u);
    host.DeleteStateMachine("b");
    EXPECT_EQ(ScriptMainMachineNames(host), (std::vector<std::string>{"a"}));
}

TEST_F(ScriptMainTest, StepSweepsOneFinishedMachineThePerStepLastInNameOrder) {
    CScriptMain& host = NewHost();
    // Each of these three holds a single state named "final" and counts as finished from the
    // start, so which one goes depends on the name order alone.
    for (const char* name : {"x", "y", ""}) host.CreateStateMachine(name, 0)->AddState("final");
    host.CreateStateMachine("w", 0);  // no state yet: not finished
    RunStep(1);
    // One machine goes per step. Of the finished "", "x" and "y" the last by name is "y"; step 2
    // then takes "x".
    EXPECT_EQ(ScriptMainMachineNames(host), (std::vector<std::string>{"", "w", "x"}));
    RunStep(2);
    EXPECT_EQ(ScriptMainMachineNames(host), (std::vector<std::string>{"", "w"}));
    RunStep(3);
    // The empty name counts as nothing finished.
    EXPECT_EQ(ScriptMainMachineNames(host), (std::vector<std::string>{"", "w"}));
}

TEST_F(ScriptMainTest, SayDelayCountsDownToZero) {
    CScriptMain& host = NewHost();
    host.SetSayDelay(2);
    // The delay of 2 gives 1, then 0, and stays at 0; the value is unsigned, so one more decrement
    // would wrap to a huge number.
    for (uint32_t expected : {1u, 0u, 0u}) {
        RunStep(CGdTriggerManager::GetInstance().GetStep() + 1);
        EXPECT_EQ(host.GetSayDelay(), expected);
    }
}

TEST_F(ScriptMainTest, VisualTimerCountsDownInSecondsAndStopsAfterItsEnd) {
    CScriptMain& host = NewHost();
    ScriptMainRecordingListener listener("L", log);
    host.AddListener(&listener, "timer");
    CGdTriggerManager::GetInstance().SetStep(100);
    host.StartVisualTimer(3);
    host.StartVisualTimer(9);  // ignored while running
    // Ten steps make a second: started at step 100 with 3 seconds, the timer ends at 100 + 3 * 10
    // = 130. The ignored second start would have given 190.
    EXPECT_EQ(host.GetVisualTimerEnd(), 130u);
    EXPECT_TRUE(host.IsVisualTimerActive());
    std::vector<std::string> expected = {"L StartVisualTimer 3"};
    // One update is expected per step up to and including the end, with the seconds rounded down:
    // step 101 gives 29 / 10 = 2, step 121 gives 9 / 10 = 0.
    for (uint32_t step = 101; step <= 130; ++step)
        expected.push_back("L VisualTimerUpdate " + std::to_string((130 - step) / 10));
    // The stop comes at step 131, one past the end, and step 132 must add nothing more.
    expected.push_back("L StopVisualTimer 0");  // the seconds last sent
    for (uint32_t step = 101; step <= 132; ++step) RunStep(step);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(log[1], "L VisualTimerUpdate 2");
    EXPECT_EQ(log[21], "L VisualTimerUpdate 0");  // step 121
    EXPECT_FALSE(host.IsVisualTimerActive());

    log.clear();
    host.DisplayVisualText("hurry");
    host.StartVisualTimer(1);
    // No step has run since the start, so the seconds last sent are those of StartVisualTimer, and
    // the stop reports 1.
    host.StopVisualTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"L DisplayVisualText hurry", "L StartVisualTimer 1",
                                             "L StopVisualTimer 1"}));
}

TEST_F(ScriptMainTest, ConstructionDeletesTheScriptLogs) {
    const char* names[] = {"ScriptLog.txt", "ScriptLogVars.txt", "ScriptLogQuests.txt"};
    // The second round starts without the files, so a missing log must not make the construction
    // fail.
    for (bool present : {true, false}) {
        SCOPED_TRACE(present);
        if (present) {
            for (const char* name : names) {
                fs::create_directories(ScriptMainDiagPath(name).parent_path());
                // The temporary stream closes at the end of the statement, so the file is no
                // longer held open when the host deletes it.
                std::ofstream(ScriptMainDiagPath(name)) << "old";
            }
        }
        NewHost();
        for (const char* name : names) EXPECT_FALSE(fs::exists(ScriptMainDiagPath(name))) << name;
        CScriptMain::Destroy();
    }
}

TEST_F(ScriptMainTest, AnUndeletableLogFailsTheConstructionAndLeavesNoRegistration) {
    const fs::path blocker = ScriptMainDiagPath("ScriptLogVars.txt");
    // A folder with a file inside stands where the log should be; deleting a single file cannot
    // remove it, so the constructor fails partway through.
    fs::create_directories(blocker);
    std::ofstream(blocker / "inside") << "x";
    try {
        CScriptMain::Create();
        ADD_FAILURE() << "no exception";
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 9);
    }
    // Taken away before the remaining checks. Left in place, it would make the construction of the
    // next test's host fail too.
    fs::remove_all(blocker);
    EXPECT_EQ(CScriptMain::Get(), nullptr);
    const auto& schedule = CGdTriggerManager::GetInstance().GetSchedule();
    // The schedule holds plain trigger pointers. An entry left by a host that failed to construct
    // would be called on the next run of the clock.
    EXPECT_TRUE(!schedule.count(CGdTriggerManager::kEveryStep) || schedule.at(CGdTriggerManager::kEveryStep).empty());
}

TEST_F(ScriptMainTest, VariablesOfTheGlobalScriptData) {
    CScriptMain& host = NewHost();
    // Only the leading digits of "12abc" are used, giving the integer 12 and an empty string
    // value. The plain number "7" below sets both the integer and the string.
    host.SetVariable("x", "12abc", "");
    const CRPGScriptVariable* x = host.GetScriptData().GetVariable("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetType(), CRPGScriptVariable::TYPE_INTEGER);
    EXPECT_EQ(x->GetIntegerValue(), 12);
    EXPECT_EQ(x->GetStringValue(), "");
    // The pointer x is read again after this call, so setting an existing variable must change it
    // in place rather than replace it.
    host.SetVariable("x", "7", "");
    EXPECT_EQ(x->GetIntegerValue(), 7);
    EXPECT_EQ(x->GetStringValue(), "7");

    host.AddIntVariable("n", 3);
    host.AddIntVariable("n", 4);  // an existing variable stays
    host.AddStringVariable("s", "text");
    EXPECT_EQ(host.GetScriptData().GetVariable("n")->GetIntegerValue(), 3);
    EXPECT_EQ(host.GetScriptData().GetVariable("s")->GetType(), CRPGScriptVariable::TYPE_STRING);
    EXPECT_EQ(host.GetScriptData().GetVariable("s")->GetStringValue(), "text");

    host.AddVariableMask("n");
    EXPECT_EQ(host.GetScriptData().GetSelectedNames(), (std::vector<std::string>{"n"}));
    // Clearing empties the selection, while the mask text that was added last can still be read.
    host.ClearVariableMask();
    EXPECT_TRUE(host.GetScriptData().GetSelectedNames().empty());
    EXPECT_EQ(host.GetScriptData().GetVariableMask(), "n");
}

TEST_F(ScriptMainTest, AnOwnerTagThatNamesNoPlayerChangesNothing) {
    CScriptMain& host = NewHost();
    auto* figure = new ScriptMainTestEntity(CGdEntity::CATEGORY_FIGURE);
    CGdIdAdministration::GetInstance().AddEntity(figure);
    CGdIdAdministration::GetInstance().AddTag("guard", figure->GetID());
    // "guard" is a known tag, but of a figure without a player; "nobody" is no tag at all. In
    // neither case may the value fall back to the global script data, which is where an empty
    // owner sends it.
    for (const char* owner : {"guard", "nobody"}) {
        host.SetVariable("x", "5", owner);
        EXPECT_EQ(host.GetScriptData().GetVariable("x"), nullptr) << owner;
    }
}

TEST_F(ScriptMainTest, UnitLootIsAddedAndRemovedByItemKey) {
    CScriptMain& host = NewHost();
    host.AddUnitInformation("Guard", {});
    host.AddUnitLoot("guard", 1, 7, 8, 1);  // X
    host.AddUnitLoot("GUARD", 2, 9, 9, 1);  // Y
    host.AddUnitLoot("guard", 1, 7, 8, 2);  // X X
    // Tags are matched without regard to case, so the three calls fill one list: X, Y, X, X.
    ASSERT_EQ(host.GetUnitInformation("gUaRd")->Loot.size(), 4u);
    host.RemoveUnitLoot("guard", 7, 8, 2);
    // Removal matches the two item numbers, here 7 and 8, and works from the front: X Y X X loses
    // its first two X and leaves Y X. Taken from the back it would leave X Y.
    const std::vector<CScriptMain::SUnitLoot> expected = {{2, 9, 9, 0, 0}, {1, 7, 8, 0, 0}};
    EXPECT_EQ(host.GetUnitInformation("guard")->Loot, expected);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ScriptMainTest, UnitLootStopsAtWhatItsRecordCanCountAndTheRecordReadsBack) {
    CScriptMain& host = NewHost();
    host.AddUnitInformation("guard", {});
    host.AddUnitLoot("guard", 1, 7, 8, 250);
    host.AddUnitLoot("guard", 2, 9, 9, 0xFFFFFFFFu);  // a script's count: no four billion slots
    const CScriptMain::SUnitInformation& information = *host.GetUnitInformation("guard");
    // The record counts loot in one byte, so the list stops at 255: 250 entries of the first kind
    // and only 5 of the second.
    ASSERT_EQ(information.Loot.size(), 255u);
    EXPECT_EQ(information.Loot.back(), (CScriptMain::SUnitLoot{2, 9, 9, 0, 0}));

    // A placed figure's own loot list may be longer: the record keeps what its count byte can say.
    CScriptMain::SUnitInformation many;
    // Filled directly, past the limit that AddUnitLoot keeps, so that Save has to cut the list
    // itself.
    many.Loot.assign(300, CScriptMain::SUnitLoot{1, 2, 3, 4, 5});
    CBaseMemoryStreamOutput out;
    many.Save(out);
    const std::string bytes(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CScriptMain::SUnitInformation back;
    back.Load(in, 1);
    // Nothing may remain after the load. If all 300 entries were written behind a smaller count,
    // the surplus would be left here and be taken for the next record. An unknown length counts as
    // 1 and fails the check.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    EXPECT_EQ(back.Loot.size(), 255u);
}

TEST_F(ScriptMainTest, AMissingUnitInformationIsReportedAndNothingIsTouched) {
    CScriptMain& host = NewHost();
    EXPECT_EQ(host.GetUnitInformation("ghost"), nullptr);
    host.AddUnitLoot("ghost", 1, 2, 3, 1);
    host.RemoveUnitLoot("ghost", 2, 3, 1);
    // One box for each of the three calls: the lookup, the adding and the removing each report the
    // missing tag.
    ASSERT_EQ(boxes.Requests().size(), 3u);
    EXPECT_EQ(boxes.Requests()[0].title, "Critical Error");
    EXPECT_NE(boxes.Requests()[0].text.find("FigureRespawn: ScriptTag ghost can not be respawned, missing "
                                            "UnitInformation."),
              std::string::npos);
    // A failed lookup must not insert an empty entry under the tag.
    EXPECT_TRUE(host.GetUnitInformationMap().empty());
}

TEST_F(ScriptMainTest, TeamChangesAndNewTagsOfTheIdAdministration) {
    CScriptMain& host = NewHost();
    host.AddUnitInformation("GUARD", {});
    // AddEntity passes the figure to the id administration, so the test does not delete it.
    auto* figure = new ScriptMainTestEntity(CGdEntity::CATEGORY_FIGURE);
    CGdIdAdministration::GetInstance().AddEntity(figure);
    new CGdAspectNPCTag(*figure, "guard");
    figure->team = 4;
    host.OnTeamChange(figure, 0);
    // The new owner comes from the entity's GetTeam, 4, and not from the second argument, which is
    // 0.
    EXPECT_EQ(host.GetUnitInformation("guard")->Player, 4u);
    host.OnTagAdded("again", figure->GetID());
    // The id stands in the list twice although the test reports a tag by hand only once; repeated
    // entries are kept, not merged.
    EXPECT_EQ(host.GetPendingTaggedEntities(), (std::vector<uint32_t>{figure->GetID(), figure->GetID()}));
}

TEST_F(ScriptMainTest, MapsCarryNoScriptChunkAndLoadAsANewHost) {
    CScriptMain& host = NewHost();
    host.AddIntVariable("kept", 1);
    const std::string map = ScriptMainSaveFile(host, 1);
    EXPECT_EQ(ScriptMainChunkPayload(map), "");
    ScriptMainLoadFile(ScriptMainSaveFile(*CScriptMain::Get(), 2), 1);  // kind 1: the chunk is not read
    // Get() is asked again because the load has put a new host in place of the one that held
    // "kept".
    EXPECT_EQ(CScriptMain::Get()->GetScriptData().GetVariable("kept"), nullptr);
    EXPECT_TRUE(ScriptMainSteppedEveryStep(*CScriptMain::Get()));
}

TEST_F(ScriptMainTest, SaveGameChunkRoundTripsByteForByte) {
    CScriptMain& host = NewHost();
    host.AddIntVariable("count", 3);
    host.AddStringVariable("name", "Arin");
    host.GetScriptData().GetTimeStamps()["stamp"] = CRPGScriptData::SRPGScriptTimeStamp("stamp", 17);
    CScriptMain::SUnitInformation guard;
    guard.Angle = 1.5f;
    guard.Level = 12;
    guard.Player = 2;
    guard.PlayerKit = "pk_kit1";
    guard.Unit = CResUnitID(40, 1);
    guard.Loot = {{1, 7, 8, 3, 4}};
    host.AddUnitInformation("guard", guard);
    host.CreateStateMachine("m", 1)->AddState("s");
    host.CreateStateMachine("n", 0);
    // The step is fixed before the timer starts, since the end is stored as an absolute step: 50 +
    // 4 * 10 = 90. The loaded host must report the same 90.
    CGdTriggerManager::GetInstance().SetStep(50);
    host.StartVisualTimer(4);
    host.SetPlatformScriptPath("maps\\level\\script\\_level.lua");

    const std::string file = ScriptMainSaveFile(host, 2);
    const std::string payload = ScriptMainChunkPayload(file);
    ASSERT_FALSE(payload.empty());
    // The first payload byte is the chunk version, which the reader uses to choose the layout.
    EXPECT_EQ(payload[0], 2);
    ScriptMainLoadFile(file, 2);
    CScriptMain& loaded = *CScriptMain::Get();
    // Saving the loaded host again must give the same bytes. This catches a field that is written
    // but not read back, even where no getter below looks at it.
    EXPECT_EQ(ScriptMainChunkPayload(ScriptMainSaveFile(loaded, 2)), payload);
    EXPECT_EQ(loaded.GetUnitInformation("GUARD")->Loot, guard.Loot);
    EXPECT_EQ(ScriptMainMachineNames(loaded), (std::vector<std::string>{"m", "n"}));
    // Machines "m" and "n" took ids 0 and 1. The counter is saved as well, so new machines go on
    // at 2.
    EXPECT_EQ(loaded.GetNextStateMachineId(), 2u);
    EXPECT_TRUE(loaded.IsVisualTimerActive());
    EXPECT_EQ(loaded.GetVisualTimerEnd(), 90u);
    EXPECT_TRUE(ScriptMainSteppedEveryStep(loaded));
}

TEST_F(ScriptMainTest, OlderChunkVersionsAreRead) {
    struct SCase {
        uint8_t version;
        bool loot;
    };
    // Version 1 has an extra byte in front of the player number and a loot list behind the unit;
    // version 0 has neither. Both lack the platform script path, the save game version and the
    // patch flag that version 2 carries.
    for (const SCase& c : {SCase{1, true}, SCase{0, false}}) {
        SCOPED_TRACE(int(c.version));
        FmtBlobWriter blob;
        blob.U8(c.version);
        ScriptMainEmptyDataAndTimer(blob).U16(1).Str("guard");
        if (c.version >= 1) blob.U8(0);
        blob.U32(3).Str("pk_kit2").U32(9).F32(0.5f).U32(40).U32(1);
        if (c.loot) blob.U8(1).U8(2).U32(7).U32(8).U16(1).U32(0);
        // The machine count follows the unit informations directly, because these versions have no
        // patch flag in between.
        ScriptMainMachineRecord(blob.U16(1), 4, "old");
        ScriptMainEveryStepRecord(blob.U32(5));
        ScriptMainLoadFile(ScriptMainChunkFile(blob.Data()), 2);
        CScriptMain& host = *CScriptMain::Get();
        const CScriptMain::SUnitInformation* guard = host.GetUnitInformation("GUARD");
        ASSERT_NE(guard, nullptr);
        EXPECT_EQ(guard->Player, 3u);
        EXPECT_EQ(guard->PlayerKit, "pk_kit2");
        EXPECT_EQ(guard->Level, 9u);
        EXPECT_EQ(guard->Angle, 0.5f);
        EXPECT_EQ(guard->Loot.size(), c.loot ? 1u : 0u);
        EXPECT_EQ(ScriptMainMachineNames(host), (std::vector<std::string>{"old"}));
        EXPECT_EQ(host.GetNextStateMachineId(), 5u);
        // These versions store no path, so it must come out empty.
        EXPECT_EQ(host.GetPlatformScriptPath(), "");
        EXPECT_TRUE(ScriptMainSteppedEveryStep(host));
    }
}

TEST_F(ScriptMainTest, AnUnknownChunkVersionIsRefused) {
    CScriptMain::Create();
    // Version 3 is one past the newest layout. Forty zero bytes follow it, so the chunk does not
    // simply end behind the version byte.
    EXPECT_THROW(ScriptMainLoadFile(ScriptMainChunkFile(FmtBlobWriter().U8(3).Zeros(40).Data()), 2),
                 std::runtime_error);
    // The host created above is gone as well: after a refused load there is no host, rather than
    // an old or a half-read one.
    EXPECT_EQ(CScriptMain::Get(), nullptr);
}

TEST_F(ScriptMainTest, AMachineCountBeyondTheRecordsEndsAtTheChunkTail) {
    for (uint32_t flag : {0u, 1u}) {
        SCOPED_TRACE(flag);
        FmtBlobWriter blob;
        blob.U8(2).Str("").U32(2).U32(2);
        ScriptMainEmptyDataAndTimer(blob).U16(0).U32(flag).U16(flag ? 0 : 3);  // 0 - 1 wraps to 65535
        // With the flag clear the count says 3 but only two records follow, so the third read
        // meets the chunk tail. With the flag set, the count of 0 loses one for the patch place
        // and no record follows at all.
        if (!flag) {
            ScriptMainMachineRecord(blob, 0, "a");
            ScriptMainMachineRecord(blob, 1, "b");
        }
        ScriptMainEveryStepRecord(blob.U32(7));
        ScriptMainLoadFile(ScriptMainChunkFile(blob.Data()), 2);
        EXPECT_EQ(ScriptMainMachineNames(*CScriptMain::Get()).size(), flag ? 0u : 2u);
        // The 7 is the first value of the tail. Reading it correctly shows that the search for
        // further machines consumed none of it.
        EXPECT_EQ(CScriptMain::Get()->GetNextStateMachineId(), 7u);
        EXPECT_TRUE(ScriptMainSteppedEveryStep(*CScriptMain::Get()));
    }
}

namespace {
// A save game whose platform script lies in a folder named with quotes and a bracket, beside a save-game patch
// script; the stub GdsBase.lua's DoScript runs the file it is given and notes its arguments.
class ScriptMainPatchTest : public ScriptMainTest {
protected:
    // The base fixture and the members dir and home are constructed before this body, so the
    // singletons and the temporary folder are ready when the files are written. No host exists
    // yet; each test loads one once the scripts are in place.
    ScriptMainPatchTest() {
        const fs::path base = fs::current_path() / "base" / "script" / "GDS";
        fs::create_directories(base);
        // The stub sets its globals before it runs the file, so they can be read even when the
        // patch script fails.
        std::ofstream(base / "GdsBase.lua") << "function DoScript(t)\n"
                                               "  patchFile = t.sScriptFile\n"
                                               "  patchTag = t.sScriptTag\n"
                                               "  patchVersion = t.iSavegameVersionMajor .. '.' .. t.iSavegameVersionMinor\n"
                                               "  dofile(t.sScriptFile)\n"
                                               "end\n";
        // Relative to the working folder: scripts read files of the data only.
        m_Folder = "it's \"q\" ]]";
        // The name holds both kinds of quotes and a closing long bracket. A path put into Lua text
        // without escaping would end the string early in whichever of these forms it was written.
        fs::create_directories(m_Folder);
        // Counts its own runs, so a result of 1 shows that the patch ran, and ran exactly once.
        WritePatch("patchRuns = (patchRuns or 0) + 1\n");
    }
    // Opening the stream truncates the file, so a test can replace the script written by the
    // constructor before it loads.
    void WritePatch(const std::string& text) { std::ofstream(m_Folder / CScriptMain::kPatchScriptName) << text; }
    std::string PatchPath() const { return (m_Folder / CScriptMain::kPatchScriptName).string(); }
    // Chunk 4000 of version 2 with the platform script in the patch folder, the patch flag and these machines.
    std::string Chunk(uint32_t patchFlag, uint16_t count, const std::vector<std::string>& machines) const {
        FmtBlobWriter blob;
        // The two numbers behind the path are the save game version, which the patch script
        // receives as "2.1".
        blob.U8(2).Str((m_Folder / "_level.lua").string()).U32(2).U32(1);
        // The count is passed separately from the names, so a test can state one more machine than
        // it writes, as a set patch flag requires.
        ScriptMainEmptyDataAndTimer(blob).U16(0).U32(patchFlag).U16(count);
        uint32_t id = 0;
        for (const std::string& name : machines) ScriptMainMachineRecord(blob, id++, name);
        // After the loop id equals the number of machines, which makes it the next free id: two
        // machines took 0 and 1, so 2 is stored.
        ScriptMainEveryStepRecord(blob.U32(id));
        return ScriptMainChunkFile(blob.Data());
    }
    static std::string Global(const char* name) {
        CScriptLuaState& lua = CScriptMain::Get()->GetLuaState();
        // Lua itself turns the value into text, so a number or nil also arrives as a string, and
        // lua_tostring below does not return null for an unset global.
        lua.RunString(std::string("scriptMainProbe = tostring(") + name + ")");
        lua_State* state = lua.GetLuaState();
        lua_getglobal(state, "scriptMainProbe");
        // Copied before the pop, because the characters belong to Lua and may be collected once
        // the value leaves the stack.
        std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    TestTempDir dir;
    // Takes its path from dir, so it must stay declared after it; members are constructed in order
    // of declaration.
    TestScopedHome home{dir.Path()};
    fs::path m_Folder;
};
}  // namespace

TEST_F(ScriptMainPatchTest, ThePatchScriptRunsWithItsPathQuotedBeforeTheRestIsRead) {
    ScriptMainLoadFile(Chunk(0, 0, {}), 2);
    EXPECT_EQ(Global("patchRuns"), "1");
    EXPECT_EQ(Global("patchFile"), PatchPath());
    EXPECT_EQ(Global("patchTag"), "_ScriptSaveGamePatch.lua");
    EXPECT_EQ(Global("patchVersion"), "2.1");
    // The file was written with flag 0. The host sets it to 1 once the patch has run through; a
    // failing patch leaves it at 0.
    EXPECT_EQ(CScriptMain::Get()->GetPatchFlag(), 1u);
    EXPECT_TRUE(boxes.Requests().empty());
}

// A save game of a map opened by its absolute path carries a rooted platform script path: the patch script
// beside it runs, outside the data roots too, and reads the files of its folder.
TEST_F(ScriptMainPatchTest, ThePatchOfAMapOpenedByItsAbsolutePathRuns) {
    TestTempDir elsewhere;
    const std::string folder = (elsewhere.Path() / "Forest" / "script").string();
    // The patch stores what fix.lua returns. Reading 7 later shows both that the patch ran and
    // that it could open a second file beside it.
    elsewhere.WriteFile(std::string("Forest/script/") + CScriptMain::kPatchScriptName,
                        "patchRuns = dofile('" + folder + "/fix.lua')\n");
    elsewhere.WriteFile("Forest/script/fix.lua", "return 7\n");
    FmtBlobWriter blob;
    blob.U8(2).Str(folder + "/_Forest.lua").U32(2).U32(1);
    ScriptMainEmptyDataAndTimer(blob).U16(0).U32(0).U16(0);
    ScriptMainEveryStepRecord(blob.U32(0));
    ScriptMainLoadFile(ScriptMainChunkFile(blob.Data()), 2);
    EXPECT_EQ(Global("patchRuns"), "7");
    EXPECT_EQ(CScriptMain::Get()->GetPatchFlag(), 1u);
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // request for front() to return.
    EXPECT_TRUE(boxes.Requests().empty()) << boxes.Requests().front().text;
}

TEST_F(ScriptMainPatchTest, TheCallTextQuotesThePathWithForwardSlashes) {
    // Backslashes become forward slashes before the quoting, so that Lua does not take them for
    // escapes. The double quote gets a backslash, while the single quote can stand as it is inside
    // a double-quoted string. The arguments 1 and 0 are the save game version.
    EXPECT_EQ(CScriptMain::BuildPatchCall("C:\\maps\\a'b\"c\\_ScriptSaveGamePatch.lua", 1, 0),
              "DoScript{iAppVersionMajor = 2, iAppVersionMinor = 2, iSavegameVersionMajor = 1, "
              "iSavegameVersionMinor = 0, sScriptFile = \"C:/maps/a'b\\\"c/_ScriptSaveGamePatch.lua\", "
              "sScriptTag = \"_ScriptSaveGamePatch.lua\", bPlatformScript = true, iEntityType = 0}");
}

TEST_F(ScriptMainPatchTest, AFailingPatchIsShownAndTheLoadGoesOn) {
    WritePatch("error('broken patch')\n");
    ScriptMainLoadFile(Chunk(0, 1, {"a"}), 2);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Error in _ScriptSaveGamePatch.lua");
    EXPECT_EQ(boxes.Requests()[0].icon, os::MessageBoxIcon::Error);
    EXPECT_EQ(boxes.Requests()[0].buttons, os::MessageBoxButtons::Ok);
    const std::string& text = boxes.Requests()[0].text;
    // rfind with position 0 tests for a prefix: it gives 0 only if the text begins with exactly
    // this file name and heading. The Lua message behind it also carries a position, so it is only
    // searched for.
    EXPECT_EQ(text.rfind("Filename: '" + PatchPath() + "'\nMessage: ", 0), 0u) << text;
    EXPECT_NE(text.find("broken patch"), std::string::npos) << text;
    EXPECT_EQ(CScriptMain::Get()->GetPatchFlag(), 0u);
    // Machine "a" lies behind the point where the patch runs, so its presence shows that the load
    // read on after the error.
    EXPECT_EQ(ScriptMainMachineNames(*CScriptMain::Get()), (std::vector<std::string>{"a"}));
}

// The count holds the machines written plus one place while the flag is set, which the reader takes off.
TEST_F(ScriptMainPatchTest, TheMachineCountHoldsOnePlaceForThePatch) {
    struct SCase {
        const char* what;
        std::vector<std::string> patchMachines;
    };
    // The second name has other case and no extension, so the patch name is recognised inside a
    // machine's name without regard to case. By name it sorts between "a" and "c", so a machine in
    // the middle of the list has to be left out too.
    for (const SCase& c : {SCase{"no patch machine", {}}, SCase{"one", {"_ScriptSaveGamePatch.lua"}},
                           SCase{"two", {"_ScriptSaveGamePatch.lua", "b_scriptsavegamepatch"}}}) {
        SCOPED_TRACE(c.what);
        // The count 3 with the flag set stands for two machines and one place for the patch.
        ScriptMainLoadFile(Chunk(1, 3, {"a", "c"}), 2);
        CScriptMain& host = *CScriptMain::Get();
        ASSERT_EQ(ScriptMainMachineNames(host), (std::vector<std::string>{"a", "c"}));
        ASSERT_EQ(host.GetPatchFlag(), 1u);
        for (const std::string& name : c.patchMachines) host.CreateStateMachine(name, 0);
        const std::string payload = ScriptMainChunkPayload(ScriptMainSaveFile(host, 2));
        ScriptMainLoadFile(ScriptMainChunkFile(payload), 2);
        // The patch machines are left out of the save, and the count must still fit. One that
        // included them, or forgot the reserved place, would make the reader run on into the tail
        // or lose "c".
        EXPECT_EQ(ScriptMainMachineNames(*CScriptMain::Get()), (std::vector<std::string>{"a", "c"}));
        // Machines that are not saved still use up ids: the counter starts at 2 and is saved as 2,
        // 3 or 4 in the three cases.
        EXPECT_EQ(CScriptMain::Get()->GetNextStateMachineId(), 2u + c.patchMachines.size());
    }
}

TEST_F(ScriptMainTest, ListenersHearEventsInOrderOverACopyOfTheList) {
    CScriptMain& host = NewHost();
    ScriptMainRecordingListener l1("L1", log);
    ScriptMainRecordingListener l2("L2", log);
    host.AddListener(&l1, "one");
    host.AddListener(&l2, "two");
    host.CutSceneEnd();
    EXPECT_EQ(log, (std::vector<std::string>{"L1 CutSceneEnd", "L2 CutSceneEnd"}));

    log.clear();
    // Removes the second listener while the first is being told. The second still hears this
    // FadeIn, because the host walks a copy of the list, but not the CutSceneEnd after it.
    l1.onFadeIn = [&] { host.RemoveListener(&l2); };
    host.FadeIn();
    host.CutSceneEnd();
    EXPECT_EQ(log, (std::vector<std::string>{"L1 FadeIn", "L2 FadeIn", "L1 CutSceneEnd"}));

    log.clear();
    l1.onFadeIn = nullptr;
    host.AddListener(&l1, "again");
    ScriptMainRecordingListener absent("X", log);
    host.RemoveListener(&absent);
    // The same listener may be registered twice and then counts twice, so it hears each sound two
    // times below. Removing one that was not added changes nothing.
    EXPECT_EQ(host.GetListenerCount(), 2u);
    CScriptSoundParameters sound;
    sound.File = "bell.wav";
    host.StartSound(sound);
    host.StartSound("horn.wav", 3);
    EXPECT_EQ(log, (std::vector<std::string>{"L1 StartSound bell.wav", "L1 StartSound bell.wav",
                                             "L1 StartSound horn.wav 3", "L1 StartSound horn.wav 3"}));
    // Two removals for two registrations; afterwards nothing may be left that still hears events.
    host.RemoveListener(&l1);
    host.RemoveListener(&l1);
    log.clear();
    host.CutSceneEnd();
    EXPECT_TRUE(log.empty());
}

TEST_F(ScriptMainTest, ScriptActionsReachTheHostsListenersThroughTheGameWorld) {
    CScriptMain& host = NewHost();
    ScriptMainRecordingListener l1("L1", log);
    ScriptMainRecordingListener l2("L2", log);
    IGdScriptMain::Get().AddListener(&l1, "one");
    IGdScriptMain::Get().AddListener(&l2, "two");
    // Here the listener removes itself from within its own callback. Walking the live list at this
    // point could skip the second listener, which must still hear the FadeIn.
    l1.onFadeIn = [&] { host.RemoveListener(&l1); };
    CScriptActionFadeIn().Execute();
    CScriptActionCutSceneEnd().Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"L1 FadeIn", "L2 FadeIn", "L2 CutSceneEnd"}));
    CScriptMain::Destroy();
    log.clear();
    CScriptActionCutSceneEnd().Execute();  // no host: told to nobody
    EXPECT_TRUE(log.empty());
}

TEST_F(ScriptMainTest, TutorialQueriesAnswerZeroWithoutAnInterface) {
    CScriptMain& host = NewHost();
    // Without an interface the queries answer 0, and an order such as TutorialSay is dropped; it
    // does not turn up once an interface is set.
    EXPECT_EQ(host.TutorialGetSkillPointsLeft("pl_Human", 0, 0), 0);
    EXPECT_EQ(host.TutorialAvatarHasMinLevel("pl_Human", 3), 0);
    host.TutorialSay(1, "a", "b", 0, 0);

    ScriptTestTutorial tutorial;
    host.SetTutorial(&tutorial);
    struct SCase {
        uint32_t minimum;
        int32_t expected;
    };
    // The answer is 1 when the points reach the minimum: 5 is met and 6 is not. The largest value
    // must be compared unsigned; taken as -1 it would be met by any number of points.
    for (const SCase& c : {SCase{0, 1}, SCase{5, 1}, SCase{6, 0}, SCase{0xFFFFFFFFu, 0}})
        EXPECT_EQ(host.TutorialGetSkillPointsLeft("pl_Human", 0, c.minimum), c.expected) << c.minimum;
    // The level query hands back the number 3 itself rather than a plain yes or no.
    EXPECT_EQ(host.TutorialAvatarHasMinLevel("pl_Human", 3), 3);
    host.TutorialSay(7, "line", "b", 0, 0);
    EXPECT_EQ(tutorial.orders, (std::vector<std::string>{"TutorialSay(7,line,b,0,0)"}));
}

TEST_F(ScriptMainTest, ReloadStartsAFreshHostForTheSameMap) {
    CScriptMain& host = NewHost();
    // Gives the host the map path that Reload carries over to its successor. Machines and
    // listeners are not carried over, and the host reference must not be used after the reload.
    host.PostScriptLoad("maps\\level");
    host.CreateStateMachine("m", 0);
    ScriptMainRecordingListener listener("L", log);
    host.AddListener(&listener, "L");
    CScriptMain::Reload();
    ASSERT_NE(CScriptMain::Get(), nullptr);
    EXPECT_EQ(CScriptMain::Get()->GetMapPath(), "maps\\level");
    EXPECT_TRUE(CScriptMain::Get()->GetStateMachines().empty());
    EXPECT_EQ(CScriptMain::Get()->GetListenerCount(), 0u);
}

TEST_F(ScriptMainTest, ScriptCheatsRunTheNamedGlobalFunctionAndLogItsErrors) {
    CScriptMain& host = NewHost();
    lua_State* state = host.GetLuaState().GetLuaState();
    // Level 0 in error() keeps the script position out of the message, so the log line can be
    // matched as the plain word "boom".
    host.GetLuaState().RunString(
        "calls = '' function Cheat(a, b) calls = calls .. a .. '|' .. b .. ';' end "
        "function Fails() error('boom', 0) end notAFunction = 5");
    // Removes what earlier runs logged, so that the text found below comes from this test.
    std::filesystem::remove(ScriptTestLogPath());
    // The stack height is remembered in order to show later that failed calls leave neither a
    // function, an argument nor an error message behind.
    const int top = lua_gettop(state);
    auto calls = [state] {
        lua_getglobal(state, "calls");
        std::string text = lua_tostring(state, -1);
        lua_pop(state, 1);
        return text;
    };

    // Cheat 1 passes the player's tag, cheat 4 an empty one.
    IGdScriptMain::Get().RunFunction("Cheat", "x", "pl_Human");
    IGdScriptMain::Get().RunFunction("Cheat", "y", "");
    EXPECT_EQ(calls(), "x|pl_Human;y|;");

    // Errors go to the script log and end only that call; a name is never run as Lua text.
    for (const char* name : {"Fails", "Missing", "notAFunction", "Cheat('z', 'w') --"})
        IGdScriptMain::Get().RunFunction(name, "v", "t");
    EXPECT_EQ(calls(), "x|pl_Human;y|;");
    EXPECT_EQ(lua_gettop(state), top);
    const std::string logText = ScriptTestLog();
    EXPECT_NE(logText.find("RunFunction 'Fails': boom"), std::string::npos) << logText;
    // Only the beginning of these lines is checked, as the wording of the message behind the name
    // is not part of the test.
    for (const char* name : {"'Missing': ", "'notAFunction': ", "'Cheat('z', 'w') --': "})
        EXPECT_NE(logText.find(std::string("RunFunction ") + name), std::string::npos) << logText;
    EXPECT_TRUE(boxes.Requests().empty());

    CScriptMain::Destroy();
    IGdScriptMain::Get().RunFunction("Cheat", "x", "");  // no host: nothing to run
}

namespace {
// Unlike ScriptMainTest, this fixture creates neither host nor managers; the CGdMain object in the
// test brings the host into being and takes it away.
class ScriptMainRootTest : public ::testing::Test {
protected:
    TestMessageBoxRecorder boxes;
};

// Saves through the root object instead of the host, so it also covers whether the root passes the
// mode on to the script data. The writer is again closed before the buffer is copied.
std::string ScriptMainRootSave(CGdMain& main, int mode) {
    CBaseMemoryStreamOutput file;
    {
        CCnkFileOutput writer(&file, 1, 1, false);
        main.Save(writer, mode);
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}
}  // namespace

TEST_F(ScriptMainRootTest, TheGameDataRootMakesAndDropsTheHost) {
    std::string saveGame;
    std::string map;
    {
        // The block ends the root before the checks that follow, because the host's lifetime is
        // bound to it.
        CGdMain main(256, 256);
        ASSERT_NE(CScriptMain::Get(), nullptr);
        EXPECT_TRUE(IGdScriptMain::Get().Exists());
        CScriptMain::Get()->AddIntVariable("kept", 5);
        saveGame = ScriptMainRootSave(main, 2);
        map = ScriptMainRootSave(main, 1);
    }
    EXPECT_EQ(CScriptMain::Get(), nullptr);
    EXPECT_FALSE(IGdScriptMain::Get().Exists());
    EXPECT_FALSE(ScriptMainChunkPayload(saveGame).empty());
    EXPECT_TRUE(ScriptMainChunkPayload(map).empty());
    struct SCase {
        const std::string* file;
        int mode;
        bool kept;
    };
    // Each file is loaded in the mode it was saved in. The save game brings the variable "kept"
    // back, while the map, which has no script chunk, gives a host without it.
    for (const SCase& c : {SCase{&saveGame, 2, true}, SCase{&map, 1, false}}) {
        SCOPED_TRACE(c.mode);
        CCnkFileInput input(
            std::make_unique<CBaseMemoryStreamInput>(c.file->data(), uint32_t(c.file->size()), true), "level.map");
        CGdMain main(input, c.mode, 1, nullptr, 0);
        ASSERT_NE(CScriptMain::Get(), nullptr);
        EXPECT_EQ(CScriptMain::Get()->GetScriptData().GetVariable("kept") != nullptr, c.kept);
    }
    // Each root was destroyed at the end of its loop pass, and a host made by loading must go with
    // it just like one made for a new map.
    EXPECT_EQ(CScriptMain::Get(), nullptr);
}
