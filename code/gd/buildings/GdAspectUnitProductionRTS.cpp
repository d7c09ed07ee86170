/*
 * Trains units in a building from a paid queue and sends them to their first task. ProduceUnit
 * checks, takes the goods, reserves population and queues the order; StartNext starts the front
 * order and registers an every-step trigger. Trigger counts that order down, and at zero Spawn
 * creates the figures and StartNext takes the next order. Cancelling refunds the goods and gives
 * the reserved population back. Just the front order is ever in training, and m_Remaining is
 * non-zero while it is. The same file holds the base class's rally point check.
 */
#include "GdAspectUnitProductionRTS.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "DbgLogger.h"
#include "GdAspectRallyPoint.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdPlayerRules.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "MatVector2.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
constexpr uint32_t kProductionFlyingUnit = 0x2;
constexpr uint32_t kProductionSpecialUnit = 193;
constexpr uint16_t kSpecialUnitCap = 3;
// Searches around a point that is not tied to a unit use the smallest size class.
constexpr uint8_t kAnySizeClass = 0;

uint32_t CurrentProductionStep() {
    return CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
}

// Buildings under construction and dead ones do not count, and neither does a null or other
// entity.
bool IsFinishedLivingBuilding(const CGdEntity* entity) {
    const auto* building = dynamic_cast<const CGdBuilding*>(entity);
    return building && building->IsBuilt() && building->IsAlive();
}

// The production aspects of the player's finished living buildings, in the order of its building list.
template <class F>
void ForEachProduction(const CGdPlayerBase& player, F&& call) {
    // The callback returns true to go on and false to stop.
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (const auto& [type, ids] : player.GetBuildingList()) {
        for (uint32_t id : ids) {
            const CGdEntity* building = administration.GetEntity(id);
            if (!IsFinishedLivingBuilding(building)) continue;
            const auto* production = static_cast<const CGdAspectUnitProductionRTS*>(
                building->GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
            // A false ends the whole walk over all building types, not just the current list.
            if (production && !call(*production)) return;
        }
    }
}

// A worker's cost grows with the workers the player already has.
uint32_t WorkerCost(const CGdPlayerBase& player, uint16_t amount) {
    // The fraction is cut off: an amount of 25 with a multiplier of 1.5 costs 37.
    return uint32_t(double(amount) * double(player.GetUnitCountMultiplier()));
}
}  // namespace

// Returns true when there is no rally point or it already lies on a path rectangle. False means
// the point was found invalid, even when no free place turned up and it stayed where it was.
bool CGdAspectUnitProductionBase::CheckRallyPoint(CGdEntity& building) {
    auto* rally = static_cast<CGdAspectRallyPoint*>(building.GetAspect(TYPE_RALLY_POINT));
    if (!rally) return true;
    const CMatVector3 point = rally->GetPosition();
    if (IGdPathManager::Get().GetPathRect(point.x, point.z) != nullptr) return true;
    CDbgLogger& log = CDbgLogger::GetInstance();
    log.LogFormat(CDbgLogger::LEVEL_INFO, "GD",
                  "[%i] CGdAspectUnitProductionBase::CheckRallyPoint: position not valid! getting new one... "
                  "(New x, y: %.2f, %.2f)",
                  int(CurrentProductionStep()), double(point.x), double(point.y));
    CMatVector2 free;
    // The search works in the ground plane, so free.y is the world z and goes in as the second
    // argument of SetPosition, which also tells the rally point's listeners.
    if (IGdJobs::Get().FindFreePosition(CMatVector2(point.x, point.z), CMatVector2(0.0f, kRallyCheckRadius), 0.0f,
                                        kAnySizeClass, false, nullptr, free)) {
        rally->SetPosition(free.x, free.y);
    }
    const CMatVector3& moved = rally->GetPosition();
    log.LogFormat(
        CDbgLogger::LEVEL_INFO, "GD",
        "[%i] CGdAspectUnitProductionBase::CheckRallyPoint: new psoition set to: (New x, y: %.2f, %.2f)",
        int(CurrentProductionStep()), double(moved.x), double(moved.y));
    return false;
}

CGdAspectUnitProductionRTS::CGdAspectUnitProductionRTS(CGdEntity& building)
    : CGdAspectUnitProductionBase(building, TYPE_UNIT_PRODUCTION_RTS) {}

CGdAspectUnitProductionRTS::CGdAspectUnitProductionRTS(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                                       CGdListenerLoadSaveLoad* links)
    : CGdAspectUnitProductionBase(owner, TYPE_UNIT_PRODUCTION_RTS, in, mode, links, true) {
    if (mode == 1) return;
    uint8_t version = 0;
    in >> version;
    if (version != kSaveVersion) {
        throw std::runtime_error(
            "CGdAspectUnitProductionRTS::CGdAspectUnitProductionRTS: save, unhandled version! (Version: " +
            std::to_string(version) + " / Current: 1)");
    }
    uint32_t paused = 0;
    uint16_t count = 0;
    in >> m_Remaining >> m_Total >> paused >> count;
    m_Paused = int32_t(paused);
    // Thirteen bytes are asked for per order before the queue is resized, so five orders need 65.
    // This ties the count read from the stream to the data that is there.
    BaseRequireBytes(in, count, 13);
    m_Queue.resize(count);
    for (CGdProductionOrder& order : m_Queue) {
        order.UnitID.Load(in);
        in >> order.Steps >> order.CollectKind;
    }
    // Restores the rule that an empty queue has no countdown. Left alone, a non-zero m_Remaining
    // would keep StartNext from starting later orders.
    if (m_Queue.empty() && m_Remaining != 0) {
        m_Remaining = 0;
        m_Total = 0;
        if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, kTrainKey);
    }
    if (links) links->LoadSourceInfo(&m_Listeners, "CGdAspectUnitProductionRTS::Constructor");
}

CGdAspectUnitProductionRTS::~CGdAspectUnitProductionRTS() {
    // Cancelling instead of just dropping the queue returns the goods and the reserved population
    // to the player. Each cancelled front order also takes the every-step trigger off this object.
    CancelAll();
}

CGdPlayerBase* CGdAspectUnitProductionRTS::GetPlayer() const {
    const CGdEntity* owner = GetOwner();
    return owner ? CGdPlayerBase::FindPlayer(owner->GetOwnerID()) : nullptr;
}

// Maps the unit type to the player's upgraded one; without a player the type is used as it is.
const CResUnitRTS& CGdAspectUnitProductionRTS::MappedRecord(const CGdPlayerBase* player, uint32_t unitType) const {
    return CResMain::GetInstance().UnitGetRTS(player ? player->GetUpgradedUnitType(unitType) : unitType);
}

// Workers count one place each against the worker limit, while other units count their slot weight
// against the warrior limit. With 48 warriors, 3 queued, weight 2 and a limit of 52, a new order
// is refused because 53 exceeds 52. Without the queue the sum is 50 and passes.
bool CGdAspectUnitProductionRTS::HasPopulationRoom(const CGdPlayerBase& player, const CResUnitRTS& record,
                                                   uint32_t unitType, bool withQueue) const {
    if (IsSpecialUnitType(unitType)) {
        const uint32_t queued = withQueue ? player.GetWorkerCountQueue() : 0;
        return uint32_t(player.GetWorkerCount()) + queued + 1 <= player.GetWorkerLimit();
    }
    const uint32_t queued = withQueue ? player.GetWarriorCountQueue() : 0;
    return uint32_t(player.GetWarriorCount()) + queued + record.GetSlotWeight() <= player.GetEffectiveWarriorLimit();
}

// Changes nothing, so it can be asked at any time. The queue length and the player are tested
// first, because the later checks need a valid player.
bool CGdAspectUnitProductionRTS::CanProduceUnit(const CResUnitID& unit) const {
    if (m_Queue.size() >= kMaxQueue) return false;
    const CGdPlayerBase* player = GetPlayer();
    if (!player) return false;
    const uint32_t type = unit.GetNumber();
    const CResUnitRTS& record = MappedRecord(player, type);
    if (!HasPopulationRoom(*player, record, type, true)) return false;
    // One such unit may be active or on order per player, so the queues of all the player's
    // finished buildings are searched, not just this one.
    if (IsProductionSpecialUnitType(unit)) {
        if (player->GetTitanActive() != 0) return false;
        bool queued = false;
        ForEachProduction(*player, [&queued](const CGdAspectUnitProductionRTS& production) {
            for (const CGdProductionOrder& order : production.m_Queue) {
                if (IsProductionSpecialUnitType(order.UnitID)) queued = true;
            }
            return !queued;
        });
        if (queued) return false;
    }
    if (type == kProductionSpecialUnit) {
        if (player->IsSpecialUnitCapReached()) return false;
        // The remaining room is shared by all the player's buildings. With one unit of this type
        // present the room is 2, so a second queued order anywhere already fills it and a third is
        // refused.
        const uint32_t room = kSpecialUnitCap - player->GetSpecialUnitCount();
        uint32_t queued = 0;
        ForEachProduction(*player, [&queued, room](const CGdAspectUnitProductionRTS& production) {
            for (const CGdProductionOrder& order : production.m_Queue) {
                if (order.UnitID.GetNumber() == kProductionSpecialUnit && ++queued >= room) return false;
            }
            return true;
        });
        if (queued >= room) return false;
    }
    const bool worker = IsSpecialUnitType(type);
    // Every cost must be covered before ProduceUnit takes the first one, so an order is never paid
    // in part.
    for (const SResCost& cost : record.GetCosts().GetEntries()) {
        const uint32_t amount = worker ? WorkerCost(*player, cost.amount) : cost.amount;
        if (player->GetGoodAmount(cost.kind) < amount) return false;
    }
    return player->HasRequiredBuildings(record.GetRequirements());
}

bool CGdAspectUnitProductionRTS::ProduceUnit(const CResUnitID& unit, uint8_t collectKind) {
    // Also guarantees a non-null player for the rest of the method.
    if (!CanProduceUnit(unit)) return false;
    CGdPlayerBase* player = GetPlayer();
    const uint32_t type = unit.GetNumber();
    const CResUnitRTS& record = MappedRecord(player, type);
    const bool worker = IsSpecialUnitType(type);
    for (const SResCost& cost : record.GetCosts().GetEntries()) {
        const uint32_t amount = worker ? uint16_t(WorkerCost(*player, cost.amount)) : cost.amount;
        player->TakeGood(cost.kind, amount, 0, type);
    }
    // The queue stores the mapped unit's id, so training and cancelling look the record up
    // directly. Milliseconds become steps at ten per second: 25000 gives 250, and 50 gives 0,
    // which StartNext raises to 1.
    m_Queue.push_back({record.GetUnitID(), record.GetProductionTime() * 10 / 1000, collectKind});
    if (worker) {
        // The reservation stays until the order is finished or cancelled; ReleasePopulation gives
        // back the same weight from the same record.
        player->AddWorkerCountQueue(record.GetSlotWeight());
    } else {
        player->AddWarriorCountQueue(record.GetSlotWeight());
    }
    StartNext();
    return true;
}

// Does nothing while an order is in training, so it can be called after any change to the queue.
void CGdAspectUnitProductionRTS::StartNext() {
    while (m_Remaining == 0 && !m_Queue.empty()) {
        const CGdPlayerBase* player = GetPlayer();
        const CGdProductionOrder& front = m_Queue.front();
        const uint32_t type = front.UnitID.GetNumber();
        // Room is checked again because the counts or limits may have changed since the order was
        // placed. The queue is left out here, as this order's own reservation is already in it and
        // would count twice.
        if (!player || !HasPopulationRoom(*player, CResMain::GetInstance().UnitGetRTS(type), type, false)) {
            // Cancelling the front order starts the next one itself; the loop re-checks what it left.
            CancelQueueEntry(0);
            continue;
        }
        // At least one step, since 0 would read as no training under way and the loop would go
        // round again.
        m_Remaining = m_Total = front.Steps == 0 ? 1 : front.Steps;
        CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kTrainKey);
    }
}

// Undoes the reservation made by ProduceUnit; the unit type picks the same counter as there.
void CGdAspectUnitProductionRTS::ReleasePopulation(CGdPlayerBase* player, const CGdProductionOrder& order) const {
    if (!player) return;
    const uint8_t weight = CResMain::GetInstance().UnitGetRTS(order.UnitID.GetNumber()).GetSlotWeight();
    if (IsSpecialUnitType(order.UnitID.GetNumber())) {
        player->DecWorkerCountQueue(weight);
    } else {
        player->DecWarriorCountQueue(weight);
    }
}

// Removes one order at any position and refunds it. An index past the end is ignored.
void CGdAspectUnitProductionRTS::CancelQueueEntry(uint8_t index) {
    if (index >= m_Queue.size()) return;
    CGdPlayerBase* player = GetPlayer();
    // A copy, because the order is still needed for ReleasePopulation after it is erased.
    const CGdProductionOrder order = m_Queue[index];
    if (player) {
        const uint32_t type = order.UnitID.GetNumber();
        const bool worker = IsSpecialUnitType(type);
        for (const SResCost& cost : CResMain::GetInstance().UnitGetRTS(type).GetCosts().GetEntries()) {
            player->AddGood(cost.kind, worker ? uint16_t(WorkerCost(*player, cost.amount)) : cost.amount);
        }
    }
    m_Queue.erase(m_Queue.begin() + index);
    ReleasePopulation(player, order);
    // Orders behind the front have not started, so the countdown and the trigger stay as they are.
    if (index != 0) return;
    // The countdown must be zero before StartNext, which otherwise takes the next order as already
    // running.
    m_Remaining = m_Total = 0;
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, kTrainKey);
    // Without a player StartNext would cancel the remaining orders, so they are left in the queue.
    if (player) StartNext();
}

void CGdAspectUnitProductionRTS::CancelAll() {
    while (!m_Queue.empty()) CancelQueueEntry(0);
}

// Drops each order whose requirements name the building type. It does not look for another
// building of that type, so the caller decides when the requirement is really lost.
void CGdAspectUnitProductionRTS::CancelOrdersNeedingBuilding(uint16_t buildingType) {
    const CGdPlayerBase* player = GetPlayer();
    for (size_t i = 0; i < m_Queue.size();) {
        const CResRequirements& needs = MappedRecord(player, m_Queue[i].UnitID.GetNumber()).GetRequirements();
        const auto& types = needs.GetRequiredBuildings();
        if (std::find(types.begin(), types.end(), buildingType) != types.end()) {
            CancelQueueEntry(uint8_t(i));
            i = 0;  // cancelling may start or cancel other orders: scan again from the front
        } else {
            ++i;
        }
    }
}

void CGdAspectUnitProductionRTS::CancelOrdersNeedingUpgrade(uint32_t upgradeId) {
    const CGdPlayerBase* player = GetPlayer();
    for (size_t i = 0; i < m_Queue.size();) {
        const CResRequirements& needs = MappedRecord(player, m_Queue[i].UnitID.GetNumber()).GetRequirements();
        // Requirement ids are 16 bits wide. Without the range test the cast would wrap, and
        // upgrade 65537 would match id 1.
        if (upgradeId <= 0xFFFF && needs.IsIdRequired(uint16_t(upgradeId))) {
            CancelQueueEntry(uint8_t(i));
            // The cancel can start or remove further orders, so the indices no longer hold and the
            // scan begins again.
            i = 0;
        } else {
            ++i;
        }
    }
}

CGdProductionOrder CGdAspectUnitProductionRTS::GetQueueEntry(uint8_t index) const {
    // An index past the end gives a default order instead of reading outside the queue.
    return index < m_Queue.size() ? m_Queue[index] : CGdProductionOrder();
}

std::vector<CResUnitID> CGdAspectUnitProductionRTS::GetQueue() const {
    std::vector<CResUnitID> units;
    for (const CGdProductionOrder& order : m_Queue) units.push_back(order.UnitID);
    return units;
}

// Prefers the record's unit exit placed by the building's transform. If no path rectangle lies
// there, a free place around the building's centre is used, and if that search fails too, the exit
// point is returned anyway. An owner that is no building gives the origin.
CMatVector3 CGdAspectUnitProductionRTS::GetSpawnPosition() const {
    const auto* building = dynamic_cast<const CGdBuilding*>(GetOwner());
    if (!building) return CMatVector3(0.0f, 0.0f, 0.0f);
    CMatMatrix43 transform;
    building->GetTransform(transform);
    const CMatVector3 point = transform.TransformPoint(building->GetRecord().GetUnitExitTransform().t);
    if (IGdPathManager::Get().GetPathRect(point.x, point.z) != nullptr) return point;
    const CMatVector3& at = building->GetWorldPosition();
    CMatVector2 free;
    if (!IGdJobs::Get().FindFreePosition(CMatVector2(at.x, at.z), CMatVector2(0.0f, kSpawnSearchRadius), 0.0f,
                                         kAnySizeClass, false, nullptr, free)) {
        return point;
    }
    return CMatVector3(free.x, 0.0f, free.y);
}

int CGdAspectUnitProductionRTS::Trigger(uint32_t key) {
    // While paused the trigger stays registered but the countdown stands still, so training
    // resumes where it stopped.
    if (key != kTrainKey || m_Paused != 0) return 1;
    if (m_Queue.empty()) {
        // Nothing to train: a stray event goes.
        m_Remaining = m_Total = 0;
        CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, kTrainKey);
        return 1;
    }
    // With 250 steps, the first 249 calls return below and the 250th goes on to create the unit.
    if (m_Remaining != 0) --m_Remaining;
    if (m_Remaining != 0) return 1;
    // Copied because the queue entry is erased before Spawn uses it.
    const CGdProductionOrder order = m_Queue.front();
    const CResUnitRTS& record = CResMain::GetInstance().UnitGetRTS(order.UnitID.GetNumber());
    const bool flying = (record.GetFlags() & kProductionFlyingUnit) != 0;
    const CMatVector3 spawn = GetSpawnPosition();
    CMatVector2 free;
    // Tests whether there is room before the order is given up. The place found is not passed on,
    // as Spawn searches again for each figure.
    if (!IGdJobs::Get().FindFreePosition(CMatVector2(spawn.x, spawn.z), CMatVector2(0.0f, kSpawnSearchRadius), 0.0f,
                                         record.GetSizeClass(), flying, nullptr, free)) {
        // No room next to the building: the order waits at the front and tries again next step.
        m_Remaining = 1;
        return 1;
    }
    // From here the order counts as done: trigger, queue entry and reservation go before the
    // figure is created. m_Remaining is already 0, so StartNext can begin the next order, and it
    // registers the trigger anew.
    CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, kTrainKey);
    m_Queue.erase(m_Queue.begin());
    m_Total = 0;
    CGdPlayerBase* player = GetPlayer();
    ReleasePopulation(player, order);
    Spawn(order, record, spawn);
    StartNext();
    return 1;
}

void CGdAspectUnitProductionRTS::Spawn(const CGdProductionOrder& order, const CResUnitRTS& record,
                                       const CMatVector3& at) {
    CGdPlayerBase* player = GetPlayer();
    if (!player) return;
    const uint32_t type = order.UnitID.GetNumber();
    const bool worker = IsSpecialUnitType(type);
    uint32_t count = 1;
    // One paid order can yield several units here: with a flag value of 3 it makes 3. Workers and
    // human players get one.
    if (!worker && player->IsComputerPlayer() && CGdRandomGenerator::HasInstance()) {
        // Inactive computer clans on the hard game mode get several units per order.
        const CGdRandomGenerator& logic = CGdRandomGenerator::GetInstance();
        if (logic.GetGameMode() == 2 && IGdAiRules::Get().IsClanInactive(player->GetID()) && logic.GetFlag() > 1) {
            count = logic.GetFlag();
        }
    }
    const bool flying = (record.GetFlags() & kProductionFlyingUnit) != 0;
    IGdJobs& jobs = IGdJobs::Get();
    for (uint32_t i = 0; i < count; ++i) {
        CMatVector2 free;
        // Each figure searches for its own place, and one without a place is left out while the
        // others still appear.
        if (!jobs.FindFreePosition(CMatVector2(at.x, at.z), CMatVector2(0.0f, kPlaceSearchRadius), 0.0f,
                                   record.GetSizeClass(), flying, nullptr, free)) {
            continue;
        }
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(free.x, 0.0f, free.y), player->GetID(), record,
                                                         worker ? CGdFigure::TASK_WORKER : CGdFigure::TASK_WARRIOR,
                                                         player->GetTeam(), 0);
        figure->NotifyFigureListeners(1, 1);
        if (!worker) {
            // Units other than workers walk to a free place near the rally point. Without a rally
            // point or such a place they stay where they appeared.
            const auto* rally = static_cast<const CGdAspectRallyPoint*>(GetOwner()->GetAspect(TYPE_RALLY_POINT));
            CMatVector2 target;
            if (rally && jobs.FindFreePositionForFigure(*figure, CMatVector2(rally->GetPosition().x,
                                                                             rally->GetPosition().z),
                                                        kRallySearchRadius, target)) {
                figure->GetJobManager().AddGotoChain(target.x, target.y);
            }
            continue;
        }
        // Kind 0 means the order carried no resource to gather, so the worker is left standing.
        if (order.CollectKind == 0) continue;
        const CMatVector3& standing = figure->GetWorldPosition();
        CMatVector2 resource;
        if (!jobs.FindResourceForWorker(*figure, CMatVector2(standing.x, standing.z), kResourceSearchRadius,
                                        order.CollectKind, resource)) {
            continue;
        }
        // Gathering needs somewhere to deliver, so the worker is sent off when a delivery building
        // for this resource is found within the path limit. Otherwise the player's listeners are
        // told that it is idle.
        if (CGdBuildingFootprint::FindNearestDeliveryBuilding(standing.x, standing.z, order.CollectKind,
                                                              player->GetID(), kDeliveryPathLimit)) {
            figure->GetJobManager().AddCollectResourceChain(resource.x, resource.y, order.CollectKind);
        } else {
            player->GetPlayerBaseListeners().Notify(
                [player, figure](CGdPlayerBaseListener& l) { l.OnWorkerIdle(player, figure); });
        }
    }
}

void CGdAspectUnitProductionRTS::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    // The checksum covers the countdown and the orders in queue order, but not the paused state.
    checksum << m_Remaining << m_Total;
    for (const CGdProductionOrder& order : m_Queue) {
        checksum << order.UnitID.GetNumber() << order.UnitID.GetKind() << order.Steps << order.CollectKind;
    }
}

void CGdAspectUnitProductionRTS::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    if (mode == 1) return;
    // The paused state is written as a u32 and the queue length as a u16, the widths the
    // constructor reads. The orders follow directly, then the listener links when a link table is
    // given.
    out << kSaveVersion << m_Remaining << m_Total << uint32_t(m_Paused) << uint16_t(m_Queue.size());
    for (const CGdProductionOrder& order : m_Queue) {
        order.UnitID.Save(out);
        out << order.Steps << order.CollectKind;
    }
    if (links) m_Listeners.SaveLinks(*links, "CGdAspectUnitProductionBase::Save");
}

void CGdAspectUnitProductionRTS::DebugDump(CBaseStreamTextOutput& out) const {
    CGdAspect::DebugDump(out);
}
