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
#include "GdCombatValues.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdEntityTestKit.h"
#include "GdFigureTestKit.h"
#include "GdWorld.h"
#include "ResMeshCache.h"
#include "TestBuildingModel.h"

// Spell entities that tell who cast them.
class CasterSpells : public RecordingSpells {
public:
    uint32_t GetSourceID(const CGdEntity& spell) const override;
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

// Raise spells of the test database, each helpful and cast at figures.
enum : uint32_t {
    kRaiseAny = 106,      // raises any side's corpses
    kRaiseOwn = 109,      // raises no hostile corpse
    kRaiseNeutral = 125,  // raises neither hostile nor friendly corpses
};

// Building types of the combat tables, both RTS buildings of the kit's race.
enum : uint16_t {
    kKeep = 120,       // no spells
    kBoltTower = 138,  // memorises kBolt with power 2
};

FmtSpellRecord SpellRecord(uint32_t id, uint8_t side, uint8_t flags, uint8_t elements = 0,
                           uint32_t silence = 0);

std::vector<FmtResChunk> CombatTables();

// Engagements make no job chains: the recording job managers of these figures cannot run them.
class NoCombatChains : public IGdCombatChains {
public:
    std::unique_ptr<CGdJobChain> CreateChain(uint32_t, CGdFigure&, const CGdTarget&, const CGtAttack&,
                                             uint32_t, int32_t) override;
    bool GetChainOption(const CGdJobChain&, CGdCombatOption&) const override;
};

class CombatTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override;
    void SetUp() override;
    void TearDown() override;

    // An armed warrior (melee range 0 to 2) standing at (x, 0, z).
    CGdFigure* Warrior(float x, float z, uint8_t team);
    CGdAspectCombat& Combat(CGdFigure* figure) { return *figure->GetAspectCombat(); }
    // A spell entity of the type acting on `target`, cast by `source`.
    void Cast(CGdEntity& target, uint32_t type, uint32_t source = 0);

    CasterSpells spells;
    NoCombatChains noCombatChains;
    CGdWorld* world = nullptr;
};

// Fights at buildings: the grid path manager (path rectangle A west of x = 100, every fine cell open to
// radius types 1 to 3) and buildings of the keep model, which has one work place 3 units in front (its outer
// places derived for radius types 2 and 3) and one aim point 5 units up.
class CombatAtBuildingsTest : public CombatTest {
protected:
    std::vector<FmtResChunk> Tables() override;
    void SetUp() override;
    void TearDown() override;

    // A finished RTS building at (x, 0, z), facing +z.
    CGdBuilding* Building(uint16_t type, float x, float z, uint8_t team, uint16_t level = 1);
    // Takes radius type `kind` off every work place of the building.
    static void DropPlacesOfKind(CGdBuilding& building, uint8_t kind);

    GridPathManager grid;
};
