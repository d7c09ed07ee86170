/*
 * Answers whether the option can be carried out as an attack or as a spell, and empties it for
 * reuse.
 */
#include "GdCombatOption.h"

bool CGdCombatOption::HasAttack() const {
    return Target.Ref.IsValid() && Attack.GetRange(1) >= Attack.GetRange(0) && !Attack.GetDamage().empty();
}

bool CGdCombatOption::HasSpell() const {
    return Target.Ref.IsValid() && Spell != 0;
}

void CGdCombatOption::Reset(float rank) {
    Rank = rank;
    Target.Ref.Clear();
    Attack.Clear();
    Spell = 0;
}
