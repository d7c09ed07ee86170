#pragma once

#include "GdSpellBase.h"

// Raises the damage of its figure's ranged attacks (weapon types 3, 4 and 10) by a fixed amount while it is
// linked; the attack list is rebuilt when it starts and again when it ends. Made by the salvo casts with
// their own id; keeps no record of its own.
class CGdSpellSalvoEffect : public CGdSpellBase {
public:
    CGdSpellSalvoEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    CGdSpellSalvoEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t) override { return 1; }
    bool ModifiesAttacks() const override { return true; }
    void ModifyAttacks(std::vector<CGtAttack>& attacks) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
};
