#pragma once

#include <set>

#include "GdSpellBase.h"
#include "GdSpellRecorded.h"
#include "MatVector2.h"

// A cone of 45° either side from the caster toward the target that grows every step to its full range P10
// in P20 milliseconds. It hits every enemy figure or building it reaches once (flying figures only when the
// target flew, walking ones otherwise), casts P19 on each one it hurts and ends after its duration or once
// P17 entities were reached, resisting and immune ones included. Runs on the every-step list.
class CGdSpellBreath : public CGdSpellBase {
public:
    static constexpr uint8_t kVersion = 1;

    ~CGdSpellBreath() override;
    // Any key runs one step.
    int Trigger(uint32_t key) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;

    int32_t GetTargetFlying() const { return m_TargetFlying; }
    uint16_t GetTargetsDone() const { return m_TargetsDone; }
    float GetCurrentRange() const { return m_CurrentRange; }
    uint32_t GetTriggerCount() const { return m_TriggerCount; }
    const std::set<uint32_t>& GetHitSet() const { return m_Hit; }

    // How a member differs: its name, key, damage type and whether it reaches entities only while its
    // caster lives.
    struct SKind {
        const char* className;
        uint32_t key;
        uint32_t damageType;
        bool needsLivingCaster;
    };

protected:
    CGdSpellBreath(const SKind& kind, uint32_t source, uint8_t sourceTeam, float power,
                   const CGdTarget& target, uint32_t spellId);
    // A map record carries none of the breath's own fields: they start at 0. Throws std::runtime_error
    // "<class>::<class>: save file: wrong version!".
    CGdSpellBreath(const SKind& kind, uint32_t spellId, CBaseStreamInput& in, int mode,
                   CGdListenerLoadSaveLoad* links);

private:
    void RunStep();
    bool CasterAllowsHits() const;
    void WriteFields(CBaseStreamOutput& out) const;

    const SKind& m_Kind;
    int32_t m_TargetFlying = 0;
    uint16_t m_TargetsDone = 0;
    float m_ParameterImpactDuartion = 0.0f;
    float m_ParameterImpactRange = 0.0f;
    float m_ParameterLifeDelta = 0.0f;
    uint32_t m_ParameterSpellCastedBySpell = 0;
    uint32_t m_ParameterTargetsMax = 0;
    float m_CurrentRange = 0.0f;
    uint32_t m_TriggerCount = 0;
    CMatVector2 m_SourcePosition;
    CMatVector2 m_TargetPosition;
    // Every entity reached, and the caster.
    std::set<uint32_t> m_Hit;
};

class CGdSpellAcidBreath : public CGdSpellBreath {
public:
    static constexpr uint32_t kKey = 97;
    CGdSpellAcidBreath(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId);
    CGdSpellAcidBreath(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

// Reaches entities only while its caster lives; it still grows and ends on time without one.
class CGdSpellFireBreath : public CGdSpellBreath {
public:
    static constexpr uint32_t kKey = 95;
    CGdSpellFireBreath(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                       uint32_t spellId);
    CGdSpellFireBreath(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

class CGdSpellIceBreath : public CGdSpellBreath {
public:
    static constexpr uint32_t kKey = 99;
    CGdSpellIceBreath(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                      uint32_t spellId);
    CGdSpellIceBreath(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

// What a breath leaves on each entity it hurt: P13 of the breath's damage type every P12 milliseconds, P11
// times, the first at casting; no immunity or resist test. Ends early when the target dies or may no longer
// be attacked.
class CGdSpellBreathDOT : public CGdSpellRecorded {
public:
    // Any key runs one tick.
    int Trigger(uint32_t key) override;

    uint32_t GetTriggerCount() const { return m_TriggerCount; }

    struct SKind {
        const char* className;
        uint32_t key;
        uint32_t damageType;
    };

protected:
    CGdSpellBreathDOT(const SKind& kind, uint32_t source, uint8_t sourceTeam, float power,
                      const CGdTarget& target, uint32_t spellId);
    // Throws std::runtime_error "<class>::<class>: savefile: wrong version!".
    CGdSpellBreathDOT(const SKind& kind, uint32_t spellId, CBaseStreamInput& in, int mode,
                      CGdListenerLoadSaveLoad* links);

    void WriteFields(CBaseStreamOutput& out) const override;
    void DumpFields(CBaseStreamTextOutput& out) const override;

private:
    void Tick(float power);

    const SKind& m_Kind;
    uint32_t m_TriggerCount = 0;
};

class CGdSpellAcidBreathDOT : public CGdSpellBreathDOT {
public:
    static constexpr uint32_t kKey = 98;
    CGdSpellAcidBreathDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);
    CGdSpellAcidBreathDOT(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

class CGdSpellFireBreathDOT : public CGdSpellBreathDOT {
public:
    static constexpr uint32_t kKey = 96;
    CGdSpellFireBreathDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                          uint32_t spellId);
    CGdSpellFireBreathDOT(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};

class CGdSpellIceBreathDOT : public CGdSpellBreathDOT {
public:
    static constexpr uint32_t kKey = 100;
    CGdSpellIceBreathDOT(uint32_t source, uint8_t sourceTeam, float power, const CGdTarget& target,
                         uint32_t spellId);
    CGdSpellIceBreathDOT(uint32_t spellId, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
};
