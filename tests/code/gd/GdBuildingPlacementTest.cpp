/*
 * Checks the life of a building from the choice of its site to its removal: whether a site is free
 * and the cost affordable, what placing does to terrain, goods and bystanders, how work completes
 * the building, and what destroying it gives back. It also covers the two aspects a new hall
 * carries, construction and worker spawn, with their saved records, dumps and checksums, and the
 * choice of a delivery building. Most checks use one site at (35, 0, 35), the middle of cell range
 * 24..26. Free places come from the function a test puts in placing.free, and tests that swap in
 * their own path manager set the shared one back at the end.
 */
#include <gtest/gtest.h>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectBuildingBuild.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdBuildingFootprintTestKit.h"
#include "GdDamageList.h"
#include "GdEntityArea.h"
#include "GdEntityTestKit.h"
#include "GdEntityIterator.h"
#include "GdFactoryServices.h"
#include "GdPlayerServices.h"

using namespace footprint_test;

namespace {
// Mode 1 writes the map form of a record and mode 2 the save-game form; the tests below rely on
// the two differing.
std::string SavedAspect(const CGdAspect& aspect, int mode) {
    CBaseMemoryStreamOutput out;
    aspect.Save(out, mode, nullptr);
    return BytesOf(out);
}

// Reads one aspect record onto `owner`; the record must be consumed whole.
CGdAspect* ReadAspect(CGdEntity& owner, const std::string& bytes, int mode) {
    // The aspect attaches itself to the owner while it is created, so a caller may ignore the
    // returned pointer. A reader that takes too few bytes fails the check below, and so does a
    // stream that cannot tell how many are left.
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CGdAspect* aspect = IGdAspectFactory::Get().CreateFromStream(owner, in, mode, nullptr);
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
    return aspect;
}

// The save-game record of a construction aspect with the two counts patched in.
std::string ConstructionRecord(CGdEntity& owner, uint32_t remaining, uint32_t total) {
    // The two counts are the last 8 bytes of the save-game record, remaining before total.
    // Patching them in allows pairs that building work could not produce, such as 300 remaining of
    // 200. The probe is gone again when the function returns.
    CGdAspectBuildingBuild probe(owner, 0);
    std::string bytes = SavedAspect(probe, 2);
    const std::string tail = FmtBlobWriter().U32(remaining).U32(total).Data();
    bytes.replace(bytes.size() - 8, 8, tail);
    return bytes;
}

// Adds the common site and a goods lookup to the footprint fixture.
class PlacementTest : public FootprintTest {
protected:
    void SetUp() override {
        FootprintTest::SetUp();
        CGdTriggerManager::GetInstance();
    }
    CGdBuilding* Site(uint16_t type, uint32_t owner, bool built) {
        // CreateBuilding does not ask whether the site is free, so several buildings can be
        // stacked on this one spot within a test.
        return CreateBuilding(CMatVector3(35.0f, 0.0f, 35.0f), 0.0f, type, false, 1, owner, built, 1);
    }
    uint32_t Good(const CGdPlayerBase& player, uint32_t good) {
        auto it = player.GetGoods().find(good);
        // A good the player never held has no entry and reads as 0, the same as one that was used
        // up.
        return it == player.GetGoods().end() ? 0 : it->second.Amount;
    }
};
}  // namespace

TEST_F(PlacementTest, ConstructionWorkFinishesTheBuilding) {
    CGdPlayer* owner = Player();
    CGdBuilding* hall = Site(kHall, owner->GetID(), false);
    auto* build = static_cast<CGdAspectBuildingBuild*>(hall->GetAspect(CGdAspect::TYPE_BUILDING_BUILD));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->GetTotal(), 200u);
    EXPECT_EQ(build->GetProgressPercent(), 0);
    // 150 of 200 done is 75 percent. The next two calls take the remainder from 50 to 30 and then
    // to 10, still short of finished.
    build->Build(150);
    EXPECT_EQ(build->GetProgressPercent(), 75);
    build->Build(20);
    EXPECT_EQ(build->GetRemaining(), 30u);
    build->Build(20);
    EXPECT_EQ(build->GetRemaining(), 10u);
    EXPECT_FALSE(hall->IsBuilt());
    // The aspect is removed during this call, so the build pointer must not be used after it.
    build->Build(50);  // more than remains: finishes, and the aspect goes
    EXPECT_TRUE(hall->IsBuilt());
    EXPECT_FALSE(hall->HasAspect(CGdAspect::TYPE_BUILDING_BUILD));
    // A finished building gets none; a listed main building type gets its worker spawn of five.
    EXPECT_FALSE(Site(kTower, 0, true)->HasAspect(CGdAspect::TYPE_BUILDING_BUILD));
    auto* spawn = static_cast<CGdAspectInitialWorkerSpawn*>(hall->GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->GetWorkerAmount(), 5);
    EXPECT_FALSE(Site(kTower, 0, false)->HasAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
}

TEST_F(PlacementTest, AspectRecordsAndTheirVersions) {
    CGdBuilding* hall = Site(kHall, 0, false);
    // The hall's own two aspects make way for the ones read from records below.
    hall->RemoveAspect(CGdAspect::TYPE_BUILDING_BUILD);
    hall->RemoveAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN);

    // Construction: save games only (maps keep the type alone); a damaged record with more remaining than
    // total reads as no progress rather than wrapping.
    auto* read = dynamic_cast<CGdAspectBuildingBuild*>(ReadAspect(*hall, ConstructionRecord(*hall, 300, 200), 2));
    ASSERT_NE(read, nullptr);
    // Total minus remaining would be 200 - 300, which wraps around in unsigned arithmetic; the
    // percentage must come out as 0 while the stored counts stay as read.
    EXPECT_EQ(read->GetRemaining(), 300u);
    EXPECT_EQ(read->GetProgressPercent(), 0);
    // The map form is nothing but the 16-bit aspect type.
    EXPECT_EQ(SavedAspect(*read, 1), FmtBlobWriter().U16(17).Data());
    std::string wrong = SavedAspect(*read, 2);
    // The version byte sits just before the two 4-byte counts, so it is the ninth byte from the
    // end.
    wrong[wrong.size() - 9] = 2;
    delete read;
    EXPECT_EQ(ErrorOf([&] { ReadAspect(*hall, wrong, 2); }),
              "CGdAspectBuildingBuild::CGdAspectBuildingBuild: save, unhandled version! (Version: 2 / Current: 1\n");

    // Worker spawn: maps write version 3 and read 1 to 3 (version 2 with a dropped word); save games 1.
    CGdAspectInitialWorkerSpawn spawn(*hall, 4);
    EXPECT_EQ(SavedAspect(spawn, 1), FmtBlobWriter().U16(14).U8(3).U16(4).Data());
    const std::string saved = SavedAspect(spawn, 2);
    // In a save game the record ends in one version byte and the 16-bit worker amount. The last
    // case below cuts off these three bytes to put another version in their place.
    EXPECT_EQ(saved.substr(saved.size() - 3), FmtBlobWriter().U8(1).U16(4).Data());
    struct SCase {
        std::string bytes;
        int mode;
        uint16_t amount;
        std::string error;
    };
    // The version 2 row carries 99 in the dropped word and 6 after it; reading 6 shows that the
    // word is skipped and not taken for the amount. Version 3 is valid in a map but refused in a
    // save game, so the two forms count their versions separately.
    const std::vector<SCase> cases = {
        {FmtBlobWriter().U16(14).U8(3).U16(7).Data(), 1, 7, ""},
        {FmtBlobWriter().U16(14).U8(2).U32(99).U16(6).Data(), 1, 6, ""},
        {FmtBlobWriter().U16(14).U8(1).U16(5).Data(), 1, 5, ""},
        {FmtBlobWriter().U16(14).U8(4).U16(5).Data(), 1, 0, "CGdAspectInitialWorkerSpwan: map-file wrong version!"},
        {saved, 2, 4, ""},
        {saved.substr(0, saved.size() - 3) + FmtBlobWriter().U8(3).U16(4).Data(), 2, 0,
         "CGdAspectInitialWorkerSpwan: save-game wrong version!"},
    };
    for (const SCase& c : cases) {
        CGdAspect* aspect = nullptr;
        EXPECT_EQ(ErrorOf([&] { aspect = ReadAspect(*hall, c.bytes, c.mode); }), c.error) << c.bytes.size();
        // When reading fails the assignment never happens and the pointer stays null, so the
        // amount in an error row is not compared.
        if (!aspect) continue;
        EXPECT_EQ(static_cast<CGdAspectInitialWorkerSpawn*>(aspect)->GetWorkerAmount(), c.amount);
        delete aspect;
    }
}

TEST_F(PlacementTest, WorkersSpawnWhereThereIsRoomAndTheAspectGoes) {
    // Looks up the worker type for a main building type; a type that is not listed gives 0.
    EXPECT_EQ(CGdAspectInitialWorkerSpawn::WorkerTypeOf(163), 83u);
    EXPECT_EQ(CGdAspectInitialWorkerSpawn::WorkerTypeOf(131), 69u);
    EXPECT_EQ(CGdAspectInitialWorkerSpawn::WorkerTypeOf(184), 0u);

    CGdPlayer* owner = NewPlayer(4);
    CGdBuilding* hall = Site(kHall, owner->GetID(), true);
    int room = 2;
    placing.free = [&room](const CMatVector2& centre, uint8_t, const CPathRect*, CMatVector2& out) {
        // The counter drops on every call: the first worker gets a place at x + 2, the second at x
        // + 0, and each later call is refused.
        if (room-- <= 0) return false;
        out = CMatVector2(centre.x + 2.0f * room, centre.y);
        return true;
    };
    // The spawn aspect removes itself in this call, so its pointer is not kept.
    static_cast<CGdAspectInitialWorkerSpawn*>(hall->GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN))->SpawnWorkers();
    EXPECT_FALSE(hall->HasAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
    // One search is made for each of the five workers; a refusal does not end the series, although
    // only two places were granted.
    ASSERT_EQ(placing.searches.size(), 5u);
    EXPECT_FLOAT_EQ(placing.searches[0].distance.y, 20.0f);
    std::vector<CGdFigure*> workers;
    CGdEntityIterator it(CGdEntity::CATEGORY_FIGURE);
    while (CGdEntity* entity = it.Next()) workers.push_back(static_cast<CGdFigure*>(entity));
    ASSERT_EQ(workers.size(), 2u);
    for (CGdFigure* worker : workers) {
        // Owner and team come from the player, here team 4.
        EXPECT_EQ(worker->GetOwnerID(), owner->GetID());
        EXPECT_EQ(worker->GetTask(), uint32_t(CGdFigure::TASK_WORKER));
        EXPECT_EQ(worker->GetTeam(), 4);
        EXPECT_EQ(worker->GetUnitID().GetNumber(), kWorkerUnit);
    }

    // With no room at all nobody comes, and the aspect still goes.
    CGdBuilding* other = CreateBuilding(CMatVector3(50.0f, 0.0f, 50.0f), 0.0f, kHall, false, 1, owner->GetID(), true, 4);
    // The room counter is already below zero, so every search for this second hall is refused.
    static_cast<CGdAspectInitialWorkerSpawn*>(other->GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN))->SpawnWorkers();
    EXPECT_FALSE(other->HasAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
}

TEST_F(PlacementTest, StartingAPlayerSpawnsTheWorkersOfItsRacesMainBuildings) {
    // This local type hides the kit's HallRules within the test. It leaves out the stone building,
    // for which the interface has its own answer.
    struct HallRules : IGdAiRules {
        uint16_t AiRaceMainBuildingType(uint32_t) const override { return kHall; }
        uint32_t AiResourceKindOfBuilding(uint16_t, uint32_t) const override { return 0; }
    } rules;
    CGdPlayer* owner = NewPlayer(4);
    CGdBuilding* hall = Site(kHall, owner->GetID(), true);
    owner->AddBuilding(hall->GetID(), kHall);
    placing.free = [](const CMatVector2& centre, uint8_t, const CPathRect*, CMatVector2& out) {
        out = centre;
        return true;
    };
    // Without a known main building type the start spawns nobody.
    owner->Start();
    // The player counts as started even though no rules were there to name a main building, and
    // the hall keeps its spawn aspect for a later start.
    EXPECT_EQ(owner->GetStarted(), 1u);
    EXPECT_TRUE(hall->HasAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
    IGdAiRules::Set(&rules);
    owner->Start();
    // Cleared before the local rules go out of scope.
    IGdAiRules::Set(nullptr);
    EXPECT_FALSE(hall->HasAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
    EXPECT_FALSE(placing.searches.empty());
}

TEST_F(PlacementTest, AffordingNeedsEveryCostHeld) {
    CGdPlayer* player = Player();
    struct SCase {
        std::vector<std::pair<uint32_t, uint32_t>> goods;
        bool affords;
    };
    // The hall costs 300 of good 1 and 1 of good 2. In the second row a surplus of good 2 does not
    // make up for the one missing unit of good 1.
    const std::vector<SCase> cases = {
        {{{1, 300}, {2, 1}}, true},
        {{{1, 299}, {2, 5}}, false},
        {{{1, 900}}, false},  // good 2 never held
    };
    for (const SCase& c : cases) {
        // A new player for each row keeps goods from an earlier row out of the sum.
        CGdPlayer* fresh = NewPlayer(1);
        for (const auto& [good, amount] : c.goods) fresh->SetGood(good, amount);
        EXPECT_EQ(CGdBuildingFootprint::CanAffordBuilding(*fresh, kHall), c.affords) << c.goods.size();
    }
    EXPECT_TRUE(CGdBuildingFootprint::CanAffordBuilding(*player, kTower));  // costs nothing
}

TEST_F(PlacementTest, WhatStandsOnTheSiteDecidesThePlacement) {
    CGdPlayer* human = NewPlayer(1);
    CGdPlayer* computer = NewPlayer(2, CGdPlayerBase::kComputerPlayerType);
    CGdPlayer* enemy = NewPlayer(3);
    const CMatVector3 site(35.0f, 0.0f, 35.0f);
    // The task and the dead flag set the figure rows apart; the figure stands exactly on the site.
    auto figure = [&](CGdPlayer* owner, uint32_t task, bool alive) {
        CGdFigure* f = NewFigure(kWorkerUnit, 2, owner->GetID(), task, owner->GetTeam());
        f->SetPosition(site);
        if (!alive) f->AddFlags(CGdFigure::FLAG_DEAD);
        return static_cast<CGdEntityPositioned*>(f);
    };
    // An aspect of -1 leaves the object bare.
    auto object = [&](uint32_t category, int32_t aspect) {
        auto* o = new TestPlaced(category, site);
        Admin().AddEntity(o);
        if (aspect >= 0) new TestAspect(*o, aspect);
        return static_cast<CGdEntityPositioned*>(o);
    };
    struct SCase {
        const char* name;
        std::function<CGdEntityPositioned*()> make;
        bool humanMay;
        bool computerMay;
    };
    // Rows hold functions, not entities, so that just one thing stands on the site at a time. The
    // answers differ in two rows: a walking figure of the human's is a stranger's to the computer
    // player, and a no-build area stops the computer player alone. The dying figure is not flagged
    // dead; it blocks because its job manager reports that it cannot be moved.
    const std::vector<SCase> cases = {
        {"empty site", [] { return nullptr; }, true, true},
        {"dead hero", [&] { return figure(enemy, CGdFigure::TASK_HERO, false); }, false, false},
        {"dead unit", [&] { return figure(enemy, CGdFigure::TASK_WARRIOR, false); }, true, true},
        {"living enemy", [&] { return figure(enemy, CGdFigure::TASK_WARRIOR, true); }, false, false},
        {"own walking figure", [&] { return figure(human, CGdFigure::TASK_WORKER, true); }, true, false},
        {"dead figure with loot",
         [&] {
             CGdEntityPositioned* f = figure(enemy, CGdFigure::TASK_WARRIOR, false);
             new TestAspect(*f, CGdAspect::TYPE_LOOT);
             return f;
         },
         false, false},
        {"own dying figure",
         [&] {
             CGdEntityPositioned* f = figure(human, CGdFigure::TASK_WORKER, true);
             static_cast<RecordingJobManager&>(static_cast<CGdFigure*>(f)->GetJobManager()).movable = false;
             return f;
         },
         false, false},
        {"lever", [&] { return object(CGdEntity::CATEGORY_OBJECT, CGdAspect::TYPE_LEVER); }, false, false},
        {"dialog", [&] { return object(CGdEntity::CATEGORY_OBJECT, CGdAspect::TYPE_DIALOG); }, false, false},
        {"portal", [&] { return object(CGdEntity::CATEGORY_OBJECT, CGdAspect::TYPE_PORTAL); }, false, false},
        {"travel stone", [&] { return object(CGdEntity::CATEGORY_OBJECT, CGdAspect::TYPE_TRAVEL_STONE); }, false, false},
        {"decoration", [&] { return object(CGdEntity::CATEGORY_OBJECT, -1); }, true, true},
        {"collision object", [&] { return object(CGdEntity::CATEGORY_OBJECT, CGdAspect::TYPE_COLLISION); }, true, true},
        {"resource", [&] { return object(CGdEntity::CATEGORY_RESOURCE_OBJECT, -1); }, false, false},
        {"no-build area",
         [&] {
             auto* area = new CGdEntityAreaNoBuild(site, 3.0f);
             Admin().AddEntity(area);
             return static_cast<CGdEntityPositioned*>(area);
         },
         true, false},
    };
    for (const SCase& c : cases) {
        CGdEntityPositioned* entity = c.make();
        EXPECT_EQ(CGdBuildingFootprint::IsPlacable(human->GetID(), site, 0.0f, kTower, false), c.humanMay) << c.name;
        EXPECT_EQ(CGdBuildingFootprint::IsPlacable(computer->GetID(), site, 0.0f, kTower, false), c.computerMay)
            << c.name;
        // Clears the site for the next row; for the empty site this deletes a null pointer, which
        // does nothing.
        delete entity;
    }

    // The grown-by-3 footprint must lie on the path grid (here 128 fine cells wide): at x 1.4 the bare cells
    // 0..3 fit but the margin does not; at 4.2 both fit. Water under the bare footprint blocks too.
    paths.fineWidth = 128;
    paths.fineHeight = 128;
    EXPECT_FALSE(CGdBuildingFootprint::IsPlacable(human->GetID(), CMatVector3(1.4f, 0.0f, 35.0f), 0.0f, kTower, false));
    EXPECT_TRUE(CGdBuildingFootprint::IsPlacable(human->GetID(), CMatVector3(4.2f, 0.0f, 35.0f), 0.0f, kTower, false));
    // At x 35 the square covers fine cells 48..51, so column 52 is touched by the margin alone.
    paths.blockedCells.insert({52, 50});  // on the margin-3 ring
    EXPECT_FALSE(CGdBuildingFootprint::IsPlacable(human->GetID(), site, 0.0f, kTower, false));
    // The blocked cell has to go first, or it would hide whether the water is what refuses the
    // site.
    paths.blockedCells.clear();
    world->SetWorldFlags(CMatVector2(25.0f, 25.0f), 1);
    EXPECT_FALSE(CGdBuildingFootprint::IsPlacable(human->GetID(), site, 0.0f, kTower, false));
}

TEST_F(PlacementTest, DestroyingRefundsPartOfAnUnfinishedBuilding) {
    struct SCase {
        uint32_t remaining, total, refund;
    };
    // Costs 300 of good 1 (90 % is 270) and 1 of good 2 (nothing back).
    const std::vector<SCase> cases = {{200, 200, 270}, {100, 200, 135}, {0, 200, 0}, {300, 200, 270}};
    for (const SCase& c : cases) {
        CGdPlayer* owner = Player();
        owner->SetGood(1, 0);
        owner->SetGood(2, 0);
        CGdBuilding* hall = Site(kHall, owner->GetID(), false);
        // Replaces the fresh construction aspect with one that holds the row's counts.
        hall->RemoveAspect(CGdAspect::TYPE_BUILDING_BUILD);
        ReadAspect(*hall, ConstructionRecord(*hall, c.remaining, c.total), 2);
        EXPECT_TRUE(CGdBuildingFootprint::DestroyBuilding(*hall, false));
        EXPECT_EQ(Good(*owner, 1), c.refund) << c.remaining;
        EXPECT_EQ(Good(*owner, 2), 0u);
        EXPECT_FALSE(owner->HasBuilding(hall->GetID(), kHall));
        EXPECT_FALSE(hall->HasAspect(CGdAspect::TYPE_HEALTH));
        // The building was only scheduled to go later, so it is deleted here before the next row.
        delete hall;
    }

    // A finished building refunds nothing; it goes 20 steps later, or at once when asked.
    CGdPlayer* owner = Player();
    owner->SetGood(1, 0);
    CGdBuilding* hall = Site(kHall, owner->GetID(), true);
    // The id is kept because the pointer is no longer valid once the building has gone.
    const uint32_t id = hall->GetID();
    CGdBuildingFootprint::DestroyBuilding(*hall, false);
    EXPECT_EQ(Good(*owner, 1), 0u);
    // No steps have run yet in this test, so the building destroyed at step 0 is still there at 19
    // and gone at 20.
    RunTo(19);
    EXPECT_TRUE(Admin().Exists(id));
    RunTo(20);
    EXPECT_FALSE(Admin().Exists(id));
    CGdBuilding* tower = Site(kTower, owner->GetID(), true);
    const uint32_t towerId = tower->GetID();
    CGdBuildingFootprint::DestroyBuilding(*tower, true);
    EXPECT_FALSE(Admin().Exists(towerId));
}

TEST_F(PlacementTest, ABuildingHitToDeathIsTakenOutOfPlay) {
    CGdPlayer* owner = Player();
    CGdBuilding* tower = Site(kTower, owner->GetID(), true);
    const uint32_t id = tower->GetID();
    CGdDamageList damage;
    // Far above the 100 health in the tower's record, so one hit is enough.
    damage.push_back({1, 1.0e6f});
    tower->Hit(0, 0, damage);
    EXPECT_FALSE(tower->IsAlive());
    // The owner loses the building at the hit itself, while the entity stays until its 20 steps
    // have passed.
    EXPECT_FALSE(owner->HasBuilding(id, kTower));
    RunTo(20);
    EXPECT_FALSE(Admin().Exists(id));
}

TEST_F(PlacementTest, PlacingClearsLevelsPaysAndMovesOwnFigures) {
    // Placing needs path rectangles for the spot beside the building, which this manager provides.
    // It lives on the stack, so the shared one is set back at the end of the test.
    GridPathManager grid;
    IGdPathManager::Set(&grid);
    CGdPlayer* owner = Player();
    owner->SetGood(1, 300);
    owner->SetGood(2, 1);
    const CMatVector3 site(35.0f, 0.0f, 35.0f);
    auto object = [&](int32_t aspect) {
        auto* o = new TestPlaced(CGdEntity::CATEGORY_OBJECT, site);
        Admin().AddEntity(o);
        if (aspect >= 0) new TestAspect(*o, aspect);
        return o->GetID();
    };
    // Three objects on the same site: the plain decoration will be cleared away, while the ones
    // with a collision or an NPC tag aspect must survive.
    const uint32_t decoration = object(-1), solid = object(CGdAspect::TYPE_COLLISION), tagged = object(CGdAspect::TYPE_NPC_TAG);
    CGdFigure* walker = NewFigure(kWorkerUnit, 2, owner->GetID(), CGdFigure::TASK_WORKER, 1);
    walker->SetPosition(site);
    SetAllHeights(10.0f);
    // One raised sample in the middle of the footprint makes the levelled height differ from the
    // ground around it.
    SetHeight(25, 25, 16.0f);
    GrowGrassEverywhere();

    // Nothing happens without the owner or the means.
    EXPECT_EQ(CGdBuildingFootprint::PlaceBuilding(9999, site, 0.0f, kHall, false, 1, false, true), nullptr);
    owner->SetGood(2, 0);
    EXPECT_EQ(CGdBuildingFootprint::PlaceBuilding(owner->GetID(), site, 0.0f, kHall, false, 1, false, true), nullptr);
    EXPECT_TRUE(Admin().Exists(decoration));
    EXPECT_FLOAT_EQ(HeightAt(25, 25), 16.0f);
    owner->SetGood(2, 1);

    // The free spot near the building lies 5 to its right; the walker is put 3 to the right of where it
    // stands, inside the rectangle of that spot.
    placing.free = [](const CMatVector2& centre, uint8_t, const CPathRect*, CMatVector2& out) {
        out = CMatVector2(centre.x + 5.0f, centre.y);
        return true;
    };
    CGdBuilding* hall = CGdBuildingFootprint::PlaceBuilding(owner->GetID(), site, 0.0f, kHall, false, 6, false, true);
    ASSERT_NE(hall, nullptr);
    EXPECT_FALSE(hall->IsBuilt());
    EXPECT_TRUE(hall->IsRTS());
    EXPECT_EQ(hall->GetTeam(), 6);
    EXPECT_EQ(hall->GetOwnerID(), owner->GetID());
    EXPECT_TRUE(hall->HasAspect(CGdAspect::TYPE_BUILDING_BUILD));
    EXPECT_FALSE(Admin().Exists(decoration));
    EXPECT_TRUE(Admin().Exists(solid));
    EXPECT_TRUE(Admin().Exists(tagged));
    // Exactly the price was held, so both goods drop to 0.
    EXPECT_EQ(Good(*owner, 1), 0u);
    EXPECT_EQ(Good(*owner, 2), 0u);
    // The grown footprint (samples 24..26, each reached twice) is level, and the building stands on it.
    const float level = 192.0f / 18.0f;
    EXPECT_FLOAT_EQ(HeightAt(24, 26), level);
    EXPECT_FLOAT_EQ(hall->GetWorldPosition().y, level);
    EXPECT_FALSE(Grass(25, 25));
    // Column 23 lies just outside the levelled samples 24..26 and keeps its grass.
    EXPECT_TRUE(Grass(23, 25));
    // The spot near the building: size 1 on rings of its own radius (step 0), the centre not tried; the
    // walker: close rings of 0.1 from where it stands, inside the spot's rectangle.
    ASSERT_EQ(placing.searches.size(), 2u);
    EXPECT_EQ(placing.searches[0].sizeClass, 1);
    EXPECT_EQ(placing.searches[0].distance, CMatVector2(1.0f, 20.0f));
    EXPECT_EQ(placing.searches[0].step, 0.0f);
    EXPECT_EQ(placing.searches[0].rect, nullptr);
    EXPECT_EQ(placing.searches[1].distance, CMatVector2(0.0f, 20.0f));
    EXPECT_EQ(placing.searches[1].step, 0.1f);
    EXPECT_EQ(placing.searches[1].rect, GridPathManager::RectA());
    // The walker's search is centred on its own x of 35, and the answer adds 5.
    EXPECT_FLOAT_EQ(walker->GetWorldPosition().x, 40.0f);
    EXPECT_FLOAT_EQ(walker->GetWorldPosition().z, 35.0f);

    // Paid out: a second hall is refused.
    EXPECT_EQ(CGdBuildingFootprint::PlaceBuilding(owner->GetID(), site, 0.0f, kHall, false, 6, false, true), nullptr);
    IGdPathManager::Set(&paths);
}

TEST_F(PlacementTest, DeliveryGoesToTheCheapestFinishedBuildingToReach) {
    HallRules rules;
    IGdAiRules::Set(&rules);
    GridPathManager grid;  // work places need a path rectangle
    IGdPathManager::Set(&grid);
    CGdPlayer* owner = Player();
    auto hall = [&](float x, float z, bool built) {
        return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, kHall, false, 1, owner->GetID(), built, 1);
    };
    CGdBuilding* near = hall(90.0f, 10.0f, true);  // distance 80
    CGdBuilding* far = hall(10.0f, 160.0f, true);  // distance 150: 750 by the straight estimate
    // Only 5 away, so it would win if unfinished buildings were considered.
    hall(15.0f, 10.0f, false);                     // closest, but not finished
    // The straight estimate is five times the distance, which would give the near hall 400. It
    // still loses to the far hall's 750, so its measured path of 800 is what counts.
    grid.pathLength = [](float, float, float, float) { return 800.0f; };
    EXPECT_EQ(CGdBuildingFootprint::FindNearestDeliveryBuilding(10.0f, 10.0f, 2, owner->GetID(), 9999.0f), far);
    // At 700 the measured path is shorter than the far hall's 750, and the choice flips.
    grid.pathLength = [](float, float, float, float) { return 700.0f; };
    EXPECT_EQ(CGdBuildingFootprint::FindNearestDeliveryBuilding(10.0f, 10.0f, 2, owner->GetID(), 9999.0f), near);
    // The maximum bounds distance and cost; a missing player finds nothing.
    EXPECT_EQ(CGdBuildingFootprint::FindNearestDeliveryBuilding(10.0f, 10.0f, 2, owner->GetID(), 600.0f), nullptr);
    EXPECT_EQ(CGdBuildingFootprint::FindNearestDeliveryBuilding(10.0f, 10.0f, 2, 9999, 9999.0f), nullptr);
    // Stone goes to the race's stone building first, then to the main building.
    rules.stone = kTower;
    CGdBuilding* quarry = CreateBuilding(CMatVector3(40.0f, 0.0f, 10.0f), 0.0f, kTower, false, 1, owner->GetID(), true, 1);
    // Without a path function the tower, 30 away, is closer than both finished halls. Good 2 still
    // must not go there, so the next two checks tell a choice by building type from one by
    // distance.
    grid.pathLength = nullptr;
    EXPECT_EQ(CGdBuildingFootprint::FindNearestDeliveryBuilding(10.0f, 10.0f, 1, owner->GetID(), 9999.0f), quarry);
    EXPECT_NE(CGdBuildingFootprint::FindNearestDeliveryBuilding(10.0f, 10.0f, 2, owner->GetID(), 9999.0f), quarry);
    IGdPathManager::Set(&paths);
}

TEST_F(PlacementTest, AspectDumpsAndChecksums) {
    CGdBuilding* hall = Site(kHall, 0, false);
    auto& build = *static_cast<CGdAspectBuildingBuild*>(hall->GetAspect(CGdAspect::TYPE_BUILDING_BUILD));
    // Leaves 170 of 200, so the two counts differ and a swapped order would show.
    build.Build(30);
    auto& spawn = *static_cast<CGdAspectInitialWorkerSpawn*>(hall->GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
    struct SCase {
        const CGdAspect* aspect;
        std::string fields;  // checksum bytes after the base part
        std::string head, lines, tail;
    };
    const std::vector<SCase> cases = {
        {&build, FmtBlobWriter().U32(170).U32(200).Data(), "# AspectBuildingBuild #\n", "Remaining: 170\nTotal: 200\n",
         "# \\AspectBuildingBuild #\n"},
        {&spawn, FmtBlobWriter().U16(5).Data(), "# CGdAspectInitialWorkerSpawn #\n", "WorkerAmount: 5\n",
         "# \\CGdAspectInitialWorkerSpawn #\n"},
    };
    for (const SCase& c : cases) {
        CBaseChecksum32 expected, actual;
        // The qualified call skips the override and yields the base part alone. Adding the
        // aspect's own fields to it must give the same checksum as the full call, which fixes
        // their order and width.
        c.aspect->CGdAspect::Crc(expected);
        expected.Write(c.fields.data(), uint32_t(c.fields.size()));
        c.aspect->Crc(actual);
        EXPECT_EQ(actual.GetRegister(), expected.GetRegister()) << c.head;
        CBaseStringTextOutput base, dump;
        c.aspect->CGdAspect::DebugDump(base);
        c.aspect->DebugDump(dump);
        // The base dump has to appear between the heading and the aspect's own lines.
        EXPECT_EQ(dump.GetText(), c.head + base.GetText() + c.lines + c.tail);
    }
}
