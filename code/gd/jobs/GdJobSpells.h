#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CGdAbilityBase;
class CGdEntity;
class CGdTarget;
class CGtAttack;
struct CMatVector2;

// Entities with a distance each: the shot list of an arrow shot and the answer of a target collector.
using CGdShotList = std::vector<std::pair<CGdEntity*, float>>;

// What the strike actions of jobs need of the spells, abilities and projectiles. Reached through Get();
// Set(service) installs another answer (not owned), Set(nullptr) the default again: the spells and abilities
// answer their part (parameters, strikes, arc collection, effect bonuses, salvos), the projectiles the arrows.
// Ending a spell goes through IGdSpellEntities::End.
class IGdJobSpells {
public:
    virtual ~IGdJobSpells() = default;
    // `CGdSpellBase::GetParameter` (index, sub-index): a parameter of the spell at its power level.
    virtual float GetParameter(const CGdEntity& spell, uint32_t index, uint32_t subIndex) const = 0;
    // `CGdSpellBase::OnOwnerHit`: the entity the spell is linked to struck `struck`.
    virtual void OnOwnerHit(CGdEntity& spell, CGdEntity& struck, uint32_t flag) = 0;
    // `GetEffectBonusValue` of an ability whose IsEffectBonus holds: its bonus of kind 9.
    virtual float GetEffectBonusValue(const CGdAbilityBase& ability) const = 0;
    // `CGdAbilitySalvoProjectiles::FireSalvo`: appends the entities the salvo hits (the target among them).
    virtual void FireSalvo(CGdAbilityBase& ability, CGdEntity& target, CGdShotList& shots) = 0;
    // `CCollectorArc` (team, apex, aim, half-angle in degrees) as `CGdSpellTargetCollector::Collect` asks it:
    // appends every entity of the masked categories within `radius` of `centre` that the arc accepts, with its
    // distance, in any order. The caller keeps the list's first entry first, sorts and cuts the list.
    virtual void CollectInArc(uint8_t team, const CMatVector2& apex, const CMatVector2& aim, float halfAngle,
                              const CMatVector2& centre, float radius, uint64_t categoryMask,
                              CGdShotList& out) = 0;
    // `CGdProjectileArrow` (kind, shooter id, shooter team, target, speed, attack): a new arrow, not yet
    // registered (the caller owns it until it is).
    virtual CGdEntity* NewArrow(uint32_t kind, uint32_t shooterId, uint8_t shooterTeam, const CGdTarget& target,
                                float speed, const CGtAttack& attack) = 0;

    static IGdJobSpells& Get();
    static void Set(IGdJobSpells* service);
};
// The default (defined on the projectiles' floor, above the spells and abilities it answers for).
IGdJobSpells& GdJobSpellsOfBase();
