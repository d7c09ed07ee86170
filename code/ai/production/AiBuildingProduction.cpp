/*
 * Turns three separate build proposals into at most one order per pass for a clan. Both the event
 * handlers and the tree filling pick a contractor by building type, so a building and its upgrades
 * are counted in one place. Decide asks the military contractor first, lets a missing main
 * building through at once, and otherwise gathers counts, clan parameters and a random draw into
 * one struct for Arbitrate. Arbitrate works from that struct alone, and Decide writes its choice
 * unless the rank is 0. The trees must be filled, or loaded from a record, before the bookkeeping
 * calls mean anything.
 */
#include "AiBuildingProduction.h"

#include <algorithm>
#include <set>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiContractorWorld.h"
#include "AiDataStore.h"
#include "AiPersonality.h"
#include "AiRaceTables.h"
#include "AiTechTree.h"
#include "BaseStream.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "ResMain.h"

namespace {

enum EAiProductionRoute { AI_ROUTE_RESOURCE, AI_ROUTE_DEFENSE, AI_ROUTE_MILITARY };

// By the clan's blackboard; a clan without one (deactivated) by its race's tables, which the blackboard
// reads.
EAiProductionRoute AiProductionRouteOf(uint32_t type, const CAiClan* clan) {
    // Military is also the fallback for a missing clan, so a caller gets a contractor in every
    // case.
    if (!clan) return AI_ROUTE_MILITARY;
    const uint16_t building = uint16_t(type);
    // Tables and blackboard take 16-bit types. Without this test a larger id would be cut down and
    // match a different building, as 65537 would become 1.
    if (type > UINT16_MAX) return AI_ROUTE_MILITARY;
    if (const CAiBlackboard* board = clan->GetBlackboard()) {
        if (board->IsResourceBuilding(building)) return AI_ROUTE_RESOURCE;
        return board->IsDefenseBuilding(building) ? AI_ROUTE_DEFENSE : AI_ROUTE_MILITARY;
    }
    const uint32_t race = clan->GetFraction();
    if (building == AiRaceStoneBuildingType(race) || building == AiRaceSilverBuildingType(race) ||
        building == AiRaceLenyaBuildingType(race) || building == AiRacePopulationBuildingType(race))
        return AI_ROUTE_RESOURCE;
    return building == AiRaceDefenseBuildingType(race) ? AI_ROUTE_DEFENSE : AI_ROUTE_MILITARY;
}

// Counts distinct building ids. The type is cut to 16 bits, so a caller with a wider id has to
// check its range first.
size_t AiProductionCountOfType(const CAiClan& clan, uint32_t type) {
    std::set<uint32_t> buildings;
    clan.GetBuildingsOfType(buildings, uint16_t(type));
    return buildings.size();
}

}  // namespace

CAiBuildingProduction::CAiBuildingProduction(const CGdEntityRef& clan)
    : CAiProductionBase(clan), m_Resource(clan), m_Military(clan), m_Defense(clan) {
    // Runs in the body because the trees it fills belong to the contractors, which the initialiser
    // list has just constructed.
    FillTrees();
}

CAiBuildingProduction::CAiBuildingProduction(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links)
    : CAiProductionBase(clan, in, mode, links),
      m_Resource(clan, in, mode, links),
      m_Military(clan, in, mode, links),
      m_Defense(clan, in, mode, links) {}

void CAiBuildingProduction::FillTrees() {
    CAiClan* clan = GetClan();
    if (!clan) return;
    const uint32_t race = clan->GetFraction();
    const std::string name = clan->GetName();
    const CAiDataStore& store = CAiDataStore::Instance();
    // The flag tells the two kinds of id apart: 0 for a building, 1 for an upgrade, as in the tree
    // keys.
    const auto excluded = [&](uint32_t id, int32_t flag) {
        return store.HasTechTreeEntry(name, int32_t(id), flag) != 0;
    };
    const CAiBlackboard* board = clan->GetBlackboard();
    // Collects the requirement edges of the military buildings over the whole loop. Trunks can
    // only be made once it is complete, hence the single BuildTrunks call at the end.
    CAiMilitaryBuilding::Graph graph;
    for (const auto& [type, record] : CResMain::GetInstance().GetBuildingsRTS()) {
        if (record.GetFaction() != race || !store.IsBuildingAllowed(record)) continue;
        const EAiProductionRoute route = AiProductionRouteOf(type, clan);
        // The clan's exclusions are not tested on this route, because BuildTrunks removes the
        // excluded entries itself after the trunks are made.
        if (route == AI_ROUTE_MILITARY) {
            m_Military.AddBuilding(uint16_t(type), record, graph);
            continue;
        }
        // Leaving here also skips the upgrade loop below, so an excluded building takes its
        // upgrades with it.
        if (excluded(type, 0)) continue;
        uint32_t rank = 0;
        if (route == AI_ROUTE_RESOURCE) {
            const uint32_t kind = AiResourceKindOfBuilding(uint16_t(type), race);
            if (kind != 0 && board) {
                // The building inherits the rank of the first listed good that matches its
                // resource kind. If the list holds 3 paired with that kind, the entry gets rank 3;
                // without a match or a blackboard it keeps 0.
                for (const auto& [goodRank, good] : board->GetRanksGood()) {
                    if (uint32_t(good) != kind) continue;
                    rank = uint32_t(goodRank);
                    break;
                }
            }
        }
        CAiTechTreeBase& tree = route == AI_ROUTE_RESOURCE ? *m_Resource.GetTree() : *m_Defense.GetTree();
        tree.SetEntry(type, 0, rank);
        for (const CResBuildingUpgrade& upgrade : record.GetUpgrades())
            if (!excluded(upgrade.GetID(), 1)) tree.SetEntry(upgrade.GetID(), 1, 0);
    }
    m_Military.BuildTrunks(graph);
}

// --- records ---

void CAiBuildingProduction::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CAiProductionBase::Save(out, mode, links);
    m_Resource.Save(out, mode, links);
    m_Military.Save(out, mode, links);
    m_Defense.Save(out, mode, links);
}

// Feeds the same parts in the same order as Save; a changed order changes the checksum.
void CAiBuildingProduction::Crc(CBaseStreamOutput& checksum) const {
    CAiProductionBase::Crc(checksum);
    m_Resource.Crc(checksum);
    m_Military.Crc(checksum);
    m_Defense.Crc(checksum);
}

// --- routing ---

CAiBuildingContractor& CAiBuildingProduction::ContractorOf(uint32_t buildingType) {
    switch (AiProductionRouteOf(buildingType, GetClan())) {
        case AI_ROUTE_RESOURCE:
            return m_Resource;
        case AI_ROUTE_DEFENSE:
            return m_Defense;
        default:
            return m_Military;
    }
}

const CAiBuildingContractor& CAiBuildingProduction::ContractorOf(uint32_t buildingType) const {
    // The other overload only selects a member and changes nothing, so casting const away here
    // leaves the object as it was.
    return const_cast<CAiBuildingProduction*>(this)->ContractorOf(buildingType);
}

uint32_t CAiBuildingProduction::TypeOfPlan(const CAiBuildPlan& plan) {
    if (plan.Kind != CAiBuildPlan::KIND_UPGRADE) return plan.Id;
    const CGdBuilding* building = AiLivingBuilding(plan.Entity);
    return building ? building->GetType() : 0;
}

uint32_t CAiBuildingProduction::TypeOf(uint32_t id, uint32_t upgrade) {
    if (upgrade == 0) return id;
    // Searches the table instead of demanding the record, so that an unknown upgrade id ends as
    // type 0.
    const auto& upgrades = CResMain::GetInstance().GetBuildingUpgrades();
    const auto found = upgrades.find(id);
    return found != upgrades.end() ? found->second.GetBuilding() : 0;
}

void CAiBuildingProduction::OnConstructionStarted(const CAiBuildPlan& plan) {
    // The type only selects the contractor. The entry itself is keyed by the plan's own id, with 1
    // for an upgrade and 0 for everything else.
    ContractorOf(TypeOfPlan(plan))
        .OnConstructionStarted(plan.Id, plan.Kind == CAiBuildPlan::KIND_UPGRADE ? 1 : 0);
}

void CAiBuildingProduction::OnConstructionDropped(uint32_t buildingType) {
    ContractorOf(buildingType).OnConstructionDropped(buildingType, 0);
}

void CAiBuildingProduction::OnConstructionFinished(const CGdBuilding& building) {
    ContractorOf(building.GetType()).OnConstructionFinished(building);
}

bool CAiBuildingProduction::HasTreeEntry(uint32_t buildingType) const {
    return ContractorOf(buildingType).HasEntry(buildingType, 0);
}

uint32_t CAiBuildingProduction::GetInBuild(const CAiBuildPlan& plan) const {
    return ContractorOf(TypeOfPlan(plan))
        .GetInBuild(plan.Id, plan.Kind == CAiBuildPlan::KIND_UPGRADE ? 1 : 0);
}

void CAiBuildingProduction::OnJoined(uint32_t id, uint32_t upgrade) {
    ContractorOf(TypeOf(id, upgrade)).OnJoined(id, upgrade);
}

void CAiBuildingProduction::FullTechTree() {
    m_Resource.EnableAll();
    m_Defense.EnableAll();
    m_Military.EnableAll();
}

CAiTechTreeData* CAiBuildingProduction::AddToTechTree(uint32_t id, uint32_t upgrade) {
    // An upgrade's entry lives with the contractor of its building.
    return ContractorOf(TypeOf(id, upgrade)).OpenEntry(id, upgrade);
}

// --- events ---

void CAiBuildingProduction::OnBuildingAdded(CGdBuilding& building) {
    OnJoined(building.GetType(), 0);
    // Upgrades already on the building are entered along with it, each under its own id. A
    // building without the upgrade aspect adds just itself.
    if (const CGdAspectBuildingUpgrade* upgrades = AiUpgradeAspectOf(building))
        for (const auto& [id, status] : upgrades->GetUpgrades()) OnJoined(id, 1);
}

void CAiBuildingProduction::OnBuildingRemoved(CGdBuilding& building) {
    // Looked up once and used for the upgrades too, since their entries live with the contractor
    // of the building's type.
    CAiBuildingContractor& contractor = ContractorOf(building.GetType());
    contractor.OnBuildingLost(building.GetType(), 0, (building.GetFlags() & CGdBuilding::FLAG_BUILT) != 0);
    if (const CGdAspectBuildingUpgrade* upgrades = AiUpgradeAspectOf(building))
        for (const auto& [id, status] : upgrades->GetUpgrades())
            if (status == CGdAspectBuildingUpgrade::STATUS_FINISHED) contractor.OnBuildingLost(id, 1, true);
}

void CAiBuildingProduction::OnUpgradeDone(uint32_t upgradeId) {
    OnJoined(upgradeId, 1);
}

// --- arbitration ---

void CAiBuildingProduction::Decide() {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return;
    const uint32_t race = clan->GetFraction();

    // Asked before the others because its plan alone can settle the pass. When it does, the
    // resource and defense contractors are not asked at all and no random number is drawn.
    const CAiBuildPlan military = m_Military.Decide();
    // The main building comes first, even over a pending order.
    const uint16_t main = AiRaceMainBuildingType(race);
    if (military.Id != 0 && military.Id == main && AiProductionCountOfType(*clan, main) == 0) {
        Write(military, RANK_URGENT);
        return;
    }
    const CAiBuildPlan resource = m_Resource.Decide();
    const CAiBuildPlan defense = m_Defense.Decide();

    // With the limit at 4, the flag goes up from the fifth building on. Nothing here lowers it
    // again.
    if (m_Military.GetConstructsBuilt() > kMilitaryBuiltForFlag) board->SetFlag(kMilitaryBuiltFlag, 1);

    SArbitration a;
    a.Military = military;
    a.Resource = resource;
    a.Defense = defense;
    a.MilitaryCount = m_Military.GetNumberOfBuildings() + m_Military.GetPlanned();
    // Drawn on every pass that gets this far, even when Arbitrate decides without it. Drawing it
    // only on demand would shift the numbers that later users of the shared generator receive.
    a.Draw = CGdRandomGenerator::GetInstance().GetRandom().Next(100);
    const CAiPersonality* personality = clan->GetPersonality();
    a.Offensive = personality ? personality->GetParameter(CAiDataStore::ConstructionOffensive)
                              : CAiPersonality::kNoValue;
    // An id too wide for a building type gets kind 0, which Arbitrate accepts without weighing
    // workers or counts.
    a.ResourceKind = resource.Id > UINT16_MAX ? 0 : AiResourceKindOfBuilding(uint16_t(resource.Id), race);
    // Asked with upgrade 0 whatever the plan's kind. Arbitrate reads these two values only after
    // it has found the plan to be a construction.
    a.ResourceNumber = m_Resource.GetNumber(resource.Id, 0);
    a.ResourceInBuild = m_Resource.GetInBuild(resource.Id, 0);
    a.ResourceBuildings = m_Resource.GetNumberOfBuildings();
    a.PopulationBuildings = uint32_t(AiProductionCountOfType(*clan, AiRacePopulationBuildingType(race)));
    a.Workers = clan->GetWorkerCount();
    a.PossibleUnits = board->PossibleUnits.size();
    a.Pending = HasOrder();
    a.DefenseBuildings =
        defense.Id != 0 && defense.Id <= UINT16_MAX ? AiProductionCountOfType(*clan, defense.Id) : 0;
    a.DefenseZones = personality ? personality->DefenseZones().size() : 0;
    a.GameMode = AiGameMode();
    const SChoice choice = Arbitrate(a);
    // With rank 0 nothing is written, so an order that is already pending stays untouched.
    if (choice.Rank != 0) Write(choice.Plan, choice.Rank);
}

CAiBuildingProduction::SChoice CAiBuildingProduction::Arbitrate(const SArbitration& a) {
    const CAiBuildPlan& resource = a.Resource;
    if (resource.Id != 0) {
        // Taken at once, even over a pending order, and without a look at the other two plans.
        if (a.ResourceKind == 0) return {resource, RANK_NORMAL};
        // While one of this type is in build, the resource plan is passed over and military and
        // defense get their turn.
        if (resource.Kind == CAiBuildPlan::KIND_CONSTRUCT && a.ResourceInBuild == 0) {
            const double half = double(a.Workers) * 0.5;
            // The difference wraps as unsigned when there are more population buildings than resource ones.
            const double wanted = double(float(a.ResourceBuildings - a.PopulationBuildings)) * 2.0 + 4.0;
            // The first building of a type needs no workers. Later ones need at least three
            // possible units as well as the worker count.
            if (a.ResourceNumber == 0 || (a.PossibleUnits > 2 && wanted <= half))
                return {resource, RANK_NORMAL};
        }
    }
    // Resource plans were weighed above and may replace a pending order; defense and ordinary
    // military plans may not.
    if (a.Pending) return {};
    // With 2 defense zones, 12 standing defense buildings are enough to prefer the military plan.
    // Without a military plan the defense plan stays in the running below.
    if (a.Defense.Id != 0 && a.Defense.Kind == CAiBuildPlan::KIND_CONSTRUCT &&
        a.DefenseBuildings >= a.DefenseZones + kDefenseBuildingsBeyondZones && a.Military.Id != 0)
        return {a.Military, RANK_NORMAL};
    if (a.Offensive != kNoDefenseOffensive) {
        // Taken as unsigned: an unconfigured parameter (negative) is above every draw.
        const uint32_t threshold = std::max(uint32_t(a.Offensive), kMinDefenseThreshold);
        // Holds defense back while the army's base is small: fewer than 4 military buildings,
        // built or planned, in mode 3, otherwise fewer than 3 possible units. It applies only if
        // there is a military plan to take instead.
        const bool hold = (a.GameMode == 3 ? a.MilitaryCount < 4 : a.PossibleUnits < 3) && a.Military.Id != 0;
        if (a.Defense.Id != 0 && !hold && a.Draw >= threshold) return {a.Defense, RANK_NORMAL};
    }
    // Also reached when defense lost the draw. If there is no military plan either, the pass ends
    // without an order.
    if (a.Military.Id != 0) return {a.Military, RANK_NORMAL};
    return {};
}
