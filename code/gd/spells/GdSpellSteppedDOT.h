#pragma once

#include "GdSpellRecorded.h"

// Hurts one target every `DOTSteps` steps, `TriggerCount` times (counted down). The start tests the target
// and may act at once (freeze, a first hit), then schedules the first tick; a spell with no ticks to come
// ends there instead of ticking without end. A tick on a target that is gone ends the spell.
class CGdSpellSteppedDOT : public CGdSpellRecorded {
public:
    // Any key runs one tick.
    int Trigger(uint32_t key) override;

    uint32_t GetTriggerCount() const { return m_TriggerCount; }
    uint32_t GetDOTSteps() const { return m_DOTSteps; }
    float GetDamageDOT() const { return m_DamageDOT; }

    // How a member differs: its name, key, the damage type of its ticks, the dump label of the damage and
    // whether the damage comes before the steps in its record.
    struct SKind {
        const char* className;
        uint32_t key;
        uint32_t damageType;
        const char* damageLabel;
        bool damageFirst;
    };

protected:
    CGdSpellSteppedDOT(const SKind& kind, uint32_t source, uint8_t sourceTeam, float power,
                       const CGdTarget& target, uint32_t spellId);
    // Throws std::runtime_error "<class>::<class>: savefile: wrong version!".
    CGdSpellSteppedDOT(const SKind& kind, uint32_t spellId, CBaseStreamInput& in, int mode,
                       CGdListenerLoadSaveLoad* links);

    // The living, attackable target; otherwise the spell ends and the answer is null.
    CGdEntity* StartTarget();
    // TriggerCount = P11, DOTSteps = steps of P12, the damage = P13.
    void ReadTicks();
    void ScheduleNextOrEnd();

    // The record's fields after the version byte, also the checksum feed.
    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

    const SKind& m_Kind;
    uint32_t m_TriggerCount = 0;
    uint32_t m_DOTSteps = 0;
    float m_DamageDOT = 0.0f;
};

// Freezes a figure of at most level P22 for P16 milliseconds and deals ice damage of P13 every tick. A
// figure above the level only shows the resist effect.
class CGdSpellFreeze : public CGdSpellSteppedDOT {
public:
    static constexpr uint32_t kKey = 36;
    CGdSpellFreeze(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                   uint32_t spellId);
    CGdSpellFreeze(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

// Ice damage of P13 every tick on a target that is not immune to ice; no level limit, no resist roll.
class CGdSpellIceCometDOT : public CGdSpellSteppedDOT {
public:
    static constexpr uint32_t kKey = 39;
    CGdSpellIceCometDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    CGdSpellIceCometDOT(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

// A first hit of ice P9 and plain P23 at the start (resistible), then fire damage of P13 every tick, on a
// target immune neither to ice nor to fire.
class CGdSpellElementalProjectileDOT : public CGdSpellSteppedDOT {
public:
    static constexpr uint32_t kKey = 37;
    CGdSpellElementalProjectileDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                                   uint32_t spellId);
    CGdSpellElementalProjectileDOT(uint32_t spellId, CBaseStreamInput& in, int mode,
                                   CGdListenerLoadSaveLoad* links);
};
