/*
 * Picks the extra targets when an owner's spell or arrow is spread over several entities. Both
 * classes read a count from their type's parameter record and collect inside an arc that starts at
 * the owner and points at the aimed entity. They differ in the circle searched: spells search
 * around the owner with a radius taken from the spell, shots search a fixed radius around the
 * aimed entity. The overloads with a std::vector wrap the ones with a CGdSpellTargetList and
 * convert the entries.
 */
#include "GdAbilitySalvo.h"

#include <cmath>

#include "GdAbilitySpells.h"
#include "GdEntityPositioned.h"
#include "GdPathFollowerMath.h"
#include "ResAbilityParameterTables.h"
#include "ResMain.h"
#include "ResSpell.h"

namespace {
constexpr uint8_t kSalvoRadiusParameter = 5;
constexpr float kSalvoSpellHalfAngle = 45.0f;
constexpr float kSalvoShotHalfAngle = 12.5f;
constexpr float kSalvoShotRadius = 5.0f;

// Gives null for a null target, for a category other than figure or building, and for an entity
// without a position; callers then add nothing.
CGdEntityPositioned* SalvoTarget(CGdEntity* target) {
    if (!target) return nullptr;
    const uint32_t category = target->GetCategory();
    if (category != CGdEntity::CATEGORY_FIGURE && category != CGdEntity::CATEGORY_BUILDING) return nullptr;
    return dynamic_cast<CGdEntityPositioned*>(target);
}

}  // namespace

void CGdAbilitySalvoSpells::CollectTargets(CGdEntity* target, const CResSpell& spell,
                                           CGdSpellTargetList& list) const {
    CGdEntityPositioned* aimed = SalvoTarget(target);
    CResAbilityParameter parameter;
    if (!aimed || !CResMain::GetInstance().GetSalvoSpell(GetType(), parameter)) return;
    auto* owner = dynamic_cast<CGdEntityPositioned*>(GetOwnerRef().GetEntity());
    if (!owner) return;
    const float radius = spell.GetParameterValue(kSalvoRadiusParameter, 1.0f, 1);
    const uint64_t mask = GdAbilityTargetMask(spell);
    const CMatVector2 origin = GdFollowerMath::Ground(owner->GetWorldPosition());
    // Target side 2 makes the arc collect the owner's own side; other values make it collect
    // enemies.
    CCollectorArc arc(owner->GetTeam(), origin, GdFollowerMath::Ground(aimed->GetWorldPosition()),
                      kSalvoSpellHalfAngle, spell.GetTargetSide() == 2);
    // The aimed entity goes in first with distance 0, whatever its real distance, and uses up one
    // of the GetLow1() places: a value of 3 leaves room for two others.
    list.push_back({aimed, 0.0f});
    arc.Collect(origin, radius, parameter.GetLow1(), list, mask);
}

// Appends to `out` without clearing it. Distances lose their fraction on the way, so 7.9 is passed
// on as 7.
void CGdAbilitySalvoSpells::CollectSalvoTargets(uint32_t spellId, CGdEntity* target,
                                                std::vector<std::pair<CGdEntity*, uint32_t>>& out) const {
    const CResSpell* spell = GdAbilitySpellRecord(spellId);
    if (!spell) return;
    CGdSpellTargetList list;
    CollectTargets(target, *spell, list);
    for (const CGdSpellTarget& entry : list)
        out.emplace_back(entry.Entity, uint32_t(std::trunc(entry.Distance)));
}

// The list stays as it was when the type has no record, the aimed entity is of another kind or the
// owner is gone.
void CGdAbilitySalvoProjectiles::FireSalvo(CGdEntity& target, CGdSpellTargetList& list) const {
    CResAbilityParameter parameter;
    if (!CResMain::GetInstance().GetSalvoProjectiles(GetType(), parameter)) return;
    CGdEntityPositioned* aimed = SalvoTarget(&target);
    auto* owner = dynamic_cast<CGdEntityPositioned*>(GetOwnerRef().GetEntity());
    if (!aimed || !owner) return;
    const CMatVector2 at = GdFollowerMath::Ground(aimed->GetWorldPosition());
    CCollectorArc arc(owner->GetTeam(), GdFollowerMath::Ground(owner->GetWorldPosition()), at,
                      kSalvoShotHalfAngle, false);
    // Unlike the spell salvo, the aimed entity is not put in beforehand, and the limit is one
    // above the parameter: a value of 2 allows three entries.
    arc.Collect(at, kSalvoShotRadius, uint32_t(parameter.GetLow1()) + 1, list,
                CGdSpellTargetCollector::kFigures | CGdSpellTargetCollector::kBuildings);
}

void CGdAbilitySalvoProjectiles::FireSalvo(CGdEntity& target,
                                           std::vector<std::pair<CGdEntity*, float>>& out) {
    CGdSpellTargetList list;
    FireSalvo(target, list);
    for (const CGdSpellTarget& entry : list) out.emplace_back(entry.Entity, entry.Distance);
}
