/*
 * Runs a clan's economy: it spreads workers over gathering groups, picks what to build, research
 * or train, and starts it when the goods suffice. Decide goes in a fixed order: top up groups,
 * ManageResourceGroups, settle the construction records, then ExecuteOrders. Orders come from the
 * building and the unit production; SelectOrders weighs them and ExecuteOrder carries them out. A
 * construction's costs pass from m_Planned to m_Reserved when it starts and leave m_Reserved when
 * they are spent or the construction is given up. The hooks for groups, figures and buildings keep
 * the group counts, the productions and the blackboard in step with the world.
 */
#include "AiConstruction.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "AiActivityConstructBuilding.h"
#include "AiActivityGatherRessource.h"
#include "AiActivityRepairBuilding.h"
#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiInfluenceMapResource.h"
#include "AiPersonality.h"
#include "AiRaceTables.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspect.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdBuilding.h"
#include "GdCommands.h"
#include "GdEntityArea.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPlayerRules.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "ResBuildingRTS.h"
#include "ResBuildingUpgrade.h"
#include "ResMain.h"
#include "ResUnitRTS.h"
#include "ResUnitUpgrade.h"

// One value for all construction chiefs; both constructors set it back to 2. ExecuteOrders and
// AssignConstruction hold it against the blackboard's TryToBuild.
uint8_t CAiConstruction::BuildingsSimultanous = 2;

namespace {
constexpr const char* kConstructionLoadSink = "CAiConstruction::CAiConstruction/AiGroupListener";
constexpr const char* kConstructionSaveSink = "CAiConstruction::Save/AiGroupListener";
constexpr uint8_t kConstructionSimultanous = 2;
// Figures per new gathering group, and per group when few are free.
constexpr uint32_t kConstructionGroupSize = 2;
// Goods without a deposit on the map start short.
constexpr int32_t kConstructionFirstGood = 1;
constexpr int32_t kConstructionLastGood = 5;
// Without a building order the clan still wants Stone; in game mode 3 with the special building, Lenya.
constexpr int32_t kConstructionIdleGood = 1;
constexpr int32_t kConstructionIdleAmount = 200;
constexpr int32_t kConstructionSpecialGood = 5;
constexpr int32_t kConstructionSpecialAmount = 250;
constexpr uint32_t kConstructionMostRepairs = 2;
// The resource and military contractors each past this many buildings lean the choice towards units.
constexpr uint32_t kConstructionManyBuildings = 2;
constexpr double kConstructionBuildingLean = 0.1;
constexpr uint32_t kConstructionFewWarriors = 4;

uint32_t ConstructionNow() {
    return CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
}

CAiConstruction::Costs ConstructionCostsOf(const CResCostList& list) {
    CAiConstruction::Costs costs;
    for (const SResCost& cost : list.GetEntries()) costs.emplace_back(cost.kind, cost.amount);
    return costs;
}

// An id missing from the table gives an empty list, and CanAfford takes an empty list as
// affordable.
template <typename Table>
CAiConstruction::Costs ConstructionCostsIn(const Table& table, uint32_t id) {
    const auto it = table.find(id);
    return it == table.end() ? CAiConstruction::Costs() : ConstructionCostsOf(it->second.GetCosts());
}

bool ConstructionHasBuilding(const CAiClan& clan, uint32_t type) {
    // Tested before the cast: type 65537 would otherwise be looked up as 1.
    if (type == 0 || type > UINT16_MAX) return false;
    std::set<uint32_t> buildings;
    clan.GetBuildingsOfType(buildings, uint16_t(type));
    return !buildings.empty();
}

// What the key means depends on the activity: the good for a gathering group, the building's id
// for a repair group. A group without an activity gives 0.
uint32_t ConstructionGroupKey(const CAiGroup& group) {
    return group.GetActivity() ? uint32_t(group.GetActivity()->GetKey()) : 0u;
}
}  // namespace

// --- construction ---

CAiConstruction::CAiConstruction(const CGdEntityRef& clan)
    : CAiChiefBase(clan, CHIEF_CONSTRUCTION), m_BuildingProduction(clan), m_UnitProduction(clan) {
    BuildingsSimultanous = kConstructionSimultanous;
    CAiClan* owner = GetClan();
    CAiBlackboard* board = owner ? owner->GetBlackboard() : nullptr;
    if (!board) return;
    const std::map<int32_t, uint32_t>& deposits = CAiInfluenceMapResource::Instance().GetDepositCounts();
    for (int32_t good = kConstructionFirstGood; good <= kConstructionLastGood; ++good) {
        const auto it = deposits.find(good);
        if (it == deposits.end() || it->second == 0) board->GoodsShortage[good] = CAiBlackboard::ShortageState{1, 0};
    }
}

CAiConstruction::CAiConstruction(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CAiChiefBase(clan, CHIEF_CONSTRUCTION, in, mode, links),
      m_BuildingProduction(clan, in, mode, links),
      m_UnitProduction(clan, in, mode, links) {
    BuildingsSimultanous = kConstructionSimultanous;
    // This part of the record follows those of the base and the two productions, which the
    // initialisers have read by now. C++ runs initialisers in the order the members are declared,
    // so that order has to match Save.
    if (mode != 2) return;
    uint8_t version = 0;
    in >> version;
    if (version == kConstructionVersion) {
        const auto readGoods = [&in](GoodsArray& goods) {
            uint32_t count = 0;
            in >> count;
            // The record carries no length: a wrong count leaves the rest unreadable.
            if (count != kGoodCount) {
                throw std::runtime_error("CAiConstruction::CAiConstruction: savegame: goods count " +
                                         std::to_string(count) + ", expected 6");
            }
            for (uint32_t& amount : goods) in >> amount;
        };
        readGoods(m_Planned);
        readGoods(m_Reserved);
        in >> m_TotalResourceGroups;
        uint32_t count = 0;
        in >> count;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t good = 0;
            uint32_t groups = 0;
            in >> good >> groups;
            m_ResGroups.emplace(good, groups);
        }
    }
    if (links) links->LoadSinkInfo(static_cast<CAiGroupListener*>(this), kConstructionLoadSink);
}

CAiConstruction::~CAiConstruction() {
    m_ResGroups.clear();
}

// --- helpers ---

uint32_t CAiConstruction::Stock(uint32_t good) const {
    const CAiClan* clan = GetClan();
    return clan ? clan->GetGoodAmount(good) : 0;
}

uint32_t CAiConstruction::ResGroupsOf(int32_t good) const {
    const auto it = m_ResGroups.find(good);
    return it == m_ResGroups.end() ? 0 : it->second;
}

// Stops at 0 instead of wrapping. The good's entry stays in the map with 0, which
// OnBuildingDamaged and AssignConstruction take as a reason to pass a group over.
void CAiConstruction::LowerResGroups(int32_t good) {
    uint32_t& count = m_ResGroups[good];
    if (count > 0) --count;
    if (m_TotalResourceGroups > 0) --m_TotalResourceGroups;
}

void CAiConstruction::RaiseResGroups(int32_t good) {
    ++m_ResGroups[good];
    ++m_TotalResourceGroups;
}

// Does not go below 0: taking 80 from a reservation of 50 leaves 0. Goods beyond the array have no
// reservation and are ignored.
void CAiConstruction::Unreserve(uint32_t good, uint32_t amount) {
    if (good >= kGoodCount) return;
    m_Reserved[good] = m_Reserved[good] > amount ? m_Reserved[good] - amount : 0;
}

// Takes over the activity and puts the new group on the chief's list. With a sizeGroup of 0 the
// group has no fixed size and Decide does not top it up.
CAiGroup& CAiConstruction::MakeGroup(std::unique_ptr<CAiActivity> activity, int32_t groupType,
                                     uint32_t sizeGroup) {
    CAiGroup& group = *AiCreateGroup(std::move(activity), GetClanRef(), groupType, sizeGroup);
    AdoptGroup(groupType, group, kGroupLabel);
    return group;
}

CAiConstruction::Costs CAiConstruction::BuildingCosts(uint32_t buildingType) {
    return ConstructionCostsIn(CResMain::GetInstance().GetBuildingsRTS(), buildingType);
}

CAiConstruction::Costs CAiConstruction::UnitCosts(uint32_t unitType) {
    return ConstructionCostsIn(CResMain::GetInstance().GetUnitsRTS(), unitType);
}

CAiConstruction::Costs CAiConstruction::UpgradeCosts(uint32_t upgrade) {
    return ConstructionCostsIn(CResMain::GetInstance().GetBuildingUpgrades(), upgrade);
}

CAiConstruction::Costs CAiConstruction::UnitUpgradeCosts(uint32_t upgrade) {
    return ConstructionCostsIn(CResMain::GetInstance().GetUnitUpgrades(), upgrade);
}

// Goods promised to other constructions do not count: with 100 in stock and 60 reserved, a cost of
// 50 fails, as only 40 are left. The 64-bit sum lets a reservation above the stock come out
// negative instead of as a huge number.
bool CAiConstruction::CanAfford(const Costs& costs) const {
    for (const auto& [good, amount] : costs) {
        const int64_t reserved = good < kGoodCount ? m_Reserved[good] : 0;
        if (int64_t(Stock(good)) - reserved < int64_t(amount)) return false;
    }
    return true;
}

// Starts from zero, so that nothing is left of an earlier plan that was not carried out; on
// failure the plan stays empty. The amounts are only noted here, and StartConstruction turns them
// into a reservation.
bool CAiConstruction::PlanCosts(uint32_t buildingType) {
    m_Planned.fill(0);
    const Costs costs = BuildingCosts(buildingType);
    if (!CanAfford(costs)) return false;
    for (const auto& [good, amount] : costs) {
        if (good < kGoodCount) m_Planned[good] += amount;
    }
    return true;
}

int32_t CAiConstruction::GetAvailableGood(uint32_t good) const {
    const int64_t reserved = good < kGoodCount ? m_Reserved[good] : 0;
    return int32_t(int64_t(Stock(good)) - reserved);
}

// --- the chief's slots ---

void CAiConstruction::OnGroupRemoved(CAiGroup* group) {
    CAiChiefBase::OnGroupRemoved(group);
    // The group's present type decides, not the kind it is listed under: one that has gone over to
    // building is counted out in OnGroupActivityChanged and must not be counted out twice. The key
    // of its activity names the good.
    if (group->GetGroupType() == CAiGroup::TYPE_GATHERING) LowerResGroups(int32_t(ConstructionGroupKey(*group)));
}

// Keeps the counts right when a group changes its work: a gatherer of good 2 sent to repair lowers
// good 2, and a group that returns to gathering raises its new good. A change from one good to
// another does both.
void CAiConstruction::OnGroupActivityChanged(CAiGroup* /*group*/, int32_t oldType, int32_t oldKey,
                                             int32_t newType, int32_t newKey) {
    if (oldType == CAiActivity::KIND_GATHER_RESSOURCE) LowerResGroups(oldKey);
    if (newType == CAiActivity::KIND_GATHER_RESSOURCE) RaiseResGroups(newKey);
}

// Narrower than the base, which takes any live figure: just live workers join the pool, so that
// warriors are not sent to gather or build. The unit production hears of the other figures too.
void CAiConstruction::OnFigureAdded(CGdFigure* figure) {
    if (!figure) return;
    if (figure->GetTask() == CGdFigure::TASK_WORKER && figure->IsAlive())
        GetGroupFactory().AddToPool(figure->GetID());
    m_UnitProduction.OnFigureAdded(*figure);
}

void CAiConstruction::OnFigureRemoved(CGdFigure* figure) {
    if (figure) m_UnitProduction.OnFigureRemoved(*figure);
}

void CAiConstruction::OnBuildingAdded(CGdBuilding* building) {
    if (!building) return;
    m_UnitProduction.OnBuildingAdded(*building);
    m_BuildingProduction.OnBuildingAdded(*building);
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (board) {
        board->Update();
        board->ScanResourcesNearBuilding(building->GetID());
    }
    const uint32_t kind = clan ? AiResourceKindOfBuilding(uint16_t(building->GetType()), clan->GetFraction()) : 0;
    if (kind == 0) return;
    // A copy: an activity's answer may end a group.
    const GroupList groups = GetGroups();
    for (const auto& [type, ref] : groups) {
        CAiGroup* group = FindGroup(ref);
        if (group && group->GetActivity() && ConstructionGroupKey(*group) == kind)
            group->GetActivity()->OnBuildingAdded(building, nullptr);
    }
}

void CAiConstruction::OnBuildingRemoved(CGdBuilding* building) {
    if (!building) return;
    CAiClan* clan = GetClan();
    const uint32_t race = clan ? clan->GetFraction() : 0;
    if (clan && building->GetType() == AiRaceMainBuildingType(race)) m_BuildingProduction.ClearOrder();
    const uint32_t kind = clan ? AiResourceKindOfBuilding(uint16_t(building->GetType()), race) : 0;
    if (kind != 0) {
        const GroupList groups = GetGroups();
        for (const auto& [type, ref] : groups) {
            CAiGroup* group = FindGroup(ref);
            if (group && group->GetActivity() && ConstructionGroupKey(*group) == kind)
                group->GetActivity()->OnBuildingRemoved(building, nullptr);
        }
    }
    m_UnitProduction.OnBuildingRemoved(*building);
    m_BuildingProduction.OnBuildingRemoved(*building);
    if (CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr)
        board->ResourceBuildings.erase(building->GetID());
}

void CAiConstruction::OnUpgradeDone(uint32_t upgrade) {
    m_UnitProduction.OnUpgradeDone(upgrade);
    m_BuildingProduction.OnUpgradeDone(upgrade);
}

// Sends at most one group per call. Free workers go first: the whole pool becomes a new repair
// group. With an empty pool, and no listed repair group at this building yet, the first suitable
// group drops its work for the repair.
void CAiConstruction::OnBuildingDamaged(CGdBuilding* building) {
    if (!building) return;
    uint32_t repairs = 0;
    // Counts by the kind a group was made with. Two listed repair groups still allow a third; with
    // three, nothing more is sent.
    for (const auto& [type, ref] : GetGroups()) {
        if (type == CAiGroup::TYPE_REPAIR) ++repairs;
    }
    if (repairs > kConstructionMostRepairs) return;
    CAiGroupFactory& factory = GetGroupFactory();
    const CGdEntityRef target = building->GetRef();
    if (factory.GetPoolSize() != 0) {
        CAiGroup& group =
            MakeGroup(std::make_unique<CAiActivityRepairBuilding>(GetClanRef(), target, 1), CAiGroup::TYPE_REPAIR, 0);
        factory.Transfer(group.GetRef(), factory.GetPoolSize());
        return;
    }
    for (const auto& [type, ref] : GetGroups()) {
        if (type != CAiGroup::TYPE_REPAIR) continue;
        const CAiGroup* group = FindGroup(ref);
        if (group && group->GetActivity() && uint32_t(group->GetActivity()->GetKey()) == building->GetID()) return;
    }
    const GroupList groups = GetGroups();
    for (const auto& [type, ref] : groups) {
        if (type == CAiGroup::TYPE_POOL) continue;
        CAiGroup* group = FindGroup(ref);
        if (!group || group->IsLockChange()) continue;
        if (type == CAiGroup::TYPE_GATHERING) {
            const auto it = m_ResGroups.find(int32_t(ConstructionGroupKey(*group)));
            if (it != m_ResGroups.end() && it->second == 0) continue;
        }
        group->SetActivity(std::make_unique<CAiActivityRepairBuilding>(GetClanRef(), target, 1),
                           CAiGroup::TYPE_REPAIR);
        return;
    }
}

int32_t CAiConstruction::OnGoodSpent(uint32_t good, uint32_t amount, uint32_t flag, uint32_t /*extra*/) {
    // With flag 1 the reservation goes together with the goods; otherwise the amount would be
    // missing from the stock and still be held back as reserved.
    if (flag == 1) Unreserve(good, amount);
    return 0;
}

void CAiConstruction::FullTechTree() {
    m_BuildingProduction.FullTechTree();
}

void CAiConstruction::AddToTechTree(uint32_t id, uint32_t upgrade) {
    m_BuildingProduction.AddToTechTree(id, upgrade);
}

void CAiConstruction::OnLoaded() {
    m_BuildingProduction.GetResource().Rebuild();
    m_BuildingProduction.GetDefense().Rebuild();
    m_BuildingProduction.GetMilitary().Rebuild();
}

void CAiConstruction::OnConstructionFinished(CGdBuilding* building) {
    if (building) m_BuildingProduction.OnConstructionFinished(*building);
}

// --- the decision ---

int32_t CAiConstruction::Decide() {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return 1;
    CAiGroupFactory& factory = GetGroupFactory();
    // Top up the groups that have a size.
    if (factory.GetPoolSize() != 0) {
        const GroupList groups = GetGroups();
        for (const auto& [type, ref] : groups) {
            if (factory.GetPoolSize() == 0) break;
            CAiGroup* group = FindGroup(ref);
            if (!group) continue;
            // A size of 0 means no fixed size. A group of size 2 with one figure gets one more,
            // even if five are free; the pool's size is the other bound.
            const uint32_t size = group->GetSizeGroup();
            if (size == 0 || group->GetFigureCount() >= size) continue;
            factory.TransferAdd(ref, std::min<uint32_t>(size - uint32_t(group->GetFigureCount()), factory.GetPoolSize()));
        }
    }
    ManageResourceGroups();
    // Constructions given up.
    const uint32_t now = ConstructionNow();
    // A value of -1 ends a record: the production is told, and the construction slot and the
    // reserved goods are given back. A value of 0 is reported to the production and then replaced
    // by the current step, and the record stays. The iterator moves on either by what erase
    // returns or by the increment, not by both.
    for (auto it = board->ConstructionRecords.begin(); it != board->ConstructionRecords.end();) {
        const uint32_t type = uint32_t(it->first);
        if (it->second == -1) {
            m_BuildingProduction.OnConstructionDropped(type);
            board->TryToBuild = board->TryToBuild >= 1 ? board->TryToBuild - 1 : 0;
            for (const auto& [good, amount] : BuildingCosts(type)) Unreserve(good, amount);
            it = board->ConstructionRecords.erase(it);
            continue;
        }
        if (it->second == 0) {
            m_BuildingProduction.OnConstructionDropped(type);
            it->second = int32_t(now);
        }
        ++it;
    }
    return ExecuteOrders();
}

// Works out how many gathering groups each good should have, ends those above that number and
// forms the missing ones. A candidate's Score starts at minus its present groups, and the wanted
// number is added to it. A negative Score is thus the number of groups too many and a positive one
// the number missing: 3 groups with 2 wanted give -1.
void CAiConstruction::ManageResourceGroups() {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return;
    CAiGroupFactory& factory = GetGroupFactory();
    const uint32_t race = clan->GetFraction();
    uint32_t u = kConstructionGroupSize;
    const std::map<int32_t, int32_t> demand = ComputeGoodsDemand();
    const bool hasMain = ConstructionHasBuilding(*clan, AiRaceMainBuildingType(race));
    // Few workers are sent out singly: 1 free worker and 1 group make 3, so u becomes 1, while 2
    // free and 1 group make 4 and keep pairs.
    if (uint64_t(factory.GetPoolSize()) + 2ull * m_TotalResourceGroups < 4) u = 1;

    struct SCandidate {
        int32_t Good;
        float Score;
    };
    std::vector<SCandidate> candidates;
    const uint32_t now = ConstructionNow();
    for (const auto& [rank, good] : board->GetRanksGood()) {
        if (rank == 0) continue;
        if (!board->IsGoodAvailable(good, true, now)) continue;
        if (!ConstructionHasBuilding(*clan, AiResourceBuildingType(uint32_t(good), race)) && !hasMain) continue;
        if (rank == 1 && demand.empty()) continue;
        candidates.push_back({good, -float(ResGroupsOf(good))});
    }
    if (candidates.empty()) return;

    const uint32_t n = uint32_t(candidates.size());
    const uint32_t free = factory.GetPoolSize();
    // The groups the free workers would make, rounded up: 5 free in pairs make 3. Less than one
    // group's worth still counts as 1, even with an empty pool.
    const uint32_t g = free < u ? 1 : free / u + (free % u != 0 ? 1 : 0);
    const uint32_t total = g + m_TotalResourceGroups;
    if (total == 0) return;
    // Each candidate is sure of one group; the surplus is what remains to be shared by weight.
    uint32_t surplus = n < total ? total - n : 0;
    const auto weightOf = [board](int32_t good) {
        const auto it = board->GetRelativeNumberGroups().find(good);
        return it == board->GetRelativeNumberGroups().end() ? 0 : it->second;
    };
    uint32_t weights = 0;
    for (const SCandidate& c : candidates) weights += uint32_t(weightOf(c.Good));

    // Takes each share out before working out the next, so that what rounding cuts off passes to
    // later goods. With 6 free in pairs and 2 groups the total is 5; two goods leave a surplus of
    // 3, and weights of 2 and 1 give k = 2, then 1. With the sure group that makes 3 and 2 wanted
    // groups. While surplus remains, even a good of weight 0 gets one more.
    for (SCandidate& c : candidates) {
        const uint32_t w = uint32_t(weightOf(c.Good));
        double x = weights != 0 ? double(surplus) * double(w) / double(weights) : 0.0;
        if (surplus != 0 && x < 1.0) x = 1.0;
        uint32_t k = uint32_t(std::trunc(x));
        const auto count = board->BaseResourceCounts.find(c.Good);
        if (count != board->BaseResourceCounts.end()) {
            // Limits the extra groups by the good's count on the blackboard: a count of 4 in pairs
            // allows 12 / 4 = 3. A count of 1 gives 0.75, cut to 0, and a cap of 0 is ignored.
            const uint32_t cap = uint32_t(std::trunc(3.0 * double(count->second) / (2.0 * double(u))));
            if (cap >= 1 && cap < k) k = cap;
        }
        c.Score = float(double(c.Score) + double(k) + 1.0);
        surplus = surplus > k ? surplus - k : 0;
        weights = weights > w ? weights - w : 0;
    }

    // Release the groups a good has too many of.
    std::vector<CGdEntityRef> released;
    // References are collected first, because a group's end comes back through OnGroupRemoved,
    // which erases from the list walked here and lowers the group count. Score rises by one per
    // group, so a good at -2 gives up two. Goods that are not candidates keep their groups.
    for (const auto& [type, ref] : GetGroups()) {
        const CAiGroup* group = FindGroup(ref);
        if (!group || group->GetActivityType() != CAiActivity::KIND_GATHER_RESSOURCE) continue;
        const int32_t key = int32_t(ConstructionGroupKey(*group));
        for (SCandidate& c : candidates) {
            if (c.Good != key || !(c.Score < 0.0f)) continue;
            c.Score += 1.0f;
            released.push_back(ref);
            break;
        }
    }
    for (const CGdEntityRef& ref : released) {
        if (CAiGroup* group = FindGroup(ref)) group->DeleteUnlessLocked();
    }

    // Form the groups a good lacks.
    for (SCandidate& c : candidates) {
        while (c.Score > 0.0f) {
            // The group is given a size of 2 even when u is 1, so Decide fills it up once workers
            // are free.
            CAiGroup& group = MakeGroup(std::make_unique<CAiActivityGatherRessource>(GetClanRef(), c.Good),
                                        CAiGroup::TYPE_GATHERING, kConstructionGroupSize);
            factory.Transfer(group.GetRef(), u);
            // Counted here, as the group is made with its activity already set;
            // OnGroupActivityChanged covers later switches.
            RaiseResGroups(c.Good);
            c.Score -= 1.0f;
        }
        if (factory.GetPoolSize() < u) break;
    }

    // Spare workers join the groups.
    if (uint64_t(clan->GetWorkerCount()) > uint64_t(board->GetRanksGood().size()) * u) {
        // With 5 ranked goods and pairs, this begins at 11 workers. One worker goes to each listed
        // group, whatever its kind, until the pool is empty.
        const GroupList groups = GetGroups();
        for (const auto& [type, ref] : groups) {
            if (factory.GetPoolSize() == 0) break;
            if (FindGroup(ref)) factory.TransferAdd(ref, 1);
        }
    }
}

// Adds up by good what the clan wants next: the building order or, without one, 200 of good 1; the
// unit order; and the unit production's own demand. In game mode 3 the special building adds 250
// of good 5. The sum also replaces GoodsDemand on the blackboard, so a call has an effect beyond
// its result.
std::map<int32_t, int32_t> CAiConstruction::ComputeGoodsDemand() {
    std::map<int32_t, int32_t> demand;
    if (m_BuildingProduction.GetType() != 0)
        AiAddCosts(m_BuildingProduction.GetToBeBuild(), m_BuildingProduction.GetType(), demand);
    else
        demand[kConstructionIdleGood] += kConstructionIdleAmount;
    if (m_UnitProduction.GetType() != 0)
        AiAddCosts(m_UnitProduction.GetToBeBuild(), m_UnitProduction.GetType(), demand);
    for (const auto& [good, amount] : m_UnitProduction.GetUnitGoodsDemand()) demand[int32_t(good)] += int32_t(amount);
    CAiClan* clan = GetClan();
    const int32_t mode = CGdRandomGenerator::HasInstance() ? CGdRandomGenerator::GetInstance().GetGameMode() : 1;
    if (clan && mode == 3 && ConstructionHasBuilding(*clan, AiRaceSpecialBuildingType(clan->GetFraction())))
        demand[kConstructionSpecialGood] += kConstructionSpecialAmount;
    if (CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr) board->GoodsDemand = demand;
    return demand;
}

// Units decide first, and a building is chosen only with enough workers and a free construction
// slot. When that test fails, a building order from an earlier round still takes part. With two
// orders the result is that of the second.
int32_t CAiConstruction::ExecuteOrders() {
    m_UnitProduction.Decide();
    const CAiClan* clan = GetClan();
    const CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return 1;
    if (m_UnitProduction.HasEnoughWorkers() && uint32_t(board->TryToBuild) < BuildingsSimultanous)
        m_BuildingProduction.Decide();
    if (m_UnitProduction.GetType() == 0 && m_BuildingProduction.GetType() == 0) return 1;
    int32_t result = 1;
    for (CAiProductionBase* order : SelectOrders()) result = ExecuteOrder(*order);
    return result;
}

// Needs at least one order, which ExecuteOrders makes sure of. The tests run in order of weight: a
// lone order, urgency, few warriors against a defense building, and last the goods. Both orders
// come back only when their costs share no good, so that neither takes what the other needs.
std::vector<CAiProductionBase*> CAiConstruction::SelectOrders() {
    CAiProductionBase& unit = m_UnitProduction;
    CAiProductionBase& building = m_BuildingProduction;
    const CAiClan* clan = GetClan();
    const CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    const CAiPersonality* personality = clan ? clan->GetPersonality() : nullptr;
    double f = personality ? double(personality->GetFactorUnitBuilding()) : 0.0;
    if (m_BuildingProduction.GetMilitary().GetNumberOfBuildings() > kConstructionManyBuildings &&
        m_BuildingProduction.GetResource().GetNumberOfBuildings() > kConstructionManyBuildings)
        f = double(float(f + kConstructionBuildingLean));
    if (unit.GetType() == 0) return {&building};
    if (building.GetType() == 0) return {&unit};
    if (building.GetRank() == CAiProductionBase::RANK_URGENT) {
        // When both are urgent the building wins, unless the unit is a special one.
        if (unit.GetRank() == CAiProductionBase::RANK_URGENT && IsSpecialUnitType(unit.GetToBeBuild())) return {&unit};
        return {&building};
    }
    if (unit.GetRank() == CAiProductionBase::RANK_URGENT) return {&unit};
    if (clan && board && uint32_t(clan->GetWarriorCount()) + clan->GetWarriorCountQueue() <= kConstructionFewWarriors &&
        building.GetType() == CAiProductionBase::TYPE_CONSTRUCT && building.GetToBeBuild() <= UINT16_MAX &&
        board->IsDefenseBuilding(uint16_t(building.GetToBeBuild())))
        return {&unit};
    std::map<int32_t, int32_t> buildingCosts;
    std::map<int32_t, int32_t> unitCosts;
    AiAddCosts(building.GetToBeBuild(), building.GetType(), buildingCosts);
    AiAddCosts(unit.GetToBeBuild(), CAiProductionBase::TYPE_UNIT, unitCosts);
    bool shared = false;
    for (const auto& [good, amount] : buildingCosts) {
        const auto other = unitCosts.find(good);
        if (amount != 0 && other != unitCosts.end() && other->second != 0) shared = true;
    }
    if (!shared) return {&building, &unit};
    if (board) {
        const auto& usedBuilding = board->GetGoodsUsedBuilding();
        const auto& usedUnits = board->GetGoodsUsedUnits();
        // The building wins if, for one good, f times the amount used on buildings is less than
        // the amount used on units. With f at 0.5 and 300 used on buildings, 200 on units let the
        // building go first (150 < 200), but 100 do not. A larger f thus favours units. Goods
        // missing from either table are skipped.
        for (int32_t good = kConstructionFirstGood; good <= kConstructionLastGood; ++good) {
            const auto b = usedBuilding.find(good);
            const auto u = usedUnits.find(good);
            if (b == usedBuilding.end() || u == usedUnits.end()) continue;
            if (f * double(uint32_t(b->second)) < double(uint32_t(u->second))) return {&building};
        }
    }
    // The losing building order is dropped, not kept waiting, so the building production has to
    // choose again.
    building.ClearOrder();
    return {&unit};
}

// Takes the id by value, because the order is cleared before the costs are looked up.
int32_t CAiConstruction::UpgradeStarted(CAiBlackboard& board, uint32_t id, uint32_t kind) {
    m_BuildingProduction.ClearOrder();
    std::map<int32_t, int32_t> used;
    AiAddCosts(id, kind, used);
    board.AddGoodsUsedBuilding(used);
    return 1;
}

// For upgrades, research and units, 1 means the command was given, while 0 leaves the order
// standing so that a later decision can try it again. Each of these checks the goods and the
// target before it changes anything.
int32_t CAiConstruction::ExecuteOrder(CAiProductionBase& order) {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return 0;
    const uint32_t id = order.GetToBeBuild();
    const uint32_t parameter = order.GetParameter();
    switch (order.GetType()) {
        case CAiProductionBase::TYPE_UPGRADE: {
            if (!CanAfford(UpgradeCosts(id)) || !CGdCommands::CheckCmdBuildingUpgrade(parameter, id)) return 0;
            m_BuildingProduction.OnConstructionStarted(CAiBuildPlan{order.GetType(), id, parameter, 0});
            CGdCommands::DoCmdBuildingUpgrade(parameter, id);
            return UpgradeStarted(*board, id, CAiProductionBase::TYPE_UPGRADE);
        }
        case CAiProductionBase::TYPE_RESEARCH: {
            const CResMain& db = CResMain::GetInstance();
            if (!db.UnitUpgradeExists(id)) return 0;
            std::set<uint32_t> buildings;
            clan->GetBuildingsOfType(buildings, db.UnitUpgradeGet(id).GetBuilding());
            if (buildings.empty()) return 0;
            const uint32_t building = *buildings.begin();
            if (!CanAfford(UnitUpgradeCosts(id)) || !CGdCommands::CheckCmdUnitUpgrade(building, id)) return 0;
            CGdCommands::DoCmdUnitUpgrade(building, id);
            return UpgradeStarted(*board, id, CAiProductionBase::TYPE_RESEARCH);
        }
        case CAiProductionBase::TYPE_UNIT: {
            Costs costs = UnitCosts(id);
            if (IsSpecialUnitType(id)) {
                // Scales the price by the clan's multiplier and cuts off the fraction: 75 at a
                // factor of 1.5 gives 112.
                const double factor = double(clan->GetUnitCountMultiplier());
                for (auto& [good, amount] : costs) amount = uint16_t(uint32_t(std::trunc(double(amount) * factor)));
            }
            if (!CanAfford(costs)) return 0;
            CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
            // The parameter is the id of the producing entity, which may have gone since the order
            // was made.
            if (!admin.Exists(parameter)) return 0;
            CGdEntity* entity = admin.GetEntity(parameter);
            auto* production = entity ? static_cast<CGdAspectUnitProductionRTS*>(
                                            entity->GetAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS))
                                      : nullptr;
            if (!production || production->GetQueueLength() != 0) return 0;
            const CResMain& db = CResMain::GetInstance();
            if (!db.UnitRTSExists(id) || !production->CanProduceUnit(db.UnitGetRTS(id))) {
                board->UpdatePossibleUnits();
                return 0;
            }
            production->ProduceUnit(CResUnitID(id, 2), 0);
            m_UnitProduction.ClearOrder();
            if (AiIsSpecialUnit(id)) m_UnitProduction.SetTitanFlag(1);
            std::map<int32_t, int32_t> used;
            AiAddCosts(id, CAiProductionBase::TYPE_UNIT, used);
            board->AddGoodsUsedUnits(used);
            m_UnitProduction.OnUnitOrdered(id);
            return 1;
        }
        case CAiProductionBase::TYPE_CONSTRUCT: {
            // A missing main building goes its own way, because TryConstruct can first put up a
            // resource building for a good that is short.
            const uint32_t main = AiRaceMainBuildingType(clan->GetFraction());
            if (id == main && !ConstructionHasBuilding(*clan, main)) return TryConstruct(order);
            if (!PlanCosts(id)) return 0;
            const int32_t result = AssignConstruction(CAiBuildPlan{order.GetType(), id, parameter, 0});
            if (result == 1) m_BuildingProduction.ClearOrder();
            return result;
        }
        default:
            return 0;
    }
}

// Tries the ordered building or, where a good falls short whose resource building the clan lacks,
// such a resource building instead. The order is then left standing here, so that the original
// building can follow later. If goods are short and there is no such building to put up, the plan
// is emptied and nothing starts.
int32_t CAiConstruction::TryConstruct(CAiProductionBase& order) {
    CAiClan* clan = GetClan();
    if (!clan) return 0;
    const uint32_t race = clan->GetFraction();
    m_Planned.fill(0);
    bool all = true;
    std::map<uint32_t, uint32_t> shortfalls;
    for (const auto& [good, amount] : BuildingCosts(order.GetToBeBuild())) {
        const int64_t reserved = good < kGoodCount ? m_Reserved[good] : 0;
        if (int64_t(Stock(good)) - reserved < int64_t(amount)) {
            all = false;
            const uint32_t type = AiResourceBuildingType(good, race);
            if (!ConstructionHasBuilding(*clan, type) && m_BuildingProduction.HasTreeEntry(type))
                shortfalls.emplace(amount - Stock(good), type);
        }
        if (good < kGoodCount) m_Planned[good] += amount;
    }
    if (!shortfalls.empty()) {
        m_Planned.fill(0);
        for (const auto& [shortfall, type] : shortfalls) {
            const CAiBuildPlan plan{CAiBuildPlan::KIND_CONSTRUCT, type, 0, 0};
            // Takes the first type that is affordable, in the tech tree and not in build yet;
            // PlanCosts fills m_Planned from zero for each one tried.
            if (PlanCosts(type) && m_BuildingProduction.HasTreeEntry(type) &&
                m_BuildingProduction.GetInBuild(plan) == 0) {
                AssignConstruction(plan);
                return 1;
            }
        }
        return 0;
    }
    if (all) {
        const CAiBuildPlan plan{order.GetType(), order.GetToBeBuild(), order.GetParameter(), 0};
        // A building already under way has met the order, which is cleared so that it is not
        // started a second time.
        if (m_BuildingProduction.GetInBuild(plan) != 0) {
            m_BuildingProduction.ClearOrder();
            return 1;
        }
        const int32_t result = AssignConstruction(plan);
        if (result == 1) m_BuildingProduction.ClearOrder();
        return result;
    }
    m_Planned.fill(0);
    return 0;
}

// Gives the construction to workers. PlanCosts or TryConstruct has to fill m_Planned for the same
// building just before, because StartConstruction reserves whatever stands there. Without a free
// construction slot nothing happens.
int32_t CAiConstruction::AssignConstruction(const CAiBuildPlan& plan) {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board || uint32_t(board->TryToBuild) >= BuildingsSimultanous) return 0;
    int32_t result = 0;
    // A gathering group builds it first.
    const GroupList groups = GetGroups();
    for (const auto& [type, ref] : groups) {
        if (type == CAiGroup::TYPE_POOL) continue;
        CAiGroup* group = FindGroup(ref);
        if (!group || group->IsLockChange()) continue;
        // The group's key is looked up as a good, and the group is taken only while that good has
        // at least one gathering group. The switch to building then lowers the count through
        // OnGroupActivityChanged.
        const auto count = m_ResGroups.find(int32_t(ConstructionGroupKey(*group)));
        if (count == m_ResGroups.end() || count->second < 1) continue;
        std::unique_ptr<CAiActivity> activity = StartConstruction(plan);
        if (!activity) return 0;
        result = group->SetActivity(std::move(activity), CAiGroup::TYPE_CONSTRUCTION);
        break;
    }
    // And a new group, when workers are free and no good is short.
    uint64_t shortSteps = 0;
    for (const auto& [good, state] : board->GoodsShortage) shortSteps += state.Step;
    // Needs at least three free workers, so that one or more stay in the pool after two have
    // moved. A good listed with Step 0 does not hold this back.
    if (GetGroupFactory().GetPoolSize() > 2 && shortSteps == 0) {
        std::unique_ptr<CAiActivity> activity = StartConstruction(plan);
        if (!activity) return 0;
        CAiGroup& group = MakeGroup(std::move(activity), CAiGroup::TYPE_CONSTRUCTION, 0);
        GetGroupFactory().Transfer(group.GetRef(), 2);
        result = 1;
    }
    return result;
}

// Makes the activity first, so that a refusal takes no slot and reserves nothing; the building
// order is then dropped, as it cannot be placed.
std::unique_ptr<CAiActivity> CAiConstruction::StartConstruction(const CAiBuildPlan& plan) {
    std::unique_ptr<CAiActivity> activity = MakeConstructActivity(uint16_t(plan.Id));
    if (!activity) {
        m_BuildingProduction.ClearOrder();
        return nullptr;
    }
    if (CAiClan* clan = GetClan()) {
        if (CAiBlackboard* board = clan->GetBlackboard()) ++board->TryToBuild;
    }
    m_BuildingProduction.OnConstructionStarted(plan);
    // Moves the plan over and empties it, so that a second start from AssignConstruction for the
    // same plan does not reserve the goods twice.
    for (uint32_t i = 0; i < kGoodCount; ++i) m_Reserved[i] += m_Planned[i];
    m_Planned.fill(0);
    return activity;
}

// Resource buildings are sorted out first, then defense buildings of a clan with defense zones,
// then the rest. Such a defense building needs a zone of the defense area category without a
// tower; if there is none, the answer is null and StartConstruction drops the order. Without zones
// or a personality it is built like a normal building.
std::unique_ptr<CAiActivity> CAiConstruction::MakeConstructActivity(uint16_t buildingType) {
    CAiClan* clan = GetClan();
    if (!clan) return nullptr;
    const CGdEntityRef& ref = GetClanRef();
    if (AiResourceKindOfBuilding(buildingType, clan->GetFraction()) != 0)
        return std::make_unique<CAiActivityConstructBuildingResource>(ref, buildingType, 0);
    const CAiPersonality* personality = clan->GetPersonality();
    if (AiIsDefenseBuildingType(buildingType) && personality && !personality->DefenseZones().empty()) {
        for (const auto& [zone, guard] : personality->DefenseZones()) {
            if (zone.Category == CGdEntity::CATEGORY_DEFENSE_AREA &&
                (guard.Tower.Category == 0 || guard.Tower.ID == 0))
                return std::make_unique<CAiActivityConstructBuildingDefense>(ref, buildingType, 1);
        }
        return nullptr;
    }
    return std::make_unique<CAiActivityConstructBuildingNormal>(ref, buildingType, 1);
}

// --- records ---

void CAiConstruction::Crc(CBaseStreamOutput& checksum) const {
    // The values go in without names or lengths, so their order is part of the result. A good
    // whose count has fallen to 0 is still in m_ResGroups and still counts.
    CAiChiefBase::Crc(checksum);
    checksum << BuildingsSimultanous;
    m_BuildingProduction.Crc(checksum);
    m_UnitProduction.Crc(checksum);
    for (uint32_t amount : m_Planned) checksum << amount;
    for (uint32_t amount : m_Reserved) checksum << amount;
    checksum << m_TotalResourceGroups;
    for (const auto& [good, count] : m_ResGroups) checksum << good << count;
}

void CAiConstruction::Dump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    CAiChiefBase::Crc(crc);
    out << "# CAiConstruction #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CAiChiefBase::Dump(out);
    out << "# CAiConstruction #\n";
    out << "Buildings Simultanous: " << unsigned(BuildingsSimultanous) << "\n";
    m_BuildingProduction.Dump(out);
    m_UnitProduction.Dump(out);
    const auto goods = [&out](const char* label, const GoodsArray& amounts) {
        out << label << unsigned(kGoodCount) << "\n";
        for (uint32_t amount : amounts) out << "\t Amount : " << unsigned(amount) << "\n";
    };
    goods("m_aPlanedGoodsAmount size: ", m_Planned);
    goods("m_aReservedGoodsAmount size: ", m_Reserved);
    out << "TotalRessourceGroups : " << unsigned(m_TotalResourceGroups) << "\n";
    out << "m_mResGroups size: " << unsigned(m_ResGroups.size()) << "\n";
    for (const auto& [good, count] : m_ResGroups) out << "\t Good : " << int(good) << "\t Amount : " << unsigned(count);
    out << "# \\CAiConstruction #\n";
}

// Has to mirror the loading constructor: base, building production, unit production, then this
// class's own part in mode 2. Each goods array carries its length in front, which loading compares
// with its own and throws if they differ.
void CAiConstruction::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CAiChiefBase::Save(out, mode, links);
    m_BuildingProduction.Save(out, mode, links);
    m_UnitProduction.Save(out, mode, links);
    if (mode != 2) return;
    out << kConstructionVersion;
    out << kGoodCount;
    for (uint32_t amount : m_Planned) out << amount;
    out << kGoodCount;
    for (uint32_t amount : m_Reserved) out << amount;
    out << m_TotalResourceGroups << uint32_t(m_ResGroups.size());
    for (const auto& [good, count] : m_ResGroups) out << good << count;
    if (links) links->SaveSinkInfo(static_cast<const CAiGroupListener*>(this), kConstructionSaveSink);
}
