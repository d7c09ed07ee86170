#pragma once

#include "GdSpellBase.h"

// Makes a figure attack a given target until the end step; the figure's combat reads Type and the attack
// target through the link of spell 95. An end step of 0 is one shot: 20 steps. Placed by other spells.
class CGdSpellAttackThisEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kSpellId = 95;
    static constexpr uint8_t kVersion = 3;
    static constexpr uint32_t kEndKey = 50;
    static constexpr uint32_t kOneShotSteps = 20;

    CGdSpellAttackThisEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                             uint32_t endStep, uint32_t type, const CGdTarget& attackTarget);
    // Reads version 3 and version 2 (without the attack target); throws std::runtime_error
    // "CGdSpellAttackThisEffect::CGdSpellAttackThisEffect: savefile: wrong version!" on another.
    CGdSpellAttackThisEffect(uint32_t spellId, CBaseStreamInput& in, int mode,
                             CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    bool BlocksCommands() const override { return true; }
    int32_t GetAttackThisType() const override { return int32_t(m_Type); }
    bool IsAttackThisOneShot() const override { return m_OneShot != 0; }
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    const CGdTarget& GetAttackTarget() const { return m_AttackTarget; }

private:
    uint32_t m_OneShot = 0;
    uint32_t m_Type = 0;
    CGdTarget m_AttackTarget;
};
