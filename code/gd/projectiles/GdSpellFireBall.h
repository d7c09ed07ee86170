#pragma once

#include "GdSpellBase.h"

// Launches a fireball (kind 4 for spell 145, else 3; variant 3 for spell 182) at a ground point or at an
// attackable figure or building, telling it whether the target flies, and ends.
class CGdSpellFireBall : public CGdSpellBase {
public:
    CGdSpellFireBall(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    int Trigger(uint32_t) override { return 1; }
};
