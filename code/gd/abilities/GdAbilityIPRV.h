#pragma once

#include <cstdint>
#include <map>

#include "GdAbilityBase.h"

// How an immunity, protection, resistance or vulnerability changes a hit: the hit kind it answers (0: any),
// the damage type (0: every type) and the share taken off (negative: added).
struct SGdAbilityIPRVEntry {
    uint32_t AttackKind = 0;
    uint32_t DamageType = 0;
    float Factor = 0.0f;
    bool operator==(const SGdAbilityIPRVEntry&) const = default;
};
using CGdAbilityIPRVTable = std::map<int32_t, SGdAbilityIPRVEntry>;

// Abilities that scale the damage their owner receives by a table entry of their type; one table per class,
// shared by all abilities of the class for the whole run.
class CGdAbilityIPRVBase : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    virtual const CGdAbilityIPRVTable& GetTable() const = 0;
    void OnHit(CGdEntity* attacker, uint32_t hitKind, CGdDamageList& damage) override;
};

class CGdAbilityImmuneX : public CGdAbilityIPRVBase {
public:
    using CGdAbilityIPRVBase::CGdAbilityIPRVBase;
    const CGdAbilityIPRVTable& GetTable() const override;
};

class CGdAbilityProtectionX : public CGdAbilityIPRVBase {
public:
    using CGdAbilityIPRVBase::CGdAbilityIPRVBase;
    const CGdAbilityIPRVTable& GetTable() const override;
};

class CGdAbilityVulnerableX : public CGdAbilityIPRVBase {
public:
    using CGdAbilityIPRVBase::CGdAbilityIPRVBase;
    const CGdAbilityIPRVTable& GetTable() const override;
};

// Its table grows from the game database: the first new ability of a type adds the type's resistance
// parameter, if any; later abilities of the type, and abilities read from a save game, read nothing.
class CGdAbilityResistantX : public CGdAbilityIPRVBase {
public:
    CGdAbilityResistantX(CGdEntity& owner, int32_t type);
    CGdAbilityResistantX(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
        : CGdAbilityIPRVBase(owner, type, in, mode) {}
    const CGdAbilityIPRVTable& GetTable() const override;
    static const CGdAbilityIPRVTable& GetSharedTable();

private:
    static CGdAbilityIPRVTable& SharedTable();
};
