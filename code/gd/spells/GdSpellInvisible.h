#pragma once

#include "GdSpellBase.h"

// Makes a figure invisible for duration 21; hits taken from teams 2 and 3 and hits dealt end it. The figure
// becomes visible again when the last such spell on it goes. Without a living target it ends at once.
class CGdSpellInvisible : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 101;
    static constexpr uint32_t kSpellId = 449;

    CGdSpellInvisible(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    // Throws std::runtime_error "CGdSpellInvisible::CGdSpellInvisible: savefile: wrong version!".
    CGdSpellInvisible(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdSpellInvisible() override;

    int Trigger(uint32_t key) override;
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
};
