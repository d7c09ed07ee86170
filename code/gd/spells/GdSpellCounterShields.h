#pragma once

#include "GdSpellRecorded.h"

// Timed spells on a protected entity that react when it is hit, before the damage lands: they soak up part
// of the hit and may strike back. Any wake-up ends them; the shields that run dry end early.
class CGdSpellCounterShield : public CGdSpellRecorded {
public:
    int Trigger(uint32_t key) override;
    float GetCurrentShieldStrength() const { return m_CurrentShieldStrength; }

protected:
    using CGdSpellRecorded::CGdSpellRecorded;

    // The entity the shield protects, or null (and the spell ended: nothing would end it otherwise); with
    // the buff effect when `attach`, and the end after P21 milliseconds with `key`.
    CGdEntity* StartShield(CGdEntity* entity, bool attach, uint32_t key);
    // Each entry gives up its share (at most what is left of the shield) in order; the shield ends once
    // empty. Returns what was taken.
    float AbsorbShare(CGdDamageList& damage);
    // Each entry is taken whole while the shield lasts; the entry that breaks it keeps what is left over.
    // Returns what was taken.
    float AbsorbWhole(CGdDamageList& damage);
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

    float m_CurrentShieldStrength = 0.0f;
    float m_AbsorbFraction = 0.0f;  // not saved: P31 per cent
};

// Takes its share of spell hits and returns it to the attacker as mental damage.
class CGdSpellVoodoo : public CGdSpellCounterShield {
public:
    static constexpr uint32_t kEndKey = 40;
    CGdSpellVoodoo(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                   uint32_t spellId);
    // Throws std::runtime_error "CGdSpellVoodoo::CGdSpellVoodoo: savefile: wrong version!".
    CGdSpellVoodoo(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
};

// Takes every hit whole until it breaks; the part that breaks through goes on. An exactly spent shield lets
// the next hit pass and ends.
class CGdSpellElementalShield : public CGdSpellCounterShield {
public:
    static constexpr uint32_t kEndKey = 34;
    CGdSpellElementalShield(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                            uint32_t spellId);
    // Throws std::runtime_error "CGdSpellElementalShield::CGdSpellElementalShield: savefile: wrong version!".
    CGdSpellElementalShield(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
};

// Takes melee hits whole while it lasts and strikes the attacking figure back with what it took.
class CGdSpellRiposte : public CGdSpellCounterShield {
public:
    static constexpr uint32_t kEndKey = 38;
    CGdSpellRiposte(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                    uint32_t spellId);
    // Throws std::runtime_error "CGdSpellRiposte::CGdSpellRiposte: savefile: wrong version!".
    CGdSpellRiposte(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
};

// Melee attackers take damage back, more when they are undead; the hit itself is unchanged.
class CGdSpellHolyRevenge : public CGdSpellCounterShield {
public:
    static constexpr uint32_t kEndKey = 35;
    CGdSpellHolyRevenge(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    // Throws std::runtime_error "CGdSpellHolyRevenge::CGdSpellHolyRevenge: savefile: wrong version!".
    CGdSpellHolyRevenge(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    float GetNormalDamage() const { return m_NormalDamage; }
    float GetUndeadDamage() const { return m_UndeadDamage; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    float m_NormalDamage = 0.0f;
    float m_UndeadDamage = 0.0f;
};

// Takes its share of every hit and spreads it over the enemies around the protected figure.
class CGdSpellChannelDamage : public CGdSpellCounterShield {
public:
    static constexpr uint32_t kEndKey = 41;
    CGdSpellChannelDamage(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);
    // Throws std::runtime_error "CGdSpellChannelDamage::CGdSpellChannelDamage: savefile: wrong version!".
    CGdSpellChannelDamage(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    uint32_t GetMaxTargets() const { return m_MaxTargets; }
    float GetRange() const { return m_Range; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    uint32_t m_MaxTargets = 0;
    float m_Range = 0.0f;
};
