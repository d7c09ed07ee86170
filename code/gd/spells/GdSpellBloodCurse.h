#pragma once

#include "GdSpellBase.h"

// Makes its figure take the damage it deals, as blood damage, up to a shield; ends when the shield is used
// up.
class CGdSpellBloodCurse : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 80;

    CGdSpellBloodCurse(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId);
    // Throws std::runtime_error "CGdSpellBloodCurse::CGdSpellBloodCurse: savefile: wrong version!".
    CGdSpellBloodCurse(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    float GetDamageShield() const { return m_DamageShield; }

private:
    float m_DamageShield = 0.0f;
};
