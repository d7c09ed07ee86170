/*
 * Checks the figure tool box on a small world with a real path manager: forming up behind a
 * leader, stopping, killing, finding workers and resources, freeing figures from blocked ground
 * and placing pets. The first fixture records job calls as text and swaps in its own spell,
 * RPG-data and resource services; tests place figures, usually block tiles, call the tool box and
 * then read aspects, player entries or logs. A second fixture gives figures real job managers,
 * because clearing and replacing chains cannot be seen in a recording. Figures must be created
 * after the jobs service they are meant to use is set, since their managers come from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DbgLogger.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectCombat.h"
#include "GdAspectFollower.h"
#include "GdAspectHate.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPet.h"
#include "GdBitGrid.h"
#include "GdBuilding.h"
#include "GdEntityTestKit.h"
#include "GdFigureTestKit.h"
#include "GdFigureToolBox.h"
#include "GdGameServices.h"
#include "GdJobChain.h"
#include "GdLogLines.h"
#include "GdMain.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdPathManager.h"
#include "GdPathManagerService.h"
#include "GdPlayerTestKit.h"
#include "GeoAABox.h"

namespace {
constexpr uint16_t kOre = 40;
constexpr uint32_t kOreGood = 3;
constexpr uint32_t kPlayerId = 100;
constexpr uint16_t kKeep = 131;  // a main building type (counted once per owner)
constexpr uint16_t kMine = 140;  // the race's storage of good 3

// Pet queries and spell ends, by spell entity id.
class PetSpells : public IGdSpellEntities {
public:
    // Ending a spell only notes its id and leaves the entity in place, so the list shows exactly
    // which spells were ended and in what order.
    void End(CGdEntity& spell) override { ended.push_back(spell.GetID()); }
    bool IsActiveLink(const CGdEntity&) const override { return false; }
    bool IsFlaggedForDeletion(const CGdEntity&) const override { return false; }
    bool IsPetSpell(const CGdEntity& spell) const override { return pets.count(spell.GetID()) != 0; }
    std::set<uint32_t> pets;
    std::vector<uint32_t> ended;
};

class NoSpellRecords : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t) const override { return 0; }
};

class DeathListener : public CGdPlayerBaseListener {
public:
    void OnGameOver(CGdPlayerBase*, const std::string& a, const std::string& b) override {
        log.push_back("over '" + a + "' '" + b + "'");
    }
    void OnHeroDied(CGdPlayerBase*, CGdEntity* figure) override { log.push_back("hero " + Id(figure)); }
    void OnAvatarDied(CGdPlayerBase*, CGdEntity* figure) override { log.push_back("avatar " + Id(figure)); }
    // A null entity is written as id 0 instead of being dereferenced.
    static std::string Id(const CGdEntity* entity) { return std::to_string(entity ? entity->GetID() : 0); }
    std::vector<std::string> log;
};

// Figures on a 64 × 64-tile world (89.6 units a side) with the real path manager, players with RPG data and
// resource deposits of good 3.
class ToolBoxTest : public FigureTest {
protected:
    // One tile is 89.6 / 64 = 1.4 units. Column 35 therefore begins at 49 units, and the centre of
    // tile 15 lies at 15.5 × 1.4 = 21.7, a position several tests use.
    static constexpr uint16_t kTiles = 64;

    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        // The extra unit joins the entries of the RTS chunk that FigureTables already returns,
        // instead of forming a second chunk with the same id.
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9006) chunk.entries.push_back(RtsUnit(CGdFigureToolBox::kCountedUnit, 1, true));
        }
        tables.push_back(ResChunk(9015, 2, {ResourceRecord(kOre, uint8_t(kOreGood), 100)}));
        tables.push_back(ResChunk(9008, 4, {FmtBlob(RaceBuilding(kKeep, 100), FmtBuildingRTSPart{}),
                                            FmtBlob(RaceBuilding(kMine, 100), FmtBuildingRTSPart{})}));
        return tables;
    }
    void SetUp() override {
        FigureTest::SetUp();
        // The base fixture has just installed its recording path manager; null takes it out again
        // so that the real one created by Block answers.
        IGdPathManager::Set(nullptr);
        IGdRPGDataReader::Set(&reader);
        IGdSpellEntities::Set(&spells);
        IGdResMain::Set(&records);
        main = std::make_unique<CGdMain>(kTiles, kTiles);
        Block({});
        // Cleared last, so that messages from the set-up do not count in tests that compare the
        // console lines.
        CDbgLogger::GetInstance().ClearConsole();
    }
    void TearDown() override {
        // The world and the path manager go first, while the singletons that the base tear-down
        // destroys still exist. The spell service is cleared there too.
        main.reset();
        CGdPathManager::Destroy();
        IGdRPGDataReader::Set(nullptr);
        IGdResMain::Set(nullptr);
        FigureTest::TearDown();
    }
    void Block(const std::vector<std::pair<int, int>>& tiles) {
        // Each call starts from an empty grid, so tiles of an earlier call do not add up. The
        // pending blocking is applied at once, which lets the next query see it. Calling this
        // after placing figures is how tests leave them standing on blocked ground.
        block = CGdBitGrid(kTiles, kTiles);
        for (auto [x, y] : tiles) block.Set(uint32_t(x), uint32_t(y), true);
        CGdPathManager::Create(kTiles, kTiles, block).ApplyPendingBlocking(0);
    }
    CGdFigure* Walker(float x, float z, float speed = 1.0f, uint32_t task = 4, uint32_t owner = 0) {
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, z), owner, Unit(kWarriorUnit, 2), task, 1, 0);
        // The run speed is set by hand because FollowLeader ranks followers by it; the walkers
        // otherwise share one unit record.
        figure->SetWalkSpeedRun(speed);
        return figure;
    }
    CGdPlayerBase* Player(const TestPlayerRecord& record) {
        CGdPlayerBase* player = ReadSavedPlayer(record);
        player->AddListener(&deaths, "test");
        return player;
    }
    static CGdAspectFollower* FollowerOf(const CGdEntity* figure) {
        return static_cast<CGdAspectFollower*>(figure->GetAspect(CGdAspect::TYPE_FOLLOWER));
    }
    // The follower's row: class 0 searches from 5 units, class 1 from 8; -1 for no follower of the leader.
    static int RowOf(const CGdEntity* figure, uint32_t leader) {
        const CGdAspectFollower* follower = FollowerOf(figure);
        // Chased and master must both be the leader; a follower of somebody else also gives -1.
        if (!follower || follower->GetChased() != leader || follower->GetMaster() != leader) return -1;
        return follower->GetSearchDistance() == 5.0f ? 0 : 1;
    }
    size_t Count(const std::string& line) const { return size_t(std::count(jobs.log.begin(), jobs.log.end(), line)); }
    static RecordingJobManager& Jobs(CGdFigure* figure) {
        // The cast holds only for managers made by RecordingJobs. In ToolBoxChainTest figures
        // carry plain CGdJobManager objects, so this helper must not be used there.
        return static_cast<RecordingJobManager&>(figure->GetJobManager());
    }

    std::unique_ptr<CGdMain> main;
    CGdBitGrid block;
    TestRPGReader reader;
    PetSpells spells;
    NoSpellRecords records;
    DeathListener deaths;
};

TEST_F(ToolBoxTest, FollowLeaderPutsTheNineFastestOfEachGroupInTheFirstRow) {
    CGdFigure* leader = Walker(40.0f, 40.0f);
    // Speeds with a tie across the row boundary: of the four at 3.0 the last listed drops to row 1.
    const std::vector<float> speeds = {1, 9, 3, 3, 7, 3, 8, 2, 3, 6, 4, 5};
    std::vector<CGdFigure*> walkers;
    // The list contains the leader itself and an id that belongs to no entity. Neither may get a
    // follower or take a place in a row.
    std::vector<uint32_t> ids = {leader->GetID(), 9999};
    for (size_t i = 0; i < speeds.size(); ++i) {
        walkers.push_back(Walker(10.0f + float(i), 10.0f, speeds[i]));
        ids.push_back(walkers.back()->GetID());
    }
    // Slower than all the walkers, it would land in the second row if flyers and walkers were
    // ranked together.
    CGdFigure* flyer = Walker(30.0f, 10.0f, 0.5f);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    ids.push_back(flyer->GetID());
    // Creating the figures may already have logged lines, and the count at the end must hold only
    // what FollowLeader adds.
    jobs.log.clear();

    CGdFigureToolBox::FollowLeader(ids, leader->GetID());

    // The speeds 9, 8, 7, 6, 5 and 4 take six of the nine places and the first three walkers at 3
    // the rest. The walker at index 8, also at 3, is left for row 1 together with those at 2 and
    // 1.
    const std::vector<int> rows = {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0};
    for (size_t i = 0; i < walkers.size(); ++i) EXPECT_EQ(RowOf(walkers[i], leader->GetID()), rows[i]) << i;
    EXPECT_EQ(RowOf(flyer, leader->GetID()), 0);  // the flyers count their own rows
    EXPECT_EQ(FollowerOf(leader), nullptr);
    // Twelve walkers and the flyer make 13 lines; the leader and the unknown id add none.
    EXPECT_EQ(Count("add idle"), walkers.size() + 1);
}

TEST_F(ToolBoxTest, APetSentToFollowFollowsOnlyTheNewLeader) {
    CGdFigure* master = Walker(30.0f, 30.0f);
    CGdFigure* leader = Walker(40.0f, 40.0f);
    CGdFigure* pet = Walker(10.0f, 10.0f, 1.0f, CGdFigure::TASK_PET);
    new CGdAspectFollower(*pet, master->GetID(), master->GetID(), 0, 0);  // the stop keeps a pet's follower

    CGdFigureToolBox::FollowLeader({pet->GetID()}, leader->GetID());

    const auto& aspects = pet->GetAspects();
    // GetAspect hands back a single aspect, so a leftover follower could hide behind it. Counting
    // in the full list shows that the old one is really gone.
    EXPECT_EQ(std::count_if(aspects.begin(), aspects.end(),
                            [](const CGdAspect* a) { return a->GetType() == CGdAspect::TYPE_FOLLOWER; }),
              1);
    EXPECT_EQ(RowOf(pet, leader->GetID()), 0);
}

TEST_F(ToolBoxTest, StoppingOneFollowerFormsTheOthersAgain) {
    CGdFigure* leader = Walker(40.0f, 40.0f);
    std::vector<uint32_t> ids;
    std::vector<CGdFigure*> walkers;
    for (int i = 0; i < 10; ++i) {
        // Speeds fall from 10 to 1, which makes the last walker the tenth and the only one beyond
        // the nine places of the first row.
        walkers.push_back(Walker(10.0f + float(i), 10.0f, 10.0f - float(i)));
        ids.push_back(walkers.back()->GetID());
    }
    CGdFigureToolBox::FollowLeader(ids, leader->GetID());
    ASSERT_EQ(RowOf(walkers[9], leader->GetID()), 1);

    // Taking out the fastest leaves nine followers. They fit into one row, but only if the stop
    // ranks the rest again.
    CGdFigureToolBox::StopFigure(*walkers[0], 1);
    EXPECT_EQ(FollowerOf(walkers[0]), nullptr);
    EXPECT_EQ(RowOf(walkers[9], leader->GetID()), 0);  // the tenth moved up

    // A dead leader's followers are let go and not formed again.
    CGdFigureToolBox::KillFigure(*leader, 1);
    for (CGdFigure* walker : walkers) EXPECT_EQ(FollowerOf(walker), nullptr);
}

TEST_F(ToolBoxTest, FollowLeaderWithGroupJoinsTheOldFollowersAndKeepsPartyHeroes) {
    TestPlayerRecord record;
    record.id = kPlayerId;
    record.partyFollow = 1;
    Player(record);
    CGdFigure* leader = Walker(40.0f, 40.0f);
    CGdFigure* avatar = Walker(50.0f, 50.0f);
    CGdFigure* old = Walker(10.0f, 10.0f);
    CGdFigure* added = Walker(12.0f, 10.0f);
    CGdFigure* hero = Walker(14.0f, 10.0f, 1.0f, CGdFigure::TASK_HERO, kPlayerId);
    // The hero already follows the avatar, and its owner's record has partyFollow set. This is the
    // link that must survive the group order below.
    new CGdAspectFollower(*hero, avatar->GetID(), avatar->GetID(), 0, 1);
    CGdFigureToolBox::FollowLeader({old->GetID()}, leader->GetID());

    CGdFigureToolBox::FollowLeaderWithGroup({9999}, 8888);  // no leader: nothing changes
    EXPECT_EQ(RowOf(old, leader->GetID()), 0);

    // The old follower is not in the list and still has to keep its place behind the leader, while
    // the hero is in the list and must not change over.
    CGdFigureToolBox::FollowLeaderWithGroup({added->GetID(), hero->GetID()}, leader->GetID());
    EXPECT_EQ(RowOf(old, leader->GetID()), 0);
    EXPECT_EQ(RowOf(added, leader->GetID()), 0);
    EXPECT_EQ(FollowerOf(hero)->GetChased(), avatar->GetID());
}

TEST_F(ToolBoxTest, StopFigureClearsStandingOrders) {
    CGdFigure* leader = Walker(40.0f, 40.0f);
    CGdFigure* enemy = Walker(20.0f, 20.0f);
    struct Case {
        uint32_t task;
        uint32_t release;
        bool keepsFollower;
        bool keepsFight;
    };
    // The rows show what a stop may spare: with release 0, or for a pet, the follower and the
    // fight stay. Base point, flag 0x2 and hate list are cleared in all three rows.
    for (const Case& c : {Case{4, 1, false, false}, Case{4, 0, true, true}, Case{CGdFigure::TASK_PET, 1, true, true}}) {
        SCOPED_TRACE(std::to_string(c.task) + " " + std::to_string(c.release));
        CGdFigure* figure = Walker(10.0f, 10.0f, 1.0f, c.task);
        new CGdAspectFollower(*figure, leader->GetID(), leader->GetID(), 0, 0);
        figure->SetBasePoint(5.0f, 6.0f);
        figure->AddFlags(0x2);
        auto* hate = static_cast<CGdAspectHate*>(figure->GetAspect(CGdAspect::TYPE_HATE));
        ASSERT_NE(hate, nullptr);
        hate->ChangeHate(enemy->GetRef(), 50.0f);
        // Without an entry here, the empty list after the stop would prove nothing.
        ASSERT_FALSE(hate->GetHateList().GetEntries().empty());
        figure->GetAspectCombat()->SetState(CGdAspectCombat::STATE_FIGHT);

        CGdFigureToolBox::StopFigure(*figure, c.release);

        EXPECT_EQ(FollowerOf(figure) != nullptr, c.keepsFollower);
        EXPECT_EQ(figure->GetAspectCombat()->GetState() == CGdAspectCombat::STATE_FIGHT, c.keepsFight);
        EXPECT_EQ(figure->GetBasePoint().x, 0.0f);
        EXPECT_EQ(figure->GetBasePoint().y, 0.0f);
        EXPECT_EQ(figure->GetFigureFlags() & 0x2, 0u);
        EXPECT_TRUE(hate->GetHateList().GetEntries().empty());
    }
}

// In these rows e = 2 × resurrect − previous − now. For e from 1 to 1799 the result is now − e,
// but not below 0; otherwise it is now unchanged. First row: 2 × 1000 − 0 − 1500 = 500, so 1500 −
// 500 = 1000. The last two rows need e in more than 32 bits, since the true value is far negative
// in one and comes from a doubled step of 2^32 in the other.
TEST_F(ToolBoxTest, ShiftedDeathStepComputesTheShiftWithoutWrapping) {
    struct Case {
        uint32_t resurrect, previous, now, expected;
    };
    const Case cases[] = {
        {1000, 0, 1500, 1000},                 // e = 500: shifted back
        {1000, 201, 1000, 201},                // e = 799
        {1000, 0, 201, 0},                     // e = 1799 reaches back beyond step 0
        {1000, 0, 200, 200},                   // e = 1800: too old a resurrection
        {1000, 500, 1500, 1500},               // e = 0
        {0, 0xFFFFFF00u, 0x64, 0x64},          // e far below 0; as 32-bit wrap it would be 256 and shift
        {0x80000000u, 0, 0xFFFFFF9Cu, 0xFFFFFF38u},  // 2 × resurrect beyond 32 bits, e = 100
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CGdFigureToolBox::ShiftedDeathStep(c.resurrect, c.previous, c.now), c.expected)
            << c.resurrect << " " << c.previous << " " << c.now;
    }
}

TEST_F(ToolBoxTest, KillingAHeroUpdatesItsEntryTagAndAspectsOnce) {
    TestPlayerRecord record;
    record.id = kPlayerId;
    record.heroes[2] = {0, 50, 0, 1000};  // figure, death step, previous death step, resurrect step
    CGdPlayerBase* player = Player(record);
    CGdFigure* hero = CGdFigure::CreateAndRegister(CMatVector3(10.0f, 0.0f, 10.0f), kPlayerId, Unit(kHeroUnit, 3),
                                                   CGdFigure::TASK_HERO, 1, 2);
    // The last creation argument becomes the hero position. It has to match the record's slot 2,
    // which is the entry checked after the kill.
    ASSERT_EQ(static_cast<CGdAspectHeroFigure*>(hero->GetAspect(CGdAspect::TYPE_HERO_FIGURE))->GetHeroPosition(), 2);
    player->SetHeroFigure(2, hero->GetID());
    new CGdAspectNPCTag(*hero, "Bob");
    CGdFigure* follower = Walker(12.0f, 10.0f);
    CGdFigureToolBox::FollowLeader({follower->GetID()}, hero->GetID());
    const uint32_t pet = NewEntity(CGdEntity::CATEGORY_SPELL)->GetID();
    const uint32_t other = NewEntity(CGdEntity::CATEGORY_SPELL)->GetID();
    hero->AddSpellLink(pet, 1);
    hero->AddSpellLink(other, 2);
    CGdTriggerManager::GetInstance().SetStep(1500);

    // The second call meets a dead hero and must change nothing: a repeated run would show as
    // another line in the listener's log.
    CGdFigureToolBox::KillFigure(*hero, 2);
    CGdFigureToolBox::KillFigure(*hero, 2);

    EXPECT_FALSE(hero->IsAlive());
    EXPECT_EQ(deaths.log, (std::vector<std::string>{"hero " + std::to_string(hero->GetID())}));
    const CGdPlayerBase::SFigureSlot& entry = player->GetHeroes()[2];
    EXPECT_EQ(entry.Figure, 0u);
    // The formula takes the previous death step as it was before the kill, 0. Had the old death
    // step 50 been moved over first, e would be 450 and the result 1050.
    EXPECT_EQ(entry.DeathStep, 1000u);  // e = 2 × 1000 − 0 − 1500 = 500
    EXPECT_EQ(entry.DeathStepPrevious, 50u);
    EXPECT_EQ(Admin().GetEntityByTag("Bob_DEAD"), hero);
    EXPECT_EQ(FollowerOf(follower), nullptr);
    // Neither spell is listed as a pet spell, so a death ends all linked spells whatever their
    // kind. Comparing sets leaves the order open.
    EXPECT_EQ(std::set<uint32_t>(spells.ended.begin(), spells.ended.end()), (std::set<uint32_t>{pet, other}));
    for (int32_t type : {CGdAspect::TYPE_COMBAT, CGdAspect::TYPE_HEALTH, CGdAspect::TYPE_MANA,
                         CGdAspect::TYPE_ATTACKABLE}) {
        EXPECT_FALSE(hero->HasAspect(type)) << type;
    }
}

TEST_F(ToolBoxTest, KillingTheAvatarEndsTheGameOnlyWhenTheRpgDataSaysSo) {
    for (bool endsGame : {false, true}) {
        SCOPED_TRACE(endsGame);
        TestPlayerRecord record;
        // Both rounds run in the same world, so each player needs an id of its own.
        record.id = kPlayerId + (endsGame ? 1 : 0);
        record.avatar = {0, 10, 0, 0};
        CGdPlayerBase* player = Player(record);
        static_cast<TestRPGData*>(player->GetRPGData())->endsGame = endsGame;
        CGdFigure* avatar = Walker(10.0f, 10.0f, 1.0f, CGdFigure::TASK_AVATAR, record.id);
        player->SetAvatarFigure(avatar->GetID());
        deaths.log.clear();
        CGdTriggerManager::GetInstance().SetStep(300);

        CGdFigureToolBox::KillFigure(*avatar, 1);

        // The two events exclude each other: when the game ends, the listener hears of that and
        // gets no separate avatar line.
        const std::string event = endsGame ? "over 'Avatar and Surian' 'Dead'" : "avatar " + std::to_string(avatar->GetID());
        EXPECT_EQ(deaths.log, (std::vector<std::string>{event}));
        EXPECT_EQ(player->IsGameOver(), endsGame ? 1u : 0u);
        EXPECT_EQ(player->GetAvatar().Figure, 0u);
        // With a resurrect step of 0, e = 0 − 0 − 300 is negative, so the step of death is stored
        // unshifted.
        EXPECT_EQ(player->GetAvatar().DeathStep, 300u);
        EXPECT_EQ(player->GetAvatar().DeathStepPrevious, 10u);
    }
}

TEST_F(ToolBoxTest, KillingATaggedFigureWhoseDeadNameIsTakenDropsTheTag) {
    // Another entity already holds the name the dead figure would be given, which makes the
    // renaming impossible.
    new CGdAspectNPCTag(*NewEntity(CGdEntity::CATEGORY_SCRIPT_GROUP), "Eve_DEAD");
    CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(10.0f, 0.0f, 10.0f), 0,
                                                     Unit(CGdFigureToolBox::kCountedUnit, 2), 4, 1, 0);
    new CGdAspectNPCTag(*figure, "Eve");
    // The counter is shared by the whole process. The reference lets the test see the change, and
    // the last line puts the old value back for the tests that follow.
    int32_t& counter = CGdAspectBuildingUpgrade::SpecialUpgradeCounter();
    const int32_t before = counter;

    CGdFigureToolBox::KillFigure(*figure, 1);

    EXPECT_FALSE(figure->HasAspect(CGdAspect::TYPE_NPC_TAG));
    EXPECT_EQ(Admin().GetEntityByTag("Eve"), nullptr);
    EXPECT_EQ(counter, before - 2);
    counter = before;
}

TEST_F(ToolBoxTest, FindNearestWorkerSkipsWhatCannotTakeTheOrder) {
    const CMatVector3 at(40.0f, 0.0f, 40.0f);
    // Distances from the search point are 8 for the idle worker, 2 for the busy one and 1 for the
    // excluded one. The dead, the foreign and the non-worker figure all stand 0.5 away and would
    // win if their check were left out.
    CGdFigure* idleFar = Walker(40.0f, 48.0f, 1.0f, CGdFigure::TASK_WORKER, kPlayerId);
    CGdFigure* busyNear = Walker(40.0f, 42.0f, 1.0f, CGdFigure::TASK_WORKER, kPlayerId);
    CGdFigure* excluded = Walker(41.0f, 40.0f, 1.0f, CGdFigure::TASK_WORKER, kPlayerId);
    CGdFigure* dead = Walker(40.5f, 40.0f, 1.0f, CGdFigure::TASK_WORKER, kPlayerId);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    Walker(40.0f, 40.5f, 1.0f, CGdFigure::TASK_WORKER, kPlayerId + 1);  // another player's
    Walker(39.5f, 40.0f, 1.0f, 4, kPlayerId);                            // not a worker
    // The busy worker keeps `running` false and so reports no current job. That does not make it
    // idle: idle means a current job of the idle type.
    for (CGdFigure* worker : {idleFar, excluded}) {
        Jobs(worker).running = true;
        Jobs(worker).current.HasJob = true;
        Jobs(worker).current.JobType = CGdJobManager::kIdleJob;
    }
    const std::vector<uint32_t> skip = {excluded->GetID()};

    EXPECT_EQ(CGdFigureToolBox::FindNearestWorker(at, kPlayerId, skip, true, 10.0f), idleFar);
    EXPECT_EQ(CGdFigureToolBox::FindNearestWorker(at, kPlayerId, skip, false, 10.0f), busyNear);
    // The idle worker stands 8 units away, just outside a radius of 7.9.
    EXPECT_EQ(CGdFigureToolBox::FindNearestWorker(at, kPlayerId, skip, true, 7.9f), nullptr);
}

TEST_F(ToolBoxTest, FindResourceWeighsDistanceAgainstFiguresOnTheirWay) {
    const CMatVector2 from(20.0f, 20.0f);
    auto ore = [](float x, float z, uint16_t amount, uint32_t good = kOreGood) {
        return CreateResource(kOre, CMatVector3(x, 0.0f, z), 0.0f, amount, 100, good);
    };
    // A wall of tiles at x = 35 (49 units) cuts the east off.
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < kTiles; ++y) wall.push_back({35, y});
    Block(wall);
    // No deposit exists yet, so the search comes back empty-handed.
    EXPECT_EQ(CGdFigureToolBox::FindResource(from, 100.0f, kOreGood), nullptr);

    ore(22.0f, 20.0f, 100, kOreGood + 1);  // another good
    ore(21.0f, 21.0f, 9);                  // too little left
    // 32 units away with nobody coming, this deposit would beat both candidates below if it could
    // be reached.
    ore(52.0f, 20.0f, 100);                // beyond the wall
    CGdObjectResource* crowded = ore(30.0f, 20.0f, 100);
    // Each figure on its way weighs like 15 more units of distance, so the near deposit at 55
    // loses to the one at 50. With one figure fewer it costs 40 and wins.
    for (int i = 0; i < 3; ++i) crowded->IncIncoming();  // 10 + 3 × 15 = 55
    CGdObjectResource* free = ore(20.0f, 70.0f, 100);    // 50 away, nobody coming

    EXPECT_EQ(CGdFigureToolBox::FindResource(from, 100.0f, kOreGood), free);
    crowded->DecIncoming();  // 10 + 2 × 15 = 40
    EXPECT_EQ(CGdFigureToolBox::FindResource(from, 100.0f, kOreGood), crowded);
    // The crowded deposit is 10 units away. The two closer ones lie inside the radius but are
    // still refused, one for its good and one for its amount.
    EXPECT_EQ(CGdFigureToolBox::FindResource(from, 9.0f, kOreGood), nullptr);  // nothing within the radius
}

TEST_F(ToolBoxTest, FindResourceRanksByTheWalkNotTheStraightLine) {
    // A wall at z = 28 with its gap at the far east: the deposit just behind it is a long walk away.
    std::vector<std::pair<int, int>> wall;
    // Row 20 covers z from 28 to 29.4, and the gap is columns 60 to 63, from x = 84 on. The
    // deposit behind the wall is 16 units away in a straight line, but the walk leads 64 units
    // east and back again; the other one is a plain 30.
    for (int x = 0; x < 60; ++x) wall.push_back({x, 20});
    Block(wall);
    CreateResource(kOre, CMatVector3(20.0f, 0.0f, 36.0f), 0.0f, 100, 100, kOreGood);
    CGdObjectResource* sameSide = CreateResource(kOre, CMatVector3(50.0f, 0.0f, 20.0f), 0.0f, 100, 100, kOreGood);

    EXPECT_EQ(CGdFigureToolBox::FindResource(CMatVector2(20.0f, 20.0f), 100.0f, kOreGood), sameSide);
}

TEST_F(ToolBoxTest, FindResourceForFigureFallsBackToTheOwnersBuildings) {
    struct Rules : IGdAiRules {
        uint16_t AiRaceMainBuildingType(uint32_t race) const override { return race == kRace ? kKeep : 0; }
        uint16_t AiResourceBuildingType(uint32_t good, uint32_t race) const override {
            return good == kOreGood && race == kRace ? kMine : 0;
        }
        uint32_t AiResourceKindOfBuilding(uint16_t, uint32_t) const override { return 0; }
    } rules;
    IGdAiRules::Set(&rules);
    TestPlayerRecord record;
    record.id = kPlayerId;
    // The rules answer only for kRace, so without this the player would have no building types to
    // search from.
    record.fraction = uint8_t(kRace);
    Player(record);
    CGdFigure* worker = Walker(10.0f, 10.0f, 1.0f, 1, kPlayerId);
    const CMatVector2 from(10.0f, 10.0f);
    auto building = [](uint16_t type, float x, float z, bool built = true) {
        return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, type, false, 1, kPlayerId, built, 1);
    };
    CGdObjectResource* far = CreateResource(kOre, CMatVector3(70.0f, 0.0f, 70.0f), 0.0f, 100, 100, kOreGood);
    EXPECT_EQ(CGdFigureToolBox::FindResourceForFigure(*worker, from, 20.0f, kOreGood), nullptr);  // no buildings

    // A storage 12 units from the deposit searches radius - 30; the keep 14 units away searches the whole radius.
    building(kMine, 70.0f, 58.0f);
    // The storage is left with 20 − 30 = −10 units, which reaches nothing.
    EXPECT_EQ(CGdFigureToolBox::FindResourceForFigure(*worker, from, 20.0f, kOreGood), nullptr);
    CGdBuilding* keep = building(kKeep, 80.0f, 80.0f, false);
    EXPECT_EQ(CGdFigureToolBox::FindResourceForFigure(*worker, from, 20.0f, kOreGood), nullptr);  // not built
    keep->SetFlag(CGdBuilding::FLAG_BUILT);
    // The finished keep is about 14.1 units from the deposit, within the full radius of 20, while
    // the worker itself is almost 85 units away.
    EXPECT_EQ(CGdFigureToolBox::FindResourceForFigure(*worker, from, 20.0f, kOreGood), far);
    keep->ClearFlag(CGdBuilding::FLAG_BUILT);
    // With the keep unbuilt again, the storage has 45 − 30 = 15 units, enough for the 12 to the
    // deposit.
    EXPECT_EQ(CGdFigureToolBox::FindResourceForFigure(*worker, from, 45.0f, kOreGood), far);  // the storage's 15
    // A deposit near the figure is found first; a figure without a player has no buildings to fall back to.
    CGdObjectResource* near = CreateResource(kOre, CMatVector3(14.0f, 0.0f, 10.0f), 0.0f, 100, 100, kOreGood);
    EXPECT_EQ(CGdFigureToolBox::FindResourceForFigure(*worker, from, 20.0f, kOreGood), near);
    // The nearest deposit is about 25.6 units from this figure, outside the radius, so the missing
    // owner decides the result.
    CGdFigure* stray = Walker(30.0f, 30.0f, 1.0f, 1, 0);
    EXPECT_EQ(CGdFigureToolBox::FindResourceForFigure(*stray, CMatVector2(30.0f, 30.0f), 20.0f, kOreGood), nullptr);
    // The rules object is local to this test, so the global pointer has to be cleared before it
    // goes out of scope.
    IGdAiRules::Set(nullptr);
}

TEST_F(ToolBoxTest, MoveFiguresOffBlockedCellsMovesOnlyStrandedWalkersNearTheBox) {
    // The information lines of the module go to the console list.
    Write("logconfig.xml", "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
    // The logger goes after the file is written, so that the next instance starts with the rule
    // above. Restore drops that instance on every way out of the test, and the rule does not carry
    // over.
    CDbgLogger::DestroyTheInstance();
    struct Restore {
        ~Restore() { CDbgLogger::DestroyTheInstance(); }
    } restore;
    CGdFigure* stranded = Walker(21.7f, 21.7f);
    CGdFigure* flyer = Walker(21.7f, 23.1f);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    CGdFigure* dead = Walker(23.1f, 21.7f);
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    CGdFigure* faraway = Walker(78.4f, 78.4f);
    CGdFigure* fine = Walker(30.0f, 30.0f);
    // Blocking comes after the figures are placed, which puts ground under them that they could
    // not have walked onto. The tiles at 55 and 56 meet at 78.4, so the faraway figure is stranded
    // as well and stays put only because the box does not reach it.
    Block({{15, 15}, {15, 16}, {16, 15}, {16, 16}, {55, 55}, {56, 56}});
    auto position = [](const CGdFigure* figure) {
        return CMatVector2(figure->GetWorldPosition().x, figure->GetWorldPosition().z);
    };
    // Positions are noted after the blocking and before the calls, so any difference later comes
    // from the tool box.
    const CMatVector2 flyerAt = position(flyer), deadAt = position(dead), farAt = position(faraway),
                      fineAt = position(fine);

    CGdFigureToolBox::MoveFiguresOffBlockedCells(CGeoAABox(200.0f, 0.0f, 200.0f, 210.0f, 5.0f, 210.0f));  // off the map
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(position(stranded).x, 21.7f);

    CGdFigureToolBox::MoveFiguresOffBlockedCells(CGeoAABox(21.0f, 0.0f, 21.0f, 23.0f, 5.0f, 23.0f));

    const CMatVector2 moved = position(stranded);
    // The new cell has to offer at least the figure's radius type, not just be unblocked.
    EXPECT_GE(CGdPathManager::GetInstance().GetLLPCellValue(moved), stranded->GetRadiusType());
    const float shift = std::hypot(moved.x - 21.7f, moved.y - 21.7f);
    EXPECT_GE(shift, 1.0f);
    EXPECT_LE(shift, 20.0f);
    char line[96];
    std::snprintf(line, sizeof line, "[0] MOVE Figure Id:%u, Pos:X:%f Y:%f", stranded->GetID(), double(moved.x),
                  double(moved.y));
    // Exactly one line means that one figure was moved; the four others are compared by position
    // below.
    EXPECT_EQ(GdLogLines("INFO"), (std::vector<std::string>{line}));
    for (auto [figure, was] : {std::pair{flyer, flyerAt}, {dead, deadAt}, {faraway, farAt}, {fine, fineAt}}) {
        EXPECT_EQ(position(figure).x, was.x) << figure->GetID();
        EXPECT_EQ(position(figure).y, was.y) << figure->GetID();
    }
}

TEST_F(ToolBoxTest, TheJobsStandInAnswersThroughTheToolBox) {
    // With no jobs set, Get returns the built-in implementation. It is switched before the first
    // figure is created, so the figures' job managers come from it too.
    IGdJobs::Set(nullptr);
    IGdJobs& standIn = IGdJobs::Get();
    CGdFigure* worker = Walker(40.0f, 44.0f, 1.0f, CGdFigure::TASK_WORKER, kPlayerId);
    EXPECT_EQ(standIn.FindNearestWorker(CMatVector3(40.0f, 0.0f, 40.0f), kPlayerId, {}, false, 10.0f), worker);

    // A gate's box in its own frame, placed by its transform over a walker left on blocked ground.
    CGdFigure* stranded = Walker(21.7f, 21.7f);
    Block({{15, 15}, {15, 16}, {16, 15}, {16, 16}});
    CMatMatrix43 gate;
    gate.t = CMatVector3(20.0f, 0.0f, 20.0f);
    // Moved by 20, the box covers 21 to 23 on both axes and so holds the walker at 21.7. Taken
    // without the transform, it would lie at 1 to 3 and miss it.
    standIn.MoveFiguresOutOfBox(CGeoAABox(1.0f, 0.0f, 1.0f, 3.0f, 5.0f, 3.0f), gate);
    EXPECT_NE(stranded->GetWorldPosition().x, 21.7f);

    new CGdAspectNPCTag(*worker, "Wu");
    standIn.KillFigure(*worker, 1);
    EXPECT_FALSE(worker->IsAlive());
    EXPECT_EQ(Admin().GetEntityByTag("Wu_DEAD"), worker);
    EXPECT_FALSE(worker->HasAspect(CGdAspect::TYPE_HEALTH));

    standIn.RemoveFigure(*stranded, 2);
    EXPECT_FALSE(stranded->IsAlive());
    EXPECT_FALSE(stranded->HasAspect(CGdAspect::TYPE_COMBAT));
}

TEST_F(ToolBoxTest, AddPetPlacesAPetOfTheOwnersSideOrLogsWhy) {
    TestPlayerRecord record;
    record.id = kPlayerId;
    Player(record);
    CGdFigure* owner = CGdFigure::CreateAndRegister(CMatVector3(40.0f, 0.0f, 40.0f), kPlayerId, Unit(kHeroUnit, 3),
                                                    CGdFigure::TASK_HERO, 3, 0);

    // The pet takes owner id and team from the figure it is given to, here player 100 and team 3,
    // and names that figure, not the player, as its master.
    CGdFigure* pet = CGdFigureToolBox::AddPet(owner, CResUnitID(kPetUnit, 2), 33);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->GetTask(), uint32_t(CGdFigure::TASK_PET));
    EXPECT_EQ(pet->GetOwnerID(), kPlayerId);
    EXPECT_EQ(pet->GetTeam(), 3);
    auto* aspect = static_cast<CGdAspectPet*>(pet->GetAspect(CGdAspect::TYPE_PET));
    ASSERT_NE(aspect, nullptr);
    EXPECT_EQ(aspect->GetMasterID(), owner->GetID());
    const float away = std::hypot(pet->GetWorldPosition().x - 40.0f, pet->GetWorldPosition().z - 40.0f);
    EXPECT_GE(away, 1.0f);
    EXPECT_LE(away, 10.0f);
    // No error so far, so the three lines compared below belong to the three refusals.
    EXPECT_TRUE(GdLogLines("ERROR").empty());

    EXPECT_EQ(CGdFigureToolBox::AddPet(nullptr, CResUnitID(kPetUnit, 2), 33), nullptr);
    EXPECT_EQ(CGdFigureToolBox::AddPet(owner, CResUnitID(kPetUnit, 1), 33), nullptr);  // no such NPC record
    // A missing record and a wrong unit kind end in the same message as a lack of space, so the
    // log alone does not tell these causes apart.
    EXPECT_EQ(CGdFigureToolBox::AddPet(owner, CResUnitID(kHeroUnit, 3), 33), nullptr);  // not a pet's kind
    EXPECT_EQ(GdLogLines("ERROR"), (std::vector<std::string>{"[0] CGdFigureToolBox::AddPet: pOwner == NULL!",
                                                             "[0] CGdFigureToolBox::AddPet: cant find spot for pet!",
                                                             "[0] CGdFigureToolBox::AddPet: cant find spot for pet!"}));
}

TEST_F(ToolBoxTest, EndPetSpellsEndsOnlyExistingPetSpells) {
    CGdFigure* figure = Walker(10.0f, 10.0f);
    const uint32_t pet = NewEntity(CGdEntity::CATEGORY_SPELL)->GetID();
    const uint32_t other = NewEntity(CGdEntity::CATEGORY_SPELL)->GetID();
    // The id 7777 is listed as a pet spell although no entity has it. Only the check that the
    // entity exists can keep it out of the ended list.
    spells.pets = {pet, 7777};
    figure->AddSpellLink(pet, 1);
    figure->AddSpellLink(other, 2);
    figure->AddSpellLink(7777, 3);  // its spell is gone

    CGdFigureToolBox::EndPetSpells(*figure);

    EXPECT_EQ(spells.ended, (std::vector<uint32_t>{pet}));
}

// A chain without jobs: it stands until it is stopped, and then finishes at once.
class StandingChain : public CGdJobChain {
public:
    using CGdJobChain::CGdJobChain;
    // Finishing right away when its job ends lets a replaced or cancelled chain disappear within
    // the same call, so the tests need not run the clock.
    void OnJobEnd(int reason) override { Finish(reason); }
};

// Figures get real job managers whose idle chains stand; the chain target is what the test sets.
class RealJobs : public RecordingJobs {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) override {
        // Overrides the recording manager, so chains are really queued, replaced and cleared.
        return std::make_unique<CGdJobManager>(&figure);
    }
    uint32_t GetJobChainTarget(const CGdFigure& figure) override {
        auto it = targets.find(figure.GetID());
        // A figure without an entry has target 0, which stands for no target.
        return it == targets.end() ? 0 : it->second;
    }
    std::map<uint32_t, uint32_t> targets;
};

class ToolBoxChainTest : public ToolBoxTest {
protected:
    void SetUp() override {
        ToolBoxTest::SetUp();
        // The first function would load a chain and returns none, since these tests do not load
        // any. The second builds the idle chain that real managers start with.
        CGdJobChain::Register(
            CGdJobChain::CHAIN_IDLE, [](CGdFigure&, CBaseStreamInput&, int, CGdListenerLoadSaveLoad*) {
                return std::unique_ptr<CGdJobChain>();
            },
            [](CGdFigure& owner) { return std::make_unique<StandingChain>(CGdJobChain::CHAIN_IDLE, owner); });
        // Set after the base set-up, which has installed the recording jobs, and before any figure
        // is made. The base tear-down clears the pointer.
        IGdJobs::Set(&real);
    }
    // A walking chain appended behind the running one, which it replaces.
    static void Walk(CGdFigure* figure) {
        figure->GetJobManager().AddJobChain(std::make_unique<StandingChain>(CGdJobChain::CHAIN_GOTO, *figure), 0);
    }
    static uint32_t Running(const CGdFigure* figure) {
        const CGdJobChain* chain = figure->GetJobManager().GetCurrentJobChain();
        return chain ? chain->GetType() : 0;
    }
    RealJobs real;
};

TEST_F(ToolBoxChainTest, ClearJobsLeavesOneIdleChainExceptOnTheDead) {
    CGdFigure* figure = Walker(10.0f, 10.0f);
    Walk(figure);
    figure->GetJobManager().QueueJobChain(std::make_unique<StandingChain>(CGdJobChain::CHAIN_LOOT, *figure));
    ASSERT_EQ(Running(figure), uint32_t(CGdJobChain::CHAIN_GOTO));
    // One running and one queued chain are needed here, so that the count of 1 afterwards shows
    // that the queue was emptied as well.
    ASSERT_EQ(figure->GetJobManager().GetJobChainCount(), 2u);

    CGdFigureToolBox::ClearJobs(*figure);
    EXPECT_EQ(Running(figure), uint32_t(CGdJobChain::CHAIN_IDLE));
    EXPECT_EQ(figure->GetJobManager().GetJobChainCount(), 1u);

    Walk(figure);
    // A dead figure must keep its chain: clearing would put an idle chain in place of whatever its
    // death has started.
    figure->AddFlags(CGdFigure::FLAG_DEAD);
    CGdFigureToolBox::ClearJobs(*figure);
    EXPECT_EQ(Running(figure), uint32_t(CGdJobChain::CHAIN_GOTO));
}

TEST_F(ToolBoxChainTest, StopFollowersOutOfReachStopsOnlyWalksToTheLeaderFromAnotherSector) {
    std::vector<std::pair<int, int>> wall;
    // Column 30 runs over the full depth from x = 42 to 43.4 and parts the map into two sectors,
    // with the leader on the western side.
    for (int y = 0; y < kTiles; ++y) wall.push_back({30, y});
    Block(wall);
    CGdFigure* leader = Walker(20.0f, 20.0f);
    CGdFigure* other = Walker(60.0f, 60.0f);
    CGdFigure* beyond = Walker(60.0f, 20.0f);        // across the wall, walking to the leader: stopped
    CGdFigure* elsewhere = Walker(62.0f, 20.0f);     // across the wall, walking elsewhere
    CGdFigure* near = Walker(22.0f, 20.0f);          // on the leader's side
    CGdFigure* stranger = Walker(64.0f, 20.0f);      // across the wall, walking to the leader, no follower
    // The walks are started only after this call, because forming up gives the followers an idle
    // chain, which would replace them.
    CGdFigureToolBox::FollowLeader({beyond->GetID(), elsewhere->GetID(), near->GetID()}, leader->GetID());
    for (CGdFigure* figure : {beyond, elsewhere, near, stranger}) {
        Walk(figure);
        real.targets[figure->GetID()] = figure == elsewhere ? other->GetID() : leader->GetID();
    }

    CGdFigureToolBox::StopFollowersOutOfReach(*leader);

    EXPECT_EQ(Running(beyond), uint32_t(CGdJobChain::CHAIN_IDLE));
    // Each of the three misses a single condition: one walks to another target, one shares the
    // leader's sector, and one has no follower aspect.
    for (CGdFigure* figure : {elsewhere, near, stranger}) {
        EXPECT_EQ(Running(figure), uint32_t(CGdJobChain::CHAIN_GOTO)) << figure->GetID();
    }
}
}  // namespace
