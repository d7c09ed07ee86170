#pragma once

// A world with a computer clan of the Realm (race 1) and a tiny database on top of the production kit's:
// the Realm's main building, its Stone and Silver buildings (which need the main building) and its
// population building with two upgrades; the kit's barracks (type 120) are the Realm's defense building.
// Military buildings of the Realm: a hall (needs the main building; its upgrade 20 needs nothing), a temple
// (a special building, needs upgrade 20) and a tower (needs the main building); units that need the hall,
// upgrade 20 (with ability 102) and the tower, and unit upgrades 9 and 10 of the hall's unit. The Demonic
// race (9) has its main building and its other building with upgrades 58 to 60.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "AiInfluenceMapGrid.h"
#include "AiInfluenceMapResource.h"
#include "AiServices.h"
#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectNPCTag.h"
#include "GdEntityPositionList.h"
#include "GdEntityQuadTree.h"
#include "GdProductionTestKit.h"
#include "GdTriggerManager.h"
#include "TestAiWorkingJobs.h"

enum : uint16_t {
    kAiProdMain = 131,
    kAiProdStone = 115,
    kAiProdSilver = 116,
    kAiProdPopulation = 130,
    kAiProdDefense = kBarracks,
    kAiProdPopulationUpgrade = 40,
    kAiProdPopulationUpgrade2 = 41,
    kAiProdHall = 119,
    kAiProdHallUpgrade = 20,
    kAiProdTemple = 122,
    kAiProdTower = 124,
    kAiProdDemonMain = 205,
    kAiProdDemonOther = 210,
};
enum : uint32_t {
    kAiProdRace = 1,
    kAiProdDemon = 9,
    kAiProdHallUnit = 300,
    kAiProdAntiUnit = 301,
    kAiProdTowerUnit = 302,
    kAiProdSilverGood = 4,
};

inline std::string AiProdBytes(const CBaseMemoryStreamOutput& out) {
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

inline uint32_t AiProdChecksumOf(const std::string& bytes) {
    CBaseChecksum32 crc;
    crc.Write(bytes.data(), uint32_t(bytes.size()));
    return crc.GetRegister();
}

// The production kit's jobs doing the clan's work at once; every figure stands idle.
class AiWorkingJobs : public TestAiWorkingJobs<ProductionJobs> {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure&) override {
        auto manager = std::make_unique<RecordingJobManager>(log);
        manager->running = true;
        manager->current.HasJob = true;
        manager->current.JobType = CGdJobManager::kIdleJob;
        return manager;
    }
};

class AiProductionTest : public ProductionTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = ProductionTest::Tables();
        const std::string model = (dir.Path() / "barracks").string();
        const auto building = [&](uint16_t id, std::vector<FmtCost> costs, std::vector<uint16_t> needs,
                                  std::vector<FmtBuildingUpgrade> upgrades, uint8_t race = kAiProdRace,
                                  std::vector<uint16_t> needsUpgrades = {}) {
            FmtBuildingBase base;
            base.id = id;
            base.health = 100;
            base.armour = 1;
            base.entityByte = 3;
            base.models = {{0, 1, 0, model, ""}};
            FmtBuildingRTSPart part;
            part.faction = race;
            part.requirements.ids = std::move(needsUpgrades);
            part.costs = std::move(costs);
            part.requirements.buildings = std::move(needs);
            part.upgrades = std::move(upgrades);
            part.buildTotal = aiProdBuildTotal;
            if (id == kAiProdMain) part.producibleUnits = aiProdMainUnits;
            return FmtBlob(base, part);
        };
        for (FmtResChunk& chunk : tables) {
            if (chunk.id != 9008) continue;
            chunk.entries.push_back(building(kAiProdMain, aiProdMainCosts, {}, {}));
            chunk.entries.push_back(building(kAiProdStone, {{kGold, 10}}, {kAiProdMain}, {}));
            chunk.entries.push_back(building(kAiProdSilver, {{kStone, 10}, {kGold, 5}}, {kAiProdMain}, {}));
            chunk.entries.push_back(building(kAiProdPopulation, {{kGold, 10}}, {},
                                             {Upgrade(kAiProdPopulationUpgrade, 5000, {{kGold, 20}}),
                                              Upgrade(kAiProdPopulationUpgrade2, 5000, {{kGold, 20}})}));
            chunk.entries.push_back(building(kAiProdHall, {{kGold, 10}}, {kAiProdMain},
                                             {Upgrade(kAiProdHallUpgrade, 0, {{kGold, 10}})}));
            chunk.entries.push_back(building(kAiProdTemple, {{kGold, 10}}, {}, {}, kAiProdRace, {kAiProdHallUpgrade}));
            chunk.entries.push_back(building(kAiProdTower, {{kGold, 10}}, {kAiProdMain}, {}));
            chunk.entries.push_back(building(kAiProdDemonMain, {}, {}, {}, kAiProdDemon));
            chunk.entries.push_back(building(kAiProdDemonOther, {}, {kAiProdDemonMain},
                                             {Upgrade(58, 0, {}), Upgrade(59, 0, {}), Upgrade(60, 0, {})},
                                             kAiProdDemon));
        }
        const auto unit = [](uint32_t number, FmtRequirements needs, bool anti) {
            FmtUnitBase base = FigureUnitBase(number, 2);
            if (anti) base.abilities = {{102, 0}};
            FmtUnitRTSPart part;
            part.faction = kAiProdRace;
            part.requirements = std::move(needs);
            return FmtBlob(base, part);
        };
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9006) {
                chunk.entries.push_back(unit(kAiProdHallUnit, {{kAiProdHall}, {}}, false));
                chunk.entries.push_back(unit(kAiProdAntiUnit, {{}, {kAiProdHallUpgrade}}, true));
                chunk.entries.push_back(unit(kAiProdTowerUnit, {{kAiProdTower}, {}}, false));
            }
            if (chunk.id == 9054) {
                for (uint16_t id : {9, 10}) {
                    FmtUnitUpgrade upgrade;
                    upgrade.id = id;
                    upgrade.building = kAiProdHall;
                    upgrade.unit = kAiProdHallUnit;
                    upgrade.targetUnit = kAiProdTowerUnit;
                    chunk.entries.push_back(FmtBlob(upgrade));
                }
            }
        }
        return tables;
    }
    void SetUp() override {
        ProductionTest::SetUp();
        CAiDataStore::DestroyInstance();
        CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(8, 8));
        CGdEntityQuadTree::CreateInstance(128, 128);
        IGdAiRules::Set(&aiProdRules);
    }
    void TearDown() override {
        Admin().Clear();
        CAiDataStore::DestroyInstance();
        CAiInfluenceMapResource::DestroyInstance();
        CAiInfluenceMapGrid::DestroyInstance();
        ProductionTest::TearDown();
    }

    // A clan of the race (the Realm) of the AiType with 1000 of both goods; unless `activate` is false,
    // active, with a blackboard.
    CAiClan* NewAiProdClan(const std::string& tag = "Builders", uint32_t race = kAiProdRace,
                           int32_t aiType = 1, bool activate = true) {
        CBaseMemoryStreamOutput record;
        record << uint32_t(CGdEntity::CATEGORY_CLAN) << uint32_t(0) << uint8_t(2) << uint16_t(0);
        const std::string bytes = AiProdBytes(record);
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto* clan = dynamic_cast<CAiClan*>(IGdEntityFactory::Get().CreateFromStream(in, 1, nullptr, false));
        clan->SetTeam(2);
        clan->SetType(CGdPlayerBase::kComputerPlayerType);
        clan->SetFraction(race);
        new CGdAspectNPCTag(*clan, tag);
        CAiDataStore::Instance().SetClanParameter(tag, CAiClan::PARAMETER_AI_TYPE, aiType);
        if (activate) clan->Activate();
        clan->SetGood(kGold, 1000);
        clan->SetGood(kStone, 1000);
        return clan;
    }
    static CGdEntityRef AiProdRef(const CAiClan& clan) {
        return CGdEntityRef(clan.GetCategory(), clan.GetSubCategory(), clan.GetID());
    }
    CGdBuilding* AiProdBuild(uint16_t type, const CAiClan& clan, bool built = true) {
        return CreateBuilding(CMatVector3(10.0f, 0.0f, 10.0f), 0.0f, type, false, 1, clan.GetID(), built, 2);
    }
    uint32_t Now() const { return CGdTriggerManager::GetInstance().GetStep(); }
    // The model's work places carry the smallest radius type's transform only: copied, they serve every one.
    static void AiProdServeEveryRadius(CGdBuilding& building) {
        for (CGdEntityPosition& position : building.GetPositionList().GetPositions()) {
            position.Transforms[1] = position.Transforms[0];
            position.Transforms[2] = position.Transforms[0];
        }
    }

    CAiRules aiProdRules;
    // Set before SetUp writes the database.
    std::vector<FmtCost> aiProdMainCosts = {{kGold, 100}};
    uint32_t aiProdBuildTotal = 0;
    // A main building that trains units has a rally point, which a clan's start check needs.
    std::vector<uint32_t> aiProdMainUnits;
};
