#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdBuilding.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdFigureTestKit.h"
#include "GdPlayer.h"
#include "TestBlobWriter.h"

namespace {
enum : uint16_t {
    kBarracks = 120,  // RTS, combat type, warrior limit 10
    kHall = 131,      // RTS, counts its warrior limit once per owner (limit 5)
    kHut = 83,        // NPC
};

std::string RtsBuilding(uint16_t id, uint16_t health, uint16_t armour, uint16_t limit, uint8_t race) {
    TestBuildingBase base;
    base.id = id;
    base.health = health;
    base.armour = armour;
    base.entityByte = race;
    TestBuildingRTSPart part;
    part.warriorLimit = limit;
    return TestBlob(base, part);
}

std::vector<TestResChunk> BuildingTables() {
    std::vector<TestResChunk> tables = FigureTables();
    TestBuildingBase hut;
    hut.id = kHut;
    hut.health = 50;
    hut.armour = 1;
    hut.entityByte = 4;
    tables.push_back(ResChunk(9007, 2, {TestBlob(hut) + std::string(1, '\x01')}));
    tables.push_back(ResChunk(9008, 4, {RtsBuilding(kBarracks, 200, 3, 10, 3), RtsBuilding(kHall, 400, 5, 5, 3)}));
    return tables;
}

class DecalLog : public CGdBuildingListener {
public:
    void OnDecalChanged(CGdBuilding*) override { ++decal; }
    void OnOwnerChanged(CGdBuilding*, uint32_t previous) override { owners.push_back(previous); }
    void OnHit(CGdBuilding*, uint32_t, uint32_t, CGdDamageList&, uint32_t) override { ++hits; }
    int decal = 0;
    int hits = 0;
    std::vector<uint32_t> owners;
};

class BuildingTest : public FigureTest {
protected:
    std::vector<TestResChunk> Tables() override { return BuildingTables(); }

    CGdIdAdministration& Admin() { return CGdIdAdministration::GetInstance(); }
    CGdPlayer* NewPlayer(uint8_t team) {
        TestBlobWriter w;
        w.U32(CGdEntity::CATEGORY_PLAYER).U32(0).U8(2).U16(0);
        const std::string bytes = w.Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto* player = dynamic_cast<CGdPlayer*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
        player->SetTeam(team);
        return player;
    }
    CGdBuilding* New(uint16_t type, bool npc = false, uint32_t owner = 0, bool built = true, uint16_t level = 2) {
        return CreateBuilding(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f, type, npc, level, owner, built, 3);
    }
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
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "record not consumed whole";
        return building;
    }
    float Health(const CGdBuilding& b, bool current = true) {
        const auto* health = static_cast<const CGdAspectAttributesBase*>(b.GetAspect(CGdAspect::TYPE_HEALTH));
        return current ? health->GetCurrent() : health->GetMaximum();
    }
};

// The map record of a building after the positioned part: version, then the fields of that version.
std::string MapBuilding(uint8_t version, bool flatten, bool decal) {
    TestBlobWriter w;
    w.U32(CGdEntity::CATEGORY_BUILDING).U32(0).U8(2).U16(0);
    w.U8(9).F32(4.0f).F32(0.0f).F32(6.0f).F32(4.0f).F32(0.0f).F32(6.0f).F32(0.0f).F32(0.0f).F32(0.0f);
    w.U8(version).U16(kBarracks).U8(5).U16(3).U32(0);
    if (version >= 4) w.U8(1);
    if (version >= 6) w.U8(flatten ? 1 : 0);
    if (version >= 7) w.U8(decal ? 1 : 0);
    if (version >= 5) w.U16(1).U32(77);
    return w.Data();
}
}  // namespace

TEST_F(BuildingTest, NewBuildingsTakeTheirRecords) {
    CGdBuilding* barracks = New(kBarracks);
    EXPECT_EQ(barracks->GetCategory(), CGdEntity::CATEGORY_BUILDING);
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

    CGdBuilding* site = New(kHall, false, 0, false);
    EXPECT_EQ(site->GetFlags(), 0x8 | 0x2);
    EXPECT_FLOAT_EQ(Health(*site), 0.1f);
    EXPECT_TRUE(site->NeedsRepair() == false);

    CGdBuilding* hut = New(kHut, true, 0, true, 0);
    EXPECT_EQ(hut->GetFlags(), 0x8 | 0x1);
    EXPECT_EQ(hut->GetLevel(), 1);  // level 0 becomes 1
    EXPECT_EQ(hut->GetRace(), 4);
    EXPECT_TRUE(hut->IsCombatType());
    EXPECT_EQ(Health(*hut, false), 50.0f);
}

TEST_F(BuildingTest, DecalBitTellsListenersOnlyWhenItAloneChanges) {
    CGdBuilding* building = New(kBarracks);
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
    building->SetFlag(0x8);
    EXPECT_EQ(log.decal, 1);
    building->RemoveListener(&log);
}

TEST_F(BuildingTest, MapRecordsRoundTripAndOlderVersionsLoad) {
    CGdPlayer* player = NewPlayer(3);
    CGdBuilding* building = New(kBarracks, false, player->GetID(), true, 1);
    building->SetFlag(0x4);
    building->SetLevel(4);
    CGdBuilding* reread = Reread(building, 1);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetType(), kBarracks);
    EXPECT_EQ(reread->GetTeam(), 3);
    EXPECT_EQ(reread->GetOwnerID(), player->GetID());
    EXPECT_EQ(reread->GetFlags(), 0x1 | 0x2 | 0x4 | 0x8);
    EXPECT_EQ(reread->GetRace(), 3);

    struct SCase {
        uint8_t version;
        bool flatten, decal;
        uint8_t flags;
    };
    for (SCase c : {SCase{7, true, true, 0xF}, SCase{6, true, true, 0x7}, SCase{5, true, true, 0x3},
                    SCase{4, false, false, 0x3}}) {
        SCOPED_TRACE(int(c.version));
        CGdBuilding* loaded = ReadRecord(MapBuilding(c.version, c.flatten, c.decal), 1);
        EXPECT_EQ(loaded->GetFlags(), c.flags);
        EXPECT_EQ(loaded->GetTeam(), 5);
        EXPECT_EQ(loaded->GetLevel(), 3);
        EXPECT_EQ(Health(*loaded, false), 600.0f);
        delete loaded;
    }
    EXPECT_EQ(ErrorOf([&] { ReadRecord(MapBuilding(8, false, false), 1); }),
              "CGdBuilding::CGdBuilding: map-file: wrong version!");
}

TEST_F(BuildingTest, SaveGameRecordsKeepEverything) {
    CGdBuilding* building = New(kHall, false, 0, false, 3);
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
    EXPECT_NE(text.find("\nOwner: 0\nType: 131\nTeam: 3\nRace: 3\nFlags: 10\nLevel: 3\n# CGdEntityPositionList #"),
              std::string::npos);
    EXPECT_NE(text.find("# \\CGdEntityPositionListRanged #\n# \\CGdBuilding #\n" + std::string(89, '-') + "\n"),
              std::string::npos);
    delete reread;

}

TEST_F(BuildingTest, WarriorLimitCountsOncePerOwnerForListedTypes) {
    CGdPlayer* first = NewPlayer(3);
    CGdPlayer* second = NewPlayer(4);
    const uint16_t start = first->GetWarriorLimit();
    CGdBuilding* hallA = New(kHall, false, first->GetID());
    CGdBuilding* hallB = New(kHall, false, first->GetID());
    EXPECT_EQ(first->GetWarriorLimit(), start + 5);
    New(kBarracks, false, first->GetID());
    EXPECT_EQ(first->GetWarriorLimit(), start + 15);

    // One hall moves (its capture moves it between the players' lists): the first owner keeps the other
    // hall's bonus, the second owner gains it.
    auto capture = [&](CGdBuilding* hall) {
        hall->SetOwner(second->GetID());
        first->RemoveBuilding(hall->GetID(), kHall);
        second->AddBuilding(hall->GetID(), kHall);
    };
    DecalLog log;
    hallB->AddListener(&log, "log");
    capture(hallB);
    EXPECT_EQ(log.owners, std::vector<uint32_t>{first->GetID()});
    EXPECT_EQ(first->GetWarriorLimit(), start + 15);
    EXPECT_EQ(second->GetWarriorLimit(), start + 5);
    hallB->RemoveListener(&log);

    // Taking the last hall away from its owner removes its bonus.
    capture(hallA);
    EXPECT_EQ(first->GetWarriorLimit(), start + 10);
    EXPECT_EQ(second->GetWarriorLimit(), start + 5);

    // Under construction: no bonus until complete.
    CGdBuilding* site = New(kBarracks, false, second->GetID(), false);
    EXPECT_EQ(second->GetWarriorLimit(), start + 5);
    site->CompleteConstruction({});
    EXPECT_EQ(second->GetWarriorLimit(), start + 15);
}

TEST_F(BuildingTest, HitsOfKinds2And7LeaveHealthButAreHeard) {
    CGdBuilding* building = New(kBarracks);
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
