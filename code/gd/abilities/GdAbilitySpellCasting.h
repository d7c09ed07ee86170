#pragma once

#include "GdAbilityBase.h"
#include "ResAbilityParameterTables.h"

// Renews a spell on its owner: one step after it is made and then every time the spell's duration
// (parameter 21) has passed, rescheduling before each cast, until the owner is found dead.
class CGdAbilityPermaSpells : public CGdAbilityBase {
public:
    static constexpr uint32_t kFirstKey = 75;
    static constexpr uint32_t kRenewKey = 76;

    CGdAbilityPermaSpells(CGdEntity& owner, int32_t type);
    // The saved events bring the schedule back.
    CGdAbilityPermaSpells(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode);
    int Trigger(uint32_t key) override;
    uint32_t GetSpellID() const { return m_Parameter.value2; }

private:
    CResAbilityParameter m_Parameter;
};

// Casts its spell (or the owner's single memorised spell) on every living friend or enemy around its owner
// every recast time, counted from its making.
class CGdAbilityAuraSpells : public CGdAbilityBase {
public:
    static constexpr uint32_t kKey = 65;

    CGdAbilityAuraSpells(CGdEntity& owner, int32_t type);
    CGdAbilityAuraSpells(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
        : CGdAbilityBase(owner, type, in, mode) {}
    int Trigger(uint32_t key) override;

private:
    void Rearm();
};

// Strikes back at a figure that hits its owner in melee with its type's spell.
class CGdAbilityHitBack : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    void OnHit(CGdEntity* attacker, uint32_t hitKind, CGdDamageList& damage) override;
};

// Releases its type's spell where its owner figure stands when the figure dies of reason 1. Its record adds a
// byte (1) to the base record, and its dump is its class's frame around the checksum.
class CGdAbilityOnFigureDie : public CGdAbilityBase {
public:
    CGdAbilityOnFigureDie(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {}
    CGdAbilityOnFigureDie(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode);
    void OnFigureDie(uint32_t reason) override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
};

// As CGdAbilityOnFigureDie, when its owner building is destroyed.
class CGdAbilityOnBuildingCrush : public CGdAbilityBase {
public:
    CGdAbilityOnBuildingCrush(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {}
    CGdAbilityOnBuildingCrush(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode);
    void OnBuildingCrush() override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
};
