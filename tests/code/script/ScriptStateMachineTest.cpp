/*
 * Drives script state machines through a process-wide CScriptMain host and checks which
 * transitions fire, in what order, and what survives a save and a load. Recording conditions and
 * actions append to one global event list, so comparing that list proves order as well as
 * occurrence. The fixture registers loaders for these doubles before it creates the host, and puts
 * the former loaders back afterwards. Some tests advance the step clock and let the host update
 * its machines, others call a machine, state or transition directly. A reload replaces the host,
 * so ids, payloads and dumps are taken before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "OsPath.h"
#include "ScriptAction.h"
#include "ScriptCondition.h"
#include "ScriptFactory.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "TestMessageBox.h"

namespace {
namespace fs = std::filesystem;

// What the test conditions and actions did, in order ("update C1", "due D", "run A1").
std::vector<std::string> g_StateMachineEvents;

// Holds while `hold` is set; records its updates. Record: the base record, u8 0, name, u8 hold.
class StateMachineTestCondition : public CScriptCondition {
public:
    // The fixture registers StateMachineLoadTestCondition under this id, so a stored 8 becomes
    // this class. The handwritten records further down spell out the 8 and have to change with it.
    static constexpr std::uint32_t kTypeId = 8;
    StateMachineTestCondition(std::string label, bool holds)
        : CScriptCondition(kTypeId), name(std::move(label)), hold(holds) {}
    // The base constructor consumes its part of the record first, so the reads below start at this
    // class's own version byte. Their order has to mirror Save.
    StateMachineTestCondition(CBaseStreamInput& in) : CScriptCondition(kTypeId, in) {
        std::uint8_t version = 0, holds = 0;
        in >> version >> name >> holds;
        // A nonzero byte of whatever value counts as true; Save writes back just 0 or 1.
        hold = holds != 0;
    }
    // Takes the value afresh from hold, so a value forced in with SetValue lasts only until the
    // next update. The event is noted for a false result too, which lets a test see how far a list
    // of conditions was worked through.
    void Update() override {
        BeginUpdate();
        SetValue(hold ? 1 : 0);
        g_StateMachineEvents.push_back("update " + name);
    }
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override {
        // The base part must come first, because the loading constructor hands the stream to the
        // base before it reads its own fields.
        CScriptCondition::Save(out, links);
        out << std::uint8_t(0) << name << std::uint8_t(hold ? 1 : 0);
    }
    // A wrapping condition puts this text inside its own: NOT around "c2" gives "NOT( Test( c2 );
    // );", which the round trip test looks for in the dump.
    void WriteDescription(CBaseStreamTextOutput& out) const override { out << "Test( " << name << " );"; }

    // Public, because tests cast a loaded base object back to this class and read the name to
    // identify it.
    std::string name;
    bool hold;
};

// A delayed condition that never holds and notes when it is made due.
class StateMachineTestDelayed : public CScriptDelayedCondition {
public:
    explicit StateMachineTestDelayed(std::string name) : CScriptDelayedCondition(45), m_Name(std::move(name)) {}
    // Notes the call before handing it on, so "due D" stands ahead of whatever follows, and the
    // base still does its own work.
    void MakeDue() override {
        g_StateMachineEvents.push_back("due " + m_Name);
        CScriptDelayedCondition::MakeDue();
    }
    void Update() override {
        g_StateMachineEvents.push_back("update " + m_Name);
        CScriptDelayedCondition::Update();
    }

private:
    std::string m_Name;
};

// Notes its runs. Record: the base record, name.
class StateMachineTestAction : public CScriptAction {
public:
    // Zero is an ordinary type id here: the fixture registers the loader for it like for another
    // id.
    static constexpr std::uint32_t kTypeId = 0;
    explicit StateMachineTestAction(std::string label) : CScriptAction(kTypeId), name(std::move(label)) {}
    // Unlike the test condition, this record has no version byte of its own; the name follows
    // straight after the base part.
    explicit StateMachineTestAction(CBaseStreamInput& in) : CScriptAction(kTypeId, in) { in >> name; }
    void Execute() override { g_StateMachineEvents.push_back("run " + name); }
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override {
        CScriptAction::Save(out, links);
        out << name;
    }
    // The name goes into the feed after the base's part, so two actions that differ in name alone
    // give different feeds.
    void Crc(CBaseStreamOutput& out) const override {
        CScriptAction::Crc(out);
        out << name;
    }
    std::string name;
};

// The signature is fixed by the loader table. The type id and the links go unused, since the class
// brings its own id and its record refers to nothing else.
std::unique_ptr<CScriptCondition> StateMachineLoadTestCondition(std::uint32_t, CBaseStreamInput& in,
                                                                CGdListenerLoadSaveLoad*) {
    return std::make_unique<StateMachineTestCondition>(in);
}

// Stands for a condition whose record ends with its type id.
std::unique_ptr<CScriptCondition> StateMachineLoadBareCondition(std::uint32_t typeId, CBaseStreamInput&,
                                                                CGdListenerLoadSaveLoad*) {
    return std::make_unique<CScriptCondition>(typeId);
}

std::unique_ptr<CScriptAction> StateMachineLoadTestAction(CBaseStreamInput& in) {
    return std::make_unique<StateMachineTestAction>(in);
}

// Returns the concrete type rather than the base, so a test can keep a typed raw pointer before it
// moves ownership into a transition.
std::unique_ptr<StateMachineTestCondition> StateMachineCondition(const std::string& name, bool holds) {
    return std::make_unique<StateMachineTestCondition>(name, holds);
}

std::unique_ptr<StateMachineTestAction> StateMachineAction(const std::string& name) {
    return std::make_unique<StateMachineTestAction>(name);
}

std::string StateMachineBytes(const CBaseMemoryStreamOutput& out) {
    // The explicit length keeps zero bytes inside the binary data; building from the pointer alone
    // would stop at the first one. The result is a copy that outlives the stream.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

std::string StateMachineDump(const CScriptStateMachine& machine) {
    CBaseStringTextOutput text;
    machine.DebugDump(text);
    return text.GetText();
}

// Chunk 4000 of `host` written into a save game and read back as the new process-wide host.
void StateMachineSaveAndReload(CScriptMain& host) {
    CBaseMemoryStreamOutput file;
    {
        // The inner block destroys the writer before the bytes are copied, so anything it still
        // writes on closing is included.
        CCnkFileOutput writer(&file, 1, 1, false);
        host.Save(writer, 2, nullptr);
    }
    const std::string bytes = StateMachineBytes(file);
    // bytes is declared before input and therefore destroyed after it, so the data stays valid for
    // as long as the reader can use it.
    CCnkFileInput input(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "save");
    CScriptMain::CreateOrLoad(input, 2, nullptr);
}

// Saves the host and opens the chunk again through the reader, so that two saves can be compared
// by the chunk's content alone, without the framing of the file around it.
std::string StateMachineChunkPayload(CScriptMain& host) {
    CBaseMemoryStreamOutput file;
    {
        CCnkFileOutput writer(&file, 1, 1, false);
        host.Save(writer, 2, nullptr);
    }
    const std::string bytes = StateMachineBytes(file);
    CCnkFileInput input(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "save");
    CBaseMemoryStreamInput* in = input.OpenChunk(CScriptMain::kChunk, 0, CScriptMain::kChunkVersion);
    // The stream reports its remaining length as an optional; when it has none, the payload comes
    // out empty. The string is sized first because Read fills it in place.
    std::string payload(in->BytesLeft().value_or(0), '\0');
    in->Read(payload.data(), uint32_t(payload.size()));
    input.CloseChunk();
    return payload;
}

class ScriptStateMachineTest : public ::testing::Test {
protected:
    // The clock and the id administration are brought up before the host and taken down after it.
    // The event list is cleared because it is global and would otherwise still hold the previous
    // test's entries. Each register call returns the loader it replaces, which the destructor
    // needs.
    ScriptStateMachineTest() {
        CGdTriggerManager::GetInstance();
        CGdIdAdministration::GetInstance();
        g_StateMachineEvents.clear();
        m_PreviousCondition = ScriptConditionRegisterLoader(StateMachineTestCondition::kTypeId,
                                                            &StateMachineLoadTestCondition);
        m_PreviousAction = ScriptActionRegisterLoader(StateMachineTestAction::kTypeId, &StateMachineLoadTestAction);
        CScriptMain::Create();
    }
    // The host goes first, while the clock and the id administration still exist. The loader
    // tables belong to the whole process, so the former entries are put back for tests that run
    // later.
    ~ScriptStateMachineTest() override {
        CScriptMain::Destroy();
        ScriptConditionRegisterLoader(StateMachineTestCondition::kTypeId, m_PreviousCondition);
        ScriptActionRegisterLoader(StateMachineTestAction::kTypeId, m_PreviousAction);
        CGdIdAdministration::GetInstance().Clear();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
    }
    static CScriptMain& Host() { return *CScriptMain::Get(); }
    // Takes an absolute step number, not a distance: Step(12) is the step that the script log
    // shows as [12]. Setting the number alone updates no machine; the trigger run does that.
    static void Step(uint32_t step) {
        CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
        clock.SetStep(step);
        clock.TriggerRun();
    }

    // As a member it exists before the constructor body runs and is destroyed after the destructor
    // body, so it covers both the host's creation and its destruction.
    TestMessageBoxRecorder boxes;
    FScriptConditionLoad m_PreviousCondition = nullptr;
    FScriptActionLoad m_PreviousAction = nullptr;
};
}  // namespace

TEST_F(ScriptStateMachineTest, ATransitionWithoutConditionsFiresOnceAndTheFinishedMachineGoesThatStep) {
    CScriptStateMachine* machine = Host().CreateStateMachine("m", 0);
    CScriptState* a = machine->AddState("A");
    CScriptState* b = machine->AddState("B");
    EXPECT_EQ(machine->GetCurrentState(), a);  // the first state added
    a->AddTransition("AtoB", *b)->AddAction(StateMachineAction("A1"));
    // B's transition points back; its condition is reset when B is entered.
    CScriptTransition* back = b->AddTransition("BtoA", *a);
    auto condition = StateMachineCondition("C", false);
    // Gives the condition a leftover true value while hold stays false, so that a reset on
    // entering B becomes visible.
    condition->SetValue(1);
    // The raw pointer is taken before the move and remains usable as long as the machine keeps the
    // condition.
    StateMachineTestCondition* seen = condition.get();
    back->AddCondition(std::move(condition));

    machine->Update();
    EXPECT_EQ(machine->GetCurrentState(), b);
    EXPECT_EQ(seen->GetValue(), 0);
    // With "run A1" as the sole event, C was not updated. The zero read above therefore comes from
    // entering B and not from an update with hold at false.
    EXPECT_EQ(g_StateMachineEvents, (std::vector<std::string>{"run A1"}));

    // Without a way back, B is final: the host deletes the machine in the step that fired.
    Host().DeleteStateMachine("m");
    CScriptStateMachine* once = Host().CreateStateMachine("once", 0);
    CScriptState* x = once->AddState("X");
    // X was added in the statement before, so it is the current state, and Y, which gets no
    // transitions, is where the machine ends.
    x->AddTransition("XtoY", *once->AddState("Y"))->AddAction(StateMachineAction("X1"));
    g_StateMachineEvents.clear();
    // This one step both fires the transition and removes the machine, so once and x must not be
    // used after it.
    Step(1);
    EXPECT_EQ(Host().GetStateMachines().count("once"), 0u);
    EXPECT_EQ(g_StateMachineEvents, (std::vector<std::string>{"run X1"}));
}

TEST_F(ScriptStateMachineTest, ASelfTransitionRunsEveryStepAndNeverFinishes) {
    CScriptStateMachine* machine = Host().CreateStateMachine("loop", 0);
    CScriptState* a = machine->AddState("A");
    CScriptTransition* self = a->AddTransition("again", *a);
    EXPECT_TRUE(self->IsSelfTransition());
    // The transition has no conditions, so it fires at each step: three steps give three "run
    // tick" events. Its state keeps a transition, which is why the host still holds the machine at
    // the end.
    self->AddAction(StateMachineAction("tick"));
    for (uint32_t step = 1; step <= 3; ++step) Step(step);
    EXPECT_EQ(g_StateMachineEvents, (std::vector<std::string>{"run tick", "run tick", "run tick"}));
    EXPECT_EQ(Host().GetStateMachines().count("loop"), 1u);
}

TEST_F(ScriptStateMachineTest, SelfTransitionsGoFirstAllOfThemThenOnlyTheFirstWayOut) {
    CScriptStateMachine* machine = Host().CreateStateMachine("m", 0);
    CScriptState* a = machine->AddState("A");
    CScriptState* b = machine->AddState("B");
    CScriptState* c = machine->AddState("C");
    // The ways out are added ahead of the self transitions on purpose. Insertion order would give
    // toB first; the expected order is self1, self2, toB. toC is missing because B has been
    // entered by then.
    a->AddTransition("toB", *b)->AddAction(StateMachineAction("toB"));
    a->AddTransition("toC", *c)->AddAction(StateMachineAction("toC"));
    a->AddTransition("self1", *a)->AddAction(StateMachineAction("self1"));
    a->AddTransition("self2", *a)->AddAction(StateMachineAction("self2"));
    EXPECT_EQ(a->Update(*machine), 1);
    EXPECT_EQ(g_StateMachineEvents, (std::vector<std::string>{"run self1", "run self2", "run toB"}));
    EXPECT_EQ(machine->GetCurrentState(), b);
}

TEST_F(ScriptStateMachineTest, AFalseConditionEndsTheTestAndAFreshEdgeMakesDelayedConditionsDue) {
    CScriptStateMachine* machine = Host().CreateStateMachine("m", 0);
    CScriptState* a = machine->AddState("A");
    CScriptState* b = machine->AddState("B");
    CScriptTransition* blocked = a->AddTransition("blocked", *b);
    blocked->AddCondition(StateMachineCondition("C1", false));
    blocked->AddCondition(StateMachineCondition("C2", true));
    blocked->AddCondition(StateMachineCondition("C3", true));
    // C2 and C3 would hold, but C1 fails and ends the walk, so neither is updated and the list
    // shows C1 alone.
    EXPECT_EQ(blocked->CheckAndFire(*machine), 0);
    EXPECT_EQ(g_StateMachineEvents, (std::vector<std::string>{"update C1"}));

    // E1 becomes true (an edge): D after it is made due before its update; E2 stays true (no edge) so D2 is not.
    g_StateMachineEvents.clear();
    // The check is called on this transition directly, so the blocked one, which comes earlier in
    // the same state, plays no part.
    CScriptTransition* edge = a->AddTransition("edge", *b);
    edge->AddCondition(StateMachineCondition("E1", true));
    edge->AddCondition(std::make_unique<StateMachineTestDelayed>("D"));
    // E1 goes from its initial value to 1, which makes D due. D itself does not hold, so the
    // result is 0, no state is entered, and E1 keeps its 1 for the second check. There it goes
    // from 1 to 1, and D gets an update without being made due.
    EXPECT_EQ(edge->CheckAndFire(*machine), 0);
    EXPECT_EQ(g_StateMachineEvents, (std::vector<std::string>{"update E1", "due D", "update D"}));
    g_StateMachineEvents.clear();
    EXPECT_EQ(edge->CheckAndFire(*machine), 0);
    EXPECT_EQ(g_StateMachineEvents, (std::vector<std::string>{"update E1", "update D"}));
}

TEST_F(ScriptStateMachineTest, StateAndTransitionIdsComeFromProcessWideCounters) {
    CScriptStateMachine* first = Host().CreateStateMachine("first", 0);
    CScriptStateMachine* second = Host().CreateStateMachine("second", 0);
    // Reads the counter without advancing it: the next state gets this very number, and the one
    // after it, although in a different machine, gets one more.
    const uint32_t nextState = CScriptState::NextId();
    CScriptState* a = first->AddState("A");
    CScriptState* b = second->AddState("A");
    EXPECT_EQ(a->GetId(), nextState);
    EXPECT_EQ(b->GetId(), nextState + 1);
    EXPECT_EQ(b->GetMachineId(), second->GetId());
    CScriptTransition* t1 = a->AddTransition("t", *a);
    CScriptTransition* t2 = b->AddTransition("t", *b);
    EXPECT_EQ(t2->GetId(), t1->GetId() + 1);
    // Zero is thus not given out as a transition id, whereas the load test below restarts the
    // state counter at 0.
    EXPECT_GE(t1->GetId(), 1u);
    auto action = StateMachineAction("x");
    StateMachineTestAction* stamped = action.get();
    // Adding the action stamps it with the id of the machine that owns the transition; nothing
    // else here sets it.
    t2->AddAction(std::move(action));
    EXPECT_EQ(stamped->GetStateMachineId(), second->GetId());
}

TEST_F(ScriptStateMachineTest, MachinesRoundTripThroughTheSaveGameChunkByteForByte) {
    // The machine is built to exercise the nested parts of the record: several actions, a
    // condition inside a NOT, transitions to the own and to another state, and a state without
    // conditions on its transitions.
    CScriptStateMachine* machine = Host().CreateStateMachine("m", 1);
    CScriptState* a = machine->AddState("A");
    CScriptState* b = machine->AddState("B");
    CScriptTransition* ab = a->AddTransition("AtoB", *b);
    ab->AddAction(StateMachineAction("a1"));
    ab->AddAction(StateMachineAction("a2"));
    ab->AddCondition(StateMachineCondition("c1", false));
    ab->AddCondition(std::make_unique<CScriptConditionNOT>(StateMachineCondition("c2", true)));
    a->AddTransition("AtoA", *a)->AddCondition(StateMachineCondition("c3", true));
    b->AddTransition("BtoA", *a)->AddAction(StateMachineAction("b1"));
    b->AddTransition("BtoB", *b);
    machine->Log(1);
    // Moves off the first state, so that a load which merely fell back to the first state would
    // show up as "A" instead of "B".
    machine->SetState(b->GetId());

    const std::string payload = StateMachineChunkPayload(Host());
    const std::string dump = StateMachineDump(*machine);
    // From here on the old machine pointer is stale. The payload and the dump above were taken
    // beforehand for that reason, and the loaded machine is looked up again by name.
    StateMachineSaveAndReload(Host());
    const CScriptStateMachine& loaded = *Host().GetStateMachines().at("m");
    EXPECT_EQ(StateMachineChunkPayload(Host()), payload);
    EXPECT_EQ(StateMachineDump(loaded), dump);
    EXPECT_EQ(loaded.GetCurrentState()->GetName(), "B");
    const CScriptTransition& loadedAB = *loaded.GetStates().begin()->second->GetTransitions()[0];
    EXPECT_EQ(loadedAB.GetName(), "AtoB");
    EXPECT_EQ(loadedAB.GetLogName(), "m");
    ASSERT_EQ(loadedAB.GetActions().size(), 2u);
    // The cast holds because a stored action id 0 is built by the fixture's loader as this class.
    // Checking index 1 confirms that the order of the actions was kept.
    EXPECT_EQ(static_cast<const StateMachineTestAction&>(*loadedAB.GetActions()[1]).name, "a2");
    ASSERT_EQ(loadedAB.GetConditions().size(), 2u);
    EXPECT_EQ(loadedAB.GetConditions()[1]->GetTypeId(), CScriptConditionNOT::kTypeId);

    // The dump names every field and each action and condition.
    for (const char* line : {"# CScriptStateMachine #\nCrc: ", "Name: m\n", "Name: AtoB\n", "Condition: NOT( Test( c2 ); );\n",
                             "LogName: m\n", "# \\CScriptTransition #\n", "CurrentStateId: "}) {
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    }
}

TEST_F(ScriptStateMachineTest, LogWritesTheStepMachineAndTransitionToTheScriptLog) {
    CScriptStateMachine* machine = Host().CreateStateMachine("M", 0);
    CScriptState* a = machine->AddState("A");
    a->AddTransition("T1", *a);
    machine->Log(1);
    Step(12);
    Step(13);
    const fs::path path(os::ToNativeSeparators(CFsFileSystem::GetInstance().GetDiagnosticsPath("ScriptLog.txt")));
    // Binary mode keeps the carriage returns, which the comparison below expects. The whole file
    // is compared, so lines left over from an earlier log would make it fail.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[12] M T1\r\n[13] M T1\r\n");
}

TEST_F(ScriptStateMachineTest, ATargetOfAnotherMachineIsNeverEntered) {
    CScriptStateMachine* mine = Host().CreateStateMachine("mine", 0);
    CScriptStateMachine* other = Host().CreateStateMachine("other", 0);
    CScriptState* a = mine->AddState("A");
    mine->AddState("B");
    CScriptState* foreign = other->AddState("X");
    // The transition has no conditions, so the foreign target is the one thing that can hold it
    // back. Its action must not run either, hence the check for an empty event list.
    CScriptTransition* wrong = a->AddTransition("away", *foreign);
    wrong->AddAction(StateMachineAction("away"));
    // Cleared here so that the line count below covers just the two checks that follow.
    CDbgLogger::GetInstance().ClearConsole();
    EXPECT_EQ(wrong->CheckAndFire(*mine), 0);
    EXPECT_EQ(wrong->CheckAndFire(*mine), 0);
    EXPECT_EQ(mine->GetCurrentState(), a);
    EXPECT_TRUE(g_StateMachineEvents.empty());
    std::vector<std::string> lines;
    for (size_t i = 0; i < CDbgLogger::GetInstance().GetConsoleLineCount(); ++i)
        lines.push_back(CDbgLogger::GetInstance().GetConsoleLine(i));
    ASSERT_EQ(lines.size(), 1u);  // once, not every step
    EXPECT_NE(lines[0].find("away"), std::string::npos) << lines[0];
}

TEST_F(ScriptStateMachineTest, ALoadRaisesTheCountersAboveTheLoadedIds) {
    CScriptStateMachine* machine = Host().CreateStateMachine("m", 0);
    CScriptState* a = machine->AddState("A");
    CScriptTransition* t = a->AddTransition("t", *a);
    // Copied as plain numbers, since the reload replaces the host that owns both objects.
    const uint32_t stateId = a->GetId();
    const uint32_t transitionId = t->GetId();
    // Another process read the same save: its counters start low again.
    CScriptState::NextId() = 0;
    CScriptTransition::NextId() = 1;
    StateMachineSaveAndReload(Host());
    EXPECT_EQ(CScriptState::NextId(), stateId + 1);
    EXPECT_EQ(CScriptTransition::NextId(), transitionId + 1);
    CScriptStateMachine& loaded = *Host().GetStateMachines().at("m");
    CScriptState* added = loaded.AddState("new");
    ASSERT_NE(added, nullptr);
    // Two entries show that the new state got an id of its own and did not land on the loaded one.
    EXPECT_EQ(loaded.GetStates().size(), 2u);
    EXPECT_NE(added->AddTransition("u", *added)->GetId(), transitionId);
}

namespace {
// A stored test condition (type id 8) behind its type id.
FmtBlobWriter& StateMachineStoredCondition(FmtBlobWriter& blob, const std::string& name, std::uint32_t typeId = 8) {
    // After the type id come the base part, a byte and three words, and then the fields the test
    // condition reads: version 0, name, hold 0. Returning the writer allows further records to be
    // appended to the same blob.
    return blob.U32(typeId).U8(1).U32(0).U32(1).U32(0).U8(0).Str(name).U8(0);
}

// A self transition of state 0 in machine 0 with the given stored actions and conditions.
std::string StateMachineTransitionRecord(std::uint16_t actions, const std::string& actionBytes, std::uint16_t conditions,
                                         const std::string& conditionBytes) {
    // The 16-bit counts stand directly before the bytes they describe and are not derived from
    // them, so the caller must pass the number of records the bytes really contain.
    FmtBlobWriter blob;
    blob.U8(0).Str("t").U32(1).U32(0).U32(0).U32(1).U16(actions).Bytes(actionBytes).U16(conditions).Bytes(conditionBytes);
    blob.Str("").U32(0);
    return blob.Data();
}
}  // namespace

TEST_F(ScriptStateMachineTest, AStoredIdThatBuildsNothingStopsTheLoad) {
    FmtBlobWriter plain, inAnd, action;
    StateMachineStoredCondition(plain, "first");
    // The unknown id comes second, so the loader has to get through one good record before it
    // meets it.
    StateMachineStoredCondition(plain, "unknown", 67);
    // The AND has the same base part as the test condition, followed by a byte, its two operands,
    // each with its own type id, and a closing byte.
    inAnd.U32(CScriptConditionAND::kTypeId).U8(1).U32(0).U32(1).U32(0).U8(0);
    StateMachineStoredCondition(inAnd, "left");
    StateMachineStoredCondition(inAnd, "right", 67);
    inAnd.U8(0);
    action.U32(52).U8(0).U32(0).Str("act");
    struct SCase {
        const char* what;
        std::string record;
        const char* text;
    };
    // plain holds two records side by side, hence the count 2. inAnd is a single condition that
    // contains its operands, hence 1, and there the unknown id is met one level deeper.
    const SCase cases[] = {
        {"condition", StateMachineTransitionRecord(0, "", 2, plain.Data()),
         "CScriptCondition::CreateFromStream: unhandled type id (Type: 67)\n"},
        {"operand of AND", StateMachineTransitionRecord(0, "", 1, inAnd.Data()),
         "CScriptCondition::CreateFromStream: unhandled type id (Type: 67)\n"},
        {"action", StateMachineTransitionRecord(1, action.Data(), 0, ""),
         "CScriptAction::CreateFromStream: unhandled type id (Type: 52)\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Chunk 4000 with one machine whose one state holds the transition.
        FmtBlobWriter chunk;
        chunk.U8(2).Str("").U32(2).U32(2).U8(0).U16(0).U16(0).Str("").U32(0).U32(0).U32(0).U32(0);
        chunk.U16(0).U32(0).U16(1);
        chunk.U8(0).U32(0).Str("m").U16(1).U8(0).Str("A").U32(0).U32(0).U32(0).U16(1).Bytes(c.record).U32(0).U32(0);
        chunk.U32(1).U8(1).U16(1).U32(CGdTriggerManager::kEveryStep).U8(58);
        CBaseMemoryStreamOutput file;
        {
            CCnkFileOutput writer(&file, 1, 1, false);
            // The payload goes into the chunk as raw bytes and not through Save, which is how ids
            // that no live object carries reach the loader.
            CBaseMemoryStreamOutput* out = writer.BeginChunk(CScriptMain::kChunk, 0, CScriptMain::kChunkVersion, 1024);
            out->Write(chunk.Data().data(), uint32_t(chunk.Data().size()));
            writer.EndChunk();
        }
        const std::string bytes = StateMachineBytes(file);
        CCnkFileInput input(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "s");
        try {
            CScriptMain::CreateOrLoad(input, 2, nullptr);
            // Reached only when the load returns normally; an exception of a type other than
            // runtime_error would leave the test body and fail it as well.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        // Sets up a host again after the stopped load, for the next case and for the fixture's
        // destructor.
        CScriptMain::Create();
    }
}

TEST_F(ScriptStateMachineTest, FactoriesReadFourBytesForIdsWithoutAClass) {
    for (std::uint32_t typeId : {52u, 92u, 93u, 94u, 147u, 148u, 149u, 155u, 164u, 1000u}) {
        FmtBlobWriter blob;
        blob.U32(typeId).U32(0xDEADBEEF);
        CBaseMemoryStreamInput in(blob.Data().data(), uint32_t(blob.Data().size()), false);
        // None of the listed ids is 0, so the later comparison proves that the factory wrote the
        // id back even though it built nothing.
        std::uint32_t read = 0;
        EXPECT_EQ(CScriptAction::CreateFromStream(in, read), nullptr) << typeId;
        EXPECT_EQ(read, typeId);
        // Eight bytes were written and the id took four. The other four must remain, because the
        // factory cannot know how long an unknown record is.
        EXPECT_EQ(*in.BytesLeft(), 4u);
        // The refusal to register is checked for the ids below 164; for 164 and 1000 the test
        // makes no statement about it.
        if (typeId < 164) {
            EXPECT_THROW(ScriptActionRegisterLoader(typeId, &StateMachineLoadTestAction), std::logic_error);
        }
    }
    for (std::uint32_t typeId : {67u, 300u}) {
        FmtBlobWriter blob;
        blob.U32(typeId).U32(0xDEADBEEF);
        CBaseMemoryStreamInput in(blob.Data().data(), uint32_t(blob.Data().size()), false);
        std::uint32_t read = 0;
        EXPECT_EQ(CScriptCondition::CreateFromStream(in, nullptr, read), nullptr) << typeId;
        EXPECT_EQ(read, typeId);
        EXPECT_EQ(*in.BytesLeft(), 4u);
    }
    EXPECT_THROW(ScriptConditionRegisterLoader(67, &StateMachineLoadTestCondition), std::logic_error);
}

// 44 and 62 can take load constructors; one whose record ends with its type id keeps its place in the list
// and saves the same bytes again.
TEST_F(ScriptStateMachineTest, ABareConditionRecordLoadsInItsPlace) {
    for (std::uint32_t typeId : {44u, 62u}) {
        SCOPED_TRACE(typeId);
        // Replaces the entry for the whole process. It is put back right after the transition is
        // built and ahead of the first ASSERT, which would leave the function early.
        const FScriptConditionLoad previous = ScriptConditionRegisterLoader(typeId, &StateMachineLoadBareCondition);
        FmtBlobWriter blob;
        blob.U8(0).Str("t").U32(5).U32(3).U32(0).U32(1).U16(0).U16(3);
        blob.U32(8).U8(1).U32(0).U32(1).U32(0).U8(0).Str("first").U8(0);
        // Four bytes and nothing more. Had the loader consumed even one byte beyond them, the
        // record of "last" would be read from the wrong position.
        blob.U32(typeId);
        blob.U32(8).U8(1).U32(0).U32(1).U32(0).U8(0).Str("last").U8(1);
        blob.Str("").U32(0);
        CBaseMemoryStreamInput in(blob.Data().data(), uint32_t(blob.Data().size()), false);
        CScriptTransition transition(in, nullptr);
        ScriptConditionRegisterLoader(typeId, previous);
        ASSERT_EQ(transition.GetConditions().size(), 3u);
        EXPECT_EQ(transition.GetConditions()[1]->GetTypeId(), typeId);
        EXPECT_EQ(static_cast<const StateMachineTestCondition&>(*transition.GetConditions()[2]).name, "last");
        // Nothing left over, together with "last" in third place, shows that the list and the
        // fields after it were read in step with the bytes.
        EXPECT_EQ(*in.BytesLeft(), 0u);
    }
}
