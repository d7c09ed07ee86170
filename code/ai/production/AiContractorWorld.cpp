/*
 * Gives the contractors null-tolerant lookups of buildings, their upgrade aspect and the game
 * mode. The standing lookup narrows the living one, and both yield null when the id administration
 * does not exist or the id belongs to something other than a building.
 */
#include "AiContractorWorld.h"

#include "GdAspectBuildingUpgrade.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"

CGdBuilding* AiLivingBuilding(uint32_t id) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    auto* building = dynamic_cast<CGdBuilding*>(CGdIdAdministration::GetInstance().GetEntity(id));
    return building && building->IsAlive() ? building : nullptr;
}

CGdBuilding* AiStandingBuilding(uint32_t id) {
    CGdBuilding* building = AiLivingBuilding(id);
    return building && building->IsBuilt() ? building : nullptr;
}

CGdAspectBuildingUpgrade* AiUpgradeAspectOf(const CGdBuilding& building) {
    return static_cast<CGdAspectBuildingUpgrade*>(building.GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
}

int32_t AiGameMode() {
    return CGdRandomGenerator::HasInstance() ? CGdRandomGenerator::GetInstance().GetGameMode() : 1;
}
