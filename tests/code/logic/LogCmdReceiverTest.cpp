/*
 * Pins down the command protocol: for each tested id, how many bytes it reads, which operation it
 * calls with which arguments, and what happens when a player, group or entity does not exist.
 * Dispatch builds a stream and checks the length read, and Calls adds the log that the recording
 * doubles fill in. A large table covers the plain cases; the later tests look at effects a call
 * log cannot show, such as registry changes, log lines, files, listener events and deleted
 * entities. Some of these replace the recording jobs service by the default one and then look at
 * the world itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "GdAspectLoot.h"
#include "LogCmdReceiver.h"
#include "LogCmdTestKit.h"
#include "TestTempDir.h"

namespace {
// The log's console lines (the test writes a configuration that sends module GD there).
std::vector<std::string> ConsoleLines() {
    // Returns the lines collected since the logger was created, not since the last call, so the
    // tests count upwards: 1 line after the unknown cheat, 2 after the failed work check.
    std::vector<std::string> lines;
    const CDbgLogger& log = CDbgLogger::GetInstance();
    for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) lines.push_back(log.GetConsoleLine(i));
    return lines;
}

// Joins text and value into one string, so "hello" with 3 is heard as "hello 3" and both arguments
// are checked in one comparison.
class PlayerMessages : public CGdPlayerListener {
public:
    void OnDialogSelected(CGdPlayer*, const std::string& text, uint32_t value) override {
        heard.push_back(text + " " + std::to_string(value));
    }
    std::vector<std::string> heard;
};

// Both callbacks write into the same list, which makes their order testable: the result of taking
// an item has to come before the closing.
class LootEvents : public CGdPlayerListener {
public:
    void OnLootTaken(CGdPlayer*, uint32_t, uint32_t result) override { heard.push_back("result " + std::to_string(result)); }
    void OnLootClosed(CGdPlayer*, uint32_t) override { heard.push_back("closed"); }
    std::vector<std::string> heard;
};

// The event carries no arguments, so a count is all there is to check; it also shows an event sent
// twice.
class CommandEvents : public CGdIdAdministrationListener {
public:
    void OnCommandEvent() override { ++count; }
    int count = 0;
};
}  // namespace

// Runs the receiver against doubles that note each operation as a line of text. The player, worker
// and avatar come from the base fixture.
class CmdReceiverTest : public CmdTest {
protected:
    void SetUp() override {
        CmdTest::SetUp();
        // Makes the worker the only member of group 1, which is why the expected calls show that
        // group as the worker's id in brackets.
        receiver.GetGroups().AddEntities(kGlobal, 1, {worker->GetID()});
    }
    // Dispatches one command whose parameters are `params`; answers the result, and checks that exactly the
    // parameters were read.
    uint32_t Dispatch(uint32_t id, const FmtBlobWriter& params, const std::string& what = "") {
        // The tail stands in for the next data in the stream. A command that reads beyond its own
        // parameters eats into it and no longer leaves exactly 4 bytes.
        const std::string bytes = params.Data() + "TAIL";
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        const uint32_t result = receiver.DispatchCommand(id, in);
        EXPECT_EQ(in.BytesLeft().value_or(0), 4u) << "command " << id << " " << what << " read another length";
        return result;
    }
    // The calls a command made.
    CallLog Calls(uint32_t id, const FmtBlobWriter& params, const std::string& what = "") {
        // The log is shared by all doubles and keeps growing, so entries from earlier commands
        // must go first. The result is a copy and does not change when the next command runs.
        calls.clear();
        Dispatch(id, params, what);
        return calls;
    }
    // Operations are logged as text, so ids have to be compared in decimal form.
    std::string W() const { return std::to_string(worker->GetID()); }
    std::string A() const { return std::to_string(avatar->GetID()); }

    CLogCmdReceiver receiver{nullptr};
};

TEST_F(CmdReceiverTest, EveryCommandReadsItsLayoutAndCallsItsOperation) {
    using B = FmtBlobWriter;
    const uint32_t w = worker->GetID(), a = avatar->GetID();
    // One target for several rows: reference 1/0/worker and the point (1.5, 2). The doubles print
    // it as "1/0/<id> 1.5 2".
    const B target = B().U32(1).U32(0).U32(w).F32(1.5f).F32(2);
    const std::string p = "100", group = "[" + W() + "]";
    // The text in what tells rows with the same id apart in failure messages. An empty expected
    // list means that no operation may be logged, yet the parameters must still be read to their
    // end.
    struct Case {
        uint32_t id;
        std::string what;
        B params;
        CallLog expected;
    };
    // Counts in the stream set the length: 4005 with 2 waypoints reads 4+2+2+16+1+4+4 = 33 bytes.
    // The first word differs by command: 4010 takes the global player number 2 and calls its
    // operation with entity id 100, while 4001 takes 100 directly. Rows run in order on one
    // receiver; 4002 to 4004 use owner 5, group 3, and so leave the worker's group 1 as later rows
    // expect it. A row for an absent player or building checks that refusal comes after reading,
    // not instead of it.
    const std::vector<Case> cases = {
        {4001, "", B().U32(100).U16(1).U32(77), {"CollectResource 100 " + group + " 77"}},
        {4002, "", B().U32(5).U16(3).U16(2).U32(w).U32(999), {}},
        {4003, "", B().U32(5).U16(3).U16(1).U32(999), {}},
        {4004, "", B().U32(5).U16(3), {}},
        {4005, "", B().U32(100).U16(1).U16(2).F32(1).F32(2).F32(3).F32(4).U8(5).U32(6).U32(7),
         {"GroupGoto 100 " + group + " (1 2) (3 4) 5 6 7"}},
        {4006, "alive entity", B().U32(0).U32(w), {"DestroyBuilding " + W()}},
        {4006, "missing building", B().U32(0).U32(12345), {}},
        {4007, "", B().U32(w).U32(33).Bytes(target.Data()).U32(9), {"CastSpell " + W() + " 33 1/0/" + W() + " 1.5 2 9"}},
        {4008, "", B().U32(0).U32(55).U16(3), {"SpawnHero 55 3"}},
        {4009, "missing building", B().U32(55).U32(69).U32(2).U8(1), {}},
        {4010, "", B().U32(2).U16(1).F32(1).F32(2).F32(0.5f).U32(4).U16(5), {"BuildHouse 100 " + group + " 1 2 0.5 5"}},
        {4010, "unknown owner", B().U32(9).U16(1).F32(1).F32(2).U32(3).U32(4).U16(5), {}},
        {4011, "", B().U32(100).U32(w), {"Idle 100 " + W()}},
        {4012, "", B().U32(2).U16(1).U32(55), {"CheckStartWork " + group + " 55"}},
        {4013, "", B().U32(2).U16(1).Bytes(target.Data()).U8(1), {"GroupAttack " + group + " 1/0/" + W() + " 1.5 2 1"}},
        {4014, "", B().U32(100).U16(1).U32(a), {"GroupFollow 100 " + group + " " + A()}},
        {4014, "missing player", B().U32(101).U16(1).U32(a), {}},
        {4015, "", B().U32(0).U32(55).U8(0), {}},
        {4016, "", B().U32(100).U32(55).F32(1).F32(2).U32(1), {"RallyPoint 100 55 1 2 1"}},
        {4017, "", B().U32(100).U32(a), {"Talk 100 " + A()}},
        {4018, "cheat 6", B().U32(100).U8(6).U8(0).F32(0).F32(0).U32(50).U32(0), {"AddCoins 50"}},
        {4018, "cheat 7", B().U32(100).U8(7).U8(0).F32(0).F32(0).U32(50).U32(0), {"HeroAddXP 50"}},
        {4019, "", B().U32(100).U16(1), {"GroupDismiss 100 " + group}},
        {4021, "", B().U32(100).U16(1), {"GroupIdle 100 " + group}},
        {4022, "", B().U32(100).U16(1), {"GroupHoldPosition 100 " + group}},
        {4023, "", B().U32(55).U16(7), {"BuildingUpgrade 55 7"}},
        {4024, "", B().U32(55), {}},
        {4025, "", B().U32(100).U8(2).U16(3).U16(4).U32(1), {"MouseExchange 2 3 4 1"}},
        {4026, "mask 0", B().U32(0).U16(0), {}},
        {4027, "", B().U32(100).U8(1).U32(9), {"LearnSkill 1 9"}},
        {4028, "", B().U32(100).U16(1).U32(66), {"GroupLoot 100 " + group + " 66"}},
        {4028, "no such group", B().U32(100).U16(9).U32(66), {"GroupLoot 100 [] 66"}},
        {4029, "", B().U32(100).U32(66), {"LootCancel 100 66"}},
        {4030, "", B().U32(100).U32(66).U16(2).U32(1), {"TakeLootItem 100 66 2 1"}},
        {4031, "", B().U32(100), {"ReturnMouseItem"}},
        {4032, "", B().U32(100).U8(19).U16(2), {"RemoveSpell 19 2"}},
        {4033, "", B().U32(0).U32(55), {"SpawnAvatar 55"}},
        {4034, "", B().U32(100), {"DialogEnd 100"}},
        {4035, "", B().U32(100).Str("hello").U32(3), {}},
        {4036, "", B().U32(100).U16(1).U32(44), {"SwitchLever 100 " + group + " 44"}},
        {4037, "", B().U32(w).U32(a), {"CastSpellType " + W() + " " + A() + " 38"}},
        {4038, "", B().U32(69).U32(2).F32(1).F32(2).Str("own").Str("team").U16(3).U32(4),
         {"SpawnUnit 69/2 1 2 own team 3 4"}},
        {4039, "flag 0", B().U32(100).U32(0), {"SetPlayerFlag 100 0"}},
        {4039, "flag 1", B().U32(100).U32(1), {"SetPlayerFlag 100 1"}},
        {4040, "", B().U32(100).U8(1).U32(1), {"HeroAutoSkill 1 1"}},
        {4041, "", B().U32(w).U32(a), {"CastSpellType " + W() + " " + A() + " 76"}},
        {4042, "", B().U32(100).U16(1).U32(44), {"WalkToPortal 100 " + group + " 44"}},
        {4043, "", B().U32(100).U8(3).U8(1).F32(1).F32(2).U32(5).U32(6).Str("a").Str("b"), {"Reload"}},
        {4044, "", B().U32(100).U32(44), {"Modify '' av_P501_MapChanged 1 4", "UsePortal 100 44"}},
        {4045, "", B().U32(100).Str("stone").Str("target"),
         {"Modify '' av_P501_MapChanged 1 4", "Travel 100 stone target"}},
        {4046, "", B().U32(w).F32(1).F32(2).F32(0.5f), {"WASDMove " + W() + " 1 2 0.5"}},
        {4047, "", B().U32(100), {"ReturnMouseItem"}},
        {4048, "", B().U32(w).U32(a), {"WASDMode " + W() + " " + A()}},
        {4049, "empty mouse", B().U32(100), {}},
        {4050, "", B(), {}},
        {4051, "", B().U32(100).U16(1).U32(44), {"WalkToMerchant 100 " + group + " 44"}},
        {4054, "", B().U32(100).U32(44).U8(2).U16(3).U16(4), {"MerchantSell 100 44 2 3 4"}},
        {4057, "", B().U32(100).U32(44).U16(1).U16(2).U32(0), {}},
        {4058, "", B().U32(100).U32(44), {}},
        {4059, "", B().U8(7), {}},
        {4060, "kind 2", B().U32(100).U8(1).U8(2).U32(5), {"DefensiveMode 1 5"}},
        {4060, "kind 1", B().U32(100).U8(1).U8(1).U32(5), {"OffensiveMode 1 5"}},
        {4060, "kind 3", B().U32(100).U8(1).U8(3).U32(5), {}},
        {4061, "", B().U32(100), {"SortInventory"}},
        {4062, "", B().U32(100).U32(1), {"PartyFollowMode 1"}},
        {4063, "", B().U32(100).U8(2).U32(1), {"HeroAutoSpellMemory 2 1"}},
        {4064, "byte widened", B().U32(100).U8(200), {"AttackMode 200"}},
        {4065, "", B().U32(100).U8(0).U16(4).U8(2).U16(7), {"EquipItem 0 4 2 7"}},
        {4066, "", B().U32(55).U32(9), {"UnitUpgrade 55 9"}},
        {4067, "", B().U32(55), {}},
        {4068, "", B().U32(100).U32(w), {"Dismiss 100 " + W()}},
        {4069, "target 0", B().U32(100).U8(9).U32(0),
         {"PartyFollow 0", "Modify 'pl_Human' av_P501_OnDragon 0 4", "Modify 'pl_Human' av_P502_OnDragon 0 4",
          "Modify 'pl_Human' av_P503_OnDragon 0 4", "Modify 'pl_Human' av_P504_OnDragon 0 4"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Calls(c.id, c.params, c.what), c.expected) << c.id << " " << c.what;
    }
    // The 4028 row for group 9 passes an empty list on without a message box. 4021 treats an
    // absent group differently and does raise one, as MissingGroupIsReportedAndActsOnNobody shows.
    EXPECT_TRUE(boxes.Requests().empty()) << "no command of the table asks for a missing group";
}

TEST_F(CmdReceiverTest, UnknownIdsReadNothingAndAnswerTheirOffset) {
    // The answer is the id minus 4001 in unsigned arithmetic: 4020 gives 19 and 4070 gives 69,
    // while 4000 lies one below the start and wraps to 0xFFFFFFFF. 4020, 4055 and 4056 are gaps
    // within the range, 4000 and 4070 lie at its edges.
    const std::pair<uint32_t, uint32_t> cases[] = {{4020, 19}, {4055, 54}, {4056, 55}, {4070, 69}, {4000, 0xFFFFFFFFu}};
    for (const auto& [id, result] : cases) EXPECT_EQ(Dispatch(id, FmtBlobWriter()), result) << id;
    EXPECT_TRUE(calls.empty());
}

TEST_F(CmdReceiverTest, ShortParametersThrowTheStreamError) {
    // 4001 needs 10 bytes (4+2+4) and gets 6. The stream is built by hand because Dispatch would
    // append its 4 tail bytes, which would be read as the last word and hide the shortage.
    const std::string bytes = FmtBlobWriter().U32(100).U16(1).Data();
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    EXPECT_ANY_THROW(receiver.DispatchCommand(4001, in));
    // All parameters have to be read before the operation is called; otherwise a cut-off command
    // could act on half its data.
    EXPECT_TRUE(calls.empty());
}

TEST_F(CmdReceiverTest, GroupCommandsChangeTheRegistry) {
    const uint32_t w = worker->GetID(), a = avatar->GetID();
    // Owner 5 has no player in this test. The registry stores groups under the plain number, so
    // that does not matter here.
    Dispatch(4002, FmtBlobWriter().U32(5).U16(3).U16(3).U32(w).U32(a).U32(w));
    EXPECT_EQ(receiver.GetGroups().GetGroup(5, 3), (std::vector<uint32_t>{w, a, w}));
    Dispatch(4003, FmtBlobWriter().U32(5).U16(3).U16(1).U32(w));
    // The worker was stored twice, and naming it once removes both entries, leaving the avatar.
    EXPECT_EQ(receiver.GetGroups().GetGroup(5, 3), (std::vector<uint32_t>{a}));
    Dispatch(4004, FmtBlobWriter().U32(5).U16(3));
    // Asks with HasGroup because GetGroup on a group that is gone would raise a message box.
    EXPECT_FALSE(receiver.GetGroups().HasGroup(5, 3));
}

TEST_F(CmdReceiverTest, MissingGroupIsReportedAndActsOnNobody) {
    // The idle operation is still called, only with an empty list, so executors have to cope with
    // a group of nobody.
    EXPECT_EQ(Calls(4021, FmtBlobWriter().U32(100).U16(7)), (CallLog{"GroupIdle 100 []"}));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    // The command names player 100, but the message shows 2, the global number under which groups
    // are stored.
    EXPECT_NE(boxes.Requests()[0].text.find("CLogCmdReceiverGroup::GetGroup: group not found (GlobalPlayer: 2 / Group: 7)"),
              std::string::npos);
}

TEST_F(CmdReceiverTest, CheatsAndTheirLogLines) {
    Write("logconfig.xml", "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
    // The file has to be written before the logger is dropped: the next access creates a new
    // instance, and that one is to start with this configuration.
    CDbgLogger::DestroyTheInstance();
    // Runs even when an assertion ends the test early, so that a logger set up for the console
    // does not carry over into other tests.
    struct Restore {
        ~Restore() { CDbgLogger::DestroyTheInstance(); }
    } restore;
    // Position and last word stay 0 here; the cheats sent through this helper differ only in id,
    // flag and amount.
    auto cheat = [](uint8_t id, uint8_t flag, uint32_t amount) {
        return FmtBlobWriter().U32(100).U8(id).U8(flag).F32(0).F32(0).U32(amount).U32(0);
    };
    EXPECT_EQ(Calls(4018, cheat(7, 0, 10)), (CallLog{"HeroAddXP 10"}));
    EXPECT_TRUE(ConsoleLines().empty());
    // Cheats 5 and 8 both call nothing, but only 8 is reported as unknown. The single line below
    // proves that 5 is accepted in silence.
    EXPECT_TRUE(Calls(4018, cheat(5, 0, 10)).empty());
    EXPECT_TRUE(Calls(4018, cheat(8, 0, 10)).empty());
    ASSERT_EQ(ConsoleLines().size(), 1u);
    EXPECT_NE(ConsoleLines()[0].find("[0] CGdControllerBase::DoCmdActivateCheat: unknown cheat: 8"), std::string::npos)
        << ConsoleLines()[0];

    // Cheat 4 moves the living avatar near the position, stops it and clears its jobs.
    EXPECT_EQ(Calls(4018, FmtBlobWriter().U32(100).U8(4).U8(0).F32(30).F32(40).U32(0).U32(0)),
              (CallLog{"Stop " + A(), "IdleChain " + A(), "ClearJobs " + A()}));
    // Cheat 3 sets the flag word of the entity the id names.
    Dispatch(4018, cheat(3, 0x6, 0));
    EXPECT_EQ(player->GetFlags(), 0x6);

    // A failed work check names owner, group and building.
    Calls(4012, FmtBlobWriter().U32(2).U16(1).U32(55));
    // The count includes the line of the unknown cheat, so the work check has added exactly one
    // and sits at index 1.
    ASSERT_EQ(ConsoleLines().size(), 2u);
    EXPECT_NE(ConsoleLines()[1].find("[0] CLogCmdReceiver::DoCmdGroupStartWorkAtBuilding: check failed (GdPlayer 2/Group "
                                     "1/ Building 55)"),
              std::string::npos)
        << ConsoleLines()[1];
    // With the check passing, the same command goes on from CheckStartWork to StartWork, with the
    // same group and building. Before, it stopped after the check and logged the failure.
    cmdJobs.startWorkPasses = true;
    EXPECT_EQ(Calls(4012, FmtBlobWriter().U32(2).U16(1).U32(55)),
              (CallLog{"CheckStartWork [" + W() + "] 55", "StartWork [" + W() + "] 55"}));
}

TEST_F(CmdReceiverTest, ScriptCheatsNeedTheTagAndTheScriptHost) {
    // Both strings are sent for each cheat, including those that do nothing, because the command
    // reads them before it looks at the cheat id.
    auto cheat = [](uint8_t id) {
        return FmtBlobWriter().U32(100).U8(id).U8(0).F32(0).F32(0).U32(5).U32(0).Str("t1").Str("t2");
    };
    // The player has no NPC tag: cheats 1 and 2 do nothing, 4 runs without a tag.
    EXPECT_TRUE(Calls(4043, cheat(1)).empty());
    EXPECT_TRUE(Calls(4043, cheat(2)).empty());
    EXPECT_EQ(Calls(4043, cheat(4)), (CallLog{"Run t1 t2 ''"}));
    // Cheat 3 logs "Reload" in the table above. Without a script host the same command must do
    // nothing at all.
    scripts.exists = false;
    EXPECT_TRUE(Calls(4043, cheat(3)).empty());
}

TEST_F(CmdReceiverTest, PartyFollowWithTargetReadsTheMountFlag) {
    // The mount flag is global state, so it is put back to 0 even if the size assertion below ends
    // the test early.
    struct Restore {
        ~Restore() { AvatarMountFlag() = 0; }
    } restore;
    // A target of 7 makes the flag decide the value: 0 now, 1 after it is set. The table covers
    // the other case, where target 0 writes 0.
    const CallLog off = Calls(4069, FmtBlobWriter().U32(100).U8(0).U32(7));
    EXPECT_EQ(off[1], "Modify 'pl_Human' av_P501_OnDragon 0 4");
    AvatarMountFlag() = 1;
    const CallLog on = Calls(4069, FmtBlobWriter().U32(100).U8(0).U32(7));
    // One party order and four variable changes; the size is asserted first because the checks
    // below index up to 4.
    ASSERT_EQ(on.size(), 5u);
    EXPECT_EQ(on[0], "PartyFollow 7");
    EXPECT_EQ(on[4], "Modify 'pl_Human' av_P504_OnDragon 1 4");
    EXPECT_TRUE(Calls(4069, FmtBlobWriter().U32(101).U8(0).U32(7)).empty()) << "no such player";
}

TEST_F(CmdReceiverTest, KillHitsTheVictimWhenTheCheckPasses) {
    // The recording double would merely note the dismissal. Under the default service the order
    // runs to its end and the worker must really die.
    IGdJobs::Set(nullptr);
    Dispatch(4068, FmtBlobWriter().U32(100).U32(worker->GetID()));
    EXPECT_FALSE(worker->IsAlive());
}

TEST_F(CmdReceiverTest, GroupStopHandsTheWholeGroupToHoldPosition) {
    // 4444 stands for no figure made here. The receiver hands the list on as stored, in the order
    // of adding and without filtering, so sorting out such ids is left to the executor.
    receiver.GetGroups().AddEntities(kGlobal, 2, {avatar->GetID(), worker->GetID(), 4444});
    EXPECT_EQ(Calls(4022, FmtBlobWriter().U32(100).U16(2)),
              (CallLog{"GroupHoldPosition 100 [" + A() + "," + W() + ",4444]"}));
    // An unknown player stops the command completely, unlike an unknown group, which still leads
    // to a call with an empty list.
    EXPECT_TRUE(Calls(4022, FmtBlobWriter().U32(101).U16(2)).empty()) << "no such player";
}

TEST_F(CmdReceiverTest, PlayerMessageAndCommandEventReachTheirListeners) {
    PlayerMessages messages;
    player->AddListener(&messages, "test");
    Dispatch(4035, FmtBlobWriter().U32(100).Str("hello").U32(3));
    EXPECT_EQ(messages.heard, (std::vector<std::string>{"hello 3"}));
    // The player keeps a pointer to this local object, so it must be taken off before the test
    // returns.
    player->RemoveListener(&messages);

    CommandEvents events;
    Admin().AddListener(&events, "test");
    Dispatch(4050, FmtBlobWriter());
    // Command 4050 has no parameters and logs no operation in the table; this event is its visible
    // effect.
    EXPECT_EQ(events.count, 1);
    Admin().RemoveListener(&events);
}

TEST_F(CmdReceiverTest, RemoveAndDefeatPlayer) {
    // Owned by 0 and therefore not part of the defeat. It shows that only the player's own figures
    // are deleted.
    CGdFigure* stranger = NewFigure(kWorkerUnit, 2, 0);
    // The ids are saved up front, because the first command deletes worker and avatar and their
    // pointers must not be used afterwards.
    const uint32_t strangerId = stranger->GetID(), workerId = worker->GetID(), avatarId = avatar->GetID();
    Dispatch(4053, FmtBlobWriter().U32(100));
    EXPECT_EQ(Admin().GetEntity(workerId), nullptr);
    EXPECT_EQ(Admin().GetEntity(avatarId), nullptr);
    EXPECT_NE(Admin().GetEntity(strangerId), nullptr);
    ASSERT_NE(Admin().GetEntity(100), nullptr) << "a defeated player stays";
    // Reading through the player pointer is still valid here, since defeat keeps the entity. After
    // 4052 below it no longer is, so that check goes by id.
    EXPECT_EQ(player->IsGameOver(), 1u);
    EXPECT_EQ(player->GetState(), 2u);
    // The worker was added in SetUp. Its deletion has to reach the group registry, or the group
    // would keep an id that names nothing.
    EXPECT_TRUE(receiver.GetGroups().GetGroup(kGlobal, 1).empty()) << "deleted figures leave their groups";

    Dispatch(4052, FmtBlobWriter().U32(100));
    EXPECT_EQ(Admin().GetEntity(100), nullptr);
    EXPECT_NE(Admin().GetEntity(strangerId), nullptr);
}

TEST_F(CmdReceiverTest, DesyncDumpWritesTheSelectedKindsOnly) {
    namespace fs = std::filesystem;
    // Lists files in the current directory whose names start with "Desync". The names are sorted
    // because a directory iterator gives them in no fixed order.
    auto dumps = [] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::current_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Desync", 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // Bits 0, 8 and 12 to 15 select nothing.
    Dispatch(4026, FmtBlobWriter().U32(0).U16(0xF101));
    EXPECT_TRUE(dumps().empty());
    // Bits 1 and 5 make the mask 34, and exactly two files must appear. Comparing the full list
    // also catches a dump that was not selected.
    Dispatch(4026, FmtBlobWriter().U32(0).U16((1 << 1) | (1 << 5)));
    EXPECT_EQ(dumps(), (std::vector<std::string>{"DesyncFigureDump0.txt", "DesyncPlayerDump0.txt"}));
}

TEST_F(CmdReceiverTest, DiscardNeedsAnItemInTheMouse) {
    // Fills the mouse slot that is empty in the table's 4049 row, where the command calls nothing.
    rpg->mouse = CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, 5, CResGenericItemID(), 1);
    EXPECT_EQ(Calls(4049, FmtBlobWriter().U32(100)), (CallLog{"DiscardMouseItem"}));
    EXPECT_TRUE(Calls(4049, FmtBlobWriter().U32(101)).empty()) << "no such player";
}

TEST_F(CmdReceiverTest, LootCancelAndLootReachTheWorldThroughTheDefaultJobs) {
    IGdJobs::Set(nullptr);
    // Puts the fixture's recording service back on every way out of the test, a failed assertion
    // included.
    struct Restore {
        CmdJobs& jobs;
        ~Restore() { IGdJobs::Set(&jobs); }
    } restore{cmdJobs};
    LootEvents events;
    player->AddListener(&events, "test");
    const uint32_t w = worker->GetID();
    auto* loot = new CGdAspectLoot(*worker);
    loot->AddLootSlot(0, CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, 5, CResGenericItemID(), 1));
    // Looter and loot target point at each other and are set by hand here, as if a looting were
    // under way. Cancelling has to clear both sides, and the checks below look at each.
    loot->SetCurrentLooter(kPlayer);
    player->SetCurrentLootTarget(w);
    Dispatch(4029, FmtBlobWriter().U32(kPlayer).U32(w));
    EXPECT_EQ(loot->GetCurrentLooter(), 0u);
    EXPECT_EQ(player->GetCurrentLootTarget(), 0u);
    // A single "closed" and no result: cancelling takes nothing.
    EXPECT_EQ(events.heard, std::vector<std::string>{"closed"});

    // The RPG double takes no item: some did not fit; the emptied figure is deleted.
    events.heard.clear();
    Dispatch(4030, FmtBlobWriter().U32(kPlayer).U32(w).U16(9).U32(1));
    EXPECT_EQ(events.heard, (std::vector<std::string>{"result 2", "closed"}));
    // Looked up by the saved id, as the worker pointer is no longer valid once the figure has been
    // deleted.
    EXPECT_EQ(Admin().GetEntity(w), nullptr);
    player->RemoveListener(&events);
}
