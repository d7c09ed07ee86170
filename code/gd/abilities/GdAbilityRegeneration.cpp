/*
 * Looks up the regeneration record of the ability's type on each call and returns its second float
 * for health and its first for mana. The skill-bound versions ask GdAbilitySkillLearned first, so
 * their 0.0 wins over the 1.0 that stands for a missing record.
 */
#include "GdAbilityRegeneration.h"

#include "GdAbilitySkillBinding.h"
#include "ResAbilityParameterTables.h"
#include "ResMain.h"

float CGdAbilityRegeneration::GetHealthRegenerationFactor() const {
    CResAbilityParameter parameter;
    return CResMain::GetInstance().GetRegeneration(GetType(), parameter) ? parameter.GetFloat2() : 1.0f;
}

float CGdAbilityRegeneration::GetManaRegenerationFactor() const {
    CResAbilityParameter parameter;
    return CResMain::GetInstance().GetRegeneration(GetType(), parameter) ? parameter.GetFloat1() : 1.0f;
}

float CGdAbilityRegenerationSkillBound::GetHealthRegenerationFactor() const {
    return GdAbilitySkillLearned(*this) ? CGdAbilityRegeneration::GetHealthRegenerationFactor() : 0.0f;
}

float CGdAbilityRegenerationSkillBound::GetManaRegenerationFactor() const {
    return GdAbilitySkillLearned(*this) ? CGdAbilityRegeneration::GetManaRegenerationFactor() : 0.0f;
}
