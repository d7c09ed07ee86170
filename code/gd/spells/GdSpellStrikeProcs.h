#pragma once

#include <vector>

#include "GdSpellRecorded.h"

// Procs that wait on a figure for its melee strikes and then act on the victim (a victim qualifies when it
// is a living figure struck in melee), and the damage over time some of them place.

// The first strike ends it; a qualifying victim not above the P22 level is stunned for P16 milliseconds.
class CGdSpellStun : public CGdSpellBase {
public:
    static constexpr uint32_t kStunSpellId = 160;
    CGdSpellStun(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);
    CGdSpellStun(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}
    int Trigger(uint32_t key) override;
    void OnStrike(CGdEntity& victim, uint32_t kind) override;
};

// The first strike ends it; a qualifying victim bleeds (the effect of id P19).
class CGdSpellBleed : public CGdSpellBase {
public:
    CGdSpellBleed(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                  uint32_t spellId);
    CGdSpellBleed(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}
    int Trigger(uint32_t key) override;
    void OnStrike(CGdEntity& victim, uint32_t kind) override;
};

// The first strike ends it and calls the divine bolt of id P19 down on a living victim, at the caster's own
// power for it. Shows no cast.
class CGdSpellThunderstrike : public CGdSpellBase {
public:
    CGdSpellThunderstrike(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);
    CGdSpellThunderstrike(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}
    int Trigger(uint32_t) override { return 1; }
    void OnStrike(CGdEntity& victim, uint32_t kind) override;
};

// Poisons up to P46 victims (the spell of id P19) until P21 milliseconds are over; a victim already poisoned
// by that spell costs nothing. Needs a caster with a spell memory.
class CGdSpellPoisonSting : public CGdSpellRecorded {
public:
    static constexpr uint32_t kEndKey = 73;
    CGdSpellPoisonSting(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    // Throws std::runtime_error "CGdSpellPoisonSting::CGdSpellPoisonSting: savefile: wrong version!".
    CGdSpellPoisonSting(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t key) override;
    void OnStrike(CGdEntity& victim, uint32_t kind) override;
    uint32_t GetUnitCount() const { return m_UnitCount; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    uint32_t m_UnitCount = 0;
};

// Stuns every qualifying victim, the longer the weaker it is; stays until something else ends it.
class CGdSpellScythe : public CGdSpellBase {
public:
    static constexpr uint32_t kStunSpellId = 166;
    CGdSpellScythe(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                   uint32_t spellId);
    CGdSpellScythe(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}
    int Trigger(uint32_t key) override;
    void OnStrike(CGdEntity& victim, uint32_t kind) override;
};

// A shadow creature's strike (and any shadow event) brings it out of its shadow.
class CGdSpellShadowAttack : public CGdSpellBase {
public:
    CGdSpellShadowAttack(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);
    CGdSpellShadowAttack(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellBase(spellId, in, mode, links) {}
    int Trigger(uint32_t key) override;
    void OnStrike(CGdEntity& victim, uint32_t kind) override;
    void OnShadowEvent(uint32_t value) override;

private:
    void LeaveShadow() const;
};

// Holy damage of P13 to a living target every P12 milliseconds, TriggerCount (P11) times counted down; a
// target that is gone ends it. Record: version 1, TriggerCount.
class CGdSpellStrikeDOT : public CGdSpellRecorded {
public:
    int Trigger(uint32_t key) override;
    uint32_t GetTriggerCount() const { return m_TriggerCount; }

protected:
    CGdSpellStrikeDOT(const char* className, uint32_t key, uint32_t source, uint8_t sourceTeam, float power,
                      const CGdTarget& target, uint32_t spellId)
        : CGdSpellRecorded(className, source, sourceTeam, spellId, power, target), m_Key(key) {}
    // Throws std::runtime_error "<class>::<class>: savefile: wrong version!".
    CGdSpellStrikeDOT(const char* className, uint32_t key, uint32_t spellId, CBaseStreamInput& in, int mode,
                      CGdListenerLoadSaveLoad* links);

    // The living, attackable target gets the spell; the first tick runs now or one period on.
    void Start(bool tickNow);
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

    uint32_t m_Key;
    uint32_t m_TriggerCount = 0;
};

// Placed by the poison sting: hurts at once; refused by a target already poisoned by the same id.
class CGdSpellPoisonStingDOT : public CGdSpellStrikeDOT {
public:
    static constexpr uint32_t kKey = 74;
    CGdSpellPoisonStingDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                           uint32_t spellId);
    // Throws std::runtime_error "CGdSpellPoisonStingDOT::CGdSpellPoisonStingDOT: savefile: wrong version!".
    CGdSpellPoisonStingDOT(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellStrikeDOT("CGdSpellPoisonStingDOT", kKey, spellId, in, mode, links) {}
};

// Placed by bleed: the first damage comes one period on.
class CGdSpellBleedEffect : public CGdSpellStrikeDOT {
public:
    static constexpr uint32_t kKey = 72;
    CGdSpellBleedEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    // Throws std::runtime_error "CGdSpellBleedEffect::CGdSpellBleedEffect: savefile: wrong version!".
    CGdSpellBleedEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
        : CGdSpellStrikeDOT("CGdSpellBleedEffect", kKey, spellId, in, mode, links) {}
};

// Placed by ravage: hurts a living figure by DamagePercent of its maximum health every P12 milliseconds, the
// share growing by one per cent every P7 milliseconds, and raises its attacks by P31 per cent (at most P9 on
// the minimum and P23 on the maximum). Record: version 1, DamagePercent.
class CGdSpellRavageEffect : public CGdSpellRecorded {
public:
    static constexpr uint32_t kDamageKey = 69;
    static constexpr uint32_t kGrowthKey = 70;
    CGdSpellRavageEffect(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);
    // Throws std::runtime_error "CGdSpellRavageEffect::CGdSpellRavageEffect: savefile: wrong version!".
    CGdSpellRavageEffect(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    int Trigger(uint32_t key) override;
    bool ModifiesAttacks() const override { return true; }
    void ModifyAttacks(std::vector<CGtAttack>& attacks) override;
    float GetDamagePercent() const { return m_DamagePercent; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    void DamageTick();
    float m_DamagePercent = 1.0f;
};
