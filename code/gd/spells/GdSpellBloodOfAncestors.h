#pragma once

#include "GdSpellBase.h"

// Takes the melee hits its figure receives off a pool and heals the figure by what it took; ends when the
// pool is used up.
class CGdSpellBloodOfAncestors : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 91;

    CGdSpellBloodOfAncestors(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId);
    // Throws std::runtime_error "CGdSpellBloodOfAncestors::CGdSpellBloodOfAncestors: savefile: wrong
    // version!".
    CGdSpellBloodOfAncestors(uint32_t spellId, CBaseStreamInput& in, int mode,
                             CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    float GetDamageContingent() const { return m_DamageContingent; }

private:
    float m_DamageContingent = 0.0f;
};
