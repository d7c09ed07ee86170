// The entity's typed look-ups of the aspects it carries, beside the aspect classes they name.
#include "GdEntity.h"

#include "GdAspectAttributes.h"
#include "GdAspectCombat.h"

CGdAspectCombat* CGdEntity::GetAspectCombat() const {
    return static_cast<CGdAspectCombat*>(GetAspect(CGdAspect::TYPE_COMBAT));
}

bool CGdEntity::IsCombatStateSet() const {
    const CGdAspectCombat* combat = GetAspectCombat();
    return combat && (combat->GetState() & (CGdAspectCombat::STATE_FIGHT | CGdAspectCombat::STATE_HOLD)) != 0;
}

CGdAspectHealth* CGdEntity::GetAspectHealth() const {
    return static_cast<CGdAspectHealth*>(GetAspect(CGdAspect::TYPE_HEALTH));
}

CGdAspectMana* CGdEntity::GetAspectMana() const {
    return static_cast<CGdAspectMana*>(GetAspect(CGdAspect::TYPE_MANA));
}
