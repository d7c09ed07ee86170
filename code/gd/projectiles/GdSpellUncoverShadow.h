#pragma once

#include "GdSpellBase.h"

// Sends an uncovering projectile from the caster at a target that may be attacked, and ends. What the
// projectile does on arrival is its own affair.
class CGdSpellUncoverShadow : public CGdSpellBase {
public:
    CGdSpellUncoverShadow(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);
    int Trigger(uint32_t) override { return 1; }
};
