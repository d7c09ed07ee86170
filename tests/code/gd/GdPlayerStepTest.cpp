/*
 * Drives a player through its periodic check, avatar and hero spawning, party follow, kit takeover
 * and the updates that come from its RPG data. The fixture installs fakes for jobs, RPG data and
 * buildings, and SavedPlayer reads a player from a record and attaches the shared listener. Tests
 * then set the game mode or step, call the player or its RPG data holder and look at the
 * listener's log, the noted searches and the figures' aspects. Game mode, step and the installed
 * interfaces are global, so they have to be set before the call that reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdAspectAttributes.h"
#include "GdAspectFollower.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectSpellMemory.h"
#include "GdFigureTestKit.h"
#include "GdPlayerKit.h"
#include "GdPlayerTestKit.h"
#include "GdRPGData.h"
#include "MatVector2.h"

namespace {
// Free-position searches are noted and answered at the centre unless refused.
class SpawnJobs : public RecordingJobs {
public:
    // Notes the centre and the y part of the distance pair. out is written even when the search is
    // refused, so a caller has to go by the return value, which is what the refused spawn relies
    // on.
    bool FindFreePosition(const CMatVector2& centre, const CMatVector2& distance, float, uint8_t, bool,
                          const CPathRect*, CMatVector2& out) override {
        searches.push_back({centre.x, centre.y, distance.y});
        out = centre;
        return found;
    }
    std::vector<std::array<float, 3>> searches;
    bool found = true;
};

// Every spell recasts after 3000 ms (parameter 7).
class RecastSpells : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t) const override { return 0; }
    float SpellGetParameterValue(uint32_t, uint8_t kind, float, uint16_t) const override {
        return kind == 7 ? 3000.0f : 0.0f;
    }
};

// Turns each callback into a short text, so one comparison covers which events came, how often and
// in what order.
class StepListener : public CGdPlayerBaseListener {
public:
    void OnGameOver(CGdPlayerBase*, const std::string& a, const std::string& b) override {
        log.push_back("over '" + a + "' '" + b + "'");
    }
    void OnGameWon(CGdPlayerBase*) override { log.push_back("won"); }
    void OnLevelChanged(CGdPlayerBase*) override { log.push_back("level"); }
    void OnAvatarSpawned(CGdPlayerBase*, CGdEntity*, uint32_t flag) override {
        log.push_back("avatar " + std::to_string(flag));
    }
    std::vector<std::string> log;
};

class PlayerStepTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        // Set after the base SetUp, so that these jobs are the ones in force during the test.
        IGdJobs::Set(&spawnJobs);
        IGdRPGDataReader::Set(&reader);
        IGdPlayerBuildings::Set(&buildings);
    }
    void TearDown() override {
        // The reader and the buildings are members of the fixture, so the global pointers to them
        // are cleared before the fixture goes away.
        IGdRPGDataReader::Set(nullptr);
        IGdPlayerBuildings::Set(nullptr);
        FigureTest::TearDown();
    }
    // A save-game player (with RPG data) of the record's id.
    CGdPlayerBase* SavedPlayer(const TestPlayerRecord& record) {
        CGdPlayerBase* player = ReadSavedPlayer(record);
        player->AddListener(&listener, "test");
        return player;
    }
    // The cast is unchecked. It holds for players made by SavedPlayer, whose RPG data comes from
    // the installed TestRPGReader, but not for a player read from a map.
    TestRPGData& Rpg(CGdPlayerBase* player) { return *static_cast<TestRPGData*>(player->GetRPGData()); }
    // Jumps straight to the step and calls the check directly; triggers due in between do not run.
    void Check(CGdPlayerBase* player, uint32_t step) {
        CGdTriggerManager::GetInstance().SetStep(step);
        player->PeriodicCheck();
    }
    // The game mode is kept by the random generator, which is why it is set there.
    void SetMode(int32_t mode) { CGdRandomGenerator::GetInstance().SetGameMode(mode); }

    SpawnJobs spawnJobs;
    TestRPGReader reader;
    TestPlayerBuildings buildings;
    StepListener listener;
};
}  // namespace

TEST_F(PlayerStepTest, ModeOneEndsTheGameWhenTheAvatarOrAHeroStaysDeadTooLong) {
    SetMode(1);
    TestPlayerRecord record;
    // The second field is the death step, so the avatar died at step 1000. The game ends once more
    // than 1800 steps have passed: 2800 is still in time, 2801 is too late.
    record.avatar = {0, 1000, 0, 0};
    CGdPlayerBase* player = SavedPlayer(record);
    Check(player, 2800);
    EXPECT_TRUE(listener.log.empty());
    Check(player, 2801);
    EXPECT_EQ(listener.log, std::vector<std::string>{"over '' ''"});
    EXPECT_EQ(player->IsGameOver(), 1u);
    // An over player stops checking.
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    // Queues one more check 20 steps after 2801 and runs the clock up to it. A second entry in the
    // log would mean the player reported its end again.
    clock.TriggerAddDelayed(player, 20, CGdPlayerBase::kPeriodicCheckKey);
    RunTo(2821);
    EXPECT_EQ(listener.log.size(), 1u);

    listener.log.clear();
    TestPlayerRecord heroRecord;
    heroRecord.id = 101;
    // No figure and death step 0: the avatar does not count as dead. Only the hero in the last
    // position, dead since 500, can end the game, at 500 + 1801 = 2301.
    heroRecord.avatar = {0, 0, 0, 0};
    heroRecord.heroes[6] = {0, 500, 0, 0};
    CGdPlayerBase* heroPlayer = SavedPlayer(heroRecord);
    Check(heroPlayer, 2301);
    EXPECT_EQ(heroPlayer->IsGameOver(), 1u);
    // Computer players take the destruction test instead, which a titan passes.
    TestPlayerRecord computer = record;
    computer.id = 102;
    computer.type = 2;
    CGdPlayerBase* clan = SavedPlayer(computer);
    NewFigure(kTitanUnit, 2, clan->GetID());
    // The copied record still has the avatar dead since 1000, so at step 5000 a human player would
    // have lost.
    Check(clan, 5000);
    EXPECT_EQ(clan->IsGameOver(), 0u);
}

TEST_F(PlayerStepTest, DestructionTestSparesHumansInModeTwoAndTitansKeepAPlayerInPlay) {
    struct SCase {
        int32_t mode;
        uint8_t type;
        bool titan;
        bool finishedBuilding;
        bool lost;
    };
    // A human without titan or finished building is spared in mode 2 but loses in mode 3. A
    // computer player in mode 2 loses too, unless it has a titan or a finished building.
    const SCase cases[] = {
        {2, 0, false, false, false}, {2, 2, false, false, true}, {2, 2, true, false, false},
        {2, 2, false, true, false},  {3, 0, false, false, true},
    };
    uint32_t id = 200;
    for (const SCase& c : cases) {
        SetMode(c.mode);
        auto* building = new TestPlaced(CGdEntity::CATEGORY_BUILDING, CMatVector3(0.0f, 0.0f, 0.0f));
        Admin().AddEntity(building);
        // The building is in the player's list in each row; only the flag decides whether it keeps
        // the player in play.
        buildings.flags[building->GetID()] = c.finishedBuilding ? int(IGdPlayerBuildings::BUILDING_FINISHED) : 0;
        TestPlayerRecord record;
        record.id = id++;
        record.type = c.type;
        record.team = 5;
        record.buildings = {{7, {building->GetID()}}};
        CGdPlayerBase* player = SavedPlayer(record);
        NewFigure(kWarriorUnit, 2, player->GetID());  // ordinary units keep nobody in play
        CGdFigure* titan = c.titan ? NewFigure(kTitanUnit, 2, player->GetID()) : nullptr;
        // The listener is shared by the players of the rows, so the log is emptied to hold this
        // row's events only.
        listener.log.clear();
        player->PeriodicCheck();
        EXPECT_EQ(player->IsGameOver(), c.lost ? 1u : 0u) << record.id;
        // Mode 3 with one team left: a lost player does not win.
        EXPECT_EQ(listener.log, c.lost ? std::vector<std::string>{"over '' ''"} : std::vector<std::string>{});
        delete titan;
        delete building;
        // Players of earlier rows stay in the world. Marking each one over keeps it from counting
        // as in play in the rows that follow.
        player->SetGameOverFlag(1);
    }
}

// Winning goes by team, not by player: the third player shares team 1 with the first and does not
// stand in the way. The result is given when the player makes its own check.
TEST_F(PlayerStepTest, ModeThreeWinsOnlyForTheLastTeamInPlay) {
    SetMode(3);
    auto player = [&](uint32_t id, uint8_t team, uint32_t over) {
        TestPlayerRecord record;
        record.id = id;
        record.team = team;
        record.gameOver = over;
        record.avatar = {1, 0, 0, 0};  // an avatar keeps each in play
        return SavedPlayer(record);
    };
    CGdPlayerBase* a = player(300, 1, 0);
    CGdPlayerBase* b = player(301, 2, 0);
    player(302, 1, 0);
    // Teams 1 and 2 are both in play, so nobody wins yet.
    a->PeriodicCheck();
    EXPECT_TRUE(listener.log.empty());
    b->SetGameOverFlag(1);
    // A player that is over gets neither a win nor a new report from its check.
    b->PeriodicCheck();
    EXPECT_TRUE(listener.log.empty());
    a->PeriodicCheck();
    EXPECT_EQ(listener.log, std::vector<std::string>{"won"});
    EXPECT_EQ(a->IsGameWon(), 1u);
}

TEST_F(PlayerStepTest, SpawnAvatarSearchesAroundItsPointAndResurrectsWeakened) {
    TestPlayerRecord record;
    record.team = 4;
    CGdPlayerBase* player = SavedPlayer(record);
    TestRPGData& rpg = Rpg(player);
    rpg.avatarUnit = kAvatarUnit;
    rpg.spellBooks[0] = {33, 34};

    // With the point (0, 0) and flag 1 the search goes to (60, 60) with distance 200. The second
    // spawn, at (0, 5) with flag 0, searches at the given point with distance 10; an x of 0 alone
    // does not move it. The flag is also what the listener receives.
    CGdFigure* first = player->SpawnAvatar(CMatVector2(0.0f, 0.0f), 1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(spawnJobs.searches, (std::vector<std::array<float, 3>>{{60.0f, 60.0f, 200.0f}}));
    EXPECT_EQ(first->GetTask(), CGdFigure::TASK_AVATAR);
    EXPECT_EQ(first->GetOwnerID(), player->GetID());
    EXPECT_EQ(first->GetTeam(), 4);
    EXPECT_EQ(player->GetAvatar().Figure, first->GetID());
    EXPECT_EQ(listener.log, std::vector<std::string>{"avatar 1"});
    auto* health = static_cast<CGdAspectAttributesBase*>(first->GetAspect(CGdAspect::TYPE_HEALTH));
    EXPECT_EQ(health->GetCurrent(), health->GetMaximum());
    auto* memory = static_cast<CGdAspectSpellMemory*>(first->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    ASSERT_NE(memory, nullptr);

    // Dead since step 7: the old figure goes, the new one comes back at 10 % health without mana.
    player->SetAvatarFigure(0);
    player->SetAvatarDeathStep(7);
    CGdTriggerManager::GetInstance().SetStep(40);
    // The id is kept now because the next spawn deletes the figure, after which first must not be
    // used.
    const uint32_t firstId = first->GetID();
    spawnJobs.searches.clear();
    // Without this the first log entry could come from the first spawn instead of from the removal
    // of the old figure.
    spawnJobs.log.clear();
    CGdFigure* second = player->SpawnAvatar(CMatVector2(0.0f, 5.0f), 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(spawnJobs.searches, (std::vector<std::array<float, 3>>{{0.0f, 5.0f, 10.0f}}));
    EXPECT_EQ(Admin().GetEntity(firstId), nullptr);
    ASSERT_FALSE(spawnJobs.log.empty());
    EXPECT_EQ(spawnJobs.log.front(), "cancel");
    // The death step moves from 7 to 0 and is kept as the previous one, while the current step 40
    // becomes the resurrect step. With 0 the periodic check no longer sees a dead avatar.
    EXPECT_EQ(player->GetAvatar().DeathStep, 0u);
    EXPECT_EQ(player->GetAvatar().DeathStepPrevious, 7u);
    EXPECT_EQ(player->GetAvatar().ResurrectStep, 40u);
    health = static_cast<CGdAspectAttributesBase*>(second->GetAspect(CGdAspect::TYPE_HEALTH));
    auto* mana = static_cast<CGdAspectAttributesBase*>(second->GetAspect(CGdAspect::TYPE_MANA));
    EXPECT_FLOAT_EQ(health->GetCurrent(), health->GetMaximum() * 0.1f);
    EXPECT_EQ(mana->GetCurrent(), 0.0f);

    // No free place, or a player read from a map: none, nothing changes.
    spawnJobs.found = false;
    EXPECT_EQ(player->SpawnAvatar(CMatVector2(3.0f, 3.0f), 0, 0), nullptr);
    // The failed search must leave the living avatar alone, so the new place has to be found
    // before anything is replaced.
    EXPECT_EQ(player->GetAvatar().Figure, second->GetID());
    spawnJobs.found = true;
    // A player read from a map has no RPG data to build an avatar from.
    EXPECT_EQ(NewPlayer(1)->SpawnAvatar(CMatVector2(3.0f, 3.0f), 0, 0), nullptr);
}

TEST_F(PlayerStepTest, SpawnHeroRefusesALivingHeroAndPositionsAboveSix) {
    TestPlayerRecord record;
    // This test makes no figure with id 4711. The position counts as taken because of the stored
    // id alone.
    record.heroes[2] = {4711, 0, 0, 0};
    CGdPlayerBase* player = SavedPlayer(record);
    Rpg(player).heroUnit = kHeroUnit;
    EXPECT_EQ(player->SpawnHero(CMatVector2(5.0f, 5.0f), 2, 0, 0), nullptr);
    EXPECT_EQ(player->SpawnHero(CMatVector2(5.0f, 5.0f), 7, 0, 0), nullptr);
    // Both refusals come before any search for a place.
    EXPECT_TRUE(spawnJobs.searches.empty());
    // Hero positions run from 0 to 6. Setting a death step at 7 must be ignored and not touch
    // another entry.
    player->SetHeroDeathStep(7, 99);
    for (const auto& hero : player->GetHeroes()) EXPECT_EQ(hero.DeathStep, 0u);

    CGdFigure* hero = player->SpawnHero(CMatVector2(5.0f, 6.0f), 3, 0, 0);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(spawnJobs.searches, (std::vector<std::array<float, 3>>{{5.0f, 6.0f, 10.0f}}));
    EXPECT_EQ(player->GetHeroFigure(3), hero->GetID());
    EXPECT_EQ(hero->GetTask(), CGdFigure::TASK_HERO);
}

TEST_F(PlayerStepTest, PartyFollowGivesHeroesAnAutomaticFollowerOfTheAvatar) {
    CGdFigure* avatar = NewFigure(kWarriorUnit);
    CGdFigure* hero = NewFigure(kWarriorUnit);
    TestPlayerRecord record;
    record.avatar = {avatar->GetID(), 0, 0, 0};
    record.heroes[1] = {hero->GetID(), 0, 0, 0};
    CGdPlayerBase* player = SavedPlayer(record);
    // Gives the hero a follower aspect that chases the avatar and is marked automatic. The mark is
    // what lets switching off tell it from a follower ordered otherwise.
    player->SetPartyFollow(1);
    auto* follower = static_cast<CGdAspectFollower*>(hero->GetAspect(CGdAspect::TYPE_FOLLOWER));
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->GetChased(), avatar->GetID());
    EXPECT_EQ(follower->GetAutoFollower(), 1);
    EXPECT_EQ(follower->GetSearchDistance(), 5.0f);
    player->SetPartyFollow(1);
    // Switching on again keeps the same aspect object instead of replacing it.
    EXPECT_EQ(hero->GetAspect(CGdAspect::TYPE_FOLLOWER), follower);
    player->SetPartyFollow(0);
    EXPECT_EQ(hero->GetAspect(CGdAspect::TYPE_FOLLOWER), nullptr);
    // A follower ordered by a group stays.
    new CGdAspectFollower(*hero, avatar->GetID(), avatar->GetID(), 2, 0);
    player->SetPartyFollow(0);
    EXPECT_NE(hero->GetAspect(CGdAspect::TYPE_FOLLOWER), nullptr);
}

TEST_F(PlayerStepTest, KitTakeoverMovesFiguresAndOnlyHeldGoodsAndDeletesTheKit) {
    TestPlayerRecord record;
    record.team = 6;
    // Good 1 is held, good 2 is not. Of the kit's goods only the 25 of good 1 arrive, making 125;
    // the 30 of good 2 are dropped.
    record.goods = {{1, 100, 0}};
    CGdPlayerBase* player = SavedPlayer(record);
    CGdPlayerKit* kit = CreatePlayerKit("kitA");
    kit->AddGood(1, 25);
    kit->AddGood(2, 30);
    CGdFigure* member = NewFigure(kWarriorUnit);
    new CGdAspectPlayerKit(*member, "kitA");
    CGdFigure* stranger = NewFigure(kWarriorUnit);
    new CGdAspectPlayerKit(*stranger, "kitB");
    // The kit is deleted by the takeover, so its id is needed to look for it afterwards.
    const uint32_t kitId = kit->GetID();
    const uint16_t warriors = player->GetWarriorCount();

    // A name that no kit has changes nothing, and the existing kit stays.
    player->TakeOverPlayerKit("nothing", 1);
    EXPECT_NE(Admin().GetEntity(kitId), nullptr);
    player->TakeOverPlayerKit("kitA", 0);
    EXPECT_EQ(player->GetStarted(), 1u);  // the kit is active
    EXPECT_EQ(member->GetOwnerID(), player->GetID());
    EXPECT_EQ(member->GetTeam(), 6);
    // The member loses its kit aspect together with gaining owner and team, so it no longer
    // belongs to a kit. The figure of kitB keeps owner 0.
    EXPECT_EQ(member->GetAspect(CGdAspect::TYPE_PLAYER_KIT), nullptr);
    EXPECT_GT(player->GetWarriorCount(), warriors);
    EXPECT_EQ(stranger->GetOwnerID(), 0u);
    EXPECT_EQ(player->GetGoodAmount(1), 125u);
    EXPECT_EQ(player->GetGoodAmount(2), 0u);
    EXPECT_EQ(Admin().GetEntity(kitId), nullptr);
}

TEST_F(PlayerStepTest, FindPlayerByGlobalPlayerTakesTheFirstById) {
    TestPlayerRecord record;
    record.globalPlayer = 3;
    // The higher id is created first, so the result can only be right if the search goes by id and
    // not by order of creation.
    record.id = 401;
    CGdPlayerBase* second = SavedPlayer(record);
    record.id = 400;
    CGdPlayerBase* first = SavedPlayer(record);
    EXPECT_EQ(CGdPlayerBase::FindPlayerByGlobalPlayer(3), first);
    EXPECT_EQ(CGdPlayerBase::FindPlayerByGlobalPlayer(4), nullptr);
    EXPECT_NE(second, first);
}

TEST_F(PlayerStepTest, RPGDataHolderWritesStatsFlagsAndLevelsIntoTheFigures) {
    CGdFigure* avatar = NewFigure(kWarriorUnit);
    TestPlayerRecord record;
    record.avatar = {avatar->GetID(), 0, 0, 0};
    record.heroes[0] = {9999, 0, 0, 0};  // a hero whose figure is gone
    CGdPlayerBase* player = SavedPlayer(record);
    TestRPGData& rpg = Rpg(player);
    CGdRPGData* holder = player->GetRPGDataHolder();
    ASSERT_NE(holder, nullptr);
    // The holder has registered itself as a listener of the RPG data; its callbacks are called
    // directly below.
    EXPECT_EQ(rpg.listeners, (std::set<CRPGDataListener*>{holder}));

    WorldLog abilityLog;
    // An ability already on the figure, which the avatar change has to clear away.
    new RecordingAbility(*avatar, 77, abilityLog);
    SGdCharacterStats stats;
    stats.Level = 12;
    // Base and equipment go into the health aspect separately. Added in 16 bits, 65535 + 5 would
    // wrap to 4.
    stats.HealthBase = 65535;
    stats.HealthEquip = 5;
    stats.ArmorBase = 7;
    stats.ManaBase = 30;
    stats.ManaEquip = 2;
    rpg.stats[0] = stats;
    // Character 0 is the avatar and the heroes follow, so hero 0 is character 1. It gets stats as
    // well, so that only its missing figure stops the update.
    rpg.stats[1] = stats;
    rpg.flagged = {0};
    holder->OnAvatarChanged(0, 0);
    EXPECT_EQ(avatar->GetLevel(), 12);
    auto* health = static_cast<CGdAspectAttributesBase*>(avatar->GetAspect(CGdAspect::TYPE_HEALTH));
    EXPECT_EQ(health->GetBase(), 65535.0f);
    EXPECT_EQ(health->GetEquip(), 5.0f);
    EXPECT_EQ(static_cast<CGdAspectAttributesBase*>(avatar->GetAspect(CGdAspect::TYPE_ARMOR_CLASS))->GetBase(), 7.0f);
    EXPECT_EQ(static_cast<CGdAspectAttributesBase*>(avatar->GetAspect(CGdAspect::TYPE_MANA))->GetEquip(), 2.0f);
    EXPECT_TRUE(avatar->GetAbilities().empty());
    EXPECT_TRUE(avatar->GetFigureFlags() & CGdRPGData::kFlagPosition);
    rpg.flagged.clear();
    // The flag change alone must clear the figure's flag, without a full avatar update.
    holder->OnFlagChanged(0);
    EXPECT_FALSE(avatar->GetFigureFlags() & CGdRPGData::kFlagPosition);
    // Hero 0 has no figure: nothing happens.
    holder->OnHeroChanged(0);
    holder->OnStatsChanged(1);
    holder->OnSpellChanged(1, 0, 33);
    EXPECT_TRUE(rpg.bookLog.empty());

    // Spells: out of and into the memory, into the book with the recast's end step.
    RecastSpells spells;
    IGdResMain::Set(&spells);
    CGdTriggerManager::GetInstance().SetStep(100);
    auto* memory = static_cast<CGdAspectSpellMemory*>(avatar->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    ASSERT_NE(memory, nullptr);
    // Puts the old spell into the memory first, so there is something to take out when 33 replaces
    // 34.
    memory->AddSpell(34, 1.0f, 0);
    holder->OnSpellChanged(0, 34, 33);
    EXPECT_FALSE(memory->IsSpellUnavailable(34));  // not memorised any more
    EXPECT_TRUE(memory->IsSpellUnavailable(33));
    // A newly memorised spell starts with its recast running: 3000 ms are 30 steps, so from step
    // 100 it ends at 130. The book gets character, spell and end step.
    EXPECT_EQ(rpg.bookLog, (std::vector<std::array<uint32_t, 3>>{{0, 33, 130}}));
    // The spell table is local to this test, so the global pointer must not outlive it.
    IGdResMain::Set(nullptr);

    // The avatar's level: units of the player below the unit level make the player tell its listeners once.
    NewFigure(kWarriorUnit, 2, player->GetID());
    NewFigure(kWarriorUnit, 2, player->GetID());
    rpg.level = 20;
    listener.log.clear();
    holder->OnLevelChanged(20);
    EXPECT_EQ(listener.log, std::vector<std::string>{"level"});
    EXPECT_EQ(avatar->GetLevel(), 12);  // the character's stats decide in the end

    // Party follow value.
    holder->OnPlayerValueChanged(1);
    EXPECT_EQ(player->GetPartyFollow(), 1u);
}
