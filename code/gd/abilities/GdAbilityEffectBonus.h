#pragma once

#include <cstdint>

#include "GdAbilityBase.h"

// Raises the damage of its owner's hits of one damage type or hit kind by the share of its type's effect
// bonus, or gives that share as armour pierce, heal or recast bonus, by the bonus type.
class CGdAbilityEffectBonus : public CGdAbilityBase {
public:
    enum EBonusType : uint8_t {
        BONUS_HEALTH = 0,
        BONUS_FIRE = 1,
        BONUS_ICE = 2,
        BONUS_MENTAL = 3,
        BONUS_BLACK = 4,
        BONUS_MELEE = 5,
        BONUS_RANGED = 6,
        BONUS_BLOOD = 7,
        BONUS_RECAST = 8,
        BONUS_ARMORPIERCE = 9,
        BONUS_ALL = 10,
    };

    using CGdAbilityBase::CGdAbilityBase;
    bool IsEffectBonus() const override { return true; }
    void OnHitTarget(CGdEntity* target, uint32_t hitKind, CGdDamageList& damage) override;
    float GetArmorPierceBonus() const override { return BonusOf(BONUS_ARMORPIERCE); }
    float GetHealthBonus() const override { return BonusOf(BONUS_HEALTH); }
    float GetRecastReduction() const override { return BonusOf(BONUS_RECAST); }

protected:
    // The record's share when its bonus type is `bonusType`, else (and without a record) 0.
    float BonusOf(uint8_t bonusType) const;
};

// Raises damage and heals only while the owner has learned the skill its type is bound to; the armour pierce
// and recast bonuses hold regardless.
class CGdAbilityEffectBonusSkillBound : public CGdAbilityEffectBonus {
public:
    using CGdAbilityEffectBonus::CGdAbilityEffectBonus;
    void OnHitTarget(CGdEntity* target, uint32_t hitKind, CGdDamageList& damage) override;
    float GetHealthBonus() const override;
};
