/*
 * Decides whether a player's group may put up a building, and places it. The check goes through
 * input, player, required buildings, site and costs before it looks for a suitable group member.
 * The order repeats that whole check, places the building and then sends each existing member to
 * it through CGdCommands, which judges every worker for itself.
 */
#include "GdControllerBase.h"

#include <cmath>

#include "DbgLogger.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdCommands.h"
#include "GdEntityLookup.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "MatVector3.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"

bool CGdControllerBase::CheckCmdBuildHouse(uint32_t playerId, const IdList& group, const CMatVector2& position,
                                           float rotation, uint16_t buildingType) {
    if (group.empty()) return false;
    // The stream's bytes may carry anything: a footprint turned by a NaN covers no cell and would pass as free.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(rotation)) return false;
    const CGdPlayerBase* player = GdFindPlayer(playerId);
    if (!player) return false;
    const CResBuildingRTS& record = CResMain::GetInstance().BuildingGetRTS(buildingType);
    if (!player->HasRequiredBuildings(record.GetRequirements())) {
        CDbgLogger::GetInstance().LogFormat(
            CDbgLogger::LEVEL_INFO, "GD",
            "[%i] CGdControllerBase::CheckCmdBuildHouse: dependent check failed (x,y,t,p %.2f,%.2f, %u, %u)", int(GdCurrentStep()),
            double(position.x), double(position.y), unsigned(buildingType), playerId);
        return false;
    }
    // The ground position's y becomes the world's z; the height is given as 0.
    const CMatVector3 site(position.x, 0.0f, position.y);
    if (!CGdBuildingFootprint::IsPlacable(playerId, site, rotation, buildingType, false)) {
        CDbgLogger::GetInstance().LogFormat(
            CDbgLogger::LEVEL_INFO, "GD",
            "[%i] CGdControllerBase::CheckCmdBuildHouse: failed to placing building (x,y,t,p %.2f,%.2f, %u, %u)",
            int(GdCurrentStep()), double(position.x), double(position.y), unsigned(buildingType), playerId);
        return false;
    }
    if (!CGdBuildingFootprint::CanAffordBuilding(*player, buildingType)) return false;

    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const IGdPathManager& paths = IGdPathManager::Get();
    // Working on a copy keeps the loop valid even if a call inside it changes the caller's list.
    const IdList members = group;
    for (uint32_t id : members) {
        const auto* member = dynamic_cast<const CGdEntityPositioned*>(admin.GetEntity(id));
        if (!member || !CGdCommands::IsCommandable(id)) continue;
        const CMatVector3& at = member->GetWorldPosition();
        // One member is enough: if the first of three stands in another sector and the second in
        // the site's, the answer is true and the third is not looked at.
        if (paths.IsSameSector(at.x, at.z, position.x, position.y)) return true;
    }
    return false;
}

bool CGdControllerBase::DoCmdBuildHouse(uint32_t playerId, const IdList& group, const CMatVector2& position,
                                        float rotation, uint16_t buildingType, CGdEntityRef& out) {
    if (!CheckCmdBuildHouse(playerId, group, position, rotation, buildingType)) return false;
    const CGdPlayerBase* player = GdFindPlayer(playerId);
    const CMatVector3 site(position.x, 0.0f, position.y);
    CGdBuilding* building =
        CGdBuildingFootprint::PlaceBuilding(playerId, site, rotation, buildingType, false, player->GetTeam(), false, true);
    // Placement can still refuse after the check has passed; `out` has not been written at this
    // point.
    if (!building) return false;
    out = building->GetRef();
    // The loop works with the id, so it doesn't depend on the building pointer staying valid while
    // orders run.
    const uint32_t buildingId = building->GetID();
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const IdList members = group;
    for (uint32_t id : members) {
        // A member that isn't a worker is refused there, so the result can be true with nobody
        // starting work.
        if (admin.GetEntity(id)) CGdCommands::DoCmdStartWorkAtBuilding(id, buildingId);
    }
    return true;
}
