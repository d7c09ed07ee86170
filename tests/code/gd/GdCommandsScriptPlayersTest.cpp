/*
 * Runs the script commands that act on players, teams and AI clans against recording doubles, and
 * compares return values, world state and logged calls. The fixture installs a reader that gives
 * each save-game player a ScriptRPGData; a command finds the player by tag and calls into that
 * data, which appends a text line to the log shared by all doubles. Clan commands take the same
 * path through RecordingClans to a RecordingClan. The doubles return fixed numbers, so a test can
 * tell that a command hands a result through. The installed pointers lead to fixture members or
 * test locals, so TearDown has to reset them.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "GdCommandsScript.h"
#include "GdFigureTestKit.h"
#include "GdPlayerTestKit.h"
#include "GdAspectAttributes.h"
#include "GdAspectPortal.h"
#include "GdPlayerBaseListener.h"
#include "GdScriptAiClans.h"
#include "GdScriptGroup.h"
#include "ResItemSlot.h"
#include "ResUnitID.h"
#include "TestMessageBox.h"

namespace {
using Log = std::vector<std::string>;

// The RPG data parts a script reaches, as plain fields; changes are logged.
class ScriptRPGData : public TestRPGData {
public:
    ScriptRPGData(CBaseStreamInput& in, Log& log) : TestRPGData(in), m_Log(log) {}
    uint32_t GetCP() const override { return cp; }
    void AddCP(uint32_t amount) override { cp += amount; }
    // True for at least the asked count: with 2 held, asking for 2 succeeds and asking for 3
    // fails. A key that is not in the map counts as not held, even for a count of 0.
    bool HoldsItem(uint8_t character, uint32_t place, uint32_t kind, uint32_t id, uint32_t count) const override {
        auto it = held.find({character, place, kind, id});
        return it != held.end() && it->second >= count;
    }
    // Ignores both arguments and lists the positions in ascending order, because the map is
    // sorted. That order decides which slot the take command empties first. A position emptied to
    // 0 is still listed.
    std::vector<uint16_t> FindInventoryItems(uint32_t, uint32_t) const override {
        std::vector<uint16_t> positions;
        for (const auto& [position, count] : backpack) positions.push_back(position);
        return positions;
    }
    // Each stored position answers as item 9, so only the count differs between slots. Another
    // inventory kind or an unknown position gives a default slot.
    CResItemSlot GetInventoryItem(uint32_t kind, uint16_t position) const override {
        auto it = backpack.find(position);
        if (kind != kAvatarInventory || it == backpack.end()) return {};
        return CResItemSlot(CResItemSlot::TYPE_MISC, 9, {}, it->second);
    }
    // Expects a count no larger than the stock, since the uint16_t difference would wrap below
    // zero. The entry stays in the map with count 0, which lets a test see that the slot was
    // emptied.
    void RemoveItems(uint32_t kind, uint16_t position, uint16_t count) override {
        m_Log.push_back("remove " + std::to_string(kind) + " " + std::to_string(position) + " " +
                        std::to_string(count));
        backpack[position] = uint16_t(backpack[position] - count);
    }
    // 0xFFFF stands for a name that is not known. The commands branch on it: the equipment query
    // falls back to the avatar, and the hero removal hands it back as its result.
    uint16_t GetHeroPosition(const std::string& name) const override {
        auto it = heroes.find(name);
        return it == heroes.end() ? 0xFFFF : it->second;
    }
    bool AddItem(const CResItemSlot& item) override {
        m_Log.push_back("add item " + std::to_string(item.GetType()) + " " + std::to_string(item.GetItem()) + " " +
                        std::to_string(item.GetCount()));
        return true;
    }
    // Logs only the ID and level of the generic item; its other two values do not appear in the
    // expected lines.
    void NotifyItemReceived(uint32_t kind, uint32_t id, uint16_t count,
                            const CResGenericItemID& generic) override {
        m_Log.push_back("received " + std::to_string(kind) + " " + std::to_string(id) + " " +
                        std::to_string(count) + " generic " + std::to_string(generic.GetID()) + " " +
                        std::to_string(generic.GetLevel()));
    }
    // The fixed 9 differs from the 0 that an unknown quest tag yields, so the test can tell
    // whether the call got this far.
    uint32_t SetQuestState(uint32_t quest, uint32_t state, uint8_t playerValue) override {
        m_Log.push_back("quest " + std::to_string(quest) + " " + std::to_string(state) + " " +
                        std::to_string(playerValue));
        return 9;
    }
    void AddTravelStone(const std::string&, const std::string& stone, const std::string&, const std::string&,
                        uint32_t) override {
        m_Log.push_back("stone " + stone);
    }
    uint32_t HeroRemove(const std::string& name) override {
        m_Log.push_back("hero remove " + name);
        return 7;
    }
    void IncKillCount(const CResUnitID& unit) override {
        m_Log.push_back("kill " + std::to_string(unit.GetNumber()) + " " + std::to_string(unit.GetKind()));
    }

    uint32_t cp = 0;
    // The character is 0 for the avatar and the hero's position plus 1 for a hero, so a hero at
    // position 2 is stored under 3.
    std::map<std::tuple<uint8_t, uint32_t, uint32_t, uint32_t>, uint32_t> held;  // (character, place, kind, id)
    std::map<uint16_t, uint16_t> backpack;                                       // position → count
    std::map<std::string, uint16_t> heroes;

private:
    Log& m_Log;
};

// Builds the RPG data for players read from a save and passes on the log reference, so the data of
// several players writes into one list in call order.
class ScriptRPGReader : public IGdRPGDataReader {
public:
    explicit ScriptRPGReader(Log& log) : m_Log(log) {}
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<ScriptRPGData>(in, m_Log);
    }

private:
    Log& m_Log;
};

// Turns each call of the clan interface into one log line. AddEnemy and RemoveEnemy return
// different numbers, 5 and 6, so a command that mixed them up would fail the test.
class RecordingClan : public IGdAiClan {
public:
    explicit RecordingClan(Log& log) : m_Log(log) {}
    void Activate() override { m_Log.push_back("activate"); }
    void Deactivate() override { m_Log.push_back("deactivate"); }
    void FullTechTree() override { m_Log.push_back("full tech tree"); }
    void AddToTechTree(uint32_t building, uint32_t count) override {
        m_Log.push_back("tech tree " + std::to_string(building) + " " + std::to_string(count));
    }
    std::string GetName() const override { return "clan"; }
    void SetParameter(uint32_t parameter, uint32_t value, uint32_t flag) override {
        m_Log.push_back("parameter " + std::to_string(parameter) + " " + std::to_string(value) + " " +
                        std::to_string(flag));
    }
    uint32_t AddEnemy(uint32_t category, uint32_t sub, uint32_t id) override {
        m_Log.push_back("add enemy " + std::to_string(category) + "/" + std::to_string(sub) + "/" + std::to_string(id));
        return 5;
    }
    uint32_t RemoveEnemy(uint32_t category, uint32_t sub, uint32_t id) override {
        m_Log.push_back("remove enemy " + std::to_string(category) + "/" + std::to_string(sub) + "/" +
                        std::to_string(id));
        return 6;
    }
    void ClearEnemies() override { m_Log.push_back("clear enemies"); }

private:
    Log& m_Log;
};

class RecordingClans : public IGdScriptAiClans {
public:
    // Looks the tag up with count first, because operator[] alone would insert a null clan for an
    // unknown tag.
    IGdAiClan* FindClan(const std::string& tag) override { return clans.count(tag) ? clans[tag] : nullptr; }
    std::map<std::string, IGdAiClan*> clans;
};

class ScriptPlayerTest : public FigureTest {
protected:
    // Adds one quest to the figure tables so that a quest tag can be resolved to an ID. The mixed
    // case of the tag matters to the test that asks for it in lower case.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        FmtQuest quest;
        quest.id = 12;
        quest.tag = "Find_The_Ring";
        tables.push_back(ResChunk(9025, 1, {FmtBlob(quest)}));
        return tables;
    }
    // The reader has to be installed before a test creates its first player, because the player's
    // RPG data is made through it while the record is read.
    void SetUp() override {
        FigureTest::SetUp();
        IGdRPGDataReader::Set(&reader);
        IGdPlayerBuildings::Set(&buildings);
    }
    void TearDown() override {
        // The world is emptied first, while the reader and the buildings are still installed, so
        // its players go before the pointers are reset. The clan pointer is reset here too, since
        // it refers to a local of the test that set it.
        Admin().Clear();
        IGdRPGDataReader::Set(nullptr);
        IGdPlayerBuildings::Set(nullptr);
        IGdScriptAiClans::Set(nullptr);
        FigureTest::TearDown();
    }
    // A save-game player with RPG data, tagged.
    CGdPlayerBase* Player(const std::string& tag, TestPlayerRecord record = {}) {
        record.id = nextId++;
        CGdPlayerBase* player = ReadSavedPlayer(record);
        Admin().AddTag(tag, player->GetID());
        return player;
    }
    // The cast holds only for players made by Player(), whose data comes from the fixture's
    // reader. A player made by NewPlayer has null RPG data and must not be passed in.
    ScriptRPGData& Rpg(CGdPlayerBase* player) { return *static_cast<ScriptRPGData*>(player->GetRPGData()); }
    void Team(const std::string& name, uint8_t id) {
        CGdTeamManager::STeamRecord team;
        team.id = id;
        Admin().GetTeamManager().AddTeam(name, team);
    }

    // Declared before the reader, which keeps a reference to it, so the log is destroyed after the
    // reader.
    Log log;
    ScriptRPGReader reader{log};
    TestPlayerBuildings buildings;
    uint32_t nextId = 1000;
};
}  // namespace

TEST_F(ScriptPlayerTest, AddCPScalesTheGapAndAnEqualValueAddsItselfPlusAHundred) {
    struct SCase {
        uint32_t a;
        int64_t d;  // -1: the other tag names no player
        uint32_t added;
    };
    // The direction of the gap matters as well as its size: from 100 to 1000 the gap of 900 adds
    // 360, from 1000 down to 100 it adds 180. Equal values of 500 add 500 + 100 = 600. A missing
    // player counts as 0, so 0 against nobody is also a tie and adds 0 + 100.
    const SCase cases[] = {{100, 1000, 360}, {1000, 100, 180}, {1000, 505, 148}, {1000, 900, 40},
                           {500, 500, 600},  {0, -1, 100},     {400, 1000, 150}, {1000, -1, 200},
                           {100, 160, 9}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.d));
        // Removes the players of the previous case. Without this a case with -1 would still find
        // the pl_B of an earlier one.
        Admin().Clear();
        CGdPlayerBase* first = Player("pl_A");
        Rpg(first).cp = c.a;
        if (c.d >= 0) Rpg(Player("pl_B")).cp = uint32_t(c.d);
        CGdCommandsScript::DoCmdScriptPlayerAddCP("pl_A", "pl_B");
        EXPECT_EQ(Rpg(first).cp - c.a, c.added);
    }
    // A player read from a map has no RPG data: nothing to add to, nothing fails.
    Admin().Clear();
    CGdPlayer* bare = NewPlayer(1);
    Admin().AddTag("pl_Map", bare->GetID());
    CGdCommandsScript::DoCmdScriptPlayerAddCP("pl_Map", "pl_None");
    CGdCommandsScript::DoCmdScriptPlayerAddMoney("pl_Map", 5);
    EXPECT_EQ(bare->GetRPGData(), nullptr);
}

TEST_F(ScriptPlayerTest, TeamTransferTakesAtMostTheStockAndAddsToEveryMember) {
    Team("blue", 3);
    Team("red", 4);
    TestPlayerRecord record;
    record.team = 3;
    record.goods = {{1, 80, 0}};
    CGdPlayerBase* rich = Player("pl_Rich", record);
    record.goods = {{1, 30, 0}};
    CGdPlayerBase* poor = Player("pl_Poor", record);
    record.team = 4;
    CGdPlayerBase* other = Player("pl_Other", record);

    // A negative amount is limited for each member separately: 80 - 50 leaves 30, while the member
    // with 30 drops to 0 and not below. What one member lacks is not taken from another.
    CGdCommandsScript::DoCmdScriptTeamTransferGood("blue", 1, -50);
    EXPECT_EQ(rich->GetGoodAmount(1), 30u);
    EXPECT_EQ(poor->GetGoodAmount(1), 0u);
    EXPECT_EQ(other->GetGoodAmount(1), 30u);
    CGdCommandsScript::DoCmdScriptTeamTransferGood("blue", 1, 50);
    EXPECT_EQ(rich->GetGoodAmount(1), 80u);
    EXPECT_EQ(poor->GetGoodAmount(1), 50u);
    // No team is called green, so nothing changes. The player command after it works on a single
    // player: 30 - 10 = 20.
    CGdCommandsScript::DoCmdScriptTeamTransferGood("green", 1, 50);
    CGdCommandsScript::DoCmdScriptPlayerTransferGood("pl_Other", 1, -10);
    EXPECT_EQ(other->GetGoodAmount(1), 20u);
    EXPECT_EQ(rich->GetGoodAmount(1), 80u);
}

TEST_F(ScriptPlayerTest, AiOperationsReachOnlyAClanAndReportOtherTags) {
    RecordingClan clan(log);
    RecordingClans clans;
    clans.clans["clan_A"] = &clan;
    IGdScriptAiClans::Set(&clans);
    boxes.Clear();
    // A clan needs two things under the same tag: an entity of the clan category in the
    // administration, and an entry in the clan lookup that receives the calls.
    auto* clanEntity = new TagTestEntity(CGdEntity::CATEGORY_CLAN);
    Admin().AddEntity(clanEntity);
    Admin().AddTag("clan_A", clanEntity->GetID());
    CGdFigure* figure = NewFigure(kWarriorUnit);
    Admin().AddTag("fig", figure->GetID());

    CGdCommandsScript::DoCmdScriptAiActivateClan("clan_A");
    CGdCommandsScript::DoCmdScriptAiDeactivateClan("clan_A");
    CGdCommandsScript::DoCmdScriptAiSetClanParameter("clan_A", 4, 9);
    CGdCommandsScript::DoCmdScriptAiClearEnemyList("clan_A");
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptAiAddEnemy("clan_A", "fig"), 5u);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptAiRemoveEnemy("clan_A", "fig"), 6u);
    // An enemy tag that names nothing returns 0, reaches no clan and opens no message box, unlike
    // a bad clan tag.
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptAiRemoveEnemy("clan_A", "nobody"), 0u);
    CGdCommandsScript::DoCmdScriptAiFullTechtree("clan_A");
    CGdCommandsScript::DoCmdScriptAiAddToTechtree("clan_A", 12, 2);
    // The enemy's tag arrives at the clan resolved to category, sub and ID. The trailing 1 in the
    // parameter line below is not passed by the test; the command supplies it.
    const std::string f = "1/0/" + std::to_string(figure->GetID());
    EXPECT_EQ(log, (Log{"activate", "deactivate", "parameter 4 9 1", "clear enemies", "add enemy " + f,
                        "remove enemy " + f, "full tech tree", "tech tree 12 2"}));
    EXPECT_TRUE(boxes.Requests().empty());

    log.clear();
    // Two different failures: fig exists but is no clan, nobody does not exist at all. Each opens
    // a box with its own text, and the clan receives nothing.
    CGdCommandsScript::DoCmdScriptAiActivateClan("fig");
    CGdCommandsScript::DoCmdScriptAiAddEnemy("nobody", "fig");
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_NE(boxes.Requests()[0].text.find("GdCommandsScript"), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("NPC Tag fig not clan"), std::string::npos);
    EXPECT_NE(boxes.Requests()[1].text.find("NPC Tag nobody not valid"), std::string::npos);

    // Without the AI subsystem no clan exists.
    IGdScriptAiClans::Set(nullptr);
    CGdCommandsScript::DoCmdScriptAiActivateClan("clan_A");
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(boxes.Requests().size(), 3u);
    EXPECT_NE(boxes.Requests()[2].text.find("NPC Tag clan_A not clan"), std::string::npos);
}

TEST_F(ScriptPlayerTest, ConditionsAnswerForThePreparedWorld) {
    CGdFigure* avatar = NewFigure(kAvatarUnit, 4);
    TestPlayerRecord record;
    record.avatar = {avatar->GetID(), 0, 0, 0};
    CGdPlayerBase* player = Player("pl_Human", record);
    Player("pl_NoAvatar");
    ScriptRPGData& rpg = Rpg(player);

    EXPECT_EQ(CGdCommandsScript::IsScriptAvatarGone("pl_Human"), 0);
    // A player without an avatar counts as gone, and so does one whose avatar is dead, as checked
    // further down.
    EXPECT_EQ(CGdCommandsScript::IsScriptAvatarGone("pl_NoAvatar"), 1);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptHealthCompare("pl_Human"), 1);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptHealthCompare("pl_NoAvatar"), 0);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptHealthCompare("nobody"), 0);
    avatar->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_EQ(CGdCommandsScript::IsScriptAvatarGone("pl_Human"), 1);

    // The hero's equipment, or the avatar's for a name the RPG data does not know.
    rpg.heroes["Mira"] = 2;
    rpg.held[{3, IGdRPGData::ITEMS_EQUIPMENT, 1, 40}] = 1;
    rpg.held[{0, IGdRPGData::ITEMS_EQUIPMENT, 1, 41}] = 1;
    EXPECT_EQ(CGdCommandsScript::IsHeroItemEquipped("pl_Human", "Mira", 40), 1);
    // Item 41 is worn by the avatar. For a known hero there is no fallback to the avatar, so the
    // answer is 0; the unknown name in the next line does fall back and finds it.
    EXPECT_EQ(CGdCommandsScript::IsHeroItemEquipped("pl_Human", "Mira", 41), 0);
    EXPECT_EQ(CGdCommandsScript::IsHeroItemEquipped("pl_Human", "Nobody", 41), 1);

    // Inventory and mouse always; equipment and heroes (positions 0 to 4) only when asked.
    rpg.held[{0, IGdRPGData::ITEMS_MOUSE, 3, 7}] = 2;
    rpg.held[{0, IGdRPGData::ITEMS_EQUIPMENT, 3, 8}] = 1;
    rpg.held[{5, IGdRPGData::ITEMS_INVENTORY, 3, 9}] = 4;
    rpg.held[{6, IGdRPGData::ITEMS_INVENTORY, 3, 10}] = 4;
    struct SCase {
        uint32_t id, count;
        bool equipment, heroes;
        uint8_t want;
    };
    // Item 9 lies with character 5, the hero at position 4, and is found only with the heroes
    // flag. Item 10 lies with character 6, one past the last position searched, so it is missed
    // even with both flags set.
    const SCase cases[] = {{7, 2, false, false, 1}, {7, 3, false, false, 0}, {8, 1, false, false, 0},
                           {8, 1, true, false, 1},  {9, 4, false, false, 0}, {9, 4, false, true, 1},
                           {10, 1, true, true, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CGdCommandsScript::HasPlayerItem("pl_Human", 3, c.id, c.count, c.equipment, c.heroes), c.want);
    }
}

TEST_F(ScriptPlayerTest, TakeItemEmptiesSlotsUntilTheCountIsMet) {
    CGdPlayerBase* player = Player("pl_Human");
    Rpg(player).backpack = {{3, 2}, {5, 4}, {8, 1}};
    CGdCommandsScript::DoCmdScriptPlayerTakeItem("pl_Human", 3, 9, 3);
    // Three are wanted: position 3 gives its 2, position 5 gives the 1 still missing, and position
    // 8 is not touched.
    EXPECT_EQ(log, (Log{"remove 2 3 2", "remove 2 5 1"}));
    EXPECT_EQ(Rpg(player).backpack, (std::map<uint16_t, uint16_t>{{3, 0}, {5, 3}, {8, 1}}));
}

TEST_F(ScriptPlayerTest, HeroRemoveKillsTheSpawnedHeroAndResetsItsDeathStep) {
    CGdFigure* hero = NewFigure(kHeroUnit, 3, 0, CGdFigure::TASK_HERO);
    // Kept as a number because the figure is gone by the time the test asks for it.
    const uint32_t heroId = hero->GetID();
    TestPlayerRecord record;
    record.heroes[1] = {heroId, 500, 0, 0};
    CGdPlayerBase* player = Player("pl_Human", record);
    // The position must match the index in record.heroes above; it is the link from the name to
    // the spawned figure.
    Rpg(player).heroes["Mira"] = 1;

    // An unknown hero ends the command before the RPG data is asked to remove anything, so the log
    // below holds only the line for Mira. The 7 is the double's own result handed through.
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptPlayerHeroRemove("pl_Human", "Nobody"), 0xFFFFu);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptPlayerHeroRemove("pl_Human", "Mira"), 7u);
    EXPECT_FALSE(Admin().Exists(heroId));
    EXPECT_EQ(player->GetHeroes()[1].DeathStep, 0u);
    EXPECT_EQ(log, Log{"hero remove Mira"});
    // A tag of another kind answers its category.
    Admin().AddTag("fig", NewFigure(kWarriorUnit)->GetID());
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptPlayerHeroRemove("fig", "Mira"), CGdEntity::CATEGORY_FIGURE);
}

TEST_F(ScriptPlayerTest, ChangeTeamAndVanishRTSReachTheOwnedFigures) {
    Team("blue", 3);
    CGdPlayerBase* player = Player("pl_Clan");
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, player->GetID(), CGdFigure::TASK_WORKER);
    CGdFigure* hero = NewFigure(kHeroUnit, 3, player->GetID(), CGdFigure::TASK_HERO);
    CGdFigure* stranger = NewFigure(kWarriorUnit, 2, 0);
    const uint32_t workerId = worker->GetID();

    // An unknown team name leaves the player on team 0 and does not clear or replace anything.
    CGdCommandsScript::DoCmdScriptPlayerChangeTeam("pl_Clan", "nowhere");
    EXPECT_EQ(player->GetTeam(), 0);
    CGdCommandsScript::DoCmdScriptPlayerChangeTeam("pl_Clan", "blue");
    EXPECT_EQ(player->GetTeam(), 3);
    EXPECT_EQ(worker->GetTeam(), 3);
    EXPECT_EQ(hero->GetTeam(), 3);
    // Owned by 0 and not by the player, so neither the team change nor the vanishing reaches it.
    EXPECT_EQ(stranger->GetTeam(), 1);

    CGdCommandsScript::DoCmdScriptPlayerVanishRTS("pl_Clan", "blue");
    // Only the worker disappears. The hero has the same owner but is spared, so ownership alone
    // does not decide.
    EXPECT_FALSE(Admin().Exists(workerId));
    EXPECT_TRUE(Admin().Exists(hero->GetID()));
    EXPECT_TRUE(Admin().Exists(stranger->GetID()));
}

TEST_F(ScriptPlayerTest, RefreshLiftsLivingNpcFiguresToTheAvatarAndSwitchPlatformAsksForTheMap) {
    CGdFigure* npc = NewFigure(kNpcUnit, 1);
    CGdFigure* dead = NewFigure(kNpcUnit, 1);
    CGdFigure* rts = NewFigure(kWarriorUnit, 2);
    for (CGdFigure* figure : {npc, dead, rts}) figure->SetLevel(12);
    // The avatar levels up after the figures took their level.
    CGdFigure* avatar = NewFigure(kAvatarUnit, 4);
    avatar->SetLevel(20);
    Admin().AddTag("pl_HumanAvatar", avatar->GetID());
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    CGdCommandsScript::DoCmdScriptRefreshFigures();
    // The living NPC ends two levels above the avatar's 20. The dead NPC and the warrior keep the
    // 12 they were given.
    EXPECT_EQ(npc->GetLevel(), 22);
    EXPECT_EQ(dead->GetLevel(), 12);
    EXPECT_EQ(rts->GetLevel(), 12);

    struct MapListener : CGdPlayerBaseListener {
        void OnMapChange(CGdPlayerBase*, const std::string& map, const std::string& entry) override {
            heard.push_back(map + " " + entry);
        }
        Log heard;
    } listener;
    CGdPlayerBase* player = Player("pl_Human");
    player->AddListener(&listener, "test");
    CGdCommandsScript::DoCmdScriptPlayerSwitchPlatform("pl_Human", "Island", "Dock");
    CGdCommandsScript::DoCmdScriptPlayerSwitchPlatform("nobody", "Island", "Dock");
    EXPECT_EQ(listener.heard, Log{"Island Dock"});
    // The listener is a local, while the player lives until TearDown clears the world, so it has
    // to be taken off before the test returns.
    player->RemoveListener(&listener);
}

TEST_F(ScriptPlayerTest, AvatarKillHitsTheWeakerAvatarAndBOnATie) {
    struct SCase {
        uint8_t a, b;
        bool aDies;
    };
    // The percentages are health: at 30 against 60 A dies, at 60 against 30 B dies, and at 50
    // against 50 the tie goes against B.
    for (const SCase& c : {SCase{30, 60, true}, SCase{60, 30, false}, SCase{50, 50, false}}) {
        SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
        CGdFigure* avatarA = NewFigure(kAvatarUnit, 4);
        CGdFigure* avatarB = NewFigure(kAvatarUnit, 4);
        TestPlayerRecord ra, rb;
        ra.avatar = {avatarA->GetID(), 0, 0, 0};
        rb.avatar = {avatarB->GetID(), 0, 0, 0};
        // Both tags are built before Player() raises nextId, so a pair shares its number: pl_A1000
        // with pl_B1000, then pl_A1002 with pl_B1002. The world is not cleared between rounds, so
        // the tags must differ.
        const std::string tagA = "pl_A" + std::to_string(nextId), tagB = "pl_B" + std::to_string(nextId);
        Player(tagA, ra);
        Player(tagB, rb);
        dynamic_cast<CGdAspectAttributesBase*>(avatarA->GetAspect(CGdAspect::TYPE_HEALTH))->SetCurrentPercent(c.a);
        dynamic_cast<CGdAspectAttributesBase*>(avatarB->GetAspect(CGdAspect::TYPE_HEALTH))->SetCurrentPercent(c.b);
        CGdCommandsScript::DoCmdScriptAvatarKill(tagA, "nobody");  // both must be there
        EXPECT_TRUE(avatarA->IsAlive());
        CGdCommandsScript::DoCmdScriptAvatarKill(tagA, tagB);
        EXPECT_EQ(avatarA->IsAlive(), !c.aDies);
        EXPECT_EQ(avatarB->IsAlive(), c.aDies);
    }
}

TEST_F(ScriptPlayerTest, ItemsQuestsGameOverAndTravelStonesReachThePlayer) {
    CGdPlayerBase* player = Player("pl_Human");
    CGdCommandsScript::DoCmdScriptPlayerGiveItem("pl_Human", 1, 40, 3);
    CGdCommandsScript::DoCmdScriptPlayerGiveItem("nobody", 1, 41, 3);
    // The listeners hear which generic item arrived.
    CGdCommandsScript::DoCmdScriptPlayerGiveItemGeneric("pl_Human", CResGenericItemID(22, 11, 33, 4), 5);
    // A plain item is reported with an empty generic, 0 0. A generic one goes in as slot type 2
    // with item 0, and its ID 22 and level 4 appear only in the notification.
    EXPECT_EQ(log, (Log{"add item 1 40 3", "received 1 40 3 generic 0 0", "add item 2 0 5",
                        "received 2 0 5 generic 22 4"}));

    // A kill is counted by the unit it names.
    log.clear();
    CGdCommandsScript::DoCmdScriptPlayerKillCountInc("pl_Human", CResUnitID(30, 2));
    CGdCommandsScript::DoCmdScriptPlayerKillCountInc("nobody", CResUnitID(31, 2));
    EXPECT_EQ(log, Log{"kill 30 2"});

    // Quest tags are matched without case; an unknown one answers 0 and changes nothing.
    log.clear();
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptSetQuestState("pl_Human", "find_the_ring", 2), 9u);
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptSetQuestState("pl_Human", "lose_the_ring", 2), 0u);
    // The 12 is the ID of the quest in the fixture's table, found through its tag. The last number
    // is the player's own value, which the command adds.
    EXPECT_EQ(log, Log{"quest 12 2 " + std::to_string(player->GetRPGData()->GetPlayerValue())});

    struct Ending : CGdPlayerBaseListener {
        void OnGameOver(CGdPlayerBase*, const std::string& a, const std::string& b) override {
            heard.push_back(a + "|" + b);
        }
        Log heard;
    } ending;
    player->AddListener(&ending, "test");
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptPlayerGameOver("pl_Human", "lost", "sad"), 0u);
    // The game can end only once for a player: the second call returns 1 and the listener does not
    // hear it.
    EXPECT_EQ(CGdCommandsScript::DoCmdScriptPlayerGameOver("pl_Human", "again", ""), 1u);
    EXPECT_EQ(ending.heard, Log{"lost|sad"});
    player->RemoveListener(&ending);

    // Only unclaimed stones of the set are claimed.
    log.clear();
    auto stone = [&](const std::string& tag, const std::string& map) {
        CGdFigure* holder = NewFigure(kWarriorUnit);
        Admin().AddTag(tag, holder->GetID());
        auto* aspect = new CGdAspectTravelStone(*holder);
        aspect->SetTargetMap(map);
        return aspect;
    };
    CGdAspectTravelStone* north = stone("north", "Hills");
    CGdAspectTravelStone* south = stone("south", "Coast");
    // Claimed beforehand, so the command has to pass over it although the group lists it.
    south->Claim(nullptr);
    auto* group = new CGdScriptGroup("stones");
    Admin().AddEntity(group);
    // Members are held by tag, so these must match the tags given to the figures that carry the
    // stones.
    group->AddMember("north");
    group->AddMember("south");
    CGdCommandsScript::DoCmdScriptPlayerAddTravelStone("pl_Human", "stones");
    EXPECT_TRUE(north->IsClaimed());
    // The stone is reported under its target map, Hills, and not under the tag of its holder.
    EXPECT_EQ(log, Log{"stone Hills"});
}
