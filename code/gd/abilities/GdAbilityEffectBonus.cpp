/*
 * Applies the one bonus record that the game data holds for an ability's type. The damage path
 * scales matching parts of a hit in place, while the getters reach the same record through BonusOf
 * and yield its share only for their own bonus type. The skill-bound variant puts a learned-skill
 * check in front of damage and healing.
 */
#include "GdAbilityEffectBonus.h"

#include "GdAbilitySkillBinding.h"
#include "ResAbilityParameterTables.h"
#include "ResMain.h"

namespace {
// The damage type a bonus type raises; 0 for the bonuses that raise every type or none.
uint32_t EffectBonusDamageType(uint8_t bonusType) {
    switch (bonusType) {
        case CGdAbilityEffectBonus::BONUS_FIRE:
            return 4;
        case CGdAbilityEffectBonus::BONUS_ICE:
            return 5;
        case CGdAbilityEffectBonus::BONUS_MENTAL:
            return 2;
        case CGdAbilityEffectBonus::BONUS_BLACK:
            return 7;
        case CGdAbilityEffectBonus::BONUS_BLOOD:
            return 8;
        default:
            return 0;
    }
}
}  // namespace

// A bonus selects either by hit kind, raising every part of the hit, or by damage type, raising
// only the parts of that type.
void CGdAbilityEffectBonus::OnHitTarget(CGdEntity*, uint32_t hitKind, CGdDamageList& damage) {
    CResAbilityParameter parameter;
    if (!CResMain::GetInstance().GetEffectBonus(GetType(), parameter)) return;
    const uint8_t bonusType = parameter.type;
    const uint32_t damageType = EffectBonusDamageType(bonusType);
    bool everyType = false;
    switch (bonusType) {
        case BONUS_MELEE:
            everyType = hitKind == 1;
            break;
        case BONUS_RANGED:
            everyType = hitKind == 2;
            break;
        case BONUS_ALL:
            everyType = true;
            break;
        default:
            break;
    }
    // Also stops health, recast and armour pierce records, whose damage type of 0 would otherwise
    // match parts of kind 0.
    if (!everyType && damageType == 0) return;
    // The record holds the added share: 0.25 turns 40 damage into 50.
    const double factor = double(parameter.GetFloat1()) + 1.0;
    for (SGdDamage& part : damage) {
        if (everyType || part.kind == damageType) part.amount = float(double(part.amount) * factor);
    }
}

float CGdAbilityEffectBonus::BonusOf(uint8_t bonusType) const {
    CResAbilityParameter parameter;
    if (!CResMain::GetInstance().GetEffectBonus(GetType(), parameter) || parameter.type != bonusType)
        return 0.0f;
    return parameter.GetFloat1();
}

void CGdAbilityEffectBonusSkillBound::OnHitTarget(CGdEntity* target, uint32_t hitKind,
                                                  CGdDamageList& damage) {
    // The qualified call is needed; an unqualified one would call this override again.
    if (GdAbilitySkillLearned(*this)) CGdAbilityEffectBonus::OnHitTarget(target, hitKind, damage);
}

float CGdAbilityEffectBonusSkillBound::GetHealthBonus() const {
    return GdAbilitySkillLearned(*this) ? CGdAbilityEffectBonus::GetHealthBonus() : 0.0f;
}
