/*
 * Takes hold of a target, or stops it, for a limited time. Amok and hypnosis do their work in the
 * constructor: they test the target, give it ability 91 and queue a delayed trigger that only ends
 * the spell, whereupon End takes the ability back. Blood freeze queues nothing; it waits for
 * OnStrike, turns power and level into a step count, then places a stun effect and freezes the
 * victim for that same count. A constructor may end its own spell, so a new object can already be
 * over when its creator receives it.
 */
#include "GdSpellControl.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "GdAbilityFactory.h"
#include "GdAspect.h"
#include "GdAspectHate.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdFigureToolBox.h"
#include "GdIdAdministration.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobManager.h"

namespace {
constexpr uint32_t kControlDuration = 21;
constexpr uint32_t kControlHypnosisDuration = 16;
constexpr uint32_t kControlMaxLevel = 22;
constexpr int32_t kControlledAbility = 91;
constexpr int32_t kControlProtection = 94;
constexpr uint32_t kControlSpellHit = 3;
constexpr uint32_t kControlMentalDamage = 2;
constexpr uint32_t kMaxStrikeStunSteps = 150;

CGdEntityPositioned* ControlPlaced(CGdEntity* entity) {
    return dynamic_cast<CGdEntityPositioned*>(entity);
}

bool IsControlProtected(const CGdEntity& entity) {
    return entity.HasAbility(kControlledAbility) || entity.HasAbility(kControlProtection);
}

// Trigger delays are signed, so a count above the int32_t maximum is held at that maximum instead
// of turning negative.
int32_t ControlDelay(uint32_t steps) {
    return int32_t(std::min<uint32_t>(steps, uint32_t(std::numeric_limits<int32_t>::max())));
}
}  // namespace

// The level divides only the power; the milliseconds count in full at any level. Power 50 against
// level 10 with 2000 ms gives (5 + 2) × 10 = 70 steps, while power 300 gives 320 and is cut to
// 150. Because a negative sum is mapped to the largest count first, it also comes out as 150, not
// 0.
uint32_t SpellStrikeStunSteps(float power, uint16_t level, float milliseconds) {
    if (level == 0) return kMaxStrikeStunSteps;
    const double steps = (double(power / float(level)) + double(milliseconds) * 0.001) * 10.0;
    // A negative count compares as a large unsigned one.
    const auto truncated = steps < 0.0
                               ? std::numeric_limits<uint32_t>::max()
                               : uint32_t(std::min(steps, double(std::numeric_limits<uint32_t>::max())));
    return std::min(truncated, kMaxStrikeStunSteps);
}

CGdSpellAmok::CGdSpellAmok(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                           uint32_t spellId)
    : CGdSpellRecorded("CGdSpellAmok", source, sourceTeam, spellId, power, target) {
    // A start that fails ends the plain spell: the amok's own ending is for a figure it took hold of.
    CGdEntityPositioned* entity = ControlPlaced(target.Ref.GetLivingEntity());
    if (!entity) {
        CGdSpellBase::End();
        return;
    }
    // A target nobody may attack shows the resist effect but gains no hate, unlike the refusals
    // below.
    if (!entity->IsAttackableBy(nullptr)) {
        ShowResistEffect(entity);
        CGdSpellBase::End();
        return;
    }
    // A level equal to P22 is still accepted. These checks come before the hit test, so a figure
    // that is too strong or already controlled counts as resisting, even if it would have been
    // immune.
    if (entity->GetLevel() > uint16_t(int64_t(GetParameter(kControlMaxLevel))) ||
        IsControlProtected(*entity)) {
        AddHateToSource(HATE_RESISTED, entity);
        ShowResistEffect(entity);
        // A figure refused here may carry ability 91 from another spell. The amok's own End would
        // delete that ability and stop the figure, so the base version is named explicitly.
        CGdSpellBase::End();
        return;
    }
    // 0 lets the spell through, 1 means immune, and any other result is treated as resisted. The
    // entry names damage type 2 with an amount of 0.
    const int32_t hit = TestHit(entity, kControlSpellHit, {{kControlMentalDamage, 0.0f}}, GetSource(), true);
    if (hit != 0) {
        AddHateToSource(hit == 1 ? HATE_IMMUNE : HATE_RESISTED, entity);
        ShowResistEffect(entity);
        CGdSpellBase::End();
        return;
    }
    ShowHitEffect(entity);
    CGdAbilityFactory::GetInstance().Create(entity, kControlledAbility);
    TriggerAddDelayed(GetDurationSteps(kControlDuration), kEndKey);
    ShowBuffEffect(entity);
}

int CGdSpellAmok::Trigger(uint32_t) {
    End();
    return 1;
}

// Runs in a fixed order: the caster's hate, the friends' hate, then the target itself, and the
// base ending last, since the guard above the work relies on the spell not being marked as ended
// yet. The first two steps happen even if the target has died; the caster may be gone too, which
// skips only its own step.
void CGdSpellAmok::End() {
    if (IsEnded()) return;
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    if (CGdEntity* source = admin.GetEntity(GetSourceID())) {
        if (auto* hate = dynamic_cast<CGdAspectHate*>(source->GetAspect(CGdAspect::TYPE_HATE)))
            hate->ClearHate();
    }
    CGdAspectHate::ForgetHateOfFriends(GetTargetRecord().Ref);
    if (CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity()) {
        entity->DeleteAbility(kControlledAbility);
        auto* figure = dynamic_cast<CGdFigure*>(entity);
        // Stopping a figure clears its hate: it is stopped before it is given its hate of the caster.
        if (figure) CGdFigureToolBox::StopFigure(*figure, 1);
        AddHateToSource(HATE_AFFECTED, entity);
        // The idle chain is added after the stop, so the stop cannot sweep it away again.
        if (figure) figure->GetJobManager().AddIdleChain();
    }
    CGdSpellBase::End();
}

CGdSpellHypnotize::CGdSpellHypnotize(uint32_t source, uint8_t sourceTeam, float power,
                                     const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntityPositioned* entity = ControlPlaced(target.Ref.GetLivingEntity());
    if (!entity || !entity->IsAttackableBy(nullptr)) {
        CGdSpellBase::End();
        return;
    }
    CGdEntityPositioned* caster = GetSource();
    // Without a caster nothing would ever end the spell.
    if (!caster) {
        CGdSpellBase::End();
        return;
    }
    const auto maximumLevel = int64_t(GetParameter(kControlMaxLevel));
    // Here the hit test runs before the level and protection checks, the reverse of amok, so an
    // immune target is reported as immune even when its level is also too high.
    const int32_t hit = TestHit(entity, kControlSpellHit, {{kControlMentalDamage, 0.0f}}, caster, true);
    if (hit == 0 && maximumLevel >= int64_t(entity->GetLevel()) && !IsControlProtected(*entity)) {
        const uint32_t duration = GetCountParameter(kControlHypnosisDuration);
        CGdAbilityFactory::GetInstance().Create(entity, kControlledAbility);
        ShowHitEffect(entity);
        ShowBuffEffect(entity);
        // Ten steps make a second, and the rest is dropped: 2550 ms gives 25 steps.
        const uint32_t steps = duration * 10u / 1000u;
        // Only a figure can be frozen; another kind of positioned entity gets the ability and the
        // effects alone.
        if (auto* figure = dynamic_cast<CGdFigure*>(entity)) FreezeFigure(*figure, steps);
        // steps − 1 would wrap for a duration under one step: the spell still ends one step on.
        TriggerAddDelayed(ControlDelay(std::max<uint32_t>(steps, 2u) - 1u), kEndKey);
        if (auto* hate = dynamic_cast<CGdAspectHate*>(entity->GetAspect(CGdAspect::TYPE_HATE)))
            hate->AddHateForSpell(caster->GetRef(), GetSpellID());
        return;
    }
    // Reached with a hit of 0 as well, when level or protection refused the target; that case
    // counts as resisted.
    AddHateToSource(hit == 1 ? HATE_IMMUNE : HATE_RESISTED, entity);
    ShowResistEffect(entity);
    CGdSpellBase::End();
}

int CGdSpellHypnotize::Trigger(uint32_t) {
    End();
    return 1;
}

// Only the total matters: a hit whose entries are all zero leaves the target asleep. The damage
// list itself is not changed, so the waking hit lands in full.
void CGdSpellHypnotize::OnHitReceived(CGdEntity*, uint32_t, CGdDamageList& damage) {
    double sum = 0.0;
    for (const SGdDamage& entry : damage) sum += double(entry.amount);
    if (float(sum) > 0.0f) End();
}

void CGdSpellHypnotize::End() {
    if (IsEnded()) return;
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    // The target is touched only while this spell is registered and the administration is not
    // being torn down. Otherwise just the base ending runs.
    if (admin.Exists(GetID()) && admin.GetState() != CGdIdAdministration::STATE_TEARDOWN) {
        if (CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity()) {
            entity->DeleteAbility(kControlledAbility);
            if (auto* figure = dynamic_cast<CGdFigure*>(entity)) {
                CGdJobChain* chain = figure->GetJobManager().GetCurrentJobChain();
                CGdJob* job = chain ? chain->GetCurrentJob() : nullptr;
                // The figure may have moved on to another job by now, so only a freeze is stopped
                // and other work is left running.
                if (job && job->GetType() == CGdJob::JOB_FREEZE) job->Stop();
            }
        }
    }
    CGdSpellBase::End();
}

// The duration is in steps, not milliseconds. This only marks the target and shows the effect;
// freezing the figure is up to whoever creates the spell.
CGdSpellStunEffect::CGdSpellStunEffect(uint32_t source, uint8_t sourceTeam, float power,
                                       const CGdTarget& target, uint32_t spellId, uint32_t duration)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntity* entity = GetTarget();
    if (!entity) {
        End();
        return;
    }
    ShowBuffEffect(entity);
    TriggerAddDelayed(ControlDelay(duration), kEndKey);
}

// The result is never null, but without a target the constructor has already ended the effect
// before it is registered.
CGdSpellStunEffect* CGdSpellStunEffect::Create(uint32_t source, uint8_t sourceTeam, float power,
                                               const CGdTarget& target, uint32_t spellId, uint32_t duration) {
    auto* effect = new CGdSpellStunEffect(source, sourceTeam, power, target, spellId, duration);
    CGdIdAdministration::GetInstance().AddEntity(effect);
    return effect;
}

int CGdSpellStunEffect::Trigger(uint32_t) {
    End();
    return 1;
}

// Unlike the stun effect, it neither looks for its target nor shows anything, so the delay is
// queued even if the target is gone.
CGdSpellEvadeEffect::CGdSpellEvadeEffect(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t duration)
    : CGdSpellBase(source, sourceTeam, kSpellId, power, target, true) {
    TriggerAddDelayed(ControlDelay(duration), kEndKey);
}

CGdSpellEvadeEffect* CGdSpellEvadeEffect::Create(uint32_t source, uint8_t sourceTeam, float power,
                                                 const CGdTarget& target, uint32_t duration) {
    auto* effect = new CGdSpellEvadeEffect(source, sourceTeam, power, target, duration);
    CGdIdAdministration::GetInstance().AddEntity(effect);
    return effect;
}

int CGdSpellEvadeEffect::Trigger(uint32_t) {
    End();
    return 1;
}

CGdSpellBloodFreeze::CGdSpellBloodFreeze(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {
    CGdEntity* entity = GetTarget();
    if (!entity) {
        End();
        return;
    }
    ShowBuffEffect(entity);
}

int CGdSpellBloodFreeze::Trigger(uint32_t) {
    End();
    return 1;
}

// Acts only on living figures struck with kind 1, and only up to level P22. If the caster no
// longer exists nothing happens, because the stun needs its id and team.
void CGdSpellBloodFreeze::OnStrike(CGdEntity& victim, uint32_t kind) {
    auto* figure = dynamic_cast<CGdFigure*>(&victim);
    if (!figure || victim.GetCategory() != CATEGORY_FIGURE || !victim.IsAlive() || kind != 1) return;
    CGdEntityPositioned* caster = GetSource();
    if (!caster) return;
    if (int64_t(figure->GetLevel()) > int64_t(GetParameter(kControlMaxLevel))) return;
    // A lower level lengthens the stun. With power 60 and P16 at 1500, level 20 gives (3 + 1.5) ×
    // 10 = 45 steps and level 10 gives (6 + 1.5) × 10 = 75.
    const uint32_t steps =
        SpellStrikeStunSteps(GetPower(), figure->GetLevel(), GetParameter(kControlHypnosisDuration));
    ShowHitEffect(figure);
    CGdTarget victimTarget;
    figure->FillTarget(victimTarget);
    // The tag and the freeze get the same step count so that the shown effect matches the time the
    // figure stands still. The tag carries a fixed power of 1, as the spell's own power is already
    // spent in the count.
    CGdSpellStunEffect::Create(caster->GetID(), caster->GetTeam(), 1.0f, victimTarget, kStunSpellId, steps);
    FreezeFigure(*figure, steps);
}
