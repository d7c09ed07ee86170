#pragma once

#include "GdSpellBase.h"

// Adds a growing bonus to the type-1 damage of its figure's blows, paid from a pool that ends the spell once
// it is used up, and speeds up the figure's fighting by a share while it lasts.
class CGdSpellFrenzy : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kEndKey = 90;

    CGdSpellFrenzy(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                   uint32_t spellId);
    // Throws std::runtime_error "CGdSpellFrenzy::CGdSpellFrenzy: savefile: wrong version!".
    CGdSpellFrenzy(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void End() override;
    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    // The share (in per cent) by which the figure fights faster; 0 once the spell has ended.
    float GetFightSpeedBonusPercent() const override { return IsEnded() ? 0.0f : m_FightSpeedBonusPercent; }
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    float GetDamageAdditionalCap() const { return m_DamageAdditionalCap; }
    float GetDamageAdditionalCurrent() const { return m_DamageAdditionalCurrent; }
    float GetDamageAdditionalIncrement() const { return m_DamageAdditionalIncrement; }
    float GetDamageContingent() const { return m_DamageContingent; }

private:
    float m_DamageAdditionalCap = 0.0f;
    float m_DamageAdditionalCurrent = 0.0f;
    float m_DamageAdditionalIncrement = 0.0f;
    float m_DamageContingent = 0.0f;
    float m_FightSpeedBonusPercent = 0.0f;
};
