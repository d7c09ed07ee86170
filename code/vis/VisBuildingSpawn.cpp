/*
 * Decides what is left behind when a building is deleted: at most one new figure for the
 * building's owner. SpawnOnDeletion runs a chain of tests on the unit data, the living figures,
 * the ground around the building, the owner and the finished upgrade, and the first one that fails
 * ends the call before anything is created. Callers reach it through Get, which returns either the
 * game's own object or the replacement given to Set.
 */
#include "VisBuildingSpawn.h"

#include "GdAspectBuildingUpgrade.h"
#include "GdBuilding.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "ResMain.h"
#include "ResUnitRTS.h"
#include "VisBuilding.h"

namespace {

int g_BuildingSpawnCount = 0;

// Over the registered figures, not the placed ones: a figure inside a host counts too.
bool LivingUnitExists(const CGdIdAdministration& ids, std::uint32_t unit, std::uint32_t kind) {
    CGdIdAdministration::EntityMap figures;
    for (const auto& [id, entity] : ids.GetCategoryMap(figures, CGdEntity::CATEGORY_FIGURE)) {
        // An entity in the figure category that is not a CGdFigure casts to null and is skipped.
        const auto* figure = dynamic_cast<const CGdFigure*>(entity);
        if (figure && figure->IsAlive() && figure->GetUnitID() == CResUnitID(unit, kind)) return true;
    }
    return false;
}

class CGameBuildingSpawn : public IVisBuildingSpawn {
public:
    void SpawnOnDeletion(CGdBuilding& building) override {
        const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
        const CResMain& db = CResMain::GetInstance();
        // The search for a living unit ignores who owns it, so one belonging to another player
        // also prevents the spawn.
        if (!ids || !db.UnitRTSExists(CVisBuilding::kSpawnUnit) || LivingUnitExists(*ids, CVisBuilding::kSpawnUnit, 2))
            return;
        const CMatVector3& at = building.GetWorldPosition();
        CMatVector2 free;
        // The search starts from the building's x and z on the ground plane, and the place found
        // comes back in free.
        if (!CGdCommands::FindFreePosition(CMatVector2(at.x, at.z), nullptr, CMatVector2(0.0f, 20.0f),
                                           db.UnitGetRTS(CVisBuilding::kSpawnUnit).GetSizeClass(), 0.0f, 0, free, true))
            return;
        // An owner id of 0 is not looked up, and an owner that is not a player entity gives null
        // and ends the call.
        auto* owner = building.GetOwnerID() ? dynamic_cast<CGdPlayerBase*>(ids->GetEntity(building.GetOwnerID()))
                                            : nullptr;
        if (!owner) return;
        // From here on the owner's upgraded type counts: its requirements are tested and its
        // figure is created.
        const std::uint32_t own = owner->GetUpgradedUnitType(CVisBuilding::kSpawnUnit);
        if (!db.UnitRTSExists(own)) return;
        const CResUnitRTS& unit = db.UnitGetRTS(own);
        if (!owner->HasRequiredBuildings(unit.GetRequirements())) return;
        const auto* upgrades =
            dynamic_cast<const CGdAspectBuildingUpgrade*>(building.GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
        if (!upgrades || upgrades->GetUpgradeState(CVisBuilding::kSpawnUpgrade) != CGdAspectBuildingUpgrade::STATUS_FINISHED)
            return;
        CGdFigure* figure = CGdCommands::CreateFigure(free, owner->GetID(), unit, 4, owner->GetTeam());
        if (figure) figure->NotifyFigureListeners(1, 1);
        ++g_BuildingSpawnCount;
    }
};

CGameBuildingSpawn g_GameBuildingSpawn;
IVisBuildingSpawn* g_BuildingSpawn = &g_GameBuildingSpawn;

}  // namespace

IVisBuildingSpawn& IVisBuildingSpawn::Get() { return *g_BuildingSpawn; }

// Falling back to the game's object keeps the pointer non-null, which Get relies on when it
// dereferences it.
void IVisBuildingSpawn::Set(IVisBuildingSpawn* spawn) { g_BuildingSpawn = spawn ? spawn : &g_GameBuildingSpawn; }

int IVisBuildingSpawn::GetSpawnCount() { return g_BuildingSpawnCount; }
