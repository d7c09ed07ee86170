/*
 * Chooses the next building or upgrade for a clan's resource economy and hands it back as a plan,
 * where Id 0 means that nothing is to be built. Decide sorts the flat tree by rank and runs the
 * population step, which can yield a plan, end the decision, or pass on to the weighted choice
 * among the other buildings. Both steps read the clan, its blackboard and the same tree without
 * testing them, so they rely on the check at the top of Decide.
 */
#include "AiResourceBuilding.h"

#include <algorithm>
#include <set>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiContractorWorld.h"
#include "AiInfluenceMapResource.h"
#include "AiRaceTables.h"
#include "AiTechTree.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdBuilding.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"
#include "ResMain.h"

CAiResourceBuilding::CAiResourceBuilding(const CGdEntityRef& clan) : CAiBuildingContractor(clan) {
    m_Name = "Resource";
    m_Tree = std::make_unique<CAiTechTree>();
}

CAiResourceBuilding::CAiResourceBuilding(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CAiBuildingContractor(clan, in, mode, links) {
    LoadFlatTree(in, mode, links);
}

void CAiResourceBuilding::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    // The base record goes first and the tree after it, the order in which the loading constructor
    // reads them.
    CAiBuildingContractor::Save(out, mode, links);
    SaveFlatTree(out, mode, links);
}

CAiBuildPlan CAiResourceBuilding::Decide() {
    if (!m_Tree || !GetBlackboard()) return CAiBuildPlan();
    static_cast<CAiTechTree&>(*m_Tree).SortByRank();
    bool stop = false;
    const CAiBuildPlan plan = DecidePopulation(stop);
    if (stop || plan.Id != 0) return plan;
    return DecideWeighted();
}

CAiBuildPlan CAiResourceBuilding::DecidePopulation(bool& stop) {
    const CAiClan& clan = *GetClan();
    const auto& tree = static_cast<const CAiTechTree&>(*m_Tree);
    const double limit = double(float(clan.GetWarriorLimit()));
    const uint32_t warriors = uint32_t(clan.GetWarriorCount()) + clan.GetWarriorCountQueue();
    // A limit of 0 goes on. Otherwise the step needs a limit below 100 that is more than 60
    // percent used, queued warriors included: with limit 50, 31 warriors (0.62) go on and 30 do
    // not.
    if (limit != 0.0 && !(double(warriors) / limit > 0.6 && limit < 100.0)) return CAiBuildPlan();

    const int32_t mode = AiGameMode();
    const uint32_t most = mode == 2 || mode == 3 ? 6 : 5;
    const uint16_t population = AiRacePopulationBuildingType(clan.GetFraction());
    bool hasUpgrade = false;
    uint32_t firstUpgrade = 0;
    const auto& records = CResMain::GetInstance().GetBuildingsRTS();
    auto record = records.find(population);
    // The first upgrade in the building's record is the one considered. Without a record or
    // upgrades upg stays 0 and no upgrade is planned.
    if (record != records.end() && !record->second.GetUpgrades().empty()) {
        hasUpgrade = true;
        firstUpgrade = record->second.GetUpgrades().front().GetID();
    }
    uint32_t pop = 0;
    uint32_t upg = 0;
    for (const CAiTechTreeData& entry : tree.GetEntries()) {
        // A type under construction is passed over, so no second population building starts beside
        // it. InBuild is therefore 0 in the test below.
        if (entry.IsRemoved() || entry.InBuild != 0) continue;
        if (entry.Id == population && entry.Number + entry.InBuild < most) pop = population;
        if (hasUpgrade && entry.Id == firstUpgrade) upg = firstUpgrade;
    }
    if (pop == 0 && upg == 0) return CAiBuildPlan();

    std::set<uint32_t> own;
    if (pop != 0) clan.GetBuildingsOfType(own, uint16_t(pop));
    bool busy = false;
    bool unfinished = false;
    uint32_t upgradable = 0;
    for (uint32_t id : own) {
        const CGdBuilding* building = AiLivingBuilding(id);
        if (!building) continue;
        if (!building->IsBuilt()) {
            unfinished = true;
        } else if (const CGdAspectBuildingUpgrade* upgrades = AiUpgradeAspectOf(*building)) {
            if (upgrades->GetRunningUpgrader() != 0)
                busy = true;
            else if (!upgrades->HasUpgrade(upg))
                ++upgradable;
        }
    }
    // A running upgrade outranks an unfinished building: stop makes Decide return without weighing
    // the resource buildings.
    if (busy) {
        stop = true;
        return CAiBuildPlan();
    }
    // An unfinished population building holds back this step alone; the weighted choice still
    // runs.
    if (unfinished) return CAiBuildPlan();
    // Upgrading a finished building is preferred to putting up another one.
    if (upgradable > 0 && upg != 0) return PlanUpgrade(upg);
    if (pop != 0) return PlanConstruction(pop);
    return CAiBuildPlan();
}

CAiBuildPlan CAiResourceBuilding::DecideWeighted() {
    CAiClan& clan = *GetClan();
    CAiBlackboard& board = *clan.GetBlackboard();
    auto& tree = static_cast<CAiTechTree&>(*m_Tree);
    tree.SortByRank();
    const uint32_t race = clan.GetFraction();
    const uint16_t population = AiRacePopulationBuildingType(race);
    const int32_t mode = AiGameMode();
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();

    // Ascending weight; a weight met again keeps the earlier candidate.
    std::map<float, CAiBuildPlan> candidates;
    for (const CAiTechTreeData& entry : tree.GetEntries()) {
        // The population building belongs to the step before, and a type under construction waits
        // until that is done.
        if (entry.IsRemoved() || entry.Id == population || entry.Upgrade != 0 || entry.InBuild > 0) continue;
        const int32_t kind = int32_t(AiResourceKindOfBuilding(uint16_t(entry.Id), race));
        if (board.CheckGoodShortage(kind) != 1) continue;
        const CAiBuildPlan plan = PlanConstruction(entry.Id);
        if (plan.Id == 0) continue;

        int32_t limit = 500;
        float ratio = 0.0f;
        const uint32_t players =
            admin.GetCategoryCount(CGdEntity::CATEGORY_CLAN) + admin.GetCategoryCount(CGdEntity::CATEGORY_PLAYER);
        // Mode 1 keeps the amount limit of 500 and a ratio of 0. In other modes 12 deposits of the
        // good for 4 players give a ratio of 3, and the amount limit rises to 2000. Testing
        // players also guards the division.
        if (mode != 1 && players > 0) {
            const auto& deposits = CAiInfluenceMapResource::Instance().GetDepositCounts();
            auto found = deposits.find(kind);
            if (found != deposits.end() && found->second > 0) {
                ratio = float(double(found->second) / double(players));
                limit = 2000;
            }
        }
        // The ratio matters only above 2: 3 deposits for 4 players give 0.75, and the threshold
        // stays 2.
        const double threshold = std::max(double(ratio), 2.0);
        auto count = board.BaseResourceCounts.find(kind);
        const bool few = count == board.BaseResourceCounts.end() || double(count->second) < threshold;
        auto amount = board.BaseResourceAmounts.find(kind);
        const bool low = amount == board.BaseResourceAmounts.end() || amount->second < limit;

        float weight = 1.0f;
        if (mode == 1 || mode == 2) {
            // In these modes supply is just a filter: a type already owned is dropped when its
            // good is neither few nor low, and the others start from weight 1.
            if (entry.Number > 0 && !few && !low) continue;
        } else {
            // Few and low together give 0.5 * 0.2 = 0.1. An owned type whose good is neither ends
            // at 50 * 50 = 2500, and one not yet owned stays at 1.
            if (few)
                weight = 0.5f;
            else if (entry.Number > 0)
                weight = 50.0f;
            if (low)
                weight = float(double(weight) * 0.2);
            else if (entry.Number > 0)
                weight = float(double(weight) * 50.0);
        }
        auto demand = board.GoodsDemand.find(kind);
        // Dividing favours the good in greater demand, since the smallest weight wins: demand 4
        // turns 1.0 into 0.25.
        if (demand != board.GoodsDemand.end()) weight = float(double(weight) / double(demand->second));
        // At rank 4 the factor is 0.25 with none owned and 2.25 with two, so owned buildings soon
        // count for more than rank.
        weight = float(double(weight) * (1.0 / double(float(entry.Rank)) + double(float(entry.Number))));
        // Zero and negative weights must stay out, because they would come first in the ascending
        // map and win.
        if (weight > 0.0f) candidates.emplace(weight, plan);
    }
    return candidates.empty() ? CAiBuildPlan() : candidates.begin()->second;
}
