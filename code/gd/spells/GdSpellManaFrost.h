#pragma once

#include "GdSpellBase.h"

// Slows the mana regeneration of one figure of at most level P22 to P31 per cent for P21 milliseconds. A
// figure above the level, immune or resisting hates the caster, and the spell ends at once.
class CGdSpellManaFrost : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kKey = 93;

    CGdSpellManaFrost(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    // Throws std::runtime_error "CGdSpellManaFrost::CGdSpellManaFrost: savefile: wrong version!".
    CGdSpellManaFrost(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    ~CGdSpellManaFrost() override;

    // Another key than its own is reported; the spell ends all the same.
    int Trigger(uint32_t key) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    // What the figure's mana regeneration is multiplied by.
    float GetManaFactor() const override { return m_ManaRegenFactor; }

private:
    float m_ManaRegenFactor = 1.0f;
};
