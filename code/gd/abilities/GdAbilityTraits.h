#pragma once

#include "GdAbilityBase.h"

// A flag the world tests by the ability type alone.
class CGdAbilitySimpleReusable : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
};

// A new one gives its owner figure the walk and run speed of its type's walk values.
class CGdAbilityWalkSpeed : public CGdAbilityBase {
public:
    CGdAbilityWalkSpeed(CGdEntity& owner, int32_t type);
    CGdAbilityWalkSpeed(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
        : CGdAbilityBase(owner, type, in, mode) {}
};

// A new one makes its owner figure fight at the time factor of its type; the flag goes with the ability.
class CGdAbilityFightSpeed : public CGdAbilityBase {
public:
    CGdAbilityFightSpeed(CGdEntity& owner, int32_t type);
    CGdAbilityFightSpeed(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode)
        : CGdAbilityBase(owner, type, in, mode) {}
    ~CGdAbilityFightSpeed() override;
};

// Always type 93; a new one flags its owner as a catapult (bit 1 of the positioned flags).
class CGdAbilityCatapult : public CGdAbilityBase {
public:
    static constexpr int32_t kType = 93;
    explicit CGdAbilityCatapult(CGdEntity& owner);
    CGdAbilityCatapult(CGdEntity& owner, CBaseStreamInput& in, int mode)
        : CGdAbilityBase(owner, kType, in, mode) {}
};

// Takes three quarters off the physical damage (types 1 and 3) of every hit but spells.
class CGdAbilityGhost : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    void OnHit(CGdEntity* attacker, uint32_t hitKind, CGdDamageList& damage) override;
};
