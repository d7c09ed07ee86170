#pragma once

#include <vector>

#include "GdSpellRecorded.h"

// Buffs that sit on one figure for a while and change how its fights go: they soak up or return part of the
// hits it takes, add to the hits it deals, change its attacks or only tag it for the combat code. Any wake-up
// ends them unless a class says otherwise.

// Draws the hate of the enemies around its caster every CheckSteps steps until EndTime, and lets only Share
// of each hit through while its Absorb pool lasts; the first hit after the pool ran dry ends it.
class CGdSpellEndure : public CGdSpellRecorded {
public:
    static constexpr uint32_t kCheckKey = 62;

    CGdSpellEndure(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                   uint32_t spellId);
    // Throws std::runtime_error "CGdSpellEndure::CGdSpellEndure: savefile: wrong version!".
    CGdSpellEndure(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // The check.
    int Trigger(uint32_t key) override;
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;

    uint32_t GetEndTime() const { return m_EndTime; }
    uint32_t GetCheckSteps() const { return m_CheckSteps; }
    float GetAbsorb() const { return m_Absorb; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void CrcFields(CBaseStreamOutput& checksum) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    uint32_t m_EndTime = 0;
    uint32_t m_CheckSteps = 0;
    float m_Absorb = 0.0f;
    float m_Range = 0.0f;
    float m_Share = 0.0f;
};

// Ends once its figure has dealt P9 damage (the shield falls below 1).
class CGdSpellDeathblows : public CGdSpellRecorded {
public:
    static constexpr uint32_t kEndKey = 46;

    CGdSpellDeathblows(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId);
    // Throws std::runtime_error "CGdSpellDeathblows::CGdSpellDeathblows: savefile: wrong version!".
    CGdSpellDeathblows(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    float GetCurrentShieldStrength() const { return m_CurrentShieldStrength; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    float m_CurrentShieldStrength = 0.0f;
};

// The buffs without a record of their own: attached to their target until a step given by P21 (and for
// some P6); no target ends them at once.
class CGdSpellTimedBuff : public CGdSpellBase {
public:
    int Trigger(uint32_t key) override;

protected:
    CGdSpellTimedBuff(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId)
        : CGdSpellBase(source, sourceTeam, spellId, power, target, true) {}
    CGdSpellTimedBuff(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}

    // The target attached and the end at now + `steps` with `key`; null (and the spell ended) without one.
    CGdEntity* StartUntil(int32_t steps, uint32_t key, bool flagAttacks);
};

// Ranged hits gain P9 on their first entry; ranged weapons reach 10 further.
class CGdSpellCombatShooting : public CGdSpellTimedBuff {
public:
    static constexpr uint32_t kEndKey = 60;
    CGdSpellCombatShooting(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                           uint32_t spellId);
    CGdSpellCombatShooting(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    bool ModifiesAttacks() const override { return true; }
    void ModifyAttacks(std::vector<CGtAttack>& attacks) override;

private:
    float m_Bonus = 0.0f;
};

// Ranged weapons deal P9 more at least and P23 more at most.
class CGdSpellTrueshot : public CGdSpellTimedBuff {
public:
    static constexpr uint32_t kEndKey = 47;
    CGdSpellTrueshot(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                     uint32_t spellId);
    CGdSpellTrueshot(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellTimedBuff(spellId, in, mode, links) {}

    bool ModifiesAttacks() const override { return true; }
    void ModifyAttacks(std::vector<CGtAttack>& attacks) override;
};

// Melee hits gain P9 on their first entry.
class CGdSpellRage : public CGdSpellTimedBuff {
public:
    static constexpr uint32_t kEndKey = 66;
    CGdSpellRage(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    CGdSpellRage(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    void OnStrike(CGdEntity& victim, uint32_t kind) override;

private:
    float m_Bonus = 0.0f;
};

// The figure fights on its own (ability 91): it takes half of every hit and deals its melee hits doubled, the
// gain limited to P9 plus its weapon's maximum damage.
class CGdSpellBerserk : public CGdSpellTimedBuff {
public:
    static constexpr uint32_t kEndKey = 67;
    CGdSpellBerserk(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                    uint32_t spellId);
    CGdSpellBerserk(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // Ability 91 leaves the figure, then the spell ends.
    int Trigger(uint32_t key) override;
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    void OnHitDealt(CGdEntity* victim, uint32_t kind, CGdDamageList& damage) override;
    bool BlocksCommands() const override { return true; }

private:
    float m_Cap = 0.0f;
};

// Melee attackers take P9 holy damage back.
class CGdSpellEdgedArmor : public CGdSpellTimedBuff {
public:
    static constexpr uint32_t kEndKey = 57;
    CGdSpellEdgedArmor(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId);
    CGdSpellEdgedArmor(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;

private:
    float m_Reflected = 0.0f;
};

// Melee attackers lose up to P9 blood a hit, which heals the figure, until DamageShield is spent.
class CGdSpellRedCloud : public CGdSpellRecorded {
public:
    static constexpr uint32_t kEndKey = 82;

    CGdSpellRedCloud(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                     uint32_t spellId);
    // Throws std::runtime_error "CGdSpellRedCloud::CGdSpellRedCloud: savefile: wrong version!".
    CGdSpellRedCloud(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    float GetDamageShield() const { return m_DamageShield; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    float m_DamageShield = 0.0f;
};

// Sets the figure's time-factor flag while it lasts.
class CGdSpellRapidFire : public CGdSpellTimedBuff {
public:
    static constexpr uint32_t kEndKey = 59;
    CGdSpellRapidFire(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    CGdSpellRapidFire(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellTimedBuff(spellId, in, mode, links) {}

    void End() override;
};

// Tags: the combat code looks for their links.
class CGdSpellDodge : public CGdSpellTimedBuff {
public:
    static constexpr uint32_t kEndKey = 77;
    CGdSpellDodge(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                  uint32_t spellId);
    CGdSpellDodge(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellTimedBuff(spellId, in, mode, links) {}
};

class CGdSpellPenetrate : public CGdSpellTimedBuff {
public:
    static constexpr uint32_t kEndKey = 48;
    CGdSpellPenetrate(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    CGdSpellPenetrate(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellTimedBuff(spellId, in, mode, links) {}
};
