/*
 * Helps the caster's side from the constructors of short-lived spells: each runs its one private
 * method and then ends. The war cry effect is the exception; it stays on its figure, raises the
 * damage lists passed to OnHitDealt, and ends with its delayed trigger. War cry makes its effects
 * through the spell factory by an id from its parameters, while evade places its effect directly.
 * War cry and benefaction count figures with a relation above 0 as friends.
 */
#include "GdSpellAreaSupport.h"

#include <map>
#include <utility>

#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdSpellAreaDamage.h"
#include "GdSpellControl.h"
#include "GdSpellFactory.h"
#include "GdSpellTargetCollector.h"
#include "GdTeamManager.h"

namespace {
// Hit kind 1 and damage type 1 are separate numberings, compared with the hit and with its
// entries.
constexpr uint32_t kSupportMeleeHit = 1;
constexpr uint32_t kSupportPhysical = 1;
constexpr uint32_t kSupportCry = 47;
constexpr uint32_t kSupportCryLesser = 403;
constexpr uint32_t kSupportCryGreater = 408;

CGdIdAdministration& SupportAdmin() {
    return CGdIdAdministration::GetInstance();
}

bool SupportFriendly(const CGdEntity& figure, uint8_t team) {
    return SupportAdmin().GetTeamManager().GetRelation(figure.GetTeam(), team) > 0;
}

CGdTarget SupportTargetOf(const CGdEntity& entity) {
    CGdTarget target;
    entity.FillTarget(target);
    return target;
}

// Whether the figure may take a war cry effect of `effectId`, after ending the effect it replaces. A lesser
// cry gives way to the others; the others replace whichever one the figure has.
bool SupportMakeRoomForCry(CGdEntity& figure, uint32_t effectId) {
    if (effectId == kSupportCry || effectId == kSupportCryGreater) {
        // Stopping at the first one found relies on a figure holding at most one of the three,
        // which this function upholds by ending or refusing before a new one is placed.
        for (uint32_t held : {kSupportCry, kSupportCryLesser, kSupportCryGreater}) {
            if (figure.HasSpellLink(held)) {
                figure.EndSpellLinks(held);
                break;
            }
        }
        return true;
    }
    if (effectId == kSupportCryLesser) {
        if (figure.HasSpellLink(kSupportCryLesser)) {
            figure.EndSpellLinks(kSupportCryLesser);
            return true;
        }
        // A figure holding 408 that is offered 403 gets false here and keeps 408.
        return !figure.HasSpellLink(kSupportCryGreater) && !figure.HasSpellLink(kSupportCry);
    }
    return true;
}
}  // namespace

// --- WarCry ---

CGdSpellWarCry::CGdSpellWarCry(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    Cry();
    End();
}

void CGdSpellWarCry::Cry() {
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    // (busy, distance): figures in combat (0) before the idle ones (1), nearest first. A figure whose key is
    // taken already is left out; the caster holds the first idle place.
    std::map<std::pair<int, float>, CGdEntityPositioned*> candidates;
    // Entered first, and as idle even while it fights, so no idle friend standing at distance 0
    // can take its key.
    candidates.emplace(std::make_pair(1, 0.0f), caster);
    const CMatVector2 centre = SpellGroundOf(*caster);
    const CGdEntityQuery query(centre, GetParameter(10), CGdSpellTargetCollector::kFigures);
    for (CGdEntityPositioned* figure : query.GetResult()) {
        if (figure == caster || !figure->IsAlive() || !SupportFriendly(*figure, caster->GetTeam()) ||
            !figure->HasAspect(CGdAspect::TYPE_COMBAT))
            continue;
        // Fighters at 9 and 4 and an idle friend at 2 give the order (0, 4), (0, 9), the caster at
        // (1, 0), then (1, 2).
        candidates.emplace(std::make_pair(figure->IsCombatStateSet() ? 0 : 1,
                                          SpellGroundDistance(SpellGroundOf(*figure), centre)),
                           figure);
    }
    // P17 places for friends and the caster's own: friends in combat may fill the friends' places before
    // the walk reaches the caster.
    const uint32_t places = GetCountParameter(17);
    const uint32_t effectId = GetCountParameter(19);
    uint32_t friends = 0;
    for (const auto& [key, figure] : candidates) {
        // Only friends are counted. With P17 at 2, two fighters and the caster are served and the
        // next friend stops the walk; with three fighters the third stops it, and the caster gets
        // nothing.
        if (figure != caster && friends++ == places) break;
        // The old cry has to end before the new one is created, since ending goes by id and would
        // take a new one of the same id with it. A friend refused here has used up a place.
        if (!SupportMakeRoomForCry(*figure, effectId)) continue;
        ShowHitEffect(figure);
        CGdSpellFactory::GetInstance().Create(caster->GetID(), caster->GetTeam(), GetPower(), effectId,
                                              SupportTargetOf(*figure));
    }
}

// --- WarCryEffect ---

CGdSpellWarCryEffect::CGdSpellWarCryEffect(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    ShowBuffEffect(target.Ref.GetLivingEntity());
    TriggerAddDelayed(GetDurationSteps(20), kEndKey);
}

int CGdSpellWarCryEffect::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellWarCryEffect::OnHitDealt(CGdEntity*, uint32_t kind, CGdDamageList& damage) {
    if (IsEnded() || kind != kSupportMeleeHit) return;
    const float bonus = GetParameter(9);
    // Each physical entry is raised, not the hit as a whole: with P9 at 5, entries of 10 and 20
    // become 15 and 25, and a hit without physical damage gains nothing.
    for (SGdDamage& entry : damage) {
        if (entry.kind == kSupportPhysical) entry.amount += bonus;
    }
}

// --- AreaHeal ---

CGdSpellAreaHeal::CGdSpellAreaHeal(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    HealArea();
    End();
}

void CGdSpellAreaHeal::HealArea() {
    const CMatVector2 centre = UpdateTargetPosition();
    if (!SpellInsideWorld(centre)) return;
    const CGdEntity* caster = SupportAdmin().GetEntity(GetSourceID());
    if (!caster) return;
    CCollectorFriend friends(*caster);
    CGdSpellTargetList found;
    friends.Collect(centre, GetParameter(10), GetCountParameter(17), found, CGdSpellTargetCollector::kFigures,
                    true);
    // Avoids sharing among 0 figures. With P8 at 200, P2 at 30 and five friends, the split of 40
    // is cut to 30 each.
    if (found.empty()) return;
    const float share = SpellDivideCapped(GetParameter(8), uint32_t(found.size()), GetParameter(2));
    for (const CGdSpellTarget& entry : found) {
        if (Heal(entry.Entity, share, false)) ShowHitEffect(entry.Entity);
    }
}

// --- Benefaction ---

CGdSpellBenefaction::CGdSpellBenefaction(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    Bless();
    End();
}

bool CGdSpellBenefaction::IsWounded(const CGdEntity& figure) {
    const CGdAspectHealth* health = figure.GetAspectHealth();
    if (!health) return false;
    const float maximum = health->GetMaximum();
    // Answered before the division below, which would divide by 0.
    if (maximum == 0.0f) return true;
    // Rounds to whole percent: 995 of 1000 becomes 100 and counts as full, 994 becomes 99 and
    // counts as wounded.
    return int32_t(health->GetCurrent() * 100.0f / maximum + 0.5f) != 100;
}

void CGdSpellBenefaction::Bless() {
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    const uint8_t team = caster->GetTeam();
    const CGdSpellTargetList wounded =
        SpellNearestFigures(UpdateTargetPosition(), GetParameter(10), SpellGroundOf(*caster),
                            [team](CGdEntityPositioned& figure) {
                                return figure.IsAlive() && SupportFriendly(figure, team) && IsWounded(figure);
                            });
    // Each figure gets the full amount; it is not divided by their number.
    const float amount = GetParameter(9);
    const uint32_t count = GetCountParameter(17);
    ShowHitEffect(caster);
    if (CGdAspectHealth* health = caster->GetAspectHealth()) health->ModifyCurrent(amount);
    for (size_t i = 0; i < wounded.size() && i < count; ++i) {
        if (Heal(wounded[i].Entity, amount, false)) ShowHitEffect(wounded[i].Entity);
    }
}

// --- Evade ---

CGdSpellEvade::CGdSpellEvade(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    Escape();
    End();
}

void CGdSpellEvade::Escape() {
    CGdEntityPositioned* caster = GetSource();
    if (!caster || !SpellInsideWorld(SpellGroundOf(*caster))) return;
    const auto maximumLevel = int64_t(GetParameter(22));
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    // No limit is set because levels are tested only afterwards; a limit could be used up by
    // enemies above the level.
    enemies.Collect(SpellGroundOf(*caster), GetParameter(10), 0, found, CGdSpellTargetCollector::kFigures);
    for (const CGdSpellTarget& entry : found) {
        CGdEntityPositioned* enemy = entry.Entity;
        if (int64_t(enemy->GetLevel()) > maximumLevel) continue;
        auto* hate = dynamic_cast<CGdAspectHate*>(enemy->GetAspect(CGdAspect::TYPE_HATE));
        if (!hate) continue;
        // An enemy forgets only the caster and keeps its other hate, while the caster below
        // forgets everyone.
        hate->RemoveHate(caster->GetRef());
        SupportAdmin().NotifySpellEffect(caster, enemy, GetSpellID());
        Calm(*enemy, false);
    }
    if (auto* hate = dynamic_cast<CGdAspectHate*>(caster->GetAspect(CGdAspect::TYPE_HATE))) hate->ClearHate();
    // Runs even when no enemy was found.
    Calm(*caster, true);
}

void CGdSpellEvade::Calm(CGdEntityPositioned& entity, bool stopCast) {
    if (auto* figure = dynamic_cast<CGdFigure*>(&entity)) {
        CGdJobManager& jobs = figure->GetJobManager();
        CGdJobManager::SCurrentJob current;
        const uint32_t chain = jobs.GetCurrentJob(current) ? current.ChainType : 0;
        const bool attacking =
            chain == CGdJobChain::CHAIN_ATTACK_MELEE || chain == CGdJobChain::CHAIN_ATTACK_RANGED;
        const bool casting = chain == CGdJobChain::CHAIN_CAST_SPELL || chain == CGdJobChain::CHAIN_ROD;
        // An enemy in the middle of a spell goes on casting, as it comes with `stopCast` false;
        // the caster's own attack or cast is stopped.
        if (attacking || (stopCast && casting)) {
            CGdFigureToolBox::StopFigure(*figure, 1);
            jobs.AddIdleChain();
        }
    }
    // Outside the check above, so idle figures get the effect too.
    CGdSpellEvadeEffect::Create(GetSourceID(), GetSourceTeam(), GetPower(), SupportTargetOf(entity),
                                kEffectSteps);
}
