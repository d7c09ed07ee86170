#pragma once

#include "GdSpellBase.h"

// Heals a figure in ticks: parameter 31 per cent of its maximum health shared among parameter 11 + 1 ticks,
// the first at once, then one every duration 12.
class CGdSpellReserve : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kTickKey = 55;

    CGdSpellReserve(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                    uint32_t spellId);
    // Throws std::runtime_error "CGdSpellReserve::CGdSpellReserve: savefile: wrong version!".
    CGdSpellReserve(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    uint32_t GetTriggerCount() const { return m_TriggerCount; }
    float GetHealPercent() const { return m_HealPercent; }

    // The tick count and the share healed per tick (a fraction of the maximum) of the heal-over-time spells:
    // parameter 11 + 1 ticks share parameter 31 per cent. A parameter 11 of 0 or below is one tick of it all.
    static uint32_t TickCount(const CGdSpellBase& spell);
    static float TickShare(const CGdSpellBase& spell);

private:
    void Tick();

    uint32_t m_TriggerCount = 0;
    float m_HealPercent = 0.0f;
};
