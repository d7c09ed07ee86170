#pragma once

#include "GdSpellBase.h"

// Hurts one target again and again: the first tick runs at creation, later ones every P12 milliseconds
// until P11 ticks are done or the target is gone (dead or no longer attackable). `TriggerCount` counts the
// ticks done. Fire ball and fire storm damage over time share the tick; hallow has its own.
class CGdSpellCountedDOT : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 2;

    // Any key runs one tick.
    int Trigger(uint32_t key) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    uint32_t GetTriggerCount() const { return m_TriggerCount; }

protected:
    CGdSpellCountedDOT(const char* className, uint32_t key, uint32_t source, uint8_t sourceTeam, float power,
                       const CGdTarget& target, uint32_t spellId);
    // Throws std::runtime_error "<class>::<class>: savefile: wrong version!".
    CGdSpellCountedDOT(const char* className, uint32_t key, uint32_t spellId, CBaseStreamInput& in, int mode,
                       CGdListenerLoadSaveLoad* links);

    // One fire hit of P13, no immunity or resist test; the lasting effect shows at the first tick.
    virtual void Tick();
    // The next tick, or the end once P11 ticks are done.
    void ScheduleNextOrEnd();

    const char* m_ClassName;
    uint32_t m_Key;
    uint32_t m_TriggerCount = 0;
};

class CGdSpellFireBallDOT : public CGdSpellCountedDOT {
public:
    static constexpr uint32_t kKey = 26;
    CGdSpellFireBallDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                        uint32_t spellId);
    CGdSpellFireBallDOT(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

class CGdSpellFireStormDOT : public CGdSpellCountedDOT {
public:
    static constexpr uint32_t kKey = 26;
    CGdSpellFireStormDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);
    CGdSpellFireStormDOT(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

// Holy damage (type 3) of P13 a tick, P13 + P48 against undead (ability 54). Only the first tick tests the
// target: immune or resisting, it hates the caster and the spell ends without damage.
class CGdSpellHallow : public CGdSpellCountedDOT {
public:
    static constexpr uint32_t kKey = 22;
    CGdSpellHallow(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                   uint32_t spellId);
    CGdSpellHallow(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

protected:
    void Tick() override;
};
