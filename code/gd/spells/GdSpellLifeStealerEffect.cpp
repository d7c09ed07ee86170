/*
 * Turns the damage of one hit into healing for the attacker's side. Whichever comes first, the hit
 * or the one-step timer, ends the effect; only the hit heals.
 */
#include "GdSpellLifeStealerEffect.h"

#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "ResAbilityParameterTables.h"
#include "ResMain.h"

CGdSpellLifeStealerEffect::CGdSpellLifeStealerEffect(const CGdEntityRef& owner, uint8_t ownerTeam,
                                                     int32_t abilityType, const CGdTarget& target)
    : CGdSpellBase(owner.ID, ownerTeam, kSpellId, 1.0f, target, true),
      m_Owner(owner),
      m_AbilityType(abilityType) {
    // The hit follows at once; a target that dies before its spell links hear of it leaves the effect to
    // this.
    TriggerAddDelayed(1, 0);
}

int CGdSpellLifeStealerEffect::Trigger(uint32_t) {
    End();
    return 1;
}

void CGdSpellLifeStealerEffect::OnHitReceived(CGdEntity*, uint32_t, CGdDamageList& damage) {
    if (IsEnded()) return;
    // Ending before the lookups means a missing table entry, owner or health aspect still uses the
    // effect up, and a second hit cannot heal again.
    End();
    CResAbilityParameter parameter;
    if (!CResMain::GetInstance().GetLifestealer(m_AbilityType, parameter)) return;
    CGdEntity* owner = m_Owner.GetEntity();
    CGdAspectAttributesBase* health = owner ? owner->GetAspectHealth() : nullptr;
    if (!health) return;
    // With a parameter of 0.2 and damage entries summing to 50, the owner gains 10.
    health->ModifyCurrent(float(double(parameter.GetFloat1()) * SumFloatPairValues(damage)));
}

void CGdSpellLifeStealerEffect::DebugDump(CBaseStreamTextOutput& out) const {
    DumpClassHeader(out, "CGdSpellLifeStealerEffect");
    DumpClassFooter(out, "CGdSpellLifeStealerEffect");
}
