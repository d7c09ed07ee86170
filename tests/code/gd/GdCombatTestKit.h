#pragma once

// Combat aspects of real figures in a small world: the figure database with a race that senses 20 units and
// adopts half of an ally's hate, spell records for the ratings, spell entities that know their caster, and
// teams 1 and 2 hostile to each other (each friendly to itself). Buildings of the race with work places and
// aim points for fights at and by buildings.

#include <map>
#include <vector>

#include "GdAspectCombat.h"
#include "GdBuilding.h"
#include "GdCombatChains.h"
#include "GdJobChain.h"
#include "GdBuildingModelTestKit.h"
#include "GdCombatValues.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdEntityTestKit.h"
#include "GdFigureTestKit.h"
#include "GdWorld.h"
#include "ResMeshCache.h"

// Spell entities that tell who cast them.
class CasterSpells : public RecordingSpells {
public:
    uint32_t GetSourceID(const CGdEntity& spell) const override {
        const auto it = sources.find(spell.GetID());
        return it == sources.end() ? 0 : it->second;
    }
    std::map<uint32_t, uint32_t> sources;
};

// Spell types of the test database.
enum : uint32_t {
    kMeditate = 16,
    kHeal = 2,
    kAmok = 49,
    kBerserk = 127,
    kEvade = 161,
    kFireBall = 386,
    kHarm = 500,         // harmful, at figures, no rule of its own
    kHarmSilent = 501,   // the same, castable under Silence
    kHarmBit0 = 510,     // element bit 0
    kHarmBit1 = 511,     // element bit 1 (abilities 80, 70, 85)
    kHarmBits12 = 512,   // element bits 1 and 2
    kPeace = 84,
    kQuake = 425,
    kLifeTap = 33,
    kAmokSpell = 243,
    kHallow = 34,
    kHelp = 520,         // helpful, at figures
    kCostly = 530,       // harmful, costs 30 mana
    kBolt = 25,          // harmful, at figures and buildings, reaching 5 × its power
};

// Building types of the combat tables, both RTS buildings of the kit's race.
enum : uint16_t {
    kKeep = 120,       // no spells
    kBoltTower = 138,  // memorises kBolt with power 2
};

inline FmtSpellRecord SpellRecord(uint32_t id, uint8_t side, uint8_t flags, uint8_t elements = 0, uint32_t silence = 0) {
    FmtSpellRecord spell;
    spell.id = id;
    spell.targetSide = side;
    spell.flags2 = flags;
    spell.byte2 = elements;
    spell.word2 = silence;
    spell.orderValue = id;
    return spell;
}

inline std::vector<FmtResChunk> CombatTables() {
    std::vector<FmtResChunk> tables = FigureTables();
    FmtRace race;
    race.id = kRace;
    race.bytes[3] = 20;  // sensing distance
    race.bytes[5] = 50;  // share of an ally's hate
    tables[0] = ResChunk(9004, 1, {FmtBlob(race)});
    FmtSpellRecord heal = SpellRecord(kHeal, 2, 0x1);
    heal.parameters = {{9, 10, 3}};
    FmtSpellRecord costly = SpellRecord(kCostly, 1, 0x1);
    costly.parameters = {{3, 30, 3}};
    FmtSpellRecord bolt = SpellRecord(kBolt, 1, 0x3);
    bolt.parameters = {{4, 0, 3}, {5, 5, 1}};
    tables.push_back(ResChunk(9002, 2,
                              {FmtBlob(heal), FmtBlob(SpellRecord(kMeditate, 3, 0x80)),
                               FmtBlob(SpellRecord(kAmok, 1, 0x1)), FmtBlob(SpellRecord(kBerserk, 1, 0x1)),
                               FmtBlob(SpellRecord(kEvade, 1, 0x1)), FmtBlob(SpellRecord(kFireBall, 1, 0x1)),
                               FmtBlob(SpellRecord(kHarm, 1, 0x1)), FmtBlob(SpellRecord(kHarmSilent, 1, 0x1, 0, 1)),
                               FmtBlob(SpellRecord(kHarmBit0, 1, 0x1, 0x1)),
                               FmtBlob(SpellRecord(kHarmBit1, 1, 0x1, 0x2)),
                               FmtBlob(SpellRecord(kHarmBits12, 1, 0x1, 0x6)), FmtBlob(SpellRecord(kHelp, 2, 0x1)), FmtBlob(costly),
                               FmtBlob(SpellRecord(kPeace, 2, 0x1)), FmtBlob(SpellRecord(kQuake, 1, 0x1)),
                               FmtBlob(SpellRecord(kLifeTap, 1, 0x1)), FmtBlob(SpellRecord(kAmokSpell, 1, 0x1)),
                               FmtBlob(SpellRecord(kHallow, 1, 0x1)), FmtBlob(bolt)}));
    return tables;
}

// Engagements make no job chains: the recording job managers of these figures cannot run them.
class NoCombatChains : public IGdCombatChains {
public:
    std::unique_ptr<CGdJobChain> CreateChain(uint32_t, CGdFigure&, const CGdTarget&, const CGtAttack&, uint32_t,
                                             int32_t) override {
        return nullptr;
    }
    bool GetChainOption(const CGdJobChain&, CGdCombatOption&) const override { return false; }
};

class CombatTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override { return CombatTables(); }
    void SetUp() override {
        FigureTest::SetUp();
        CGdCombatValues::Get().Reset();
        IGdSpellEntities::Set(&spells);
        IGdCombatChains::Set(&noCombatChains);
        world = new CGdWorld(64, 64);
        Admin().AddEntity(world);
        CGdTeamManager& teams = Admin().GetTeamManager();
        teams.AddTeam("one", {1, 0, 0});
        teams.AddTeam("two", {2, 0, 0});
        teams.SetRelation(1, 2, -1);
        teams.SetRelation(2, 1, -1);
        teams.SetRelation(1, 1, 1);
        teams.SetRelation(2, 2, 1);
        CGdTriggerManager::GetInstance().SetStep(1000);
    }
    void TearDown() override {
        FigureTest::TearDown();
        CGdCombatValues::Get().Reset();
        IGdCombatChains::Set(nullptr);
    }

    // An armed warrior (melee range 0 to 2) standing at (x, 0, z).
    CGdFigure* Warrior(float x, float z, uint8_t team) {
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, 4, team);
        figure->SetPosition(CMatVector3(x, 0.0f, z));
        return figure;
    }
    CGdAspectCombat& Combat(CGdFigure* figure) { return *figure->GetAspectCombat(); }
    // A spell entity of the type acting on `target`, cast by `source`.
    void Cast(CGdEntity& target, uint32_t type, uint32_t source = 0) {
        TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
        spells.sources[spell->GetID()] = source;
        target.AddSpellLink(spell->GetID(), type);
    }

    CasterSpells spells;
    NoCombatChains noCombatChains;
    CGdWorld* world = nullptr;
};

// Fights at buildings: the grid path manager (path rectangle A west of x = 100, every fine cell open to
// radius types 1 to 3) and buildings of the keep model, which has one work place 3 units in front (its outer
// places derived for radius types 2 and 3) and one aim point 5 units up.
class CombatAtBuildingsTest : public CombatTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        Write("keep.drs", BuildingModelDrs({ModelLocator(4, 0, 0, -3), ModelLocator(7, 0, 5, 0)}));
        const std::string model = (dir.Path() / "keep").string();
        std::vector<FmtResChunk> tables = CombatTables();
        FmtBuildingBase keep = RaceBuilding(kKeep, 100);
        keep.models = {{0, 1, 0, model, ""}};
        FmtBuildingBase tower = keep;
        tower.id = kBoltTower;
        tower.spells.entries = {{kBolt, 0x40000000u, 0}};
        tables.push_back(
            ResChunk(9008, 4, {FmtBlob(keep, FmtBuildingRTSPart{}), FmtBlob(tower, FmtBuildingRTSPart{})}));
        return tables;
    }
    void SetUp() override {
        CombatTest::SetUp();
        IGdPathManager::Set(&grid);
    }
    void TearDown() override {
        CombatTest::TearDown();
        CResMeshCache::DestroyTheInstance();
    }

    // A finished RTS building at (x, 0, z), facing +z.
    CGdBuilding* Building(uint16_t type, float x, float z, uint8_t team, uint16_t level = 1) {
        return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, type, false, level, 0, true, team);
    }
    // Takes radius type `kind` off every work place of the building.
    static void DropPlacesOfKind(CGdBuilding& building, uint8_t kind) {
        for (CGdEntityPosition& position : building.GetPositionList().GetPositions())
            position.Transforms[kind - 1] = CMatMatrix43();
    }

    GridPathManager grid;
};
