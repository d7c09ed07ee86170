#pragma once

#include "GdSpellRecorded.h"

// Spells that change the hits around their figure by a share, paid from a shield that ends the spell once it
// is used up: the shield and the share, their record (version 1), feed and dump under the class's name. Any
// wake-up ends the spell.
class CGdSpellDamageShield : public CGdSpellRecorded {
public:
    int Trigger(uint32_t key) override;

    float GetDamageShield() const { return m_DamageShield; }
    float GetDamageAdditionalPercent() const { return m_DamageAdditionalPercent; }

protected:
    CGdSpellDamageShield(const char* className, uint32_t source, uint8_t sourceTeam, uint32_t spellId, float power,
                         const CGdTarget& target)
        : CGdSpellRecorded(className, source, sourceTeam, spellId, power, target) {}
    // Throws std::runtime_error "<class>::<class>: savefile: wrong version!".
    CGdSpellDamageShield(const char* className, uint32_t spellId, CBaseStreamInput& in, int mode,
                         CGdListenerLoadSaveLoad* links);

    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

    float m_DamageShield = 0.0f;
    float m_DamageAdditionalPercent = 0.0f;
};

