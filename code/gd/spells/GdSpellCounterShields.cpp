/*
 * Guards a target for P21 milliseconds and answers the hits it takes. OnHitReceived gets the
 * damage list before it is applied to the target and edits it in place, so what a shield absorbs
 * is simply taken out of the entries. Two helpers do the absorbing, one taking a share of each
 * entry and one taking entries whole, and both draw on the remaining strength and return the sum
 * absorbed. Voodoo and riposte turn that sum on the attacker, channel damage spreads it over
 * nearby enemies, and the elemental shield just swallows it. Holy revenge absorbs nothing and
 * strikes back with fixed amounts.
 */
#include "GdSpellCounterShields.h"

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityPositioned.h"
#include "GdSpellTargetCollector.h"

namespace {
constexpr uint32_t kShieldStrength = 9;
constexpr uint32_t kShieldRange = 10;
constexpr uint32_t kShieldMaxTargets = 17;
constexpr uint32_t kShieldDuration = 21;
constexpr uint32_t kShieldUndeadDamage = 23;
constexpr uint32_t kShieldFraction = 31;
constexpr uint32_t kShieldMelee = 1;
constexpr uint32_t kShieldSpellHit = 3;
constexpr uint32_t kShieldMentalDamage = 2;
constexpr uint32_t kShieldHolyDamage = 3;
constexpr int32_t kShieldUndeadAbility = 54;

// P31 is a percentage: 40 becomes a fraction of 0.4.
float ShieldFraction(const CGdSpellBase& spell) {
    return spell.GetParameter(kShieldFraction) * 0.01f;
}

CGdEntityPositioned* ShieldPlaced(CGdEntity* entity) {
    return dynamic_cast<CGdEntityPositioned*>(entity);
}
}  // namespace

int CGdSpellCounterShield::Trigger(uint32_t) {
    End();
    return 1;
}

// Without an entity the spell ends at once and null tells the constructor to leave its fields
// unset. The timer starts here, so a shield runs out after P21 even if it is never hit.
CGdEntity* CGdSpellCounterShield::StartShield(CGdEntity* entity, bool attach, uint32_t key) {
    if (!entity) {
        End();
        return nullptr;
    }
    if (attach) ShowBuffEffect(entity);
    TriggerAddDelayed(GetDurationSteps(kShieldDuration), key);
    return entity;
}

// Takes the set fraction of each entry, but never more than the strength left. With strength 30,
// fraction 0.5 and two entries of 40, the first gives 20 and leaves 10; the second would give 20
// but gives only 10. The entries end at 20 and 30, and 30 is returned.
float CGdSpellCounterShield::AbsorbShare(CGdDamageList& damage) {
    float absorbed = 0.0f;
    for (SGdDamage& entry : damage) {
        const float portion = entry.amount * m_AbsorbFraction;
        const float take = portion < m_CurrentShieldStrength ? portion : m_CurrentShieldStrength;
        m_CurrentShieldStrength -= take;
        entry.amount -= take;
        absorbed += take;
        // Comparing with exactly 0 works because the last take equals the strength left, and a
        // value minus itself is 0. The spell ends here, yet the sum is still returned, so the
        // caller can pass on the hit that broke the shield.
        if (m_CurrentShieldStrength == 0.0f) {
            End();
            break;
        }
    }
    return absorbed;
}

// Swallows entries in list order until the strength runs out. With strength 30 and entries of 20
// and 25, the first becomes 0 and leaves 10; the second drives the strength to −15, so 15 stays in
// the entry and the strength is set to 0. The sum is 20 + 10 = 30. Unlike AbsorbShare it does not
// end the spell when the strength is used up.
float CGdSpellCounterShield::AbsorbWhole(CGdDamageList& damage) {
    float absorbed = 0.0f;
    for (SGdDamage& entry : damage) {
        const float before = entry.amount;
        m_CurrentShieldStrength -= entry.amount;
        entry.amount = 0.0f;
        if (m_CurrentShieldStrength < 0.0f) {
            // The overshoot is the part the shield could not cover. Entries after this one are
            // left as they were.
            entry.amount = -m_CurrentShieldStrength;
            m_CurrentShieldStrength = 0.0f;
            absorbed += before - entry.amount;
            break;
        }
        absorbed += before;
    }
    return absorbed;
}

// The voodoo, elemental shield and riposte loading constructors read back just this value; shields
// with other fields override it.
void CGdSpellCounterShield::WriteFields(CBaseStreamOutput& out) const {
    out << m_CurrentShieldStrength;
}

void CGdSpellCounterShield::DumpFields(CBaseStreamTextOutput& out) const {
    out << "CurrentShieldStrength: " << m_CurrentShieldStrength << "\n";
}

// --- Voodoo ---

CGdSpellVoodoo::CGdSpellVoodoo(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId)
    : CGdSpellCounterShield("CGdSpellVoodoo", source, sourceTeam, spellId, power, target) {
    if (!StartShield(GetTarget(), false, kEndKey)) return;
    m_CurrentShieldStrength = GetParameter(kShieldStrength);
    m_AbsorbFraction = ShieldFraction(*this);
}

CGdSpellVoodoo::CGdSpellVoodoo(uint32_t spellId, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links)
    : CGdSpellCounterShield("CGdSpellVoodoo", spellId, in, mode, links) {
    // The fraction is not saved but taken from the spell's parameter again, in every mode.
    m_AbsorbFraction = ShieldFraction(*this);
    if (mode != 1) in >> m_CurrentShieldStrength;
}

void CGdSpellVoodoo::OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) {
    // Comes before the kind test, so a hit of any kind ends an empty shield.
    if (m_CurrentShieldStrength == 0.0f) {
        End();
        return;
    }
    if (kind != kShieldSpellHit) return;
    const float absorbed = AbsorbShare(damage);
    // Absorbing 1 or less protects the target but sends nothing back. The negated test also stops
    // a sum that is not a number.
    if (!(absorbed > 1.0f)) return;
    CGdEntityPositioned* protectedEntity = ShieldPlaced(GetTargetRecord().Ref.GetLivingEntity());
    // The attacker gets the whole absorbed sum as one entry of type 2, whatever types came in, and
    // the shielded entity is named as the one who deals it.
    if (protectedEntity && attacker && attacker->IsAttackableBy(nullptr))
        ApplyDamage(attacker, kShieldSpellHit, {{kShieldMentalDamage, absorbed}}, protectedEntity, true);
}

// --- ElementalShield ---

CGdSpellElementalShield::CGdSpellElementalShield(uint32_t source, uint8_t sourceTeam, float power,
                                                 const CGdTarget& target, uint32_t spellId)
    : CGdSpellCounterShield("CGdSpellElementalShield", source, sourceTeam, spellId, power, target) {
    if (StartShield(target.Ref.GetLivingEntity(), true, kEndKey))
        m_CurrentShieldStrength = GetParameter(kShieldStrength);
}

CGdSpellElementalShield::CGdSpellElementalShield(uint32_t spellId, CBaseStreamInput& in, int mode,
                                                 CGdListenerLoadSaveLoad* links)
    : CGdSpellCounterShield("CGdSpellElementalShield", spellId, in, mode, links) {
    if (mode != 1) in >> m_CurrentShieldStrength;
}

void CGdSpellElementalShield::OnHitReceived(CGdEntity*, uint32_t, CGdDamageList& damage) {
    // AbsorbWhole leaves an emptied shield in place, so it is the next hit that ends it, and that
    // hit passes through untouched.
    if (m_CurrentShieldStrength == 0.0f) {
        End();
        return;
    }
    AbsorbWhole(damage);
}

// --- Riposte ---

CGdSpellRiposte::CGdSpellRiposte(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                 uint32_t spellId)
    : CGdSpellCounterShield("CGdSpellRiposte", source, sourceTeam, spellId, power, target) {
    if (StartShield(GetTarget(), false, kEndKey)) m_CurrentShieldStrength = GetParameter(kShieldStrength);
}

CGdSpellRiposte::CGdSpellRiposte(uint32_t spellId, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CGdSpellCounterShield("CGdSpellRiposte", spellId, in, mode, links) {
    if (mode != 1) in >> m_CurrentShieldStrength;
}

// Only melee hits are absorbed. An emptied riposte is not ended here: AbsorbWhole then returns 0
// and leaves the damage alone, so the spell idles until its timer fires.
void CGdSpellRiposte::OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) {
    if (kind != kShieldMelee) return;
    // Absorbs before looking at the attacker, so the target is protected even when nobody can be
    // struck back.
    const float absorbed = AbsorbWhole(damage);
    if (!(absorbed > 0.0f) || !attacker || attacker->GetCategory() != CATEGORY_FIGURE ||
        !attacker->IsAttackableBy(nullptr))
        return;
    // A direct melee-kind strike: no immunity test, no resist roll.
    CGdDamageList counter{{kShieldHolyDamage, absorbed}};
    if (CGdEntityPositioned* placed = ShieldPlaced(attacker))
        placed->Hit(GetSourceID(), kShieldMelee, counter);
}

// --- HolyRevenge ---

CGdSpellHolyRevenge::CGdSpellHolyRevenge(uint32_t source, uint8_t sourceTeam, float power,
                                         const CGdTarget& target, uint32_t spellId)
    : CGdSpellCounterShield("CGdSpellHolyRevenge", source, sourceTeam, spellId, power, target) {
    // P9, the strength in the other shields, serves as the damage against ordinary attackers here.
    if (!StartShield(GetTarget(), true, kEndKey)) return;
    m_NormalDamage = GetParameter(kShieldStrength);
    m_UndeadDamage = GetParameter(kShieldUndeadDamage);
}

CGdSpellHolyRevenge::CGdSpellHolyRevenge(uint32_t spellId, CBaseStreamInput& in, int mode,
                                         CGdListenerLoadSaveLoad* links)
    : CGdSpellCounterShield("CGdSpellHolyRevenge", spellId, in, mode, links) {
    if (mode != 1) in >> m_NormalDamage >> m_UndeadDamage;
}

void CGdSpellHolyRevenge::OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList&) {
    if (kind != kShieldMelee || !attacker) return;
    // The amount depends only on whether the attacker has ability 54, not on how hard it hit. Both
    // values were fixed at creation or loaded from the stream.
    const float amount = attacker->HasAbility(kShieldUndeadAbility) ? m_UndeadDamage : m_NormalDamage;
    CGdEntityPositioned* protectedEntity = GetTarget();
    if (protectedEntity && protectedEntity->IsAlive() && attacker->IsAttackableBy(nullptr))
        ApplyDamage(attacker, kShieldSpellHit, {{kShieldHolyDamage, amount}}, protectedEntity, true);
}

// Replaces the strength with the two damages, in the order the loading constructor reads them.
void CGdSpellHolyRevenge::WriteFields(CBaseStreamOutput& out) const {
    out << m_NormalDamage << m_UndeadDamage;
}

void CGdSpellHolyRevenge::DumpFields(CBaseStreamTextOutput& out) const {
    out << "NormalDamage: " << m_NormalDamage << "\n";
    out << "UndeadDamage: " << m_UndeadDamage << "\n";
}

// --- ChannelDamage ---

CGdSpellChannelDamage::CGdSpellChannelDamage(uint32_t source, uint8_t sourceTeam, float power,
                                             const CGdTarget& target, uint32_t spellId)
    : CGdSpellCounterShield("CGdSpellChannelDamage", source, sourceTeam, spellId, power, target) {
    if (!StartShield(GetTarget(), true, kEndKey)) return;
    m_CurrentShieldStrength = GetParameter(kShieldStrength);
    m_MaxTargets = GetCountParameter(kShieldMaxTargets);
    m_Range = GetParameter(kShieldRange);
    m_AbsorbFraction = ShieldFraction(*this);
}

CGdSpellChannelDamage::CGdSpellChannelDamage(uint32_t spellId, CBaseStreamInput& in, int mode,
                                             CGdListenerLoadSaveLoad* links)
    : CGdSpellCounterShield("CGdSpellChannelDamage", spellId, in, mode, links) {
    // As with voodoo, the fraction comes from the parameter, while strength, target count and
    // range come from the stream.
    m_AbsorbFraction = ShieldFraction(*this);
    if (mode != 1) in >> m_CurrentShieldStrength >> m_MaxTargets >> m_Range;
}

// Absorbs from hits of any kind. The attacker is not singled out: it takes a share only if it is
// among the enemies found.
void CGdSpellChannelDamage::OnHitReceived(CGdEntity*, uint32_t, CGdDamageList& damage) {
    if (m_CurrentShieldStrength == 0.0f) {
        End();
        return;
    }
    const float absorbed = AbsorbShare(damage);
    // Exactly 1 is enough here, whereas voodoo needs more than 1.
    if (!(absorbed >= 1.0f)) return;
    CGdEntityPositioned* protectedEntity = ShieldPlaced(GetTargetRecord().Ref.GetLivingEntity());
    if (!protectedEntity) return;
    // The search runs on the ground plane: x and z are used and the height is left out.
    const CMatVector3& position = protectedEntity->GetWorldPosition();
    // Enemies are judged from the caster's team, not from the shielded entity's.
    CCollectorEnemy enemies(GetSourceTeam());
    CGdSpellTargetList found;
    enemies.Collect(CMatVector2(position.x, position.z), m_Range, m_MaxTargets, found,
                    CGdSpellTargetCollector::kFigures);
    if (found.empty()) return;
    // The share is based on everyone found. A figure skipped below as not attackable still counts,
    // and its part is not handed to the others.
    const float share = SpellDivideCapped(absorbed, uint32_t(found.size()), 0.0f);
    // All shares take the type of the first entry, even if the hit mixed several. The list cannot
    // be empty here, since at least 1 was absorbed from it.
    const uint32_t damageType = damage.front().kind;
    for (const CGdSpellTarget& entry : found) {
        if (entry.Entity->IsAttackableBy(nullptr))
            ApplyDamage(entry.Entity, kShieldSpellHit, {{damageType, share}}, protectedEntity, true);
    }
}

// The order must match the loading constructor: strength, target count, range.
void CGdSpellChannelDamage::WriteFields(CBaseStreamOutput& out) const {
    out << m_CurrentShieldStrength << m_MaxTargets << m_Range;
}

void CGdSpellChannelDamage::DumpFields(CBaseStreamTextOutput& out) const {
    out << "CurrentShieldStrength: " << m_CurrentShieldStrength << "\n";
    out << "MaxTargets: " << unsigned(m_MaxTargets) << "\n";
    out << "Range: " << m_Range << "\n";
}
