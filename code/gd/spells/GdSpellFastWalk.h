#pragma once

#include "GdSpellBase.h"

// Makes a figure walk faster (+50) and accelerate faster (+2) for duration 21. On anything but a figure, or
// without a caster, it ends at once.
class CGdSpellFastWalk : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 102;

    CGdSpellFastWalk(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                     uint32_t spellId);
    // Throws std::runtime_error "CGdSpellFastWalk::CGdSpellFastWalk: savefile: wrong version!".
    CGdSpellFastWalk(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdSpellFastWalk() override;

    // Another key than its own is reported; the spell ends all the same.
    int Trigger(uint32_t key) override;
    void End() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    int32_t GetWalkSpeedModifier() const { return m_WalkSpeedModifier; }

private:
    int32_t m_WalkSpeedModifier = 0;
};
