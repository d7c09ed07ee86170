/*
 * Runs one decision of a player-versus-player clan's army. BeginPlainDecision supplies the troop
 * and defence sizes, then the steps run from defence through scouting and attack to guarding and
 * the demand for warriors. Each step counts the free units again, so earlier steps have first call
 * on the pool.
 */
#include "AiMilitaryPvP.h"

#include <algorithm>

#include "AiBlackboard.h"
#include "AiClan.h"

namespace {
// Units kept in the pool above the defence before anything but the defence is done.
constexpr int64_t kPvPReserve = 2;
}  // namespace

CAiMilitaryPvP::CAiMilitaryPvP(const CGdEntityRef& clan) : CAiMilitary(clan, CHIEF_MILITARY) {}

CAiMilitaryPvP::CAiMilitaryPvP(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links)
    : CAiMilitary(clan, CHIEF_MILITARY, in, mode, links) {}

int32_t CAiMilitaryPvP::Decide() {
    SDecision decision;
    int32_t troop = 0;
    int32_t defence = 0;
    if (!BeginPlainDecision(decision, troop, defence)) return 1;
    CAiClan& clan = *decision.Clan;
    // Being a lambda, this recounts the pool at each call. With a defence of 5 it needs at least 8
    // free units.
    const auto spare = [this, defence] { return int64_t(FreeUnits()) > int64_t(defence) + kPvPReserve; };

    if (decision.Flag(2)) MakeDefendGroup(clan, troop, defence);
    // Too few to defend against intruders does not stop the decision here.
    if (decision.Flag(1)) DefendAgainstIntruders(troop, defence);
    if (decision.Flag(6) && spare()) DefendWorkers(troop, defence);
    if (!decision.Blackboard->AttackThere.empty() && spare()) AttackPosition(clan, troop, defence);
    ScoutIfNeeded(decision, FreeUnits(), defence);
    if (!decision.Flag(4) && AttackDue(decision, FreeUnits(), troop, defence)) LeadAttack(troop);
    if (spare()) GuardDefenseZones(clan);
    DemandWarriors(decision, FreeUnits(), troop, defence);
    return 1;
}

void CAiMilitaryPvP::MakeDefendGroup(CAiClan& /*clan*/, int32_t troop, int32_t /*defence*/) {
    const int64_t freeUnits = FreeUnits();
    // For a troop of 10, 13 free units leave 3 behind and give type 1, while 14 leave 4 and give
    // type 0. A pool smaller than the troop is used whole and gives type 1.
    const int64_t n = std::min<int64_t>(troop, freeUnits);
    FormDefence(GroupCount(n), n <= 3 || freeUnits <= n + 3 ? 1 : 0, CAiGroup::TYPE_DEFENCE);
}
