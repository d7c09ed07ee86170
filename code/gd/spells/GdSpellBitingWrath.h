#pragma once

#include "GdSpellDamageShield.h"

// Keeps only a share of the type-1 damage of its figure's blows, up to a shield, and heals the figure by
// the rest; ends when the shield is used up.
class CGdSpellBitingWrath : public CGdSpellDamageShield {
public:
    static constexpr uint32_t kEndKey = 87;

    CGdSpellBitingWrath(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    // Throws std::runtime_error "CGdSpellBitingWrath::CGdSpellBitingWrath: savefile: wrong version!".
    CGdSpellBitingWrath(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellDamageShield("CGdSpellBitingWrath", spellId, in, mode, links) {}

    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
};
