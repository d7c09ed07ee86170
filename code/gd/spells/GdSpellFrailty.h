#pragma once

#include "GdSpellDamageShield.h"

// Raises every part of the hits its figure receives by a share, paid from a shield that ends the spell once
// it is used up. Figures above a level shrug it off.
class CGdSpellFrailty : public CGdSpellDamageShield {
public:
    static constexpr uint32_t kEndKey = 85;

    CGdSpellFrailty(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                    uint32_t spellId);
    // Throws std::runtime_error "CGdSpellFrailty::CGdSpellFrailty: savefile: wrong version!".
    CGdSpellFrailty(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellDamageShield("CGdSpellFrailty", spellId, in, mode, links) {}

    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
};
