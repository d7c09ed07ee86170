#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GdGameDataServices.h"
#include "GdPlayer.h"
#include "GdPlayerTestKit.h"
#include "GdTriggerManager.h"
#include "RPGPartyTestKit.h"
#include "ScriptActionsPlayer.h"
#include "ScriptActionsValue.h"
#include "ScriptMain.h"
#include "ScriptMainListener.h"

namespace {

// Hands the player record a real RPG data in place of the kit's small one.
class PlayerActionsRpgReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        std::uint8_t version = 0, value = 0;
        std::uint16_t level = 0;
        in >> version >> value >> level;
        return std::move(next);
    }
    std::unique_ptr<IGdRPGData> next;
};

class PlayerActionsQuestListener : public CScriptMainListener {
public:
    void SetQuestState() override { ++events; }
    int events = 0;
};

// A save-game player "pl_Human" of team 1 (also named "blue") with the party kit's RPG data and quest
// "Twenty", and the script host.
class ScriptActionsPlayerTest : public RPGPartyTest {
protected:
    void SetUp() override {
        RPGPartyTest::SetUp();
        world = std::make_unique<PlayerWorld>(false);
        IGdRPGDataReader::Set(&reader);
        reader.next = std::move(data);
        TestPlayerRecord record;
        record.team = 1;
        player = world->ReadPlayer(record);
        world->Admin().AddTag("pl_Human", player->GetID());
        world->Admin().GetTeamManager().AddTeam("blue", {1, 0, 0});
        rpg = RpgGetData(*player);
        ASSERT_NE(rpg, nullptr);
        CScriptMain::Create();
        CScriptMain::Get()->AddListener(&quests, "test");
    }
    void TearDown() override {
        CScriptMain::Destroy();
        world.reset();
        RPGPartyTest::TearDown();
    }
    std::uint32_t Quest() const {
        std::uint32_t state = 0;
        rpg->FindQuestState(kRpgPartyQuest, state);
        return state;
    }
    const CRPGScriptVariable* PlayerVariable(const std::string& name) const {
        return rpg->GetScriptData().GetVariable(name);
    }

    PlayerActionsRpgReader reader;
    PlayerActionsQuestListener quests;
    std::unique_ptr<PlayerWorld> world;
    CGdPlayer* player = nullptr;
    CRPGData* rpg = nullptr;
};

}  // namespace

TEST_F(ScriptActionsPlayerTest, QuestStatesAreWrittenUnlessSolvedAndSolvingTellsTheListeners) {
    using Q = CScriptActionSetQuestState;
    const std::uint32_t coins = rpg->GetCoins();
    Q("pl_Human", "Twenty", 1, 0).Execute();
    EXPECT_EQ(Quest(), 1u);
    EXPECT_EQ(quests.events, 0);
    Q("pl_Human", "Twenty", 2, 0).Execute();
    EXPECT_EQ(Quest(), 2u);
    EXPECT_EQ(rpg->GetCoins(), coins + 40);  // the quest's reward
    EXPECT_EQ(quests.events, 1);
    // A solved quest stays solved unless the action says otherwise.
    Q("pl_Human", "Twenty", 1, 0).Execute();
    EXPECT_EQ(Quest(), 2u);
    Q("pl_Human", "Twenty", 1, 1).Execute();
    EXPECT_EQ(Quest(), 1u);
    // Nobody with the tag, or a quest the database lacks: only the event of state 2.
    Q("pl_Gone", "Twenty", 2, 0).Execute();
    Q("pl_Human", "Nope", 2, 0).Execute();
    EXPECT_EQ(Quest(), 1u);
    EXPECT_EQ(quests.events, 3);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ScriptActionsPlayerTest, VariablesAndStampsOfThePlayersScriptData) {
    CScriptActionValueModify("pl_Human", "pv", 3, kScriptValueAdd).Execute();
    ASSERT_NE(PlayerVariable("pv"), nullptr);
    EXPECT_EQ(PlayerVariable("pv")->GetIntegerValue(), 3);
    EXPECT_EQ(CScriptMain::Get()->GetScriptData().GetVariable("pv"), nullptr);

    // ValueRandom sets a player's variable through its text, making it when missing.
    CScriptActionValueRandom("pl_Human", "pr", 4, 4).Execute();
    ASSERT_NE(PlayerVariable("pr"), nullptr);
    EXPECT_EQ(PlayerVariable("pr")->GetIntegerValue(), 4);
    rpg->GetScriptData().FindOrAddVariable("ps", CRPGScriptVariable("ps", std::string("old")));
    CScriptActionValueRandom("pl_Human", "ps", 9, 9).Execute();
    EXPECT_EQ(PlayerVariable("ps")->GetType(), CRPGScriptVariable::TYPE_STRING);
    EXPECT_EQ(PlayerVariable("ps")->GetStringValue(), "9");

    // CounterModify between the player's and the global data.
    CScriptMain::Get()->AddIntVariable("g", 10);
    CScriptActionCounterModify("", "g", "pl_Human", "pv", kScriptValueMultiply).Execute();
    EXPECT_EQ(CScriptMain::Get()->GetScriptData().GetVariable("g")->GetIntegerValue(), 30);

    CGdTriggerManager::GetInstance().SetStep(12);
    CScriptActionTimeStampSet("t", "pl_Human").Execute();
    EXPECT_EQ(rpg->GetScriptData().GetTimeStamps().at("t"), CRPGScriptData::SRPGScriptTimeStamp("t", 12));
    CScriptActionTimeStampReset("t", "pl_Human").Execute();
    EXPECT_EQ(rpg->GetScriptData().GetTimeStamps().at("t").Enabled, 0u);

    CScriptActionStringVariableSet("pl_Human", "name", "42 apples").Execute();
    EXPECT_EQ(PlayerVariable("name")->GetIntegerValue(), 42);
}

TEST_F(ScriptActionsPlayerTest, CoinsAndTheTeamsGameOver) {
    const std::uint32_t coins = rpg->GetCoins();
    CScriptActionPlayerAddMoney("pl_Human", 15).Execute();
    EXPECT_EQ(rpg->GetCoins(), coins + 15);
    CScriptActionPlayerSubMoney("pl_Human", coins + 100).Execute();
    EXPECT_EQ(rpg->GetCoins(), 0u);

    // An empty team name ends nothing, even where a team carries it.
    world->Admin().GetTeamManager().AddTeam("", {1, 0, 0});
    CScriptActionTeamGameOver("").Execute();
    EXPECT_EQ(player->IsGameOver(), 0u);
    CScriptActionTeamGameOver("blue").Execute();
    EXPECT_NE(player->IsGameOver(), 0u);
}

// The game world's seam (installed for every test) runs a ValueModify: the command receiver's "map changed"
// and the cheat's player value.
TEST_F(ScriptActionsPlayerTest, TheWorldsModifyValueRunsAValueModify) {
    IGdScriptMain::Get().ModifyValue("", "av_P501_MapChanged", 1, kScriptValueAssign);
    EXPECT_EQ(CScriptMain::Get()->GetScriptData().GetVariable("av_P501_MapChanged")->GetIntegerValue(), 1);
    IGdScriptMain::Get().ModifyValue("pl_Human", "cheat", 7, kScriptValueAssign);
    IGdScriptMain::Get().ModifyValue("pl_Human", "cheat", 2, kScriptValueAdd);
    EXPECT_EQ(PlayerVariable("cheat")->GetIntegerValue(), 9);
}
