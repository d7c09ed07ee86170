/*
 * Holds one number of state, the damage left, which changes through hits dealt and not through
 * time.
 */
#pragma once

#include "GdSpellBase.h"

// Lets its pet deal a given amount of damage and then destroys it.
class CGdSpellPetDamageContingent : public CGdSpellBase {
public:
    // Leads the saved record; loading throws on a different value, so a changed record layout
    // needs a new number.
    static constexpr uint8_t kVersion = 1;

    CGdSpellPetDamageContingent(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                uint32_t spellId);
    // Throws std::runtime_error "CGdSpellPetDamageContingent::CGdSpellPetDamageContingent: savefile: wrong
    // version!".
    CGdSpellPetDamageContingent(uint32_t spellId, CBaseStreamInput& in, int mode,
                                CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    float GetDamageContingent() const { return m_DamageContingent; }

private:
    // Falls with hits dealt until 0; stays 0 when the cast finds no target.
    float m_DamageContingent = 0.0f;
};
