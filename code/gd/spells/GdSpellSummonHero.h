#pragma once

#include "GdSpellInstantArea.h"

// Fetches a living hero of the caster's to a free place beside the avatar, which must be out of combat and
// at least 25 away from it (in a straight line, by path or in another path sector). The hero drops its pet
// spells and what it was doing and stands idle there. Always spell 76.
class CGdSpellSummonHero : public CGdSpellImmediate {
public:
    static constexpr uint32_t kSpellId = 76;
    static constexpr float kSearchDistance = 10.0f;

    CGdSpellSummonHero(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);

private:
    void Act(uint32_t heroId);
};

// Brings the dead avatar or hero named by the target back where it fell: its player spawns it anew. The spell
// sits on the caster and is always spell 38, also when cast as 424.
class CGdSpellResurrectionParty : public CGdSpellImmediate {
public:
    static constexpr uint32_t kSpellId = 38;

    CGdSpellResurrectionParty(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                              uint32_t spellId);

private:
    static CGdTarget CasterTarget(uint32_t source);
    void Act(uint32_t deadId);
};
