#include "VisBuildingSpawn.h"

#include "GdAspectBuildingUpgrade.h"
#include "GdBuilding.h"
#include "GdCommands.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "ResMain.h"
#include "ResUnitRTS.h"
#include "VisBuilding.h"

namespace {

int g_BuildingSpawnCount = 0;

bool LivingUnitExists(std::uint32_t unit, std::uint32_t kind) {
    CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
    while (CGdEntity* entity = figures.Next()) {
        const auto* figure = dynamic_cast<const CGdFigure*>(entity);
        if (figure && figure->IsAlive() && figure->GetUnitID().GetNumber() == unit && figure->GetUnitID().GetKind() == kind)
            return true;
    }
    return false;
}

class CGameBuildingSpawn : public IVisBuildingSpawn {
public:
    void SpawnOnDeletion(CGdBuilding& building) override {
        const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
        if (!ids || LivingUnitExists(CVisBuilding::kSpawnUnit, 2)) return;
        auto* owner = building.GetOwnerID() ? dynamic_cast<CGdPlayerBase*>(ids->GetEntity(building.GetOwnerID()))
                                            : nullptr;
        if (!owner) return;
        const auto* upgrades =
            dynamic_cast<const CGdAspectBuildingUpgrade*>(building.GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
        if (!upgrades || upgrades->GetUpgradeState(CVisBuilding::kSpawnUpgrade) != CGdAspectBuildingUpgrade::STATUS_FINISHED)
            return;
        const CResUnitRTS& unit = CResMain::GetInstance().UnitGetRTS(owner->GetUpgradedUnitType(CVisBuilding::kSpawnUnit));
        if (!owner->HasRequiredBuildings(unit.GetRequirements())) return;
        const CMatVector3& at = building.GetWorldPosition();
        CMatVector2 free;
        if (!CGdCommands::FindFreePosition(CMatVector2(at.x, at.z), nullptr, CMatVector2(0.0f, 20.0f),
                                           unit.GetSizeClass(), 0.0f, 0, free, true))
            return;
        CGdCommands::CreateFigure(free, owner->GetID(), unit, 4, owner->GetTeam());
        ++g_BuildingSpawnCount;
    }
};

CGameBuildingSpawn g_GameBuildingSpawn;
IVisBuildingSpawn* g_BuildingSpawn = &g_GameBuildingSpawn;

}  // namespace

IVisBuildingSpawn& IVisBuildingSpawn::Get() { return *g_BuildingSpawn; }

void IVisBuildingSpawn::Set(IVisBuildingSpawn* spawn) { g_BuildingSpawn = spawn ? spawn : &g_GameBuildingSpawn; }

int IVisBuildingSpawn::GetSpawnCount() { return g_BuildingSpawnCount; }
