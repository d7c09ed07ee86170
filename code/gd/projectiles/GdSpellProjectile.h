#pragma once

#include "GdSpellBase.h"

// A spell that only launches a projectile at its target (speed 12, the spell's id and power) and ends: a
// rock bullet for kinds 5 and 6 (variant 3 for spell 192), an elemental for kinds 7 and 11, a tower arrow
// for kind 10. A figure or building target must exist and be attackable; a ground point needs nothing;
// anything else launches nothing.
class CGdSpellProjectile : public CGdSpellBase {
public:
    CGdSpellProjectile(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId,
                       uint32_t kind);
    int Trigger(uint32_t) override { return 1; }
};
