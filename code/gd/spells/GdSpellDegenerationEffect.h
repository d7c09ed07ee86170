#pragma once

#include "GdSpellBase.h"

class CGdAspectAttributesBase;

// Blocks the health regeneration of a figure while it lasts and deals 2 × its level every P12 milliseconds,
// P11 times, but no more than `MaxDamage` in all (which the area spell sets); ends when either runs out. On
// anything but a figure it ends at once.
class CGdSpellDegenerationEffect : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kKey = 89;

    CGdSpellDegenerationEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                               uint32_t spellId);
    // Throws std::runtime_error "CGdSpellDegenerationEffect::CGdSpellDegenerationEffect: savefile: wrong
    // version!".
    CGdSpellDegenerationEffect(uint32_t spellId, CBaseStreamInput& in, int mode,
                               CGdListenerLoadSaveLoad* links);
    // Gives the regeneration back when it was not ended.
    ~CGdSpellDegenerationEffect() override;

    // Any key runs one tick.
    int Trigger(uint32_t key) override;
    void End() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    void SetMaxDamage(float value) { m_MaxDamage = value; }
    float GetMaxDamage() const { return m_MaxDamage; }
    uint32_t GetDOTCount() const { return m_DOTCount; }
    uint32_t GetDOTSteps() const { return m_DOTSteps; }

private:
    uint32_t m_DOTCount = 0;
    uint32_t m_DOTSteps = 0;
    float m_MaxDamage = 0.0f;
};

// Blocks the mana regeneration of a figure for P21 milliseconds; on anything but a figure it ends at once.
// Several on one figure block it until the last one ended.
class CGdSpellManaFreezeEffect : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kKey = 88;

    CGdSpellManaFreezeEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t spellId);
    // Throws std::runtime_error "CGdSpellManaFreezeEffect::CGdSpellManaFreezeEffect: savefile: wrong
    // version!".
    CGdSpellManaFreezeEffect(uint32_t spellId, CBaseStreamInput& in, int mode,
                             CGdListenerLoadSaveLoad* links);
    ~CGdSpellManaFreezeEffect() override;

    // Any key ends the spell.
    int Trigger(uint32_t key) override;
    void End() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
};
