#pragma once

#include "GdSpellBase.h"

// Changes a figure's armour for a given number of steps and gives the change back when it ends, also after
// the figure died. Placed by other spells with their own spell id.
class CGdSpellACEffect : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 52;

    CGdSpellACEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                     uint32_t spellId, int32_t duration, float modifier);
    // Throws std::runtime_error "CGdSpellACEffect::CGdSpellACEffect: savefile: wrong version!". The armour
    // was saved with its change, which is not applied again.
    CGdSpellACEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void End() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    float GetACModifier() const { return m_ACModifier; }

private:
    float m_ACModifier = 0.0f;
};
