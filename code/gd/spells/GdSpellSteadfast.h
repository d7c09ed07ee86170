#pragma once

#include "GdSpellBase.h"

// Holds a figure out of combat and out of its player's control while it heals health and mana in ticks (as
// CGdSpellReserve shares them) and wears parameter 32 more armour, which it gives back once.
class CGdSpellSteadfast : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kTickKey = 56;

    CGdSpellSteadfast(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    // Throws std::runtime_error "CGdSpellSteadfast::CGdSpellSteadfast: savefile: wrong version!".
    CGdSpellSteadfast(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void End() override;
    bool BlocksCommands() const override { return true; }
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    uint32_t GetTriggerCount() const { return m_TriggerCount; }
    float GetArmorBonus() const { return m_ArmorBonus; }
    float GetPercent() const { return m_Percent; }

private:
    void Tick();

    uint32_t m_TriggerCount = 0;
    float m_ArmorBonus = 0.0f;
    float m_Percent = 0.0f;
};
