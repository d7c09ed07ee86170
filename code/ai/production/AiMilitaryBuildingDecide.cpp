/*
 * Picks a clan's next building, building upgrade or unit upgrade. Decide puts a missing main
 * building first, then the Demonic race's own chain, then a trunk of the tree, and has one of
 * three step walkers find the step to plan in that trunk. ChooseResearch has the last word and
 * replaces that plan when it finds an upgrade. Trunk states and m_Strategy are changed along the
 * way, so one call shapes what the next one considers.
 */
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiContractorWorld.h"
#include "AiDataStore.h"
#include "AiMilitaryBuilding.h"
#include "AiPersonality.h"
#include "AiRaceTables.h"
#include "AiTechTreeBranching.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdBuilding.h"
#include "GdRandomGenerator.h"
#include "ResMain.h"

namespace {

using AiDecideTrunk = CAiTechTreeBranching::CAiTechTreeTrunk;
using AiDecideEntry = CAiTechTreeBranching::CAiTechTreeBranchData;

constexpr uint32_t kAiDecideDemonic = 9;
constexpr uint32_t kAiDecideGoodA = 1;
constexpr uint32_t kAiDecideGoodB = 4;
constexpr uint32_t kAiDecideGoodLow = 500;
constexpr uint32_t kAiDecideGoodATopUp = 2000;
constexpr uint32_t kAiDecideGoodBTopUp = 1000;
constexpr int32_t kAiDecideConstructionOffensive = 3;

bool AiDecideUsable(const AiDecideEntry& entry) {
    return entry.Id != 0 && !entry.IsRemoved();
}

// Walks the steps to the first that is neither built nor being built.
bool AiDecideNextStep(const CAiTechTreeBranching& tree, AiDecideTrunk& trunk, uint32_t state, AiDecideEntry& step) {
    for (const auto& key : trunk.Steps) {
        const AiDecideEntry entry = tree.GetBranchEntry(key.Id, key.Upgrade);
        if (!AiDecideUsable(entry)) {
            trunk.State = AiDecideTrunk::STATE_FINISHED;
            return false;
        }
        // A step in construction holds up the trunk without touching its state, even if one of its
        // kind already stands. Built counts of 1, 1, 0 give the third step, but not while the
        // second is being built again.
        if (entry.InBuild != 0) return false;
        if (entry.Number != 0) continue;
        step = entry;
        return true;
    }
    if (state == AiDecideTrunk::STATE_NEW || state == AiDecideTrunk::STATE_BEGUN)
        trunk.State = AiDecideTrunk::STATE_FINISHED;
    else if (state == AiDecideTrunk::STATE_REOPENED)
        trunk.State = AiDecideTrunk::STATE_DONE_BY_UNIT;
    return false;
}

// As AiDecideNextStep, but stops at a begun step that unlocks a unit.
bool AiDecideNextStepToUnit(const CAiTechTreeBranching& tree, AiDecideTrunk& trunk, AiDecideEntry& step) {
    for (const auto& key : trunk.Steps) {
        const AiDecideEntry entry = tree.GetBranchEntry(key.Id, key.Upgrade);
        if (!AiDecideUsable(entry)) {
            trunk.State = AiDecideTrunk::STATE_FINISHED;
            return false;
        }
        // Tested before the plain wait below, so a unit step still in construction stops the trunk
        // instead of holding it. The flat search by priority takes new or begun trunks only and
        // then turns to another one.
        if (entry.Number + entry.InBuild != 0 && entry.UnitId != 0) {
            trunk.State = AiDecideTrunk::STATE_STOPPED_AT_UNIT;
            return false;
        }
        if (entry.InBuild != 0) return false;
        if (entry.Number == 0) {
            step = entry;
            return true;
        }
    }
    trunk.State = AiDecideTrunk::STATE_FINISHED;
    return false;
}

// The trunk's first step, or its second when the first is the main building.
bool AiDecideFirstStep(const CAiTechTreeBranching& tree, AiDecideTrunk& trunk, uint32_t mainBuilding,
                       AiDecideEntry& step) {
    size_t index = 0;
    // Decide has already returned if the main building is neither built nor in construction, so it
    // is no step to plan. A trunk holding nothing else gives no step and keeps its state.
    if (!trunk.Steps.empty() && trunk.Steps[0] == CAiTechTreeBranching::Step{mainBuilding, 0}) index = 1;
    if (index >= trunk.Steps.size()) return false;
    const AiDecideEntry entry = tree.GetBranchEntry(trunk.Steps[index].Id, trunk.Steps[index].Upgrade);
    if (!AiDecideUsable(entry)) {
        trunk.State = AiDecideTrunk::STATE_FINISHED;
        return false;
    }
    // STRATEGY_UNIT searches by priority among new trunks only, so marking this one begun sends
    // its next search to a different trunk.
    if (entry.InBuild != 0 || entry.Number != 0) {
        trunk.State = AiDecideTrunk::STATE_BEGUN;
        return false;
    }
    step = entry;
    return true;
}

// Standing buildings of the type that have an upgrade aspect.
template <typename F>
void AiDecideForUpgradeAspects(const CAiClan& clan, uint16_t type, F&& visit) {
    std::set<uint32_t> buildings;
    clan.GetBuildingsOfType(buildings, type);
    for (uint32_t id : buildings) {
        CGdBuilding* building = AiStandingBuilding(id);
        if (const CGdAspectBuildingUpgrade* upgrades = building ? AiUpgradeAspectOf(*building) : nullptr)
            visit(upgrades->GetRunningUpgrader() != 0, *upgrades);
    }
}

// The building type of a building upgrade; 0 when the database has no such upgrade.
uint16_t AiDecideUpgradeBuilding(uint32_t upgrade) {
    const auto& upgrades = CResMain::GetInstance().GetBuildingUpgrades();
    auto it = upgrades.find(upgrade);
    return it == upgrades.end() ? 0 : it->second.GetBuilding();
}

// The upgrade a unit upgrade is linked with: the game's reader leaves that word of every record at 0, and
// the database keeps no such field, so there is never a link.
uint32_t AiDecideLinkedUpgrade(const CResUnitUpgrade& /*upgrade*/) {
    return 0;
}

}  // namespace

// Returning true ends Decide even if the plan came back empty, and the trunks are then left alone
// for this call. The first check that holds wins.
bool CAiMilitaryBuilding::DecideDemonic(CAiBuildPlan& plan) {
    CAiClan& clan = *GetClan();
    const CAiTechTreeBranching& tree = *GetBranchingTree();
    // The amount is set, not added to: 499 of the first good becomes 2000, while 500 stays 500.
    if (clan.GetGoodAmount(kAiDecideGoodA) < kAiDecideGoodLow) clan.SetGood(kAiDecideGoodA, kAiDecideGoodATopUp);
    if (clan.GetGoodAmount(kAiDecideGoodB) < kAiDecideGoodLow) clan.SetGood(kAiDecideGoodB, kAiDecideGoodBTopUp);

    DemonicFlags& flags = Demonic();
    flags.X61 = flags.X62 = flags.X64 = false;
    // A running upgrader raises all three flags, whichever upgrade it is working on. Nothing here
    // lowers them, so they outlast the building that raised them.
    AiDecideForUpgradeAspects(clan, AiDecideUpgradeBuilding(58), [&](bool running, const CGdAspectBuildingUpgrade& u) {
        if (running || u.HasUpgrade(58)) flags.L58 = true;
        if (running || u.HasUpgrade(59)) flags.L59 = true;
        if (running || u.HasUpgrade(60)) flags.L60 = true;
    });
    // An idle building without 61 raises X61, and one with 61 but not 62 raises X62 alone. With no
    // such building both stay false and neither upgrade is planned.
    AiDecideForUpgradeAspects(clan, AiDecideUpgradeBuilding(61), [&](bool running, const CGdAspectBuildingUpgrade& u) {
        if (running || !u.HasUpgrade(61)) flags.X61 = true;
        if (running || (!u.HasUpgrade(62) && u.HasUpgrade(61))) flags.X62 = true;
    });
    const uint16_t other = AiRaceOtherBuildingType(kAiDecideDemonic);
    const uint16_t special = AiRaceSpecialBuildingType(kAiDecideDemonic);
    const CAiTechTreeData a = tree.GetEntry(other, 0);
    const CAiTechTreeData b = tree.GetEntry(special, 0);
    AiDecideForUpgradeAspects(clan, special, [&](bool running, const CGdAspectBuildingUpgrade& u) {
        if (running || !u.HasUpgrade(64)) flags.X64 = true;
    });

    // Buildings in construction count towards the limit of two: one built and none in construction
    // plans another, one built and one in construction goes on to the upgrades.
    if (a.Number + a.InBuild < 2 && b.Number >= 1 && flags.L58) {
        plan = PlanConstruction(a.Id);
        return true;
    }
    if (a.Number >= 1) {
        if (flags.L59 && flags.X61) {
            plan = PlanUpgrade(61);
            return true;
        }
        if (flags.L60 && flags.X62) {
            plan = PlanUpgrade(62);
            return true;
        }
    }
    if (b.Number >= 1 && flags.X64) {
        plan = PlanUpgrade(64);
        return true;
    }
    return false;
}

CAiBuildPlan CAiMilitaryBuilding::Decide() {
    CAiTechTreeBranching* tree = GetBranchingTree();
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!tree || !board) return CAiBuildPlan();
    const uint32_t race = clan->GetFraction();
    const uint16_t mainBuilding = AiRaceMainBuildingType(race);
    const CAiTechTreeData main = tree->GetEntry(mainBuilding, 0);
    if (main.Number + main.InBuild == 0) return PlanConstruction(main.Id);
    if (race == kAiDecideDemonic) {
        CAiBuildPlan plan;
        if (DecideDemonic(plan)) return plan;
    }

    // Trunk choice.
    const size_t possible = board->PossibleUnits.size();
    uint32_t state = 0;
    AiDecideTrunk* chosen = nullptr;
    uint32_t best = std::numeric_limits<uint32_t>::max();
    bool first = false;
    bool haveStep = false;
    AiDecideEntry step;
    // A special building goes ahead of the strategy once the clan has enough possible units: one
    // for the Demonic race, four for the others.
    if ((race == kAiDecideDemonic && possible >= 1) || (race != kAiDecideDemonic && possible > 3)) {
        for (AiDecideTrunk& trunk : tree->Trunks()) {
            if (trunk.State == AiDecideTrunk::STATE_FINISHED) continue;
            // Only the first special building on the trunk counts. Once it is built or in
            // construction the trunk is passed over here, even if a later special one is open.
            const auto special = std::find_if(trunk.Steps.begin(), trunk.Steps.end(), [](const auto& key) {
                return key.Upgrade == 0 && AiIsSpecialBuildingType(uint16_t(key.Id));
            });
            if (special == trunk.Steps.end()) continue;
            const AiDecideEntry entry = tree->GetBranchEntry(special->Id, special->Upgrade);
            if (entry.Number + entry.InBuild >= 1) continue;
            state = trunk.State;
            chosen = &trunk;
            if (entry.Id != 0) {
                step = entry;
                haveStep = true;
                break;
            }
        }
    }
    if (!haveStep) {
        for (AiDecideTrunk& trunk : tree->Trunks()) {
            const auto priority = uint32_t(trunk.Priority);
            // With fewer than two possible units the strategy is not consulted: the first trunk of
            // priority 1 is taken whatever its state, and its first step is asked for below.
            if (possible < 2) {
                if (priority != 1) continue;
                first = true;
                state = trunk.State;
                chosen = &trunk;
                break;
            }
            if (priority == 0 && trunk.State != AiDecideTrunk::STATE_FINISHED) {
                state = trunk.State;
                chosen = &trunk;
                break;
            }
            const auto take = [&] {
                best = priority;
                state = trunk.State;
                chosen = &trunk;
            };
            // Priority 1 ends the search at once. Otherwise the lowest number wins, and on equal
            // numbers the trunk found first stays.
            if (m_Strategy == STRATEGY_FAST) {
                if (priority == 1 && trunk.State != AiDecideTrunk::STATE_FINISHED) {
                    state = trunk.State;
                    chosen = &trunk;
                    break;
                }
                if (trunk.State != AiDecideTrunk::STATE_FINISHED && priority < best) take();
            } else if (m_Strategy == STRATEGY_DEEP) {
                // Both tests must hold against the trunk taken so far. After one of state 1 and
                // priority 5, a trunk of state 2 and priority 3 replaces it, but one of state 2
                // and priority 6 does not.
                if (int32_t(trunk.State) > int32_t(state) && priority < best) take();
            } else if (m_Strategy == STRATEGY_FLAT) {
                if (priority < best && (trunk.State == AiDecideTrunk::STATE_NEW || trunk.State == AiDecideTrunk::STATE_BEGUN))
                    take();
            } else if (m_Strategy == STRATEGY_UNIT) {
                if (priority < best && trunk.State == AiDecideTrunk::STATE_NEW) take();
            }
        }
        // With no trunk left for them, these strategies give way to STRATEGY_DEEP. This call still
        // returns the zero plan below, and the deep search starts with the next one.
        if ((m_Strategy == STRATEGY_FLAT || m_Strategy == STRATEGY_UNIT) && state == 0) m_Strategy = STRATEGY_DEEP;
        // The switch already counts for the step choice below: a trunk found by the fast rule is
        // walked by the flat walker, unless it was reopened. Standing after the line above, it
        // cannot run on to STRATEGY_DEEP in the same call.
        if (m_Strategy == STRATEGY_FAST && possible >= 3) m_Strategy = STRATEGY_FLAT;
        if (state == 0 || !chosen) return CAiBuildPlan();

        // Step choice in the chosen trunk.
        if (first)
            haveStep = AiDecideFirstStep(*tree, *chosen, mainBuilding, step);
        else if (state == AiDecideTrunk::STATE_REOPENED || m_Strategy == STRATEGY_DEEP)
            haveStep = AiDecideNextStep(*tree, *chosen, state, step);
        else if (m_Strategy == STRATEGY_FLAT)
            haveStep = AiDecideNextStepToUnit(*tree, *chosen, step);
        else if (m_Strategy == STRATEGY_UNIT)
            haveStep = AiDecideFirstStep(*tree, *chosen, mainBuilding, step);
        else if (m_Strategy == STRATEGY_FAST)
            haveStep = AiDecideNextStep(*tree, *chosen, state, step);
    }

    CAiBuildPlan plan;
    if (haveStep) plan = step.Upgrade == 0 ? PlanConstruction(step.Id) : PlanUpgrade(step.Id);
    // Research overrides the planned step but keeps its Entity and Valid, and it can come up even
    // when the trunk gave no step.
    if (const uint32_t research = ChooseResearch())
        plan = CAiBuildPlan{CAiBuildPlan::KIND_RESEARCH, research, plan.Entity, plan.Valid};
    if (plan.Id == 0) return CAiBuildPlan();
    // The trunk counts as begun even when research took the place of its step. A zero plan has
    // returned by now and leaves it new.
    if (chosen && chosen->State == AiDecideTrunk::STATE_NEW) chosen->State = AiDecideTrunk::STATE_BEGUN;
    return plan;
}

bool CAiMilitaryBuilding::QualifiesForResearch(const CResUnitUpgrade& upgrade) const {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board || !clan->HasRequiredBuildings(upgrade.GetRequirements())) return false;
    if (!board->PossibleUnits.count(int32_t(upgrade.GetUnit()))) return false;
    std::set<uint32_t> buildings;
    clan->GetBuildingsOfType(buildings, upgrade.GetBuilding());
    return !buildings.empty();
}

uint32_t CAiMilitaryBuilding::ChooseResearch() {
    CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return 0;
    const int32_t p = clan->GetPersonality() ? clan->GetPersonality()->GetParameter(kAiDecideConstructionOffensive)
                                             : CAiPersonality::kNoConfiguration;
    const size_t possible = board->PossibleUnits.size();
    // A parameter of 50 or more asks for a fourth possible unit: with three units, 49 goes on and
    // 50 gives 0.
    if (possible < 3 || (p > 49 && possible < 4)) return 0;

    const CResMain& db = CResMain::GetInstance();
    const CAiDataStore& store = CAiDataStore::Instance();
    const std::string name = clan->GetName();
    // Candidates are gathered in full first, as the pairs below look up two ids each. An upgrade
    // outside 9 to 18 may enter but is never chosen.
    std::map<uint32_t, int32_t> candidates;
    for (const auto& [id, upgrade] : db.GetUnitUpgrades()) {
        if (store.HasUnitUpgradeTechTreeEntry(name, int32_t(id)) || clan->GetUnitUpgradeDone(id) != 0 ||
            !QualifiesForResearch(upgrade))
            continue;
        // A link of 0, or one without a record, is no link and is never looked up.
        int32_t linked = 0;
        const uint32_t link = AiDecideLinkedUpgrade(upgrade);
        if (link != 0 && db.UnitUpgradeExists(link)) {
            if (clan->GetUnitUpgradeDone(link) != 0) continue;
            if (store.HasUnitUpgradeTechTreeEntry(name, int32_t(link)))
                linked = -1;
            else
                linked = QualifiesForResearch(db.UnitUpgradeGet(link)) ? int32_t(link) : 0;
        }
        if (!candidates.count(id) && (linked == 0 || !candidates.count(uint32_t(linked)))) candidates[id] = linked;
    }

    // Looks at a, or at b when a is no candidate, and then pick must name that upgrade or its
    // link. If only 10 is a candidate and pick says 9, the answer is false and the next pair gets
    // its turn.
    const auto choose = [&](uint32_t a, uint32_t b, auto&& pick, uint32_t& result) {
        auto it = candidates.find(a);
        if (it == candidates.end()) it = candidates.find(b);
        if (it == candidates.end()) return false;
        if (it->second == -1) {
            result = it->first;
            return true;
        }
        const uint32_t x = pick();
        if (it->first == x || uint32_t(it->second) == x) {
            result = x;
            return true;
        }
        return false;
    };
    // A pick runs only when one of its pair is a candidate, so the number of random draws depends
    // on the candidates. Reordering the pairs changes both their precedence and the random
    // sequence.
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    uint32_t result = 0;
    if (choose(9, 10, [&] { return p <= 50 ? 9u : 10u; }, result)) return result;
    if (choose(12, 11, [&] { return random.Next(100) <= 50 ? 11u : 12u; }, result)) return result;
    if (choose(14, 13, [&] { return board->TestFlag(7) ? 14u : 13u; }, result)) return result;
    if (choose(15, 16, [&] { return board->TestFlag(9) || board->TestFlag(10) ? 16u : 15u; }, result)) return result;
    if (choose(17, 18, [&] { return random.Next(100) <= 80 ? 17u : 18u; }, result)) return result;
    return 0;
}
