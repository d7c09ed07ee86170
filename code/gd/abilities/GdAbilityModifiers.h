#pragma once

#include "GdAbilityBase.h"

// Raises every part of its owner's hits on targets of one class (buildings, a race, flyers, ...) by its
// type's damage gain.
class CGdAbilityDamageGain : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    void OnHitTarget(CGdEntity* target, uint32_t hitKind, CGdDamageList& damage) override;
    // Whether `target` belongs to the class of the damage gain's target type.
    static bool IsGainTarget(const CGdEntity& target, uint8_t targetType);
};

// Each melee, ranged or rock hit of its owner on a figure links a life-stealer effect to that figure, which
// heals the owner by a share of the damage the figure finally takes.
class CGdAbilityLifeStealer : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    void OnHitTarget(CGdEntity* target, uint32_t hitKind, CGdDamageList& damage) override;
};

// A kill of its owner restores a share of the owner's mana and health maximum, now or lasting.
class CGdAbilityKillResult : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    bool IsKillResult() const override { return true; }
    void OnKill(uint32_t value) override;
};

// Scales every hate change of its owner by its type's factor.
class CGdAbilityHateModifier : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    bool IsHateModifier() const override { return true; }
    float GetHateFactor() const override;
    // Multiplies the amount by the factor; false, leaving it, for a type without a record.
    bool ApplyHate(float* amount) const;
};
