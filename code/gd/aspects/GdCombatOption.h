#pragma once

#include <cstdint>

#include "GdTarget.h"
#include "GtAttack.h"

// One way for a combat aspect to fight: a target with either an attack or a spell, and its score. A plain
// value; the combat aspect keeps the one it carries out and the best one of its running evaluation.
class CGdCombatOption {
public:
    float Rank = 0.0f;
    CGdTarget Target;
    CGtAttack Attack;
    // Spell type; 0: the option is an attack.
    uint32_t Spell = 0;

    // The target is valid and the attack has a range (second value not below the first) and damage.
    bool HasAttack() const;
    // The target is valid and a spell is set.
    bool HasSpell() const;
    // Rank = `rank`, no target (the position stays), a cleared attack and no spell.
    void Reset(float rank = 0.0f);
};
