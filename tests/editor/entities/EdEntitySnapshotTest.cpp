// Entity snapshots: what Take keeps of each kind of entity, and the entities Recreate builds from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdEntitySnapshot.h"
#include "GdAspectAttributes.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdBuilding.h"
#include "GdEntityArea.h"
#include "GdFigureTestKit.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdPortalPoint.h"

namespace {
// The table ids that Tables() writes into the records and the tests pass to the create helpers, so
// a changed number stays in step on both sides. The enum is unscoped with a uint16_t base, so the
// ids convert to type parameters without casts.
enum : uint16_t {
    kBarracks = 120,  // RTS building
    kHeadquarters = 131,
    kSnapshotHut = 83,    // NPC building
    kSnapshotCrate = 10,  // object
    kSnapshotWood = 20,   // resource: 40 of good 1
    kOre = 21,            // resource: 30 of good 3
};

// Adds building, object and resource records to the figure tables of FigureTest, so that one
// database can supply each kind of entity a snapshot tells apart.
class EntitySnapshotTest : public FigureTest {
protected:
    // Extends FigureTables() instead of replacing it, because several tests also create figures.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        // The NPC building's record is followed by a single byte of value 1, while the two RTS
        // buildings below carry an FmtBuildingRTSPart in its place.
        tables.push_back(
            ResChunk(9007, 2, {FmtBlob(RaceBuilding(kSnapshotHut, 50)) + std::string(1, '\x01')}));
        tables.push_back(ResChunk(9008, 4, {FmtBlob(RaceBuilding(kBarracks, 200), FmtBuildingRTSPart{}),
                                            FmtBlob(RaceBuilding(kHeadquarters, 400), FmtBuildingRTSPart{})}));
        FmtObject crate;
        crate.id = kSnapshotCrate;
        tables.push_back(ResChunk(9014, 2, {FmtBlob(crate)}));
        tables.push_back(
            ResChunk(9015, 2, {ResourceRecord(kSnapshotWood, 1, 40), ResourceRecord(kOre, 3, 30)}));
        return tables;
    }
    // Runs after every test, though only the last one registers the log. The removal has to come
    // before the fixture is destroyed, since the log is a member of it and the admin would
    // otherwise keep a pointer to a dead listener.
    void TearDown() override {
        Admin().RemoveListener(&log);
        FigureTest::TearDown();
    }

    // Position and angle are the same for each building; the 0.75 is what the angle check on the
    // rebuilt barracks relies on.
    CGdBuilding* NewBuilding(uint16_t type, bool npc, uint16_t level, uint32_t owner, bool built, uint8_t team) {
        return CreateBuilding(CMatVector3(20.0f, 0.0f, 30.0f), 0.75f, type, npc, level, owner, built, team);
    }
    // Gives null when GetAspect finds nothing, because dynamic_cast passes a null pointer through.
    // Tests assert on the result before using it.
    CGdAspectLoot* Loot(const CGdEntity& entity) {
        return dynamic_cast<CGdAspectLoot*>(entity.GetAspect(CGdAspect::TYPE_LOOT));
    }
    // Takes `entity` into a fresh snapshot, deletes it and re-creates it from the snapshot.
    CGdEntityPositioned* Replace(CGdEntityPositioned* entity, CEdEntitySnapshot& snapshot) {
        snapshot.Take(*entity);
        // From here the caller's pointer dangles, and Recreate has only what Take copied. With the
        // original gone, a category count or a tag lookup made afterwards can only find the new
        // entity.
        delete entity;
        return snapshot.Recreate();
    }

    // Collects created entities, but only once a test has registered it with the admin.
    CreateLog log;
};
}  // namespace

TEST_F(EntitySnapshotTest, TakeSortsEntitiesIntoThePalettesKinds) {
    CGdFigure* rtsFigure = NewFigure(kWarriorUnit, 2);
    rtsFigure->SetLevel(4);
    CGdFigure* npcFigure = NewFigure(kNpcUnit, 1);
    const uint32_t owner = NewPlayer(2)->GetID();
    CGdBuilding* barracks = NewBuilding(kBarracks, false, 1, owner, true, 2);
    // Set after creation, so the 3 expected in the table cannot be the level 1 handed to
    // NewBuilding.
    barracks->SetLevel(3);
    const struct {
        CGdEntityPositioned* entity;
        CEdEntitySnapshot::EKind kind;
        uint16_t typeId;
        bool rts;
        uint16_t level;
        uint32_t owner;
    } cases[] = {
        {rtsFigure, CEdEntitySnapshot::KIND_RTS_UNIT, kWarriorUnit, true, 4, 0},
        {npcFigure, CEdEntitySnapshot::KIND_NPC_UNIT, kNpcUnit, false, npcFigure->GetLevel(), 0},
        {barracks, CEdEntitySnapshot::KIND_RTS_BUILDING, kBarracks, true, 3, owner},
        {NewBuilding(kSnapshotHut, true, 1, 0, true, 4), CEdEntitySnapshot::KIND_NPC_BUILDING, kSnapshotHut,
         false, 1, 0},
        {CreateObject(kSnapshotCrate, CMatVector3(5.0f, 0.0f, 6.0f), 0.5f), CEdEntitySnapshot::KIND_OBJECT,
         kSnapshotCrate, false, 0, 0},
        {CreateResource(kSnapshotWood, CMatVector3(7.0f, 0.0f, 8.0f), 0.5f, 10, 40, 1),
         CEdEntitySnapshot::KIND_RESOURCE_OBJECT, kSnapshotWood, false, 0, 0},
    };
    // One snapshot serves all rows in turn, so values left from the row before would show. The
    // barracks row leaves level 3, RTS true and an owner, and the hut row right after it expects
    // 1, false and 0.
    CEdEntitySnapshot snapshot;
    for (const auto& c : cases) {
        snapshot.Take(*c.entity);
        EXPECT_EQ(snapshot.Kind, c.kind) << c.typeId;
        EXPECT_EQ(snapshot.TypeId, c.typeId);
        EXPECT_EQ(snapshot.RTS, c.rts) << c.typeId;
        EXPECT_EQ(snapshot.Level, c.level) << c.typeId;
        EXPECT_EQ(snapshot.Owner, c.owner) << c.typeId;
        EXPECT_EQ(snapshot.Reference, c.entity->GetRef());
        EXPECT_EQ(snapshot.Team, c.entity->GetTeam());
        // The snapshot keeps a single angle, the y component of the entity's rotation.
        EXPECT_EQ(snapshot.Angle, c.entity->GetAngle().y);
        EXPECT_EQ(snapshot.Position, c.entity->GetWorldPosition());
    }

    // A zone taken after a figure keeps nothing of the figure: the palette passes it by.
    snapshot.Take(*rtsFigure);
    auto* zone = new CGdEntityAreaNoBuild(CMatVector3(3.0f, 0.0f, 3.0f), 4.0f);
    Admin().AddEntity(zone);
    snapshot.Take(*zone);
    // The figure taken just before had level 4 and RTS true, so the zeros below show a reset.
    // Reference is filled even for KIND_NONE: it still names the zone's category.
    EXPECT_EQ(snapshot.Kind, CEdEntitySnapshot::KIND_NONE);
    EXPECT_EQ(snapshot.TypeId, 0);
    EXPECT_EQ(snapshot.Level, 0);
    EXPECT_FALSE(snapshot.RTS);
    EXPECT_EQ(snapshot.Team, 255);
    EXPECT_EQ(snapshot.Reference.Category, uint32_t(CGdEntity::CATEGORY_NO_BUILD_AREA));
}

TEST_F(EntitySnapshotTest, TakeCopiesTagKitAndLootAndForgetsThemOnTheNextTake) {
    CGdFigure* tagged = NewFigure(kWarriorUnit, 2);
    // Constructing an aspect on an entity is enough to attach it. The pointer is dropped here, yet
    // Take finds the tag through the figure.
    new CGdAspectNPCTag(*tagged, "guard1");
    new CGdAspectPlayerKit(*tagged, "pk_kit1");
    auto* loot = new CGdAspectLoot(*tagged);
    // The two entries differ, so comparing the whole vectors checks their order as well as their
    // contents.
    const std::vector<CGdLootEntry> entries{{50, 1, 700, 0, 0}, {100, 2, 0, 5, 9}};
    for (const CGdLootEntry& entry : entries) loot->AddLootEntry(entry);

    CEdEntitySnapshot snapshot;
    snapshot.Take(*tagged);
    EXPECT_EQ(snapshot.NPCTag, "guard1");
    EXPECT_EQ(snapshot.PlayerKit, "pk_kit1");
    EXPECT_EQ(snapshot.LootSlots, entries);

    // The same unit type without any aspects, so a tag, kit or loot entry still present could only
    // come from the figure before.
    snapshot.Take(*NewFigure(kWarriorUnit, 2));
    EXPECT_EQ(snapshot.NPCTag, "");
    EXPECT_EQ(snapshot.PlayerKit, "");
    EXPECT_TRUE(snapshot.LootSlots.empty());
}

TEST_F(EntitySnapshotTest, AnRtsBuildingComesBackFinishedWithItsLevelOwnerAndTeam) {
    const uint32_t owner = NewPlayer(2)->GetID();
    // An owned building takes its owner's level when built; the kept level is set after.
    CGdBuilding* site = NewBuilding(kBarracks, false, 1, owner, false, 2);
    site->SetLevel(3);
    CEdEntitySnapshot snapshot;
    auto* building = dynamic_cast<CGdBuilding*>(Replace(site, snapshot));
    ASSERT_NE(building, nullptr);
    // Exactly one: Replace deleted the site, and Recreate added the new building to the admin.
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_BUILDING), 1u);
    EXPECT_EQ(building->GetType(), kBarracks);
    EXPECT_TRUE(building->IsBuilt());
    // The site was created unfinished. Coming back finished means three things together: IsBuilt,
    // no build aspect left, and current health equal to the maximum.
    EXPECT_FALSE(building->HasAspect(CGdAspect::TYPE_BUILDING_BUILD));
    const auto* health = static_cast<const CGdAspectAttributesBase*>(building->GetAspect(CGdAspect::TYPE_HEALTH));
    EXPECT_EQ(health->GetCurrent(), health->GetMaximum());
    EXPECT_EQ(building->GetLevel(), 3);
    EXPECT_EQ(building->GetOwnerID(), owner);
    EXPECT_EQ(building->GetTeam(), 2);
    EXPECT_NE(building->GetFlags() & CGdBuilding::FLAG_RTS, 0);
    EXPECT_EQ(building->GetAngle().y, 0.75f);

    // An NPC building stays one.
    auto* hut = dynamic_cast<CGdBuilding*>(Replace(NewBuilding(kSnapshotHut, true, 1, 0, true, 4), snapshot));
    ASSERT_NE(hut, nullptr);
    EXPECT_FALSE(hut->IsRTS());
    EXPECT_EQ(hut->GetType(), kSnapshotHut);
}

TEST_F(EntitySnapshotTest, AHeadquartersKeepsItsUnitSpawnThroughATypeChange) {
    const auto spawnOf = [](const CGdEntity& entity) {
        return dynamic_cast<CGdAspectInitialWorkerSpawn*>(entity.GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
    };
    CGdBuilding* headquarters = NewBuilding(kHeadquarters, false, 1, 0, true, 2);
    // The test adds no such aspect itself; creating a building of this type brings it along.
    ASSERT_NE(spawnOf(*headquarters), nullptr);
    spawnOf(*headquarters)->SetWorkerAmount(7);
    CEdEntitySnapshot snapshot;
    CGdEntityPositioned* again = Replace(headquarters, snapshot);
    EXPECT_EQ(snapshot.WorkerAmount, 7);
    ASSERT_NE(spawnOf(*again), nullptr);
    EXPECT_EQ(spawnOf(*again)->GetWorkerAmount(), 7);

    // A type without workers to spawn gets no such aspect; a snapshot without a count leaves the default.
    snapshot.Take(*again);
    // Deleted by hand instead of through Replace, because the type has to change between Take and
    // Recreate.
    delete again;
    // The snapshot still holds the count of 7 at this point; the barracks must come out without
    // the spawn aspect all the same.
    snapshot.TypeId = kBarracks;
    CGdEntityPositioned* barracks = snapshot.Recreate();
    EXPECT_EQ(spawnOf(*barracks), nullptr);
    snapshot.Take(*barracks);
    // An empty optional, not 0: having no count is kept apart from a count of zero, and it is what
    // lets the headquarters below start with the default.
    EXPECT_FALSE(snapshot.WorkerAmount.has_value());
    delete barracks;
    snapshot.TypeId = kHeadquarters;
    CGdEntityPositioned* fresh = snapshot.Recreate();
    ASSERT_NE(spawnOf(*fresh), nullptr);
    EXPECT_EQ(spawnOf(*fresh)->GetWorkerAmount(), CGdAspectInitialWorkerSpawn::kDefaultAmount);
}

TEST_F(EntitySnapshotTest, AResourceOfAnotherTypeStartsFullWithThatTypesGood) {
    CEdEntitySnapshot snapshot;
    // Taken partly used, with 7 left of 40 of good 1. After the switch to kOre neither number may
    // survive: amount, maximum and good come from the ore's own record, giving 30, 30 and 3.
    snapshot.Take(*CreateResource(kSnapshotWood, CMatVector3(7.0f, 0.0f, 8.0f), 0.5f, 7, 40, 1));
    snapshot.TypeId = kOre;
    auto* ore = dynamic_cast<CGdObjectResource*>(snapshot.Recreate());
    ASSERT_NE(ore, nullptr);
    EXPECT_EQ(ore->GetObjectType(), kOre);
    EXPECT_EQ(ore->GetResourceAmountCurrent(), 30);
    EXPECT_EQ(ore->GetResourceAmountMax(), 30);
    EXPECT_EQ(ore->GetGood(), 3u);
    EXPECT_EQ(ore->GetAngle().y, 0.5f);
}

TEST_F(EntitySnapshotTest, AFigureComesBackWithoutOwnerOnTheTerrain) {
    // Flat ground at height 3, the value expected for y at the end although the snapshot says 40.
    NewFlatWorld(3.0f);
    const uint32_t owner = NewPlayer(2)->GetID();
    CGdFigure* original = NewFigure(kWarriorUnit, 2, owner, 4, 2);
    original->SetLevel(5);
    original->SetAngle(1.5f);
    CEdEntitySnapshot snapshot;
    snapshot.Take(*original);
    snapshot.Position.y = 40.0f;  // a height off the ground, as a snapshot may carry
    auto* figure = dynamic_cast<CGdFigure*>(snapshot.Recreate());
    ASSERT_NE(figure, nullptr);
    // The original is still alive here, so its address cannot have been reused and the comparison
    // is meaningful.
    EXPECT_NE(figure, original);
    EXPECT_EQ(figure->GetOwnerID(), 0u);
    EXPECT_EQ(figure->GetUnitID(), CResUnitID(kWarriorUnit, 2));
    EXPECT_EQ(figure->GetLevel(), 5);
    EXPECT_EQ(figure->GetTeam(), 2);
    EXPECT_EQ(figure->GetAngle().y, 1.5f);
    EXPECT_EQ(figure->GetWorldPosition().x, original->GetWorldPosition().x);
    EXPECT_EQ(figure->GetWorldPosition().y, 3.0f);

    snapshot.Take(*NewFigure(kNpcUnit, 1));
    auto* npc = dynamic_cast<CGdFigure*>(snapshot.Recreate());
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetUnitID(), CResUnitID(kNpcUnit, 1));
}

TEST_F(EntitySnapshotTest, EveryRecreatedEntityCarriesTheKeptLoot) {
    CEdEntitySnapshot snapshot;
    CGdEntityPositioned* point = Replace(CreatePortalPoint(CMatVector3(3.0f, 0.0f, 5.0f)), snapshot);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetCategory(), uint32_t(CGdEntity::CATEGORY_PORTAL_POINT));
    ASSERT_NE(Loot(*point), nullptr);
    // Nobody gave the original any loot, yet the new entity must have the aspect, only empty.
    EXPECT_TRUE(Loot(*point)->IsEmpty());

    CGdEntityPositioned* crate =
        Replace(CreateObject(kSnapshotCrate, CMatVector3(5.0f, 0.0f, 6.0f), 0.5f), snapshot);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(Loot(*crate), nullptr);
    EXPECT_TRUE(Loot(*crate)->IsEmpty());
    EXPECT_EQ(crate->GetAngle().y, 0.5f);

    // Tag, kit and entries come back in their order.
    CGdObject* chest = CreateObject(kSnapshotCrate, CMatVector3(9.0f, 0.0f, 6.0f), 0.0f);
    new CGdAspectNPCTag(*chest, "chest1");
    new CGdAspectPlayerKit(*chest, "pk_kit2");
    const std::vector<CGdLootEntry> entries{{30, 3, 12, 0, 0}, {100, 1, 700, 0, 4}};
    auto* loot = new CGdAspectLoot(*chest);
    for (const CGdLootEntry& entry : entries) loot->AddLootEntry(entry);
    CGdEntityPositioned* copy = Replace(chest, snapshot);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Loot(*copy)->GetLootList(), entries);
    // The tag has to lead to the copy, which also shows that the deleted chest no longer holds it.
    EXPECT_EQ(Admin().GetEntityByTag("chest1"), copy);
    const auto* kit = dynamic_cast<const CGdAspectPlayerKit*>(copy->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->GetPlayerKit(), "pk_kit2");
}

TEST_F(EntitySnapshotTest, OtherCategoriesAreNotRecreated) {
    Admin().AddListener(&log, "creations");
    CEdEntitySnapshot snapshot;
    snapshot.Take(*CreateObject(kSnapshotCrate, CMatVector3(5.0f, 0.0f, 6.0f), 0.5f));
    // Drops the entry for the crate just created, so that whatever the log holds at the end was
    // made by Recreate.
    log.created.clear();
    // The casts give all three values one type, which the braced list needs for its element type
    // to be deduced.
    for (uint32_t category : {uint32_t(CGdEntity::CATEGORY_WATER), uint32_t(CGdEntity::CATEGORY_NO_BUILD_AREA), 0u}) {
        // Only the category changes; Kind and TypeId still describe a valid crate. A null result
        // therefore shows that the category alone is enough to refuse.
        snapshot.Reference.Category = category;
        EXPECT_EQ(snapshot.Recreate(), nullptr) << category;
    }
    // A null return could still hide an entity made along the way. The empty log and the count of
    // one, the crate that was taken, rule that out.
    EXPECT_TRUE(log.created.empty());
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_OBJECT), 1u);
}
