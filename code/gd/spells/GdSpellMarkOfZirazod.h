#pragma once

#include "GdSpellDamageShield.h"

// Raises the blood damage (type 8) its figure receives by a share, paid from a shield that ends the spell
// once it is used up. Figures above a level shrug it off.
class CGdSpellMarkOfZirazod : public CGdSpellDamageShield {
public:
    static constexpr uint32_t kEndKey = 86;

    CGdSpellMarkOfZirazod(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);
    // Throws std::runtime_error "CGdSpellMarkOfZirazod::CGdSpellMarkOfZirazod: savefile: wrong version!".
    CGdSpellMarkOfZirazod(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellDamageShield("CGdSpellMarkOfZirazod", spellId, in, mode, links) {}

    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
};
