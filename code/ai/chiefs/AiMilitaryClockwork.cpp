/*
 * Runs a military chief that creates its warriors on a timer instead of relying on production.
 * Each decision guards defense zones, spawns one of the configured units at a fitting building
 * when the timer has run out, and sends an attack at the configured interval. It shares the base
 * class's counter map: counter 0 holds the step of the last attack and counter 4 that of the last
 * spawn. Spawning depends on the blackboard's table of possible units, which is refreshed at
 * construction, on building and upgrade events, and before each spawn.
 */
#include "AiMilitaryClockwork.h"

#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "AiActivity.h"
#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "BaseStream.h"
#include "GdAspectRallyPoint.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdBuilding.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdJobsGoto.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "MatVector2.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
// Seconds of the creation timer are tenths of steps; minutes of the attack rhythm 600 steps.
constexpr double kClockworkSecondsPerStep = 0.1;
constexpr double kClockworkMinutesPerStep = 0.0016666667;
// The walk mode of the way to the rally point; the chain stops whatever the new figure does first.
constexpr int32_t kClockworkRallyWalkMode = 6;
constexpr int kClockworkRallyHard = 1;
constexpr uint32_t kClockworkFlyingUnit = 0x2;
constexpr uint32_t kClockworkCoopMode = 2;

// The races' workers: a clockwork clan fights only.
bool ClockworkIsWorker(uint32_t unitId) {
    switch (unitId) {
        case 69:
        case 82:
        case 83:
        case 125:
        case 126:
        case 158:
        case 188:
            return true;
        default:
            return false;
    }
}

// The count must be at least 1, since 0 would wrap to 65535. The generator's upper bound is
// inclusive, hence the minus one.
uint16_t ClockworkDraw(size_t count) {
    return CGdRandomGenerator::GetInstance().GetRandom().Next(uint16_t(count - 1));
}
}  // namespace

// The spawn counter starts at now, so the first unit waits out a full timer. A last attack of 0 is
// read by Decide as "none yet", so the first attack does not wait for the interval.
CAiMilitaryClockwork::CAiMilitaryClockwork(const CGdEntityRef& clan) : CAiMilitary(clan, CHIEF_CLOCKWORK) {
    Counters()[COUNTER_LAST_ATTACK] = 0;
    Counters()[COUNTER_UNUSED] = Now();
    UpdatePossibleUnits();
}

CAiMilitaryClockwork::CAiMilitaryClockwork(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CAiMilitary(clan, CHIEF_CLOCKWORK, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) return;
    // Version 1 kept a table that is rebuilt from the world now.
    std::map<uint32_t, uint32_t> dropped;
    // The pairs are read only to move the stream past them.
    ReadCounters(in, dropped);
}

// Takes the configured troop as it stands, with neither growth, random variation nor a defence
// held back.
int32_t CAiMilitaryClockwork::Decide() {
    SDecision decision;
    if (!BeginDecision(decision)) return 1;
    CAiClan& clan = *decision.Clan;
    const int32_t troop = decision.Parameter(CAiDataStore::Troupsize);
    const auto frequency = double(float(decision.Parameter(CAiDataStore::AttackFrequency)));
    const auto timer = double(float(decision.Parameter(CAiDataStore::MilitaryOnlyUnitTimer)));

    if (FreeUnits() > 2) GuardDefenseZones(clan);
    const auto now = double(float(Now()));

    // Without a configuration (a damaged map or save game) the clan has neither units to make nor a rhythm.
    const CAiClanConfig* config = CAiDataStore::Instance().GetClanParameters(clan.GetName());
    // The zone guards have already been handled by now, so a clan without a configuration still
    // guards.
    if (!config) return 1;
    const uint32_t lastSpawn = CounterValue(COUNTER_UNUSED);
    // A timer of 30 is exceeded once more than 300 steps have passed. A counter of 0 spawns at
    // once.
    if (lastSpawn == 0 || (now - double(float(lastSpawn))) * kClockworkSecondsPerStep > timer) {
        const std::set<int32_t>& units = config->MilitaryOnlyUnits;
        if (!units.empty()) {
            // A single configured unit needs no draw, so it uses up no random number.
            const size_t index = units.size() == 1 ? 0 : ClockworkDraw(units.size());
            if (index < units.size()) {
                const int32_t unit = *std::next(units.begin(), std::ptrdiff_t(index));
                SpawnUnit(uint32_t(unit));
            }
            // The timer restarts even if SpawnUnit created nothing, for instance for want of a
            // finished building, so the next try waits a full period.
            Counters()[COUNTER_UNUSED] = uint32_t(now);
        }
    }

    // An offensive value of 0 rules out attacks, but guarding and spawning have already taken
    // place.
    if (decision.Parameter(CAiDataStore::MilitaryOffensive) == 0) return 1;
    const uint32_t lastAttack = CounterValue(COUNTER_LAST_ATTACK);
    // A frequency of 5 means 3000 steps. The factor is rounded slightly upwards, so exactly 3000
    // steps give just over 5 and the attack is due.
    if (lastAttack != 0 && (now - double(float(lastAttack))) * kClockworkMinutesPerStep < frequency) return 1;
    std::unique_ptr<CAiActivity> activity = ChooseAttack(0);
    if (!activity) return 1;
    CAiGroup& group = NewGroup(std::move(activity), CAiGroup::TYPE_MILITARY);
    // The troop is an upper wish, not a condition: the group is formed and the interval restarts
    // however few units the pool holds.
    GetGroupFactory().Transfer(group.GetRef(), GroupCount(troop));
    AdoptGroup(CAiGroup::TYPE_MILITARY, group, kAttackLabel);
    Counters()[COUNTER_LAST_ATTACK] = Now();
    return 1;
}

// Gives up without creating anything if the unit is a worker, is not currently possible, or has no
// living, finished building of the required type that produces units and has an owner.
void CAiMilitaryClockwork::SpawnUnit(uint32_t unitId) {
    if (ClockworkIsWorker(unitId)) return;
    const CAiClan* clan = GetClan();
    CAiBlackboard* blackboard = clan ? clan->GetBlackboard() : nullptr;
    if (!blackboard) return;
    blackboard->UpdatePossibleUnits();
    const auto possible = blackboard->PossibleUnits.find(int32_t(unitId));
    if (possible == blackboard->PossibleUnits.end()) return;

    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // The set keeps the building ids sorted, so the drawn index refers to a fixed order of
    // candidates.
    std::set<uint32_t> ofType;
    clan->GetBuildingsOfType(ofType, possible->second.BuildingType);
    std::vector<CGdBuilding*> ready;
    for (uint32_t id : ofType) {
        auto* building = dynamic_cast<CGdBuilding*>(admin.GetEntity(id));
        if (building && building->IsAlive() && (building->GetFlags() & CGdBuilding::FLAG_BUILT))
            ready.push_back(building);
    }
    if (ready.empty()) return;
    const size_t index = ClockworkDraw(ready.size());
    if (index >= ready.size()) return;
    CGdBuilding& building = *ready[index];

    const auto* production =
        dynamic_cast<const CGdAspectUnitProductionRTS*>(building.GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
    if (!production) return;
    const CResUnitRTS& record = CResMain::GetInstance().UnitGetRTS(unitId);
    const auto* owner = dynamic_cast<const CGdPlayerBase*>(admin.GetEntity(building.GetOwnerID()));
    if (!owner) return;

    const CGdRandomGenerator& logic = CGdRandomGenerator::GetInstance();
    // In game mode 2 the generator's flag gives the number of figures, so a flag of 3 makes three
    // from one timer run; in other modes it is one.
    const uint32_t count = uint32_t(logic.GetGameMode()) == kClockworkCoopMode ? logic.GetFlag() : 1u;
    const bool flying = (record.GetFlags() & kClockworkFlyingUnit) != 0;
    IGdJobs& jobs = IGdJobs::Get();
    for (uint32_t i = 0; i < count; ++i) {
        const CMatVector3 spawn = production->GetSpawnPosition();
        const CPathRect* rect = IGdPathManager::Get().GetPathRect(spawn.x, spawn.z);
        CMatVector2 free;
        // Without a free spot this figure is skipped and the loop goes on with the next.
        if (!jobs.FindFreePosition(CMatVector2(spawn.x, spawn.z), CMatVector2(0.0f, kSpawnRadius), 0.0f,
                                   record.GetSizeClass(), flying, rect, free))
            continue;
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(free.x, 0.0f, free.y), owner->GetID(), record,
                                                         CGdFigure::TASK_WARRIOR, owner->GetTeam(), 0);
        figure->NotifyFigureListeners(1, 1);
        const auto* rally = dynamic_cast<const CGdAspectRallyPoint*>(building.GetAspect(CGdAspect::TYPE_RALLY_POINT));
        // The figure already exists here; without a rally point, or a free place near it, it
        // simply stays where it was created.
        if (!rally) continue;
        CMatVector2 target;
        if (!jobs.FindFreePositionForFigure(*figure, CMatVector2(rally->GetPosition().x, rally->GetPosition().z),
                                            kRallyRadius, target))
            continue;
        figure->GetJobManager().AddJobChain(
            std::make_unique<CGdJobChainGoto>(*figure, target, nullptr, kClockworkRallyWalkMode, 0, 0u, 0u),
            kClockworkRallyHard);
    }
}

// The method can be const because it changes the blackboard and not the chief. A missing clan or
// blackboard makes it do nothing, which the constructor relies on as well.
void CAiMilitaryClockwork::UpdatePossibleUnits() const {
    const CAiClan* clan = GetClan();
    if (CAiBlackboard* blackboard = clan ? clan->GetBlackboard() : nullptr) blackboard->UpdatePossibleUnits();
}

// Does not call the CAiMilitary version, so this chief only refreshes the table and does not pass
// building events on to its groups' activities.
void CAiMilitaryClockwork::OnBuildingAdded(CGdBuilding* /*building*/) {
    UpdatePossibleUnits();
}

void CAiMilitaryClockwork::OnBuildingRemoved(CGdBuilding* /*building*/) {
    UpdatePossibleUnits();
}

void CAiMilitaryClockwork::OnUpgradeDone(uint32_t /*upgrade*/) {
    UpdatePossibleUnits();
}

// The base record must come first, because the loading constructor lets CAiMilitary read its part
// before it reads this version.
void CAiMilitaryClockwork::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    if (mode != 2) return;
    CAiMilitary::Save(out, mode, links);
    out << kClockworkVersion;
}
