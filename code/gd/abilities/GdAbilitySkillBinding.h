#pragma once

class CGdAbilityBase;

// Whether the owner of a skill-bound ability has learned the skill its type is bound to: the avatar's skills
// for an avatar figure, the hero record's for a figure with a hero aspect. False for a type bound to no
// skill, a missing owner, player or RPG data, and any other figure.
bool GdAbilitySkillLearned(const CGdAbilityBase& ability);
