/*
 * Checks and carries out two orders to workers: collecting a resource and working at a building.
 * Each order runs its own check first, then stops the figure, looks its entities up again by id
 * and only then adds a job chain and notifies the figure. Entities are passed as ids between the
 * steps because a pointer taken before the stop may no longer hold. Refusals leave the figure's
 * jobs untouched.
 */
#include <memory>

#include "DbgLogger.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdCommands.h"
#include "GdEntityPositionList.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobChainBuildHouse.h"
#include "GdJobChainCollectResource.h"
#include "GdJobManager.h"
#include "GdObjectResource.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdPlayerBaseListener.h"
#include "GdTriggerManager.h"

namespace {
constexpr float kDeliveryLimit = 9999.0f;

// The dynamic cast makes an unknown id and an id of another kind of entity look alike: both give
// null, as does a missing administration.
template <typename T>
T* Find(uint32_t id) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    return ids ? dynamic_cast<T*>(ids->GetEntity(id)) : nullptr;
}

int WorkNow() {
    const CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer();
    return clock ? int(clock->GetStep()) : 0;
}

bool IsCommandableWorker(uint32_t id) {
    const CGdFigure* figure = Find<CGdFigure>(id);
    return figure && figure->GetTask() == CGdFigure::TASK_WORKER && CGdCommands::IsCommandable(id);
}
}  // namespace

int CGdCommands::CheckCmdCollectResource(uint32_t figureId, uint32_t resourceId) {
    if (!IsCommandableWorker(figureId)) return 0;
    const CGdObjectResource* resource = Find<CGdObjectResource>(resourceId);
    if (!resource) return 0;
    const CGdFigure& figure = *Find<CGdFigure>(figureId);
    const CMatVector3& at = resource->GetWorldPosition();
    CMatVector2 free;
    // The path manager is tested first, since the search needs it. The warning below therefore
    // appears for a missing manager as well as for a failed search.
    if (CGdPathManager::HasInstance() &&
        FindFreePositionForFigure(figure, figure.GetCylinderRadius(), CMatVector2(at.x, at.z), CMatVector2(1.0f, 1.0f),
                                  free, false)) {
        return 1;
    }
    CDbgLogger::GetInstance().LogFormat(
        CDbgLogger::LEVEL_WARN, "GD",
        "[%i] CGdCommands::CheckCmdCollectResource: cant work in different sector", WorkNow());
    return 0;
}

void CGdCommands::DoCmdCollectResource(uint32_t figureId, uint32_t resourceId) {
    if (!CheckCmdCollectResource(figureId, resourceId)) return;
    CGdFigureToolBox::StopFigure(*Find<CGdFigure>(figureId), 1);
    // The stop may have changed the world: look both up again.
    CGdFigure* figure = Find<CGdFigure>(figureId);
    const CGdObjectResource* resource = Find<CGdObjectResource>(resourceId);
    if (!figure || !resource) return;
    const uint32_t kind = resource->GetGood();
    const CMatVector3& from = figure->GetWorldPosition();
    // The building found is not kept; the search just proves that the owner has somewhere to
    // deliver this good. Without one no job is added, and the owner's listeners are told that the
    // worker, already stopped, is idle.
    if (CGdBuildingFootprint::FindNearestDeliveryBuilding(from.x, from.z, kind, figure->GetOwnerID(), kDeliveryLimit)) {
        const CMatVector3& at = resource->GetWorldPosition();
        figure->GetJobManager().AddJobChain(
            std::make_unique<CGdJobChainCollectResource>(*figure, CMatVector2(at.x, at.z), kind), 0);
        figure->NotifyJobEvent();
        return;
    }
    if (CGdPlayerBase* player = CGdPlayerBase::FindPlayer(figure->GetOwnerID())) {
        player->GetPlayerBaseListeners().Notify(
            [player, figure](CGdPlayerBaseListener& l) { l.OnWorkerIdle(player, figure); });
    }
}

int CGdCommands::CheckCmdStartWorkAtBuilding(uint32_t workerId, uint32_t buildingId) {
    const CGdFigure* worker = Find<CGdFigure>(workerId);
    CGdBuilding* building = Find<CGdBuilding>(buildingId);
    if (!worker || !building || worker->GetOwnerID() != building->GetOwnerID() || !building->IsAlive()) return 0;
    // A finished building takes workers only while it needs repair; an unfinished one passes
    // whatever its repair state.
    if (building->IsBuilt() && !building->NeedsRepair()) return 0;
    // The worker's radius type doubles as the locator kind, so the place found must offer a
    // locator for a figure of that size.
    const uint8_t kind = worker->GetRadiusType();
    const auto [place, index] = building->GetPositionList().FindPositionFor(*worker, false, false);
    if (index == CGdEntityPositionList::kNone || !place.HasLocatorOfKind(kind)) return 0;
    if (!IsCommandableWorker(workerId) || !CGdPathManager::HasInstance()) return 0;
    const CMatVector3 at = place.GetLocatorOfKind(kind).t;
    const CMatVector3& from = worker->GetWorldPosition();
    // Being in the same path sector is what counts, compared on the ground plane from the worker
    // to the locator rather than to the building's centre.
    return CGdPathManager::GetInstance().IsSameSector(CMatVector2(from.x, from.z), CMatVector2(at.x, at.z)) ? 1 : 0;
}

void CGdCommands::DoCmdStartWorkAtBuilding(uint32_t workerId, uint32_t buildingId) {
    if (!CheckCmdStartWorkAtBuilding(workerId, buildingId)) return;
    CGdFigureToolBox::StopFigure(*Find<CGdFigure>(workerId), 1);
    CGdFigure* worker = Find<CGdFigure>(workerId);
    // The building is just tested for existence, as the job chain receives its id and not a
    // pointer.
    if (!worker || !Find<CGdBuilding>(buildingId)) return;
    worker->GetJobManager().AddJobChain(std::make_unique<CGdJobChainBuildHouse>(*worker, buildingId), 0);
    worker->NotifyJobEvent();
}
