/*
 * Sets up what combat cases need: database tables for the race, spells and buildings, a 64 by 64
 * world, and two teams hostile to each other. Each fixture builds on the one below, extending its
 * tables and running its SetUp before adding its own parts. The process-wide interfaces for spell
 * entities, combat chains and paths are pointed at members of the fixture, so figures and
 * buildings can be created only once SetUp has run.
 */
#include "GdCombatTestKit.h"

// An unrecorded spell answers 0, the same value Cast stores when no caster is given.
uint32_t CasterSpells::GetSourceID(const CGdEntity& spell) const {
    const auto it = sources.find(spell.GetID());
    return it == sources.end() ? 0 : it->second;
}

// Parameters stay empty, so a spell that needs a cost or a reach gets them from the caller
// afterwards, as the costly spell and the bolt do below.
FmtSpellRecord SpellRecord(uint32_t id, uint8_t side, uint8_t flags, uint8_t elements, uint32_t silence) {
    FmtSpellRecord spell;
    spell.id = id;
    spell.targetSide = side;
    spell.flags2 = flags;
    spell.byte2 = elements;
    spell.word2 = silence;
    spell.orderValue = id;
    return spell;
}

std::vector<FmtResChunk> CombatTables() {
    std::vector<FmtResChunk> tables = FigureTables();
    FmtRace race;
    race.id = kRace;
    race.bytes[3] = 20;  // sensing distance
    race.bytes[5] = 50;  // share of an ally's hate
    // Replaces the first table in place, so FigureTables() has to keep its race table at index 0.
    tables[0] = ResChunk(9004, 1, {FmtBlob(race)});
    FmtSpellRecord heal = SpellRecord(kHeal, 2, 0x1);
    heal.parameters = {{9, 10, 3}};
    FmtSpellRecord costly = SpellRecord(kCostly, 1, 0x1);
    costly.parameters = {{3, 30, 3}};
    FmtSpellRecord bolt = SpellRecord(kBolt, 1, 0x3);
    bolt.parameters = {{4, 0, 3}, {5, 5, 1}};
    tables.push_back(ResChunk(
        9002, 2,
        {FmtBlob(heal), FmtBlob(SpellRecord(kMeditate, 3, 0x80)), FmtBlob(SpellRecord(kAmok, 1, 0x1)),
         FmtBlob(SpellRecord(kBerserk, 1, 0x1)), FmtBlob(SpellRecord(kEvade, 1, 0x1)),
         FmtBlob(SpellRecord(kFireBall, 1, 0x1)), FmtBlob(SpellRecord(kHarm, 1, 0x1)),
         FmtBlob(SpellRecord(kHarmSilent, 1, 0x1, 0, 1)), FmtBlob(SpellRecord(kHarmBit0, 1, 0x1, 0x1)),
         FmtBlob(SpellRecord(kHarmBit1, 1, 0x1, 0x2)), FmtBlob(SpellRecord(kHarmBits12, 1, 0x1, 0x6)),
         FmtBlob(SpellRecord(kHelp, 2, 0x1)), FmtBlob(costly), FmtBlob(SpellRecord(kPeace, 2, 0x1)),
         FmtBlob(SpellRecord(kQuake, 1, 0x1)), FmtBlob(SpellRecord(kLifeTap, 1, 0x1)),
         FmtBlob(SpellRecord(kAmokSpell, 1, 0x1)), FmtBlob(SpellRecord(kHallow, 1, 0x1)), FmtBlob(bolt)}));
    // These go into the spell table pushed just above, so the loop must run while that table is
    // still the last one.
    for (uint32_t raise : {kRaiseAny, kRaiseOwn, kRaiseNeutral})
        tables.back().entries.push_back(FmtBlob(SpellRecord(raise, 2, 0x1)));
    return tables;
}

std::unique_ptr<CGdJobChain> NoCombatChains::CreateChain(uint32_t, CGdFigure&, const CGdTarget&,
                                                         const CGtAttack&, uint32_t, int32_t) {
    return nullptr;
}

bool NoCombatChains::GetChainOption(const CGdJobChain&, CGdCombatOption&) const {
    return false;
}

std::vector<FmtResChunk> CombatTest::Tables() {
    return CombatTables();
}

void CombatTest::SetUp() {
    FigureTest::SetUp();
    // The combat values are one shared instance; resetting them here and in TearDown keeps a case
    // from inheriting values another one loaded or changed.
    CGdCombatValues::Get().Reset();
    IGdSpellEntities::Set(&spells);
    IGdCombatChains::Set(&noCombatChains);
    // Handed to the administration on the next line and not deleted by the fixture; the member is
    // only a handle for the cases.
    world = new CGdWorld(64, 64);
    Admin().AddEntity(world);
    CGdTeamManager& teams = Admin().GetTeamManager();
    teams.AddTeam("one", {1, 0, 0});
    teams.AddTeam("two", {2, 0, 0});
    // Each direction is entered separately, -1 for hostile and 1 for friendly.
    teams.SetRelation(1, 2, -1);
    teams.SetRelation(2, 1, -1);
    teams.SetRelation(1, 1, 1);
    teams.SetRelation(2, 2, 1);
    // Starting at 1000 leaves room for steps in the past, such as a block noted at 901.
    CGdTriggerManager::GetInstance().SetStep(1000);
}

void CombatTest::TearDown() {
    FigureTest::TearDown();
    CGdCombatValues::Get().Reset();
    // noCombatChains dies with the fixture, so the global pointer to it is cleared, after the base
    // class has done its own clearing up.
    IGdCombatChains::Set(nullptr);
}

CGdFigure* CombatTest::Warrior(float x, float z, uint8_t team) {
    CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, 4, team);
    figure->SetPosition(CMatVector3(x, 0.0f, z));
    return figure;
}

void CombatTest::Cast(CGdEntity& target, uint32_t type, uint32_t source) {
    TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
    // The caster is on record before the target is linked to the spell.
    spells.sources[spell->GetID()] = source;
    target.AddSpellLink(spell->GetID(), type);
}

std::vector<FmtResChunk> CombatAtBuildingsTest::Tables() {
    Write("keep.drs", BuildingModelDrs({ModelLocator(4, 0, 0, -3), ModelLocator(7, 0, 5, 0)}));
    // The table names the model without the .drs extension of the file written above.
    const std::string model = (dir.Path() / "keep").string();
    std::vector<FmtResChunk> tables = CombatTables();
    FmtBuildingBase keep = RaceBuilding(kKeep, 100);
    keep.models = {{0, 1, 0, model, ""}};
    // The copy shares the keep's model and base data and differs only in its type and its spell.
    FmtBuildingBase tower = keep;
    tower.id = kBoltTower;
    tower.spells.entries = {{kBolt, 0x40000000u, 0}};
    tables.push_back(
        ResChunk(9008, 4, {FmtBlob(keep, FmtBuildingRTSPart{}), FmtBlob(tower, FmtBuildingRTSPart{})}));
    return tables;
}

void CombatAtBuildingsTest::SetUp() {
    CombatTest::SetUp();
    IGdPathManager::Set(&grid);
}

void CombatAtBuildingsTest::TearDown() {
    CombatTest::TearDown();
    // The mesh cache is process-wide and is emptied last, so no model from this case carries over
    // into the next.
    CResMeshCache::DestroyTheInstance();
}

CGdBuilding* CombatAtBuildingsTest::Building(uint16_t type, float x, float z, uint8_t team, uint16_t level) {
    return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, type, false, level, 0, true, team);
}

// Kinds count from 1: kind 3 clears Transforms[2], and 0 would fall outside the array. The work
// place itself stays in the list with a default matrix for that kind.
void CombatAtBuildingsTest::DropPlacesOfKind(CGdBuilding& building, uint8_t kind) {
    for (CGdEntityPosition& position : building.GetPositionList().GetPositions())
        position.Transforms[kind - 1] = CMatMatrix43();
}
