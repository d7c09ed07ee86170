#pragma once

#include "GdSpellBase.h"

// Raises the blood damage (type 8) its figure receives by a share, paid from a shield that ends the spell
// once it is used up. Figures above a level shrug it off.
class CGdSpellMarkOfZirazod : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 86;

    CGdSpellMarkOfZirazod(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);
    // Throws std::runtime_error "CGdSpellMarkOfZirazod::CGdSpellMarkOfZirazod: savefile: wrong version!".
    CGdSpellMarkOfZirazod(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    float GetDamageShield() const { return m_DamageShield; }
    float GetDamageAdditionalPercent() const { return m_DamageAdditionalPercent; }

private:
    float m_DamageShield = 0.0f;
    float m_DamageAdditionalPercent = 0.0f;
};
