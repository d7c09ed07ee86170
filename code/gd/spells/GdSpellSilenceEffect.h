#pragma once

#include "GdSpellBase.h"

// Silences a figure for a given number of steps: the link of spell 94 itself is what other code looks for.
// Placed by other spells; keeps no record of its own.
class CGdSpellSilenceEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kSpellId = 94;
    static constexpr uint32_t kEndKey = 49;

    CGdSpellSilenceEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          int32_t duration);
    CGdSpellSilenceEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
};
