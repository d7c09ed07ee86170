#pragma once

#include "GdSpellInstantArea.h"
#include "GdSpellRecorded.h"

class CGdPlayerBase;

// The corpse spells turn the corpse of one of the caster's own RTS units (same owner and race, Task 2 to 5)
// into a new unit of the caster's player, at the player's unit level; the corpse is gone.
class CGdSpellCorpse : public CGdSpellImmediate {
protected:
    CGdSpellCorpse(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId)
        : CGdSpellImmediate(source, sourceTeam, power, target, spellId) {}
    // The target when it is such a corpse, and the caster's player; null otherwise.
    CGdFigure* UsableCorpse(CGdPlayerBase*& player) const;
    // Its running chain cancelled, the corpse is deleted; returns where it lay.
    static CMatVector3 RemoveCorpse(CGdFigure& corpse);
};

// Brings the corpse back as the unit it was, with a fifth of its health and mana, when the player has room
// for it.
class CGdSpellAwaken : public CGdSpellCorpse {
public:
    static constexpr uint8_t kRevivedPercent = 20;

    CGdSpellAwaken(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target, uint32_t spellId);

private:
    void Act();
};

// Turns the corpse into a unit of int(P29) (Flags 0x28), which the damage over time of spell int(P19) then
// drains.
class CGdSpellSoulExchange : public CGdSpellCorpse {
public:
    static constexpr uint32_t kExchangedFlags = 0x28;

    CGdSpellSoulExchange(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);

private:
    void Act();
};

// Drains its target by DamageDOT (P13) blood damage every TriggerSteps (P12 milliseconds, at least one step),
// the first tick at casting, until the target dies or may no longer be attacked. Record: version 1,
// TriggerSteps, DamageDOT.
class CGdSpellSoulExchangeDOT : public CGdSpellRecorded {
public:
    static constexpr uint32_t kKey = 94;
    static constexpr uint32_t kDamageType = 8;

    CGdSpellSoulExchangeDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                            uint32_t spellId);
    // Throws std::runtime_error "CGdSpellSoulExchangeDOT::CGdSpellSoulExchangeDOT: savefile: wrong version!".
    // A map record carries neither field: it ticks every step, for nothing.
    CGdSpellSoulExchangeDOT(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // Any key runs one tick.
    int Trigger(uint32_t key) override;

    uint32_t GetTriggerSteps() const { return m_TriggerSteps; }
    float GetDamageDOT() const { return m_DamageDOT; }

protected:
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    void Tick();

    uint32_t m_TriggerSteps = 1;
    float m_DamageDOT = 0.0f;
};
