#pragma once

#include <cstdint>

class CGdTarget;

// Casting a spell in the game world: whether the spell may take effect on the target, charging the caster
// (recast windows, mana, the spell books of heroes and avatars) and creating the spell entities. Callers are
// the combat aspect, commands, jobs, abilities and scripts.

// How a spell of that kind meets the spells already on the target, by the spell record's stacking kind:
// 0 cast: the target is the world, the kind does not stack, or the first such spell on the target is gone;
// 1 a stronger spell of the kind is there (kind 1);
// 2 none of the kind is there, or a weaker or equal one (kind 1);
// 3 cast, replacing (kind 2);
// 4 do not cast: the target entity is gone, or kind 3 with the spell there.
uint32_t SpellTargetTest(uint32_t spellId, float power, const CGdTarget& target);
// SpellTargetTest gives 0, 2 or 3.
bool CanCastSpellAtTarget(uint32_t spellId, float power, const CGdTarget& target);

// The caster casts the spell at the target. With `fromMemory` the cast is charged first: the caster needs a
// spell memory that holds the spell (spells 38, 76 and 390 need no entry), the recast windows start, and a
// figure needs and pays the mana (a figure short of mana does not cast, its recasts have started all the
// same); a hero's or avatar's spell book records the recast end. Then, unless a stronger spell of the kind
// is on the target (which then hates the caster) or the cast is refused, the spell is created at the target,
// or one for each living entity that a salvo ability of the caster collects. Nothing when the caster is gone.
void CastSpellAtTarget(uint32_t casterId, uint32_t spellId, float power, const CGdTarget& target,
                       uint32_t fromMemory);
// Charges a cast that a job carries out: recast windows, mana (without a test of sufficient mana) and the
// spell book of a hero or avatar. Nothing without a spell memory.
void ChargeSpellCast(uint32_t casterId, uint32_t spellId, float power);
