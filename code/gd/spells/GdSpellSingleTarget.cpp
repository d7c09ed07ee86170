/*
 * Carries out one-shot spell effects inside the constructors: find the entity, test or apply the
 * effect, show the outcome, then call End, with no trigger booked. Longer effects sit in Drain or
 * Strike, whose early returns still lead back to the End call in the constructor. Where TestHit is
 * used, 0 lets the effect through, 1 counts as immune and other values as resisted, and both
 * failures add hate to the caster. The life drains read the target's health before the hit and
 * again through its reference afterwards, and heal by the difference.
 */
#include "GdSpellSingleTarget.h"

#include <algorithm>

#include "GdAspect.h"
#include "GdAspectAttributes.h"
#include "GdAspectPet.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GtAttack.h"
#include "GtHit.h"

namespace {
constexpr uint32_t kSingleSpellHit = 3;
constexpr uint32_t kSinglePhysical = 1;
constexpr uint32_t kSingleMental = 2;
constexpr uint32_t kSingleBlack = 7;
constexpr uint32_t kSingleBlood = 8;
constexpr int32_t kSingleUntouchable = 442;

float SingleHealthOf(const CGdEntity& entity) {
    const CGdAspectHealth* health = entity.GetAspectHealth();
    return health ? health->GetCurrent() : 0.0f;
}

// The health the entity has left after a hit; 0 once it is gone or dead.
float SingleHealthLeft(const CGdEntityRef& ref) {
    const CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(ref);
    return entity && entity->IsAlive() ? SingleHealthOf(*entity) : 0.0f;
}
}  // namespace

// The cast also turns away a registered entity that is not a CGdEntityPositioned, so callers have
// a single null result to handle.
CGdEntityPositioned* CGdSpellSingleTarget::AttackableTarget() const {
    auto* target = dynamic_cast<CGdEntityPositioned*>(
        CGdIdAdministration::GetInstance().GetEntityByRef(GetTargetRecord().Ref));
    return target && target->IsAlive() && target->IsAttackableBy(nullptr) ? target : nullptr;
}

// --- LifeTap ---

CGdSpellLifeTap::CGdSpellLifeTap(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, spellId) {
    Drain();
    End();
}

void CGdSpellLifeTap::Drain() {
    CGdEntityPositioned* target = AttackableTarget();
    if (!target) return;
    CGdEntityPositioned* caster = GetSource();
    // An untouchable target is given result 1 without a hit test, so it takes the immune branch
    // below: hate and the resist effect, but no damage.
    const int32_t hit = target->HasAbility(kSingleUntouchable)
                            ? 1
                            : TestHit(target, kSingleSpellHit, {{kSingleBlack, 0.0f}}, caster, true);
    if (hit != 0) {
        AddHateToSource(hit == 1 ? HATE_IMMUNE : HATE_RESISTED, target);
        ShowResistEffect(target);
        return;
    }
    const float before = SingleHealthOf(*target);
    // Capped by what the target has: with P9 at 50 and 30 health left, the hit asks for 30.
    const float amount = std::min(GetParameter(9), before);
    // Taken before the hit, because the target may be gone afterwards and its pointer must not be
    // used then.
    const CGdEntityRef ref = target->GetRef();
    ShowHitEffect(target);
    CGdDamageList damage{{kSingleBlack, amount}};
    target->Hit(GetSourceID(), kSingleSpellHit, damage);
    // Looked up again: the hit may have cost the caster its life.
    caster = GetSource();
    // The heal follows the measured loss, not the amount asked for: a drop from 80 to 60 health
    // heals 20. A target that dies counts as 0 left, so its whole former health is the gain.
    if (caster && caster->IsAlive()) Heal(caster, before - SingleHealthLeft(ref), false);
}

// --- LifeTapPetLeech ---

CGdSpellLifeTapPetLeech::CGdSpellLifeTapPetLeech(uint32_t source, uint8_t sourceTeam, float power,
                                                 const CGdTarget& target, uint32_t spellId)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, spellId) {
    Drain();
    End();
}

void CGdSpellLifeTapPetLeech::Drain() {
    CGdEntityPositioned* target = GetTarget();
    CGdEntityPositioned* caster = GetSource();
    if (!target || !caster || !target->IsAlive() || !target->IsAttackableBy(nullptr)) return;
    // The master is required before anything is tested or shown; a caster that is no pet, or a pet
    // without a master, leaves the target untouched and adds no hate.
    const auto* pet = dynamic_cast<const CGdAspectPet*>(caster->GetAspect(CGdAspect::TYPE_PET));
    CGdEntity* master = pet ? pet->GetMaster() : nullptr;
    if (!master) return;
    const float maximum = GetParameter(9);
    const int32_t hit = TestHit(target, kSingleSpellHit, {{kSingleBlood, maximum}}, caster, true);
    if (hit != 0) {
        AddHateToSource(hit == 1 ? HATE_IMMUNE : HATE_RESISTED, target);
        ShowResistEffect(target);
        return;
    }
    const float before = SingleHealthOf(*target);
    const float amount = std::min(maximum, before);
    const CGdEntityRef ref = target->GetRef();
    // The master is looked up again by this reference after the hit, which may have removed it;
    // the heal is dropped if it is no longer alive.
    const CGdEntityRef masterRef = master->GetRef();
    ShowHitEffect(target);
    ShowHitEffect(master);
    CGdDamageList damage{{kSingleBlack, amount}};
    target->Hit(GetSourceID(), kSingleSpellHit, damage);
    master = CGdIdAdministration::GetInstance().GetEntityByRef(masterRef);
    if (master && master->IsAlive()) Heal(master, before - SingleHealthLeft(ref), false);
}

// --- ManaTap ---

CGdSpellManaTap::CGdSpellManaTap(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, spellId) {
    Drain();
    End();
}

void CGdSpellManaTap::Drain() {
    CGdEntityPositioned* target = AttackableTarget();
    // Both aspects are required. The mana check also covers the later use of the target's mana
    // pointer, which is not tested again.
    if (!target || !target->HasAspect(CGdAspect::TYPE_MANA) ||
        !target->HasAspect(CGdAspect::TYPE_SPELL_MEMORY))
        return;
    CGdEntityPositioned* caster = GetSource();
    const int32_t hit = TestHit(target, kSingleSpellHit, {{kSingleMental, 0.0f}}, caster, true);
    if (hit != 0) {
        AddHateToSource(hit == 1 ? HATE_IMMUNE : HATE_RESISTED, target);
        ShowResistEffect(target);
        return;
    }
    CGdAspectMana* mana = target->GetAspectMana();
    // With P14 at 40 and 25 mana left, 25 is moved, so the target is not asked for more than it
    // has.
    const float amount = std::min(GetParameter(14), mana->GetCurrent());
    ShowHitEffect(target);
    mana->ModifyCurrent(-amount);
    // A caster that is gone or has no mana gains nothing, yet the target has already lost the
    // amount.
    if (CGdAspectMana* gained = caster ? caster->GetAspectMana() : nullptr) gained->ModifyCurrent(amount);
    AddHateToSource(HATE_AFFECTED, target);
}

// --- Meditate ---

CGdSpellMeditate::CGdSpellMeditate(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, kSpellId) {
    // Works on the caster found by its id; the target passed in plays no part in who gains the
    // mana.
    if (CGdEntity* caster = CGdIdAdministration::GetInstance().GetEntity(GetSourceID())) {
        if (CGdAspectMana* mana = caster->GetAspectMana()) mana->ModifyCurrent(GetParameter(14));
        ShowHitEffect(caster);
    }
    End();
}

// --- Heal ---

CGdSpellHeal::CGdSpellHeal(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                           uint32_t spellId)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, spellId) {
    if (CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity()) {
        // The result of Heal picks the effect shown, so a refused heal still gives a visible
        // answer.
        if (Heal(entity, GetParameter(9), false)) {
            ShowHitEffect(entity);
        } else {
            ShowResistEffect(entity);
        }
    }
    End();
}

// --- SelfHeal ---

CGdSpellSelfHeal::CGdSpellSelfHeal(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, spellId) {
    CGdEntityPositioned* caster = GetSource();
    if (caster && caster->IsAlive() && Heal(caster, GetParameter(9), false)) ShowHitEffect(caster);
    End();
}

// --- Shock ---

CGdSpellShock::CGdSpellShock(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, spellId) {
    Strike();
    End();
}

// Divides maximum mana by maximum health and clamps the result: 300 mana to 200 health gives 1.5,
// 50 to 500 gives 0.1 and is raised to 0.4, 900 to 200 gives 4.5 and is cut to 3.0.
float CGdSpellShock::ManaRatio(const CGdEntity& target) {
    constexpr float kLowest = 0.4f;
    constexpr float kHighest = 3.0f;
    const CGdAspectHealth* health = target.GetAspectHealth();
    const CGdAspectMana* mana = target.GetAspectMana();
    const float maximumHealth = health ? health->GetMaximum() : 0.0f;
    // Without health to compare with, the share of mana means nothing.
    if (maximumHealth == 0.0f) return kLowest;
    const float ratio = (mana ? mana->GetMaximum() : 0.0f) / maximumHealth;
    if (ratio > kHighest) return kHighest;
    return ratio < kLowest ? kLowest : ratio;
}

void CGdSpellShock::Strike() {
    CGdEntityPositioned* target = AttackableTarget();
    // Untouchable targets are dropped silently here, without the hate or resist effect that
    // CGdSpellLifeTap gives them.
    if (!target || target->HasAbility(kSingleUntouchable)) return;
    ApplyDamage(target, kSingleSpellHit, {{kSingleMental, ManaRatio(*target) * GetParameter(18)}},
                GetSource(), false);
}

// --- SimpleDamage ---

CGdSpellSimpleDamage::CGdSpellSimpleDamage(uint32_t source, uint8_t sourceTeam, float power,
                                           const CGdTarget& target, uint32_t spellId, uint32_t hitKind)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, spellId), m_HitKind(hitKind) {
    // m_HitKind is already set by the initialiser list, which Strike depends on.
    Strike();
    End();
}

void CGdSpellSimpleDamage::Strike() {
    CGdEntity* target = GetTargetRecord().Ref.GetLivingEntity();
    if (!target || !target->IsAttackableBy(nullptr)) return;
    int32_t type = 0;
    if (!GetDamageType(type)) return;
    if (uint32_t(type) != kSinglePhysical) {
        ApplyDamage(target, m_HitKind, {{uint32_t(type), GetParameter(9)}}, GetSource(), true);
        return;
    }
    // Armour matters to physical damage alone; a target without an armour attribute counts as 0.
    // CGtHit turns the P9 and P23 amounts and the armour into the damage list that is applied.
    const CGdAspectAttributesBase* armour = GetArmor(target);
    CGtAttack attack;
    attack.GetDamage().push_back({kSinglePhysical, GetParameter(9), GetParameter(23)});
    const CGtHit hit(attack, armour ? armour->GetCurrent() : 0.0f);
    ApplyDamage(target, m_HitKind, hit.Damage, GetSource(), true);
}

// --- Death ---

CGdSpellDeath::CGdSpellDeath(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, spellId) {
    CGdEntity* entity = GetTargetRecord().Ref.GetLivingEntity();
    if (entity && entity->IsAlive() && entity->IsAttackableBy(nullptr))
        ApplyDamage(entity, kSingleSpellHit, {{kSingleBlack, GetParameter(9)}}, GetSource(), true);
    End();
}

// --- FakeDemonElfSuck ---

CGdSpellFakeDemonElfSuck::CGdSpellFakeDemonElfSuck(uint32_t source, uint8_t sourceTeam, float power,
                                                   const CGdTarget& target)
    : CGdSpellSingleTarget(source, sourceTeam, power, target, kSpellId) {
    // No damage or heal is applied here; the administration is merely notified of the effect.
    CGdIdAdministration::GetInstance().NotifySpellEffect(GetSource(), GetTargetRecord().Ref.GetLivingEntity(),
                                                         kSpellId);
    End();
}
