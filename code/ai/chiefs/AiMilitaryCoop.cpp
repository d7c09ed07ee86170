/*
 * Decides what a co-operative clan's army does in one step: defend, strike a marked place, scout,
 * attack, guard zones, then ask for warriors. Decide() first derives the capped free units, the
 * defence and the varied troop, and the later steps compare against these. Defending, striking and
 * attacking are tested with the capped count, while scouting, guarding and the warrior demand use
 * the raw pool. Intruder and position groups pass through NewGroup, FillByGroup and AdoptGroup in
 * that order.
 */
#include "AiMilitaryCoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AiActivityAttack.h"
#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiDataStore.h"
#include "GdRandomGenerator.h"
#include "ScriptMain.h"

namespace {
// Groups beyond the defence wait for this many free units more.
constexpr int64_t kCoopPositionMargin = 4;
constexpr int64_t kCoopGuardMargin = 2;
// A domination map's clan guards only with more units than this in its pool.
constexpr uint32_t kCoopDominationGuards = 8;
// Attacks at once with defence + troop free, but not twice within a minute.
constexpr int64_t kCoopLeastAttackGap = 600;

// Without a random generator the flag is 0, which CappedFree treats as no cap.
uint8_t CoopFlag() {
    return CGdRandomGenerator::HasInstance() ? CGdRandomGenerator::GetInstance().GetFlag() : 0;
}
}  // namespace

CAiMilitaryCoop::CAiMilitaryCoop(const CGdEntityRef& clan) : CAiMilitary(clan, CHIEF_MILITARY) {}

CAiMilitaryCoop::CAiMilitaryCoop(const CGdEntityRef& clan, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CAiMilitary(clan, CHIEF_MILITARY, in, mode, links) {}

int64_t CAiMilitaryCoop::CappedFree(uint32_t freeUnits, uint8_t flag, uint32_t elapsed) {
    // From kCapSteps on the ramp below would pass 1 and grant more units than the pool holds, so
    // the plain count is returned.
    if (flag < 2 || double(elapsed) >= kCapSteps) return freeUnits;
    const double share = flag == 3 ? 0.1 : 0.2;
    // 0.00005 is 1 / kCapSteps. With 50 free units, flag 3 and 10000 steps the factor is 0.9 × 0.5
    // + 0.1 = 0.55, and 27.5 is cut to 27.
    return int64_t(std::trunc(double(freeUnits) * ((1.0 - share) * double(elapsed) * 0.00005 + share)));
}

int32_t CAiMilitaryCoop::CoopDefence(int32_t troop, int32_t offensive) {
    // A troop of 15 at offensive 70 gives 30 × 15 × 0.01 = 4.5, so 4 units. The clamp comes before
    // the cast because converting a double outside the int32_t range is undefined.
    const double defence = std::trunc((100.0 - double(offensive)) * double(troop) * 0.01);
    return int32_t(std::clamp(defence, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

int32_t CAiMilitaryCoop::CoopVaryTroop(int32_t troop) {
    const double fifth = double(troop) * 0.2;
    // Troops of 2 or fewer return here without using up a random number.
    if (!(fifth > 0.5)) return troop;
    const double limit = std::min(std::trunc(2.0 * fifth), double(0xFFFE));
    const uint16_t draw = CGdRandomGenerator::GetInstance().GetRandom().Next(uint16_t(limit));
    // For a troop of 8 the fifth is 1.6 and the limit 3: draw 0 gives -1.6, cut to -1, and draw 3
    // gives 1.4, cut to 1, so the result is 7 to 9.
    const auto change = int16_t(int32_t(std::trunc(double(draw) - fifth)));
    return int32_t(std::min<int64_t>(int64_t(troop) + change, std::numeric_limits<int32_t>::max()));
}

bool CAiMilitaryCoop::IsDominationMap() {
    CScriptMain* host = CScriptMain::Get();
    return host && host->GetScriptData().GetVariable(kDominationVariable) != nullptr;
}

int32_t CAiMilitaryCoop::Decide() {
    SDecision decision;
    if (!BeginDecision(decision)) return 1;
    CAiClan& clan = *decision.Clan;
    const uint8_t flag = CoopFlag();
    // The capped count is taken once; the raw pool is read anew where it is named.
    const int64_t freeUnits = CappedFree(FreeUnits(), flag, decision.Elapsed);
    const auto pool = [this] { return int64_t(FreeUnits()); };
    const int32_t planned = decision.Planned();
    const int32_t defence = CoopDefence(planned, decision.Parameter(CAiDataStore::MilitaryOffensive));
    // The troop is limited to the capped units before it is varied, so the varied value can end up
    // slightly above them.
    const int32_t troop = CoopVaryTroop(int32_t(std::min<int64_t>(planned, freeUnits)));

    if (decision.Flag(2)) CoopDefend(1, freeUnits / 2);
    if (decision.Flag(1) && freeUnits > defence) CoopDefend(1, troop);
    if (decision.Flag(6) && freeUnits > defence) CoopDefend(0, troop);
    if (!decision.Blackboard->AttackThere.empty() && freeUnits >= int64_t(defence) + kCoopPositionMargin) {
        const auto& [x, z] = decision.Blackboard->AttackThere.front();
        CAiGroup& group =
            NewGroup(std::make_unique<CAiActivityAttackBase>(GetClanRef(), x, z, 1), CAiGroup::TYPE_MILITARY);
        GetGroupFactory().FillByGroup(group.GetRef(), GroupCount(troop), "LongRange", true);
        AdoptGroup(CAiGroup::TYPE_MILITARY, group, kGroupLabel);
    }
    ScoutIfNeeded(decision, pool(), defence);

    bool attack = false;
    if (decision.Flag(0) && !decision.Flag(4)) {
        const uint32_t now = Now();
        const auto last = Counters().find(COUNTER_LAST_ATTACK);
        // With no attack on record the last step counts as 0, so `since` is the current step
        // itself and a full troop may attack once that is past 600.
        const int64_t since = int64_t(int32_t(now - (last == Counters().end() ? 0u : last->second)));
        if (freeUnits >= int64_t(defence) + troop && since > kCoopLeastAttackGap) {
            attack = true;
        } else if (freeUnits > defence) {
            // With too few units for an immediate attack, the first pass only starts the clock; a
            // later one attacks when AttackFrequency minutes have gone by.
            if (last == Counters().end()) {
                Counters()[COUNTER_LAST_ATTACK] = now;
            } else {
                attack = since >= int64_t(decision.Parameter(CAiDataStore::AttackFrequency)) *
                                      int64_t(kStepsPerMinute);
            }
        }
    }

    const bool demonic = clan.GetFraction() == kDemonicRace;
    // This branch returns before LeadAttack and DemandWarriors, so an attack chosen above is
    // dropped here and no warriors are requested.
    if (demonic && IsDominationMap()) {
        if (pool() <= int64_t(kCoopDominationGuards)) return 1;
        GuardDefenseZones(clan);
        decision.Blackboard->SetFlag(3, 1);
        return 1;
    }
    if (attack) LeadAttack(troop);
    if (!demonic && pool() > int64_t(defence) + kCoopGuardMargin) GuardDefenseZones(clan);
    DemandWarriors(decision, pool(), troop, defence);
    return 1;
}

void CAiMilitaryCoop::CoopDefend(uint32_t type, int64_t count) {
    CAiGroup& group =
        NewGroup(std::make_unique<CAiActivityAttackAllIntruder>(GetClanRef(), 1, type), CAiGroup::TYPE_MILITARY);
    const uint32_t n = GroupCount(count);
    if (!GetGroupFactory().FillByGroup(group.GetRef(), n, "RiderOnly", true))
        GetGroupFactory().FillByGroup(group.GetRef(), n, "LongRange", true);
    AdoptGroup(CAiGroup::TYPE_MILITARY, group, kGroupLabel);
    Count(CAiActivity::KIND_ATTACK_ALL_INTRUDER, 1);
}
