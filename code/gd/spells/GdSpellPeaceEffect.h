#pragma once

#include "GdSpellBase.h"

// Keeps a figure at peace until the end step: frozen, taking no damage and refusing commands. Placed by
// other spells; keeps no record of its own.
class CGdSpellPeaceEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kSpellId = 85;
    static constexpr uint32_t kEndKey = 44;

    CGdSpellPeaceEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t endStep);
    CGdSpellPeaceEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    // The figure takes no damage while it lasts.
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    bool BlocksCommands() const override { return true; }
};
