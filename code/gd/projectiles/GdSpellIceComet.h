#pragma once

#include "GdSpellBase.h"

// Launches an ice comet (variant 3 for spell 190) at an attackable entity, never at a ground point, and
// ends. The cast is shown.
class CGdSpellIceComet : public CGdSpellBase {
public:
    CGdSpellIceComet(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    int Trigger(uint32_t) override { return 1; }
};
