#pragma once

#include <cstdint>

#include "GdAspect.h"

class CGdReadReplacements;

// One numeric attribute of a figure or building, kept as four parts: Current, and the Base, Equip and Buff
// parts whose sum is the maximum. Every change of Current except the constructor's holds it within 0 and the
// maximum. SwitchOffRegenCount counts the effects that currently stop regeneration. Owned by its entity.
class CGdAspectAttributesBase : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 2;
    // Health and mana wake this many steps apart to regenerate.
    static constexpr uint32_t kRegenerationDelay = 10;
    // The largest part (or Current) a save game may hold, as a position may lie off the origin: far beyond
    // any value the game makes, and no sum of them overflows a float.
    static constexpr float kValueLimit = 1e9f;

    // Current = base + equip + buff, unbounded.
    CGdAspectAttributesBase(CGdEntity& owner, int32_t type, float base, float equip, float buff);
    // Outside mode 1: version 2 (SwitchOffRegenCount is read and then cleared) or 1 (without it); a part not
    // finite or beyond kValueLimit becomes 0, such a Current the parts' sum (reported once, naming the aspect
    // and its owner); Current is then held to the maximum. Throws std::runtime_error
    // "CGdAspectAttributesBase::CGdAspectAttributesBase: save, unhandled version! (Version: v / Current: 2\n"
    // on another version, the stream's errors otherwise.
    CGdAspectAttributesBase(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode,
                            CGdListenerLoadSaveLoad* links);

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // Base + Equip + Buff, or 0 when that sum is not above 0.
    virtual float GetMaximum() const;

    // Adds `delta` (damage is negative), held within 0 and the maximum; returns the new Current.
    float ModifyCurrent(float delta);
    // Current = maximum × percent / 100.
    void SetCurrentPercent(uint8_t percent);
    // The maximum grows by `delta` (through Base); Current stays as it is.
    void AddMaximum(float delta) { m_Base = float(double(m_Base) + delta); }
    // Current as given, not held within the maximum.
    void SetCurrent(float value) { m_Current = value; }
    // false: one more effect stops regeneration; true: one fewer (never below 0).
    void SetRegenerationBlocked(bool flag);
    // Keeps Current's share of the maximum after a part changed; Current = maximum when `oldMaximum` is 0.
    void RescaleCurrent(float oldMaximum);
    void SetBaseValue(float value);
    void SetEquipValue(float value);
    // Return the new Base or Buff.
    float ModifyBaseValue(float delta);
    float ModifyBuff(float delta);
    // Whether a hit of `damage` makes the owner stagger. Draws one number from the game's random generator
    // (CGdRandomGenerator) on every call, before the thresholds decide.
    bool IsCriticalHit(float damage);

    float GetCurrent() const { return m_Current; }
    float GetBase() const { return m_Base; }
    float GetEquip() const { return m_Equip; }
    float GetBuff() const { return m_Buff; }
    uint32_t GetSwitchOffRegenCount() const { return m_SwitchOffRegenCount; }
    bool IsRegenerationBlocked() const { return m_SwitchOffRegenCount != 0; }

protected:
    // max(0, Base + Equip + Buff).
    float GetFullSum() const;
    // Adds (1 + the sum of the owner's regeneration abilities' factors, health or mana) × `amount` × `boost`
    // to Current when `amount` is above 0.
    void Regenerate(float amount, bool mana, float boost = 1.0f);
    // Reports what a reader replaced (nothing when nothing was), naming the aspect and its owner.
    void ReportReplaced(const CGdReadReplacements& replaced, int line, const char* function) const;

private:
    float m_Current = 0.0f;
    float m_Base = 0.0f;
    float m_Equip = 0.0f;
    float m_Buff = 0.0f;
    uint32_t m_SwitchOffRegenCount = 0;
};

// Hit points (aspect type 8). A figure's health is woken every 10 steps with key 4 to regenerate; buildings'
// health does not regenerate.
class CGdAspectHealth : public CGdAspectAttributesBase {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kRegenerationKey = 4;

    CGdAspectHealth(CGdEntity& owner, float base, float equip, float buff);
    // Throws std::runtime_error "CGdAspectHealth::CGdAspectHealth: save, unhandled version! (Version: v /
    // Current: 1)" on another version of its own part, and the base part's errors.
    CGdAspectHealth(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // Re-arms itself every 10 steps. A figure regenerates level × 2 (scaled by its regeneration abilities)
    // while regeneration is allowed and the pool is not full. Defined with the figures
    // (GdAspectAttributesRegeneration.cpp), as is the mana's.
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // The regeneration step of a figure whose level gives `amount`: nothing while blocked or full.
    void RegenerateFigure(float amount);
};

// Mana points (aspect type 9). ReservedPet is mana bound by living pets and lowers the maximum. Woken every
// 10 steps with key 16 to regenerate, whether blocked or full.
class CGdAspectMana : public CGdAspectAttributesBase {
public:
    static constexpr uint8_t kVersion = 2;
    static constexpr uint32_t kRegenerationKey = 16;

    CGdAspectMana(CGdEntity& owner, float base, float equip, float buff);
    // Version 2 reads ReservedPet (one not finite or beyond kValueLimit becomes 0, reported once), 1 leaves
    // it 0. Throws std::runtime_error "CGdAspectMana::CGdAspectMana: save, unhandled version! (Version: v /
    // Current: 2)" on another version, and the base part's errors.
    CGdAspectMana(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // max(0, Base + Equip + Buff) − ReservedPet.
    float GetMaximum() const override;

    virtual float GetReservedPet() const { return m_ReservedPet; }
    // Adds `delta`, held within 0 and max(0, Base + Equip + Buff); returns the new ReservedPet.
    virtual float ModifyReservedPet(float delta);

    // The regeneration step of a figure: `amount` (heroes and avatars 2.5 % of the full sum, others level ×
    // 8) times the owner's regeneration abilities' factor times `boost` (the mana factor of a spell of type
    // 389 on the figure, 1.0 without one).
    void RegenerateFigure(float amount, float boost);

private:
    float m_ReservedPet = 0.0f;
};

// Armour class (aspect type 10). Never acts by itself.
class CGdAspectArmorClass : public CGdAspectAttributesBase {
public:
    static constexpr uint8_t kVersion = 1;

    CGdAspectArmorClass(CGdEntity& owner, float base, float equip, float buff);
    // Throws std::runtime_error "CGdAspectArmorClass::CGdAspectArmorClass: save, unhandled version! (Version:
    // v / Current: 1\n" on another version, and the base part's errors.
    CGdAspectArmorClass(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
};
