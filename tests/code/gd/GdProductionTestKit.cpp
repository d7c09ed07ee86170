/*
 * Supplies the world in which production tests run: a small unit and building database, a model
 * file holding nothing but locators, and doubles that answer place searches with fixed results.
 * ProductionTest::Tables writes the model first and then builds the tables that name it. SetUp
 * lets the figure fixture prepare itself before it swaps in the path and job doubles, since the
 * last Set is the one in force. The job double writes its queries to a text log before it answers,
 * so tests can compare what was asked. The services are shared statics, so TearDown clears what a
 * test may have left in them.
 */
#include "GdProductionTestKit.h"

// Joins a common base record with the production part. The units differ in number, weight, time,
// costs and requirements; the other base values come from FigureUnitBase.
std::string ProductionUnit(uint32_t number, uint8_t slotWeight, uint32_t milliseconds,
                           std::vector<FmtCost> costs, FmtRequirements requirements) {
    FmtUnitBase base = FigureUnitBase(number, 2);
    FmtUnitRTSPart part;
    part.slotWeight = slotWeight;
    part.productionTime = milliseconds;
    part.costs = std::move(costs);
    part.requirements = std::move(requirements);
    return FmtBlob(base, part);
}

// Health bonus and requirements keep their defaults; a caller that needs them sets them on the
// result, as upgrades 12 and 64 do below.
FmtBuildingUpgrade Upgrade(uint16_t id, uint32_t milliseconds, std::vector<FmtCost> costs, uint16_t limit) {
    FmtBuildingUpgrade upgrade;
    upgrade.id = id;
    upgrade.word1 = milliseconds;
    upgrade.costs = std::move(costs);
    upgrade.warriorLimit = limit;
    return upgrade;
}

std::string BarracksModel() {
    auto at = [](uint32_t kind, float x, float z) {
        FmtLocator l;
        l.type = kind;
        // Nine numbers of identity rotation, then the translation. The height stays 0, so the
        // locators lie on the building's ground level.
        l.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, z};
        return l;
    };
    const std::string locators =
        FmtLocatorListBlob(2, {at(1, 0, -3), at(3, 0, -8), at(4, 0, -4), at(7, 0, 0)});
    return FmtWriteCnkTree({{"CGdLocatorList", locators, 0, {}}});
}

std::vector<FmtResChunk> ProductionTables(const std::string& model) {
    std::vector<FmtResChunk> tables = FigureTables();
    for (FmtResChunk& chunk : tables) {
        // The unit chunk gets a whole new entry list, so units that FigureTables put there are
        // gone unless listed below. Other chunks pass through unchanged.
        if (chunk.id != 9006) continue;
        FmtRequirements smithy;
        smithy.buildings = {kSmithy};
        FmtRequirements upgrade12;
        upgrade12.ids = {12};
        chunk.entries = {ProductionUnit(kWorkerUnit, 1, 1000, {{kGold, 50}}),
                         ProductionUnit(kWarriorUnit, 2, 2500, {{kGold, 100}}),
                         ProductionUnit(kTitanUnit, 5, 0, {}),
                         ProductionUnit(kSpecialUnit, 1, 0, {}),
                         ProductionUnit(kNeedsSmithyUnit, 1, 0, {{kGold, 10}}, smithy),
                         ProductionUnit(kNeedsUpgradeUnit, 1, 0, {{kGold, 10}}, upgrade12)};
    }
    FmtBuildingBase barracks;
    barracks.id = kBarracks;
    barracks.health = 200;
    barracks.armour = 3;
    barracks.entityByte = 3;
    barracks.models = {{0, 1, 0, model, ""}};
    FmtBuildingRTSPart part;
    part.warriorLimit = 10;
    part.producibleUnits = {kWorkerUnit,  kWarriorUnit,     kTitanUnit,
                            kSpecialUnit, kNeedsSmithyUnit, kNeedsUpgradeUnit};
    // 2500 ms, 200 gold and a warrior limit of 5. Unit 102 stays locked until this one is known.
    FmtBuildingUpgrade twelve = Upgrade(12, 2500, {{kGold, 200}}, 5);
    twelve.healthBonus = 50;
    FmtRequirements smithy;
    smithy.buildings = {kSmithy};
    FmtBuildingUpgrade sixtyFour = Upgrade(64, 0, {});
    sixtyFour.requirements = smithy;
    part.upgrades = {twelve,
                     Upgrade(13, 50, {{kGold, 30}}, 2),
                     Upgrade(14, 10000, {{kStone, 95}}),
                     Upgrade(54, 0, {}),
                     Upgrade(55, 0, {}),
                     Upgrade(56, 0, {}),
                     Upgrade(57, 0, {}),
                     Upgrade(61, 0, {}),
                     Upgrade(62, 0, {}),
                     sixtyFour,
                     Upgrade(65, 0, {})};
    FmtBuildingBase smithyBase;
    smithyBase.id = kSmithy;
    smithyBase.health = 100;
    smithyBase.armour = 1;
    smithyBase.entityByte = 3;
    // The smithy gets an empty production part: it exists to meet the requirement of unit 101 and
    // upgrade 64, not to train.
    tables.push_back(ResChunk(9008, 4, {FmtBlob(barracks, part), FmtBlob(smithyBase, FmtBuildingRTSPart{})}));
    // Unit upgrades 30 and 31 of the warrior, researched in the barracks; 31 is cheaper once 30 is known.
    FmtUnitUpgrade thirty;
    thirty.id = 30;
    thirty.building = kBarracks;
    thirty.word1 = 1000;
    thirty.unit = kWarriorUnit;
    thirty.targetUnit = kNeedsSmithyUnit;
    thirty.costs = {{kGold, 40}};
    thirty.costsWithPartner = {{kGold, 20}};
    // Copying keeps the building, the unit and both prices, so 31 also costs 40 gold, or 20 with
    // its partner.
    FmtUnitUpgrade thirtyOne = thirty;
    thirtyOne.id = 31;
    thirtyOne.word1 = 0;
    thirtyOne.targetUnit = kNeedsUpgradeUnit;
    tables.push_back(ResChunk(9054, 1, {FmtBlob(thirty), FmtBlob(thirtyOne)}));
    return tables;
}

// The base call is made for its side effect and its result dropped. The limit itself is off the
// map: with offMapX at 20, x = 19.9 gives the rectangle and x = 20 gives null. Callers share one
// rectangle, owned by this double.
CPathRect* ProductionPaths::GetPathRect(float x, float z) const {
    RecordingPathManager::GetPathRect(x, z);
    return x < offMapX ? &rect : nullptr;
}

bool ProductionJobs::FindFreePosition(const CMatVector2& centre, const CMatVector2& distance, float,
                                      uint8_t sizeClass, bool, const CPathRect*, CMatVector2& out) {
    // Logged before the check for room, so refused searches show up too. On refusal `out` is left
    // untouched.
    log.push_back("free " + Num(centre.x) + " " + Num(centre.y) + " within " + Num(distance.y) + " size " +
                  std::to_string(sizeClass));
    if (!room) return false;
    out = CMatVector2(centre.x + 1.0f, centre.y);
    return true;
}

bool ProductionJobs::FindFreePositionForFigure(const CGdFigure&, const CMatVector2& centre, float radius,
                                               CMatVector2& out) {
    log.push_back("rally " + Num(centre.x) + " " + Num(centre.y) + " within " + Num(radius));
    out = centre;
    return true;
}

bool ProductionJobs::FindResourceForWorker(const CGdFigure&, const CMatVector2&, float radius, uint32_t kind,
                                           CMatVector2& out) {
    log.push_back("resource " + std::to_string(kind) + " within " + Num(radius));
    // Written even when the answer is false, so callers must go by the return value.
    out = CMatVector2(50.0f, 60.0f);
    return resource;
}

std::string ProductionJobs::Num(float v) {
    // Rounds to whole units, halves away from zero: 2.5 reads "3" and -2.5 reads "-3". Log lines
    // thus stay free of float noise, but cannot show smaller differences.
    return std::to_string(int(std::lround(v)));
}

void IdleWorkers::OnWorkerIdle(CGdPlayerBase*, CGdEntity* figure) {
    // Keeps the ID, not the pointer, so the list stays usable after the figure is deleted.
    idle.push_back(figure->GetID());
}

std::vector<FmtResChunk> ProductionTest::Tables() {
    Write("barracks.drs", BarracksModel());
    return ProductionTables((dir.Path() / "barracks").string());
}

void ProductionTest::SetUp() {
    FigureTest::SetUp();
    IGdPathManager::Set(&productionPaths);
    IGdJobs::Set(&productionJobs);
    // Comes last, so messages from the set-up are not taken for those of the test.
    CDbgLogger::GetInstance().ClearConsole();
}

void ProductionTest::TearDown() {
    FigureTest::TearDown();
    IGdAiRules::Set(nullptr);
    // Meshes cached from this test's model file must not reach the next test.
    CResMeshCache::DestroyTheInstance();
}

CGdPlayer* ProductionTest::RichPlayer(uint32_t type) {
    CGdPlayer* player = NewPlayer(3, type);
    // The dearest price in the tables is 200 gold, so costs do not stand in the way unless a test
    // lowers the goods.
    player->SetGood(kGold, 10000);
    player->SetGood(kStone, 10000);
    player->AddWarriorLimit(50);
    player->SetWorkerLimit(10);
    return player;
}

CGdBuilding* ProductionTest::Barracks(uint32_t owner, bool built) {
    return CreateBuilding(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f, kBarracks, false, 1, owner, built, 3);
}

std::vector<CGdFigure*> ProductionTest::Figures() {
    std::vector<CGdFigure*> figures;
    for (uint32_t id = 1; id < 200; ++id) {
        // The cast gives null for free IDs as well as for buildings and other entities. The result
        // is in ascending ID order; an ID of 200 or more is not found.
        if (auto* figure = dynamic_cast<CGdFigure*>(Admin().GetEntity(id))) figures.push_back(figure);
    }
    return figures;
}

void ProductionTest::SetGameLogic(uint8_t gameMode, uint8_t factor) {
    FmtCnkChunk chunk;
    chunk.id = 900;
    chunk.version = 1;
    // Twelve bytes whose order and widths the generator's reader relies on.
    chunk.payload = FmtBlobWriter().U16(0).U16(1000).U16(2000).U8(gameMode).U32(1).U8(factor).Data();
    const std::string bytes = FmtCnkWriteFile({}, {chunk});
    CCnkFileInput file(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                       "save.sav");
    // The old generator has to go before one read from the made-up save file takes its place; that
    // one stays until it is replaced in turn.
    CGdRandomGenerator::DestroyTheInstance();
    CGdRandomGenerator::CreateInstance(file, 2);
}

size_t CountOf(const std::vector<CGdFigure*>& figures, uint32_t unit) {
    return size_t(std::count_if(figures.begin(), figures.end(),
                                [unit](const CGdFigure* f) { return f->GetUnitID().GetNumber() == unit; }));
}

uint16_t InactiveClans::AiRaceMainBuildingType(uint32_t) const {
    return 0;
}

uint32_t InactiveClans::AiResourceKindOfBuilding(uint16_t, uint32_t) const {
    return 0;
}

bool InactiveClans::IsClanInactive(uint32_t) const {
    return true;
}
