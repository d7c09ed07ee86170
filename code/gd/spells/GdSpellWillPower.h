#pragma once

#include "GdSpellBase.h"

// Raises a figure's maximum health by parameter 9 for duration 21. On anything but a figure it ends at once.
class CGdSpellWillPower : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 81;

    CGdSpellWillPower(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    // Throws std::runtime_error "CGdSpellWillPower::CGdSpellWillPower: savefile: wrong version!".
    CGdSpellWillPower(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Gives the bonus back when the spell goes before its end.
    ~CGdSpellWillPower() override;

    int Trigger(uint32_t key) override;
    void End() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
};
