#pragma once

#include "GdAbilityBase.h"

// The shares its type adds to the owner's health and mana regeneration; 1.0 each for a type without a
// regeneration parameter. The parameter file's percentages are scaled once, when the database reads them.
class CGdAbilityRegeneration : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    bool IsRegeneration() const override { return true; }
    float GetHealthRegenerationFactor() const override;
    float GetManaRegenerationFactor() const override;
};

// As its base while the owner has learned the skill its type is bound to; 0.0 from both otherwise.
class CGdAbilityRegenerationSkillBound : public CGdAbilityRegeneration {
public:
    using CGdAbilityRegeneration::CGdAbilityRegeneration;
    float GetHealthRegenerationFactor() const override;
    float GetManaRegenerationFactor() const override;
};
