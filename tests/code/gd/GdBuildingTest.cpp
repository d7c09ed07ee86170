/*
 * Checks buildings of the game logic from creation to deletion: flags, health, locators, blocking
 * of the path map, spells, repair, warrior limits, and the map and save-game records. The helpers
 * at the top build small resource tables and one model file, and the fixture feeds these to the
 * figure test kit, so that New() and ReadRecord() produce real buildings from known records. What
 * the buildings do is then read back from recorders: a listener log, the path manager mock, the
 * job log, the error console and the message boxes. These recorders and several services are
 * shared, so tests clear a recorder before the step they measure and put back a service they
 * replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "FmtDrsFile.h"
#include "GdAbilityFactory.h"
#include "GdAspectAttributes.h"
#include "GdAspectSpellMemory.h"
#include "GdBuilding.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdEntityTestKit.h"
#include "GdFigureTestKit.h"
#include "GdMain.h"
#include "GdMapTestKit.h"
#include "GdPlayer.h"
#include "GdPlayerServices.h"
#include "ResMeshCache.h"
#include "TestBuildingModel.h"

namespace {
// The ids under which BuildingTables registers its records. Types 139 and 85 have to stay free,
// because the tests on missing types use them as ids that the database lacks.
enum : uint16_t {
    kWarriorBarracks = 120,  // RTS, combat type, warrior limit 10
    kWarriorHall = 131,  // RTS, counts its warrior limit once per owner (limit 5); its model file is missing
    kNpcHut = 83,        // NPC
    kCombatTower = 138,  // RTS, combat type, the house model, spells 33 (power 2) and 34
    kShrine = 84,        // NPC, the house model, spell 33
    kSpell = 33,
    kCatapultWorks = 200,  // RTS with ability 93 (the catapult class)
};

// The house model: two work locators (one in front at z −3, one far out at x 97) and a ranged aim point 5 up.
std::string HouseDrs() {
    // The 97 is chosen against the border at x = 100 of the test grid: a building at x = 10 puts
    // this locator at 107 and the map record's building at x = 4 puts it at 101. Below 96 the
    // second one would no longer cross the border and its expected error would not appear.
    return BuildingModelDrs({ModelLocator(4, 0, 0, -3), ModelLocator(7, 0, 5, 0), ModelLocator(4, 97, 0, 0)});
}

FmtBuildingBase BuildingBase(uint16_t id, uint16_t health, uint16_t armour, uint8_t race,
                             const std::string& model = {}, std::vector<FmtSpellEntry> spells = {}) {
    // The race travels in `entityByte`, from where GetRace() answers. With an empty model name the
    // model list stays empty, which gives a building without shape, locators or blocking.
    FmtBuildingBase base;
    base.id = id;
    base.health = health;
    base.armour = armour;
    base.entityByte = race;
    if (!model.empty()) base.models = {{0, 1, 0, model, ""}};
    base.spells.entries = std::move(spells);
    return base;
}

FmtBuildingBase CatapultWorks() {
    // The ability makes the constructor go through the ability factory, which is where the last
    // test plants its exception.
    FmtBuildingBase base = BuildingBase(kCatapultWorks, 100, 1, 3);
    base.abilities = {{93, 0}};
    return base;
}

std::string RtsBuilding(const FmtBuildingBase& base, uint16_t limit) {
    // Beyond the warrior limit the RTS part keeps its default values, so tests can rely on the
    // limit alone.
    FmtBuildingRTSPart part;
    part.warriorLimit = limit;
    return FmtBlob(base, part);
}

// `house` names the house model, `missing` a model without a file.
std::vector<FmtResChunk> BuildingTables(const std::string& house, const std::string& missing) {
    // The figure tables come along because the repair test also needs a worker.
    std::vector<FmtResChunk> tables = FigureTables();
    // An NPC record is the shared base followed by this one byte, where an RTS record has a whole
    // FmtBuildingRTSPart.
    const std::string npc = std::string(1, '\x01');
    tables.push_back(
        ResChunk(9007, 2,
                 {FmtBlob(BuildingBase(kNpcHut, 50, 1, 4)) + npc,
                  FmtBlob(BuildingBase(kShrine, 60, 1, 4, house, {{kSpell, 0x3F800000u, 0}})) + npc}));
    // Spell powers are written as the bits of a float: 0x40000000 is 2.0 and 0x3F800000 is 1.0.
    // The 2.0 is what turns level 3 into a power of 6 in the completion test.
    tables.push_back(ResChunk(9008, 4,
                              {RtsBuilding(BuildingBase(kWarriorBarracks, 200, 3, 3), 10),
                               RtsBuilding(BuildingBase(kWarriorHall, 400, 5, 3, missing), 5),
                               RtsBuilding(BuildingBase(kCombatTower, 100, 2, 3, house,
                                                        {{kSpell, 0x40000000u, 0}, {34, 0x3F800000u, 0}}),
                                           0),
                               RtsBuilding(CatapultWorks(), 0)}));
    return tables;
}

// Records what a building tells its listeners. Events share one vector so that their order can be
// compared, while decal changes, hits and former owners are also kept apart for tests that only
// count them.
class DecalLog : public CGdBuildingListener {
public:
    void OnDecalChanged(CGdBuilding*) override { ++decal; }
    void OnOwnerChanged(CGdBuilding*, uint32_t previous) override { owners.push_back(previous); }
    // Only the attacker and the extra value reach the text; NotifyHit(5, 1, damage, 7) becomes
    // "hit 5 7".
    void OnHit(CGdBuilding*, uint32_t attacker, uint32_t, CGdDamageList&, uint32_t extra) override {
        ++hits;
        events.push_back("hit " + std::to_string(attacker) + " " + std::to_string(extra));
    }
    void OnDestruction(CGdBuilding*, uint32_t delay) override { events.push_back("destruction " + std::to_string(delay)); }
    void OnBuildingDestroyed(CGdBuilding*) override { events.push_back("destroyed"); }
    void OnBuildEvent(CGdBuilding*) override { events.push_back("build event"); }
    void OnDelivery(CGdBuilding*, uint32_t a, uint32_t b, uint32_t c) override {
        events.push_back("delivery " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    int decal = 0;
    int hits = 0;
    std::vector<uint32_t> owners;
    std::vector<std::string> events;
};

// Notes the crush of its building.
class CrushAbility : public TestAbility {
public:
    CrushAbility(CGdEntity& owner, std::vector<std::string>& log) : TestAbility(owner, 77), m_Log(log) {}
    void OnBuildingCrush() override { m_Log.push_back("crush"); }

private:
    // Borrowed from the test, usually the log of a DecalLog, so that the crush can be placed in
    // order among the listener's events. The vector has to outlive the ability.
    std::vector<std::string>& m_Log;
};

// Computer clans that are inactive or not; towers take in `towerGood`.
class AiRules : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t) const override { return 0; }
    // Ties one good to the combat tower. With `towerGood` at its default the tower answers 0 like
    // other types.
    uint32_t AiResourceKindOfBuilding(uint16_t type, uint32_t) const override {
        return type == kCombatTower ? towerGood : 0;
    }
    bool IsClanInactive(uint32_t) const override { return inactive; }
    // Read at each call, so a test can install the object once and change the answer between two
    // buildings.
    bool inactive = true;
    uint32_t towerGood = 0;
};

// Installs the game-logic values of a save game: game mode and mode factor.
void SetGameLogic(uint8_t gameMode, uint8_t factor) {
    FmtCnkChunk chunk;
    chunk.id = 900;
    chunk.version = 1;
    // The field order is the reader's: the game mode follows three 16-bit values, and the factor
    // is the last byte. The remaining numbers are fillers for these tests.
    chunk.payload = FmtBlobWriter().U16(0).U16(1000).U16(2000).U8(gameMode).U32(1).U8(factor).Data();
    const std::string bytes = FmtCnkWriteFile({}, {chunk});
    CCnkFileInput file(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "save.sav");
    // The random generator's singleton is what takes these values in, so the old instance has to
    // go before one can be created from the chunk.
    CGdRandomGenerator::DestroyTheInstance();
    CGdRandomGenerator::CreateInstance(file, 2);
}

class BuildingTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        // The model file must exist before a building loads it. The records name it without the
        // extension, and nothing is written under "missing", so the hall's model cannot be found.
        Write("house.drs", HouseDrs());
        return BuildingTables((dir.Path() / "house").string(), (dir.Path() / "missing").string());
    }
    void SetUp() override {
        FigureTest::SetUp();
        // Drops what the set-up logged, so that GdErrors() shows lines from the test body alone.
        CDbgLogger::GetInstance().ClearConsole();
    }
    void TearDown() override {
        FigureTest::TearDown();
        // Tests install rules that live on their own stack, so the pointer must not carry over
        // into the next test.
        IGdAiRules::Set(nullptr);
        // Meshes are kept by the cache across buildings; without this a later test could get the
        // mesh of an earlier test's house file.
        CResMeshCache::DestroyTheInstance();
    }

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }
    // The defaults give a finished RTS building of level 2 and team 3 at (10, 0, 10) without an
    // owner. Level 2 doubles the record's health, so a barracks has 2 × 200 = 400.
    CGdBuilding* New(uint16_t type, bool npc = false, uint32_t owner = 0, bool built = true, uint16_t level = 2) {
        return CreateBuilding(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f, type, npc, level, owner, built, 3);
    }
    // Mode 1 writes a map record, mode 2 a save-game record. The old building is deleted before
    // its copy is read, so the two do not stand in the administration together; the caller's
    // pointer is dead afterwards and only the returned one may be used.
    CGdBuilding* Reread(CGdBuilding* building, int mode) {
        CBaseMemoryStreamOutput out;
        building->Save(out, mode, nullptr);
        delete building;
        return ReadRecord(BytesOf(out), mode);
    }
    CGdBuilding* ReadRecord(const std::string& bytes, int mode) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto* building =
            dynamic_cast<CGdBuilding*>(IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false));
        // Left-over bytes mean that reader and writer disagree on the layout. An unknown remainder
        // counts as 1 and fails as well.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
        return building;
    }
    float Health(const CGdBuilding& b, bool current = true) {
        // Expects the building to have a health aspect; the result of GetAspect is used without a
        // check.
        const auto* health = static_cast<const CGdAspectAttributesBase*>(b.GetAspect(CGdAspect::TYPE_HEALTH));
        return current ? health->GetCurrent() : health->GetMaximum();
    }
};

// The map record of a building after the positioned part: version, then the fields of that version.
std::string BuildingOnMap(uint8_t version, bool flatten, bool decal, uint16_t type = kWarriorBarracks) {
    FmtBlobWriter w;
    w.U32(CGdEntity::CATEGORY_BUILDING).U32(0).U8(2).U16(0);
    // The position is (4, 0, 6), which the locator test relies on: it expects the near work
    // locator at z = 6 − 3 = 3.
    w.U8(9).F32(4.0f).F32(0.0f).F32(6.0f).F32(4.0f).F32(0.0f).F32(6.0f).F32(0.0f).F32(0.0f).F32(0.0f);
    // Team 5 and level 3 differ from what New() gives, so a value that was not read from the
    // record shows up.
    w.U8(version).U16(type).U8(5).U16(3).U32(0);
    if (version >= 4) w.U8(1);
    if (version >= 6) w.U8(flatten ? 1 : 0);
    if (version >= 7) w.U8(decal ? 1 : 0);
    // These fields close the record although versions 6 and 7 add bytes of their own, so those
    // bytes go in front of them. Version 4 adds 1 byte after the common fields, version 5 adds 1 +
    // 6 = 7 and version 7 adds 9. Writing them in order of version number would shift the reader.
    if (version >= 5) w.U16(1).U32(77);
    return w.Data();
}
}  // namespace

TEST_F(BuildingTest, NewBuildingsTakeTheirRecords) {
    CGdBuilding* barracks = New(kWarriorBarracks);
    EXPECT_EQ(barracks->GetCategory(), CGdEntity::CATEGORY_BUILDING);
    // The bits as these tests use them: 0x1 finished, 0x2 RTS, 0x4 flatten, 0x8 decal.
    EXPECT_EQ(barracks->GetFlags(), 0x8 | 0x2 | 0x1);
    EXPECT_EQ(barracks->GetRace(), 3);
    EXPECT_EQ(barracks->GetTeam(), 3);
    EXPECT_EQ(barracks->GetLevel(), 2);
    EXPECT_EQ(Health(*barracks, false), 400.0f);  // level × record health
    EXPECT_TRUE(barracks->IsAlive());
    EXPECT_TRUE(barracks->IsCombatType());
    EXPECT_FALSE(barracks->NeedsRepair());
    EXPECT_EQ(barracks->GetHealthPercent(), 100);
    EXPECT_EQ(Admin().GetEntity(barracks->GetID()), barracks);

    // A site starts at 0.1 health, far below its maximum, and yet does not ask for repair: low
    // health alone is not enough while the building is unfinished.
    CGdBuilding* site = New(kWarriorHall, false, 0, false);
    EXPECT_EQ(site->GetFlags(), 0x8 | 0x2);
    EXPECT_FLOAT_EQ(Health(*site), 0.1f);
    EXPECT_TRUE(site->NeedsRepair() == false);

    CGdBuilding* hut = New(kNpcHut, true, 0, true, 0);
    EXPECT_EQ(hut->GetFlags(), 0x8 | 0x1);
    EXPECT_EQ(hut->GetLevel(), 1);  // level 0 becomes 1
    EXPECT_EQ(hut->GetRace(), 4);
    EXPECT_TRUE(hut->IsCombatType());
    // Without the raise from level 0 to 1 the maximum would be 0 × 50 = 0.
    EXPECT_EQ(Health(*hut, false), 50.0f);
}

// Flags start at 0xB. Clearing 0x8 gives 0x3 and one notice; setting 0xC gives 0xF without a
// notice, because the decal bit changed together with another one.
TEST_F(BuildingTest, DecalBitTellsListenersOnlyWhenItAloneChanges) {
    CGdBuilding* building = New(kWarriorBarracks);
    DecalLog log;
    building->AddListener(&log, "log");
    building->SetFlag(0x8);  // already set
    EXPECT_EQ(log.decal, 0);
    building->ClearFlag(0x8);
    EXPECT_EQ(log.decal, 1);
    building->SetFlag(0xC);  // both bits, not exactly the decal bit
    EXPECT_EQ(building->GetFlags() & 0xC, 0xC);
    EXPECT_EQ(log.decal, 1);
    building->ClearFlag(0x4);
    // The decal bit is still set from the 0xC above, so this call changes nothing and the count
    // stays at 1.
    building->SetFlag(0x8);
    EXPECT_EQ(log.decal, 1);
    // The log lives on the stack and the building outlives the test body, so the listener has to
    // be taken off first.
    building->RemoveListener(&log);
}

// The first half sends a building through its own writer and reader; the second half feeds
// handmade records of versions 4 to 7, which the current writer cannot produce for the older ones.
TEST_F(BuildingTest, MapRecordsRoundTripAndOlderVersionsLoad) {
    CGdPlayer* player = NewPlayer(3);
    CGdBuilding* building = New(kWarriorBarracks, false, player->GetID(), true, 1);
    building->SetFlag(0x4);
    building->SetLevel(4);
    CGdBuilding* reread = Reread(building, 1);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetType(), kWarriorBarracks);
    EXPECT_EQ(reread->GetTeam(), 3);
    EXPECT_EQ(reread->GetOwnerID(), player->GetID());
    EXPECT_EQ(reread->GetFlags(), 0x1 | 0x2 | 0x4 | 0x8);
    EXPECT_EQ(reread->GetRace(), 3);

    struct SCase {
        uint8_t version;
        bool flatten, decal;
        uint8_t flags;
    };
    // What a version does not store must come out unset, even where the case passes true: version
    // 7 yields 0xF, version 6 has no decal byte and loses 0x8, and version 5 has neither byte and
    // keeps 0x3.
    for (SCase c : {SCase{7, true, true, 0xF}, SCase{6, true, true, 0x7}, SCase{5, true, true, 0x3},
                    SCase{4, false, false, 0x3}}) {
        SCOPED_TRACE(int(c.version));
        CGdBuilding* loaded = ReadRecord(BuildingOnMap(c.version, c.flatten, c.decal), 1);
        EXPECT_EQ(loaded->GetFlags(), c.flags);
        EXPECT_EQ(loaded->GetTeam(), 5);
        EXPECT_EQ(loaded->GetLevel(), 3);
        // Level 3 from the record times the barracks' 200.
        EXPECT_EQ(Health(*loaded, false), 600.0f);
        delete loaded;
    }
    // The helper lays version 8 out like version 7, so it is the version byte alone that makes the
    // constructor throw.
    EXPECT_EQ(ErrorOf([&] { ReadRecord(BuildingOnMap(8, false, false), 1); }),
              "CGdBuilding::CGdBuilding: map-file: wrong version!");
}

TEST_F(BuildingTest, SaveGameRecordsKeepEverything) {
    CGdBuilding* building = New(kWarriorHall, false, 0, false, 3);
    // The hall's model file is missing, so its own position list is empty. Two entries after
    // reading can therefore come from the record only.
    building->GetPositionList().GetPositions().resize(2);
    building->GetPositionList().GetPositions()[1].Entity = 9;
    CBaseChecksum32 before;
    building->Crc(before);
    CGdBuilding* reread = Reread(building, 2);
    EXPECT_EQ(reread->GetFlags(), 0x8 | 0x2);
    EXPECT_EQ(reread->GetLevel(), 3);
    EXPECT_EQ(reread->GetPositionList().GetPositions().size(), 2u);
    EXPECT_EQ(reread->GetPositionList().GetPositions()[1].Entity, 9u);
    CBaseStringTextOutput dump;
    reread->DebugDump(dump);
    const std::string text = dump.GetText();
    EXPECT_EQ(text.rfind("# CGdBuilding #\nCrc: ", 0), 0u);
    // Flags are printed in decimal: 0x8 | 0x2 is 10, a site that is not finished.
    EXPECT_NE(text.find("\nOwner: 0\nType: 131\nTeam: 3\nRace: 3\nFlags: 10\nLevel: 3\n# CGdEntityPositionList #"),
              std::string::npos);
    EXPECT_NE(text.find("# \\CGdEntityPositionListRanged #\n# \\CGdBuilding #\n" + std::string(89, '-') + "\n"),
              std::string::npos);
    delete reread;

}

// The hall's limit of 5 counts once however many halls an owner has, while each barracks adds its
// 10. The level of 2 does not multiply either of them.
TEST_F(BuildingTest, WarriorLimitCountsOncePerOwnerForListedTypes) {
    CGdPlayer* first = NewPlayer(3);
    CGdPlayer* second = NewPlayer(4);
    const uint16_t start = first->GetWarriorLimit();
    CGdBuilding* hallA = New(kWarriorHall, false, first->GetID());
    CGdBuilding* hallB = New(kWarriorHall, false, first->GetID());
    // Two halls, one bonus: 5 and not 10.
    EXPECT_EQ(first->GetWarriorLimit(), start + 5);
    New(kWarriorBarracks, false, first->GetID());
    EXPECT_EQ(first->GetWarriorLimit(), start + 15);

    // One hall moves (its capture moves it between the players' lists): the first owner keeps the other
    // hall's bonus, the second owner gains it.
    auto capture = [&](CGdBuilding* hall) {
        // SetOwner runs while the hall still stands in the first owner's list; the limits are
        // checked after both lists have changed.
        hall->SetOwner(second->GetID());
        first->RemoveBuilding(hall->GetID(), kWarriorHall);
        second->AddBuilding(hall->GetID(), kWarriorHall);
    };
    DecalLog log;
    hallB->AddListener(&log, "log");
    capture(hallB);
    EXPECT_EQ(log.owners, std::vector<uint32_t>{first->GetID()});
    // The first owner still has one hall and the barracks: 5 + 10.
    EXPECT_EQ(first->GetWarriorLimit(), start + 15);
    EXPECT_EQ(second->GetWarriorLimit(), start + 5);
    hallB->RemoveListener(&log);

    // Taking the last hall away from its owner removes its bonus.
    capture(hallA);
    // Only the barracks' 10 is left. The second owner now has two halls and still gets 5 for them.
    EXPECT_EQ(first->GetWarriorLimit(), start + 10);
    EXPECT_EQ(second->GetWarriorLimit(), start + 5);

    // Under construction: no bonus until complete.
    CGdBuilding* site = New(kWarriorBarracks, false, second->GetID(), false);
    EXPECT_EQ(second->GetWarriorLimit(), start + 5);
    site->CompleteConstruction({});
    EXPECT_EQ(second->GetWarriorLimit(), start + 15);
}

// Hit() returns the health that is left. Kinds 2 and 7 take nothing off, so 30 + 20 leaves 400,
// and in the mixed list only the 40 of kind 1 counts: 400 − 40 = 360, which is 90 percent.
// Listeners hear of both hits, so a hit without loss must not return early before the notice.
TEST_F(BuildingTest, HitsOfKinds2And7LeaveHealthButAreHeard) {
    CGdBuilding* building = New(kWarriorBarracks);
    DecalLog log;
    building->AddListener(&log, "log");
    CGdDamageList harmless;
    harmless.push_back({2, 30.0f});
    harmless.push_back({7, 20.0f});
    EXPECT_EQ(building->Hit(0, 0, harmless), 400.0f);
    EXPECT_EQ(log.hits, 1);
    EXPECT_FALSE(building->NeedsRepair());
    CGdDamageList real;
    real.push_back({1, 40.0f});
    real.push_back({7, 20.0f});
    EXPECT_EQ(building->Hit(0, 0, real), 360.0f);
    EXPECT_EQ(log.hits, 2);
    EXPECT_TRUE(building->NeedsRepair());
    EXPECT_EQ(building->GetHealthPercent(), 90);
    building->RemoveListener(&log);
}

// Uses the recording path manager, so it checks which calls the building makes and with which
// arguments. ThePathMapFollowsTheBuildingsShape checks their effect on real cells.
TEST_F(BuildingTest, ModelShapesBlockThePathMapAndMoveWithTheBuilding) {
    CGdBuilding* tower = New(kCombatTower);
    const CGeoMesh* shape = tower->GetCollisionShape();
    ASSERT_NE(shape, nullptr);
    using SBlock = RecordingPathManager::SEntityBlocking;
    EXPECT_EQ(paths.entityBlocking, (std::vector<SBlock>{{tower->GetID(), shape, true}}));
    EXPECT_EQ(paths.setNoSplit, std::vector<bool>{true});  // RTS with a placement shape
    EXPECT_TRUE(tower->HasAspect(CGdAspect::TYPE_COLLISION));
    EXPECT_FLOAT_EQ(tower->GetBoundingBoxMaxY(), 3.0f);

    // The same model on an NPC building blocks with splitting; no model or a missing file: nothing.
    CGdBuilding* shrine = New(kShrine, true);
    // Both types name the same model, and the mesh is shared: the pointers are equal, which lets
    // later checks compare against the tower's shape.
    EXPECT_EQ(shrine->GetCollisionShape(), shape);
    EXPECT_EQ(paths.setNoSplit, (std::vector<bool>{true, false}));
    CGdBuilding* barracks = New(kWarriorBarracks);
    CGdBuilding* hall = New(kWarriorHall);
    EXPECT_EQ(paths.entityBlocking.size(), 2u);
    EXPECT_EQ(barracks->GetCollisionShape(), nullptr);
    EXPECT_FALSE(hall->HasAspect(CGdAspect::TYPE_COLLISION));
    EXPECT_TRUE(hall->GetPositionList().GetPositions().empty());

    // A move stands the building on the terrain (no world: height 0) and moves its blocking. In a running
    // game the locators stay; in the editor they follow, without their outer places until the next check.
    const CMatVector3 placed = tower->GetPositionList().GetPositions()[0].Transforms[0].t;
    tower->SetPosition(CMatVector3(30.0f, 7.0f, 40.0f));
    ASSERT_EQ(paths.moves.size(), 1u);
    EXPECT_EQ(paths.moves[0].id, tower->GetID());
    EXPECT_EQ(paths.moves[0].from, CMatVector3(10.0f, 0.0f, 10.0f));
    // The height of 7 passed in is replaced by the terrain's 0.
    EXPECT_EQ(paths.moves[0].to, CMatVector3(30.0f, 0.0f, 40.0f));
    EXPECT_TRUE(paths.moves[0].noSplit);
    EXPECT_EQ(tower->GetPositionList().GetPositions()[0].Transforms[0].t, placed);
    Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    tower->SetPosition(CMatVector3(50.0f, 0.0f, 40.0f));
    const CGdEntityPosition& moved = tower->GetPositionList().GetPositions()[0];
    // Moved along with the building: the near locator lies 3 in front, so z is 40 − 3 = 37.
    EXPECT_EQ(moved.Transforms[0].t, CMatVector3(50.0f, 0.0f, 37.0f));
    EXPECT_FALSE(moved.HasLocatorOfKind(2));
    EXPECT_EQ(tower->GetRangedPositionList().GetPositions()[0].t, CMatVector3(50.0f, 5.0f, 40.0f));
    barracks->SetPosition(CMatVector3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(paths.moves.size(), 2u);  // nothing to move without a shape

    // Both the id and the shape are needed after the building is gone, to recognise the call that
    // lifts its blocking.
    const uint32_t id = tower->GetID();
    delete tower;
    EXPECT_EQ(paths.entityBlocking.back(), (SBlock{id, shape, false}));

    // A building read from a save game takes its shape again.
    CGdBuilding* saved = Reread(New(kCombatTower), 2);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(paths.entityBlocking.back(), (SBlock{saved->GetID(), shape, true}));
    EXPECT_TRUE(saved->HasAspect(CGdAspect::TYPE_COLLISION));
}

TEST_F(BuildingTest, LocatorsComeFromTheModelFileAndAreCheckedOnceAfterALoad) {
    // Installed before the first building, because an RTS building made with New() checks its
    // locators against the path manager at creation.
    GridPathManager grid;  // rectangle A left of x = 100, B right of it; cells of value 3 everywhere
    IGdPathManager::Set(&grid);
    CGdBuilding* tower = New(kCombatTower);
    const auto& positions = tower->GetPositionList().GetPositions();
    ASSERT_EQ(positions.size(), 2u);
    // The locator's offset is added to the building's place: 10 − 3 = 7. The outer places follow
    // in steps of 0.3, at 6.7 and 6.4.
    EXPECT_EQ(positions[0].Transforms[0].t, CMatVector3(10.0f, 0.0f, 7.0f));
    EXPECT_NEAR(positions[0].Transforms[1].t.z, 6.7f, 1e-5f);  // outer places walk on outward (−z)
    EXPECT_NEAR(positions[0].Transforms[2].t.z, 6.4f, 1e-5f);
    // The far locator lies in another rectangle than the first: an RTS building drops it with an error.
    EXPECT_FALSE(positions[1].HasLocatorOfKind(1));
    // The line names x and z: 10 + 97 = 107 lies beyond the border at 100, while the near locator
    // is at x = 10.
    EXPECT_EQ(GdErrors(), std::vector<std::string>{"[0] Locator of RTS Building has invalid Sector. Pos:107.00 10.00"});
    const auto& aims = tower->GetRangedPositionList().GetPositions();
    // The model's locator of kind 7 goes to the ranged list, so the work list above holds two
    // entries and not three.
    ASSERT_EQ(aims.size(), 1u);
    EXPECT_EQ(aims[0].t, CMatVector3(10.0f, 5.0f, 10.0f));

    // An NPC building keeps places in other rectangles.
    CGdBuilding* shrine = New(kShrine, true);
    EXPECT_TRUE(shrine->GetPositionList().GetPositions()[1].HasLocatorOfKind(1));
    EXPECT_EQ(GdErrors().size(), 1u);

    // A building read from a map is checked by the load's after-step alone: one line per bad locator.
    CDbgLogger::GetInstance().ClearConsole();
    CGdBuilding* loaded = ReadRecord(BuildingOnMap(7, false, false, kCombatTower), 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(GdErrors().empty());
    EXPECT_EQ(loaded->GetPositionList().GetPositions()[0].Transforms[0].t, CMatVector3(4.0f, 0.0f, 3.0f));
    // The check after a load goes over the buildings that are present. With the first tower still
    // there, its far locator could add a second line to the one expected.
    delete tower;
    delete shrine;
    Admin().CheckBuildingsAfterLoad();
    EXPECT_EQ(GdErrors(), std::vector<std::string>{"[0] Locator of RTS Building has invalid Sector. Pos:101.00 6.00"});
    // The grid belongs to this test's stack, so the fixture's recorder has to be back before it
    // goes.
    IGdPathManager::Set(&paths);
}

// Spells and combat arrive with completion: a site gets them in CompleteConstruction, a building
// made finished has them from the start. Before that its spell power is 0, whatever the record
// says.
TEST_F(BuildingTest, CompletionBringsSpellsAndCombat) {
    CGdBuilding* site = New(kCombatTower, false, 0, false, 3);
    EXPECT_FALSE(site->HasAspect(CGdAspect::TYPE_SPELL_MEMORY));
    EXPECT_FALSE(site->HasAspect(CGdAspect::TYPE_COMBAT));
    EXPECT_EQ(site->GetSpellPower(kSpell), 0.0f);
    site->CompleteConstruction({});
    EXPECT_TRUE(site->HasAspect(CGdAspect::TYPE_SPELL_MEMORY));
    EXPECT_TRUE(site->HasAspect(CGdAspect::TYPE_COMBAT));
    EXPECT_EQ(site->GetSpellPower(kSpell), 6.0f);  // level 3 × power 2
    EXPECT_EQ(site->GetSpellPower(99), 3.0f);      // a spell it lacks counts with power 1

    CGdBuilding* shrine = New(kShrine, true);
    EXPECT_TRUE(shrine->HasAspect(CGdAspect::TYPE_SPELL_MEMORY));
    EXPECT_TRUE(shrine->HasAspect(CGdAspect::TYPE_COMBAT));
    // A combat type without spells in its record gets neither aspect. Its power is 0 and not 2 × 1
    // = 2, so the fallback power of 1 needs a spell memory.
    CGdBuilding* barracks = New(kWarriorBarracks);
    EXPECT_FALSE(barracks->HasAspect(CGdAspect::TYPE_SPELL_MEMORY));
    EXPECT_FALSE(barracks->HasAspect(CGdAspect::TYPE_COMBAT));
    EXPECT_EQ(barracks->GetSpellPower(kSpell), 0.0f);
}

TEST_F(BuildingTest, AutoRepairCallsUpToTwoIdleWorkersOfAHumanOwner) {
    CGdPlayer* human = NewPlayer(3);
    CGdPlayer* computer = NewPlayer(4, CGdPlayerBase::kComputerPlayerType);
    CGdBuilding* tower = New(kCombatTower, false, human->GetID());
    CGdBuilding* fort = New(kCombatTower, false, computer->GetID());
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, human->GetID(), 1);
    // Making the players, buildings and worker may have logged jobs already; only the repair calls
    // are of interest.
    jobs.log.clear();
    const std::string search = "find worker of " + std::to_string(human->GetID()) + " within 20 of 10 10 idle";

    // The repair key comes round every 20 steps. At step 20 nothing is damaged yet, so the hits
    // below are first noticed at step 40, and step 39 must still be silent.
    RunTo(20);  // full health: nobody is called
    EXPECT_TRUE(jobs.log.empty());
    CGdDamageList damage;
    damage.push_back({1, 10.0f});
    tower->Hit(0, 0, damage);
    fort->Hit(0, 0, damage);
    jobs.idleWorkers = {worker};
    RunTo(39);
    EXPECT_TRUE(jobs.log.empty());
    RunTo(40);  // the computer player's building calls nobody
    // Two searches are made in one round: the first finds the worker and gives it the building
    // job, the second finds nobody. A search for the computer player would show up with another
    // owner id.
    EXPECT_EQ(jobs.log, (FigureLog{search, "build house", search}));
    RunTo(60);
    // The round at step 60 adds two more entries: 3 + 2 = 5.
    EXPECT_EQ(jobs.log.size(), 5u);
}

TEST_F(BuildingTest, DestructionNoticesAndTheDeleteKey) {
    CGdPlayer* owner = NewPlayer(3);
    CGdBuilding* tower = New(kCombatTower, false, owner->GetID());
    DecalLog log;
    tower->AddListener(&log, "log");
    // Writes into the same vector as the listener, which shows that abilities hear of the crush
    // before listeners hear of the destruction.
    new CrushAbility(*tower, log.events);
    CGdDamageList damage;
    tower->NotifyHit(5, 1, damage, 7);
    tower->NotifyBuildEvent();
    tower->NotifyDelivery(1, 2, 3);
    tower->NotifyDestruction();
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"hit 5 7", "build event", "delivery 1 2 3", "crush", "destruction 20"}));

    // Taken now, because the tower is deleted while the steps run and must not be touched
    // afterwards.
    const uint32_t id = tower->GetID();
    const CGeoMesh* shape = tower->GetCollisionShape();
    EXPECT_TRUE(owner->HasBuilding(id, kCombatTower));
    // Key 21 due in the same step as the repair key: the building goes, and its later repair with it.
    CGdTriggerManager::GetInstance().TriggerAddDelayed(tower, 20, CGdBuilding::kDeleteKey);
    RunTo(19);
    EXPECT_EQ(Admin().GetEntity(id), tower);
    RunTo(41);
    EXPECT_EQ(Admin().GetEntity(id), nullptr);
    // Deletion itself sends this last event, so the log must stay attached until then and needs no
    // RemoveListener.
    EXPECT_EQ(log.events.back(), "destroyed");
    EXPECT_FALSE(owner->HasBuilding(id, kCombatTower));
    EXPECT_EQ(paths.entityBlocking.back(), (RecordingPathManager::SEntityBlocking{id, shape, false}));
}

// A building counts for its owner's requirements and good bonus only while it is finished and
// present. The test takes one tower through site, completion and deletion and asks the same two
// questions each time.
TEST_F(BuildingTest, PlayersSeeWhichOfTheirBuildingsAreFinished) {
    AiRules rules;
    rules.towerGood = 4;
    IGdAiRules::Set(&rules);
    CGdPlayer* owner = NewPlayer(3);
    owner->SetGood(4, 10);
    FmtBlobWriter w;
    // CResRequirements is filled from a stream, so the requirement for one combat tower is written
    // first and then loaded.
    FmtRequirements{{kCombatTower}, {}}.Write(w);
    CBaseMemoryStreamInput in(w.Data().data(), uint32_t(w.Data().size()), false);
    CResRequirements needsTower;
    needsTower.Load(in);

    CGdBuilding* site = New(kCombatTower, false, owner->GetID(), false);
    EXPECT_EQ(IGdPlayerBuildings::Get().GetBuildingFlags(*site), IGdPlayerBuildings::BUILDING_RTS);
    EXPECT_FALSE(owner->HasRequiredBuildings(needsTower));
    EXPECT_EQ(owner->ApplyGoodBonus(4, 10), 10u);
    site->CompleteConstruction({});
    EXPECT_EQ(IGdPlayerBuildings::Get().GetBuildingFlags(*site),
              IGdPlayerBuildings::BUILDING_RTS | IGdPlayerBuildings::BUILDING_FINISHED);
    EXPECT_TRUE(owner->HasRequiredBuildings(needsTower));
    EXPECT_EQ(owner->ApplyGoodBonus(4, 10), 12u);  // a finished tower gives its good's bonus
    CGdBuilding* hut = New(kNpcHut, true);
    EXPECT_EQ(IGdPlayerBuildings::Get().GetBuildingFlags(*hut), IGdPlayerBuildings::BUILDING_FINISHED);
    // A player is an entity too, but not a building, and therefore gets no flags.
    EXPECT_EQ(IGdPlayerBuildings::Get().GetBuildingFlags(*owner), 0u);
    delete site;  // the last tower goes: its requirement and bonus with it
    EXPECT_FALSE(owner->HasRequiredBuildings(needsTower));
    EXPECT_EQ(owner->ApplyGoodBonus(4, 10), 10u);
}

// With game mode 2, an inactive computer clan multiplies the health of its buildings by a factor
// from the game logic. The cases after the first each change one condition and expect plain record
// health.
TEST_F(BuildingTest, InactiveComputerClansGetStrongerBuildings) {
    AiRules clans;
    IGdAiRules::Set(&clans);
    CGdPlayer* computer = NewPlayer(4, CGdPlayerBase::kComputerPlayerType);
    CGdPlayer* human = NewPlayer(3);
    struct SCase {
        const char* name;
        uint8_t gameMode, factor;
        bool inactive, human;
        float tower, hall;  // health maxima: level 1 × record health × factor
    };
    // The tower fights (3 × flag − 3), the hall does not (flag).
    for (const SCase& c : {SCase{"inactive clan, flag 3", 2, 3, true, false, 600.0f, 1200.0f},
                           SCase{"flag 1 changes nothing", 2, 1, true, false, 100.0f, 400.0f},
                           SCase{"active clan", 2, 3, false, false, 100.0f, 400.0f},
                           SCase{"other game mode", 1, 3, true, false, 100.0f, 400.0f},
                           SCase{"human player", 2, 3, true, true, 100.0f, 400.0f}}) {
        SCOPED_TRACE(c.name);
        // Has to come before New(), since the maximum is worked out as the building is made.
        SetGameLogic(c.gameMode, c.factor);
        clans.inactive = c.inactive;
        const uint32_t owner = (c.human ? human : computer)->GetID();
        EXPECT_EQ(Health(*New(kCombatTower, false, owner, true, 1), false), c.tower);
        EXPECT_EQ(Health(*New(kWarriorHall, false, owner, true, 1), false), c.hall);
    }
}

// The map is saved, opened and saved again twice. Comparing the second with the third save shows
// that loading and saving has settled and adds nothing on each pass.
TEST_F(BuildingTest, MapWithBuildingsReopensToTheSameBytesAndChecksLocatorsOnce) {
    GridPathManager grid;
    IGdPathManager::Set(&grid);
    std::string first;
    {
        // The block ends this world before the map is opened, so the reopened one does not meet
        // the first one's buildings.
        CGdMain main(64, 64);
        New(kCombatTower, false, 0, true, 3);
        // Leaves the flags at 0x1, and the next line brings the barracks to 0xF. With the tower's
        // untouched 0xB, the three buildings have three different values, 11, 1 and 15, to find
        // again after loading.
        New(kShrine, true, 0, true, 2)->ClearFlag(0x8);
        New(kWarriorBarracks)->SetFlag(0x4);
        first = SaveMap(main);
    }
    auto reopen = [&](const std::string& bytes) {
        // Cleared on each pass, so that one line is expected per load. The shrine has the same far
        // locator but, as an NPC building, reports none.
        CDbgLogger::GetInstance().ClearConsole();
        auto file = OpenMap(bytes, "maps\\buildings.map");
        CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
        // The tower's far locator lies in another path rectangle: reported once by the load's check.
        EXPECT_EQ(GdErrors(), std::vector<std::string>{"[0] Locator of RTS Building has invalid Sector. Pos:107.00 10.00"});
        CGdIdAdministration::EntityMap buildings;
        Admin().GetCategoryMap(buildings, CGdEntity::CATEGORY_BUILDING);
        std::vector<std::string> seen;
        for (const auto& [id, entity] : buildings) {
            const auto* b = static_cast<const CGdBuilding*>(entity);
            seen.push_back(std::to_string(b->GetType()) + " level " + std::to_string(b->GetLevel()) + " flags " +
                           std::to_string(b->GetFlags()) + (b->GetCollisionShape() ? " shaped" : ""));
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"138 level 3 flags 11 shaped", "84 level 2 flags 1 shaped",
                                                   "120 level 2 flags 15"}));
        return SaveMap(main);
    };
    const std::string second = reopen(first);
    const std::string third = reopen(second);
    // Besides being equal, the chunks compared must include 1006, which holds the buildings.
    EXPECT_TRUE(ExpectSameChunks(FmtCnkReadFile(second), FmtCnkReadFile(third)).count(1006));
    IGdPathManager::Set(&paths);
}

// A building type the database lacks is reported as the building is read; the building keeps its type and
// the aspects the map gave it, so the map saves back as it was read.
TEST_F(BuildingTest, BuildingsOfMissingTypesSaveBackAsRead) {
    std::string original;
    {
        CGdMain main(64, 64);
        New(kCombatTower, false, 0, true, 3);
        New(kShrine, true, 0, true, 2);
        New(kWarriorBarracks);
        original = SaveMap(main);
    }
    // The towers's and the shrine's types (after the version byte, before team and level) become unknown.
    const FmtCnkFile parsed = FmtCnkReadFile(original);
    std::vector<FmtCnkChunk> chunks;
    for (const FmtCnkReadChunk& read : parsed.chunks) {
        // Chunks are copied as they are, with key, version and flag; only the building chunk is
        // patched in its copy.
        chunks.push_back(FmtCnkChunk{read.id, read.key, read.version, read.payload, (read.flags & 1) != 0});
        if (read.id != 1006) continue;
        std::string& payload = chunks.back().payload;
        for (const auto& [from, to] : {std::pair<uint16_t, uint16_t>{kCombatTower, 139}, {kShrine, 85}}) {
            // The version byte in front and the team 3 behind the type narrow the search, since
            // the two type bytes alone could turn up elsewhere in the payload. Old and new pattern
            // have the same length, so the bytes after them do not move.
            const std::string old = FmtBlobWriter().U8(CGdBuilding::kMapVersion).U16(from).U8(3).Data();
            const size_t at = payload.find(old);
            ASSERT_NE(at, std::string::npos);
            payload.replace(at, old.size(),
                            FmtBlobWriter().U8(CGdBuilding::kMapVersion).U16(to).U8(3).Data());
        }
    }
    chunks.push_back(FmtCnkChunk{});
    original = FmtCnkWriteFile(parsed.header, chunks);

    auto reopen = [&](const std::string& bytes) {
        // Emptied for each load, so both types have to be reported again by the load at hand.
        boxes.Clear();
        auto file = OpenMap(bytes, "maps\\buildings.map");
        CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
        const std::vector<std::string> messages = Messages();
        for (const char* type : {"139", "85"}) {
            EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& m) {
                return m.find("(Building: " + std::string(type) + ")") != std::string::npos;
            })) << type;
        }
        return SaveMap(main);
    };
    const auto buildingChunk = [](const std::string& bytes) {
        for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(bytes).chunks)
            if (chunk.id == 1006) return chunk.payload;
        return std::string();
    };
    const std::string second = reopen(original);
    // The original surely has a building chunk, since the patterns were found in it, so two empty
    // results cannot pass as equal.
    EXPECT_TRUE(buildingChunk(second) == buildingChunk(original));
    // A second pass catches a change that only shows once a map saved with unknown types is opened
    // again.
    EXPECT_TRUE(buildingChunk(reopen(second)) == buildingChunk(original));
}

// A save-game building of a type the database lacks in the table its flags pick is reported once, as it is
// read; its model, its locator check and its record then answer from the stand-in without a word, and it saves
// as it was read.
TEST_F(BuildingTest, SaveGameBuildingsOfMissingTypesAreReportedOnceAndSaveAsRead) {
    CBaseMemoryStreamOutput out;
    CGdBuilding* tower = New(kCombatTower);
    tower->Save(out, 2, nullptr);
    delete tower;
    const std::string saved = BytesOf(out);
    // After the positioned part: the version, the owner, the type, the team, the race and the flags.
    const size_t at = saved.find(FmtBlobWriter().U8(CGdBuilding::kSaveVersion).U32(0).U16(kCombatTower).Data());
    ASSERT_NE(at, std::string::npos);
    const struct {
        uint16_t type;
        uint8_t flags;  // 0x2: the RTS table
        const char* report;
    } cases[] = {{139, 0x1 | 0x2 | 0x8, "CResMain::BuildingGetRTS: illegal request (Building: 139)"},
                 {kCombatTower, 0x1 | 0x8, "CResMain::BuildingGetNPC: illegal request (Building: 138)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        std::string bytes = saved;
        // Version and owner take 1 + 4 = 5 bytes, so the type starts at 5. Type, team and race
        // take 2 + 1 + 1 more, which puts the flags at 9.
        bytes.replace(at + 5, 2, FmtBlobWriter().U16(c.type).Data());
        bytes[at + 9] = char(c.flags);
        boxes.Clear();
        CGdBuilding* read = ReadRecord(bytes, 2);
        ASSERT_NE(read, nullptr);
        // Its own part, the last of the record, as read.
        CBaseMemoryStreamOutput again;
        read->Save(again, 2, nullptr);
        // Compared from the end of the new record, as the building's part comes last, so the parts
        // before it do not matter here.
        const std::string own = bytes.substr(at);
        ASSERT_GE(BytesOf(again).size(), own.size());
        EXPECT_TRUE(BytesOf(again).substr(BytesOf(again).size() - own.size()) == own);
        // Each of these needs the missing record again. None may report it a second time, which is
        // why the messages are counted only afterwards.
        read->GetModelList();
        read->GetRecord();
        read->CheckLocators();
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
        EXPECT_NE(messages[0].find(c.report), std::string::npos) << messages[0];
        EXPECT_EQ(read->GetType(), c.type);
        delete read;
    }
}

TEST_F(BuildingTest, ThePathMapFollowsTheBuildingsShape) {
    // Takes the recorder away so that Get() answers with the real path service, whose cell values
    // the test reads.
    IGdPathManager::Set(nullptr);
    CGdMain main(64, 64);
    const IGdPathManager& service = IGdPathManager::Get();
    // The cell must be free at first, or the 0 found under the tower would prove nothing.
    ASSERT_NE(service.GetLLPCellValue(20.0f, 20.0f), 0);
    CGdBuilding* tower =
        CreateBuilding(CMatVector3(20.0f, 0.0f, 20.0f), 0.0f, kCombatTower, false, 1, 0, true, 3);
    EXPECT_EQ(service.GetLLPCellValue(20.0f, 20.0f), 0);
    EXPECT_NE(service.GetLLPCellValue(40.0f, 40.0f), 0);
    // The old place has to be given back as well as the new one taken; otherwise a moved building
    // would leave an obstacle behind.
    tower->SetPosition(CMatVector3(40.0f, 0.0f, 40.0f));
    EXPECT_NE(service.GetLLPCellValue(20.0f, 20.0f), 0);
    EXPECT_EQ(service.GetLLPCellValue(40.0f, 40.0f), 0);
    delete tower;
    EXPECT_NE(service.GetLLPCellValue(40.0f, 40.0f), 0);
    IGdPathManager::Set(&this->paths);
}

TEST_F(BuildingTest, CreateBuildingLetsAConstructorsExceptionThrough) {
    CGdAbilityFactory& abilities = CGdAbilityFactory::GetInstance();
    // A full copy, because the factory is shared by the whole test program and the entry replaced
    // below has to come back.
    const CGdAbilityFactory registered = abilities;
    // Replaces the class that ability 93 of the catapult works needs. The second function serves
    // loading from a stream, which New() does not use.
    abilities.Register(
        "CGdAbilityCatapult", [](CGdEntity&, uint32_t) -> CGdAbilityBase* { throw std::runtime_error("no catapult"); },
        [](CGdEntity&, CBaseStreamInput&, int, uint32_t, CGdListenerLoadSaveLoad*) -> CGdAbilityBase* {
            return nullptr;
        });
    New(kWarriorBarracks);
    EXPECT_EQ(ErrorOf([&] { New(kCatapultWorks); }), "no catapult");
    // Just the barracks: the building whose constructor threw must not remain registered in the
    // administration.
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_BUILDING), 1u);
    abilities = registered;
}
