#pragma once

#include <cstdint>

#include "GdDamageList.h"

class CGtAttack;

// The hit record a strike hands to the struck entity: the damage list drawn from an attack, and the attack's
// two kind bytes. Built on the stack for one strike.
class CGtHit {
public:
    // Copies the kind bytes, then SetDamage.
    CGtHit(const CGtAttack& attack, float armour);
    // The attack's kind bytes travel with the list. One entry per damage entry of the attack, in order:
    // minimum + a draw of 0 … (maximum − minimum), where kind 1 loses `armour` (not below 0). Draws from the
    // game's random generator.
    void SetDamage(const CGtAttack& attack, float armour);

    CGdDamageList Damage;
    uint8_t WeaponType = 0;
    uint8_t SubType = 0;
};
