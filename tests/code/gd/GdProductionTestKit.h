#pragma once

// Barracks that train units and research upgrades, from a small test database: units with costs and
// training times, building and unit upgrades, a model with unit-exit, rally, work and aim locators. Free-position and
// resource searches are answered by a recording double; the path double answers a path rectangle except
// east of `offMapX`.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CnkFileInput.h"
#include "DbgLogger.h"
#include "FmtChunkFile.h"
#include "FmtDrsFile.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectRallyPoint.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdAspectUnitUpgrade.h"
#include "GdBuilding.h"
#include "GdFigureTestKit.h"
#include "GdPlayer.h"
#include "GdPlayerBaseListener.h"
#include "GdPlayerServices.h"
#include "MatVector2.h"
#include "PathRect.h"
#include "ResMeshCache.h"

enum : uint16_t {
    kBarracks = 120,  // trains every unit below, researches the building and unit upgrades below
    kSmithy = 140,    // required by unit 101
};
enum : uint32_t {
    kNeedsSmithyUnit = 101,  // requires a smithy
    kNeedsUpgradeUnit = 102, // requires building upgrade 12
    kGold = 1,
    kStone = 2,
};

std::string ProductionUnit(uint32_t number, uint8_t slotWeight, uint32_t milliseconds,
                           std::vector<FmtCost> costs, FmtRequirements requirements = {});

FmtBuildingUpgrade Upgrade(uint16_t id, uint32_t milliseconds, std::vector<FmtCost> costs,
                           uint16_t limit = 0);

std::string BarracksModel();

std::vector<FmtResChunk> ProductionTables(const std::string& model);

// A path rectangle everywhere west of offMapX.
class ProductionPaths : public RecordingPathManager {
public:
    CPathRect* GetPathRect(float x, float z) const override;
    float offMapX = 1.0e9f;
    mutable CPathRect rect{0, 0, 1, 1, 3, 0};
};

// Free places one unit east of the centre while `room`; the rally target is the centre itself.
class ProductionJobs : public RecordingJobs {
public:
    bool FindFreePosition(const CMatVector2& centre, const CMatVector2& distance, float, uint8_t sizeClass,
                          bool, const CPathRect*, CMatVector2& out) override;
    bool FindFreePositionForFigure(const CGdFigure&, const CMatVector2& centre, float radius,
                                   CMatVector2& out) override;
    bool FindResourceForWorker(const CGdFigure&, const CMatVector2&, float radius, uint32_t kind,
                               CMatVector2& out) override;
    static std::string Num(float v);
    bool room = true;
    bool resource = false;
};

class IdleWorkers : public CGdPlayerBaseListener {
public:
    void OnWorkerIdle(CGdPlayerBase*, CGdEntity* figure) override;
    std::vector<uint32_t> idle;
};

class ProductionTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override;
    void SetUp() override;
    void TearDown() override;

    // A human player with 10000 of both goods, warrior limit 50 (effective 30) and worker limit 10.
    CGdPlayer* RichPlayer(uint32_t type = 0);
    CGdBuilding* Barracks(uint32_t owner, bool built = true);
    static CGdAspectUnitProductionRTS& Production(CGdBuilding& building) {
        return *static_cast<CGdAspectUnitProductionRTS*>(building.GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
    }
    static CGdAspectBuildingUpgrade& Upgrades(CGdBuilding& building) {
        return *static_cast<CGdAspectBuildingUpgrade*>(building.GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
    }
    static CGdAspectUnitUpgrade& UnitUpgrades(CGdBuilding& building) {
        return *static_cast<CGdAspectUnitUpgrade*>(building.GetAspect(CGdAspect::TYPE_UNIT_UPGRADE));
    }
    static CGdAspectRallyPoint& Rally(CGdBuilding& building) {
        return *static_cast<CGdAspectRallyPoint*>(building.GetAspect(CGdAspect::TYPE_RALLY_POINT));
    }
    static uint32_t Held(const CGdPlayerBase& player, uint32_t good) { return player.GetGoods().at(good).Amount; }
    std::vector<CGdFigure*> Figures();
    // Installs the game-logic values of a save game: game mode and mode factor.
    static void SetGameLogic(uint8_t gameMode, uint8_t factor);

    ProductionPaths productionPaths;
    ProductionJobs productionJobs;
};

size_t CountOf(const std::vector<CGdFigure*>& figures, uint32_t unit);

// Every clan is inactive.
class InactiveClans : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t) const override;
    uint32_t AiResourceKindOfBuilding(uint16_t, uint32_t) const override;
    bool IsClanInactive(uint32_t) const override;
};
