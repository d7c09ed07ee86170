#pragma once

#include "GdSpellBase.h"

// Keeps only a share of the type-1 damage of its figure's blows, up to a shield, and heals the figure by
// the rest; ends when the shield is used up.
class CGdSpellBitingWrath : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 87;

    CGdSpellBitingWrath(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    // Throws std::runtime_error "CGdSpellBitingWrath::CGdSpellBitingWrath: savefile: wrong version!".
    CGdSpellBitingWrath(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    float GetDamageShield() const { return m_DamageShield; }
    float GetDamageAdditionalPercent() const { return m_DamageAdditionalPercent; }

private:
    float m_DamageShield = 0.0f;
    float m_DamageAdditionalPercent = 0.0f;
};
