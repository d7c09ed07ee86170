#pragma once

#include "GdIdAdministration.h"
#include "GdTarget.h"

// What the projectile spells share.
inline constexpr float kProjectileSpellSpeed = 12.0f;

// A figure or building target that exists and can be attacked.
inline bool IsAttackableProjectileTarget(const CGdTarget& target) {
    if (target.Ref.Category != 1 && target.Ref.Category != 2) return false;
    const CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByRef(target.Ref);
    return entity && entity->IsAttackableBy(nullptr);
}
