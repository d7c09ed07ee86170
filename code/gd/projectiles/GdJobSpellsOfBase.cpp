// The strike jobs' default answer from the spells, abilities and projectiles: it sits above all three.
#include "GdAbilityBase.h"
#include "GdEntityPositioned.h"
#include "GdJobSpells.h"
#include "GdProjectileArrow.h"
#include "GdSpellBase.h"
#include "GdSpellTargetCollector.h"
#include "GdTarget.h"

namespace {
// Stateless adapter: the strike jobs ask through IGdJobSpells, and each call is passed on to the
// spell, ability, collector or arrow that knows the answer. The jobs therefore need none of those
// classes themselves.
class CJobSpellsOfBase : public IGdJobSpells {
public:
    float GetParameter(const CGdEntity& spell, uint32_t index, uint32_t subIndex) const override {
        // An entity that is no spell, or a null cast result, reads as 0 and does not fail.
        const auto* base = dynamic_cast<const CGdSpellBase*>(&spell);
        return base ? base->GetParameter(index, subIndex) : 0.0f;
    }
    void OnOwnerHit(CGdEntity& spell, CGdEntity& struck, uint32_t flag) override {
        if (auto* base = dynamic_cast<CGdSpellBase*>(&spell)) base->OnStrike(struck, flag);
    }
    float GetEffectBonusValue(const CGdAbilityBase& ability) const override {
        return ability.GetArmorPierceBonus();
    }
    void FireSalvo(CGdAbilityBase& ability, CGdEntity& target, CGdShotList& shots) override {
        ability.FireSalvo(target, shots);
    }
    void CollectInArc(uint8_t team, const CMatVector2& apex, const CMatVector2& aim, float halfAngle,
                      const CMatVector2& centre, float radius, uint64_t categoryMask,
                      CGdShotList& out) override {
        CCollectorArc arc(team, apex, aim, halfAngle, false);
        CGdSpellTargetList found;
        arc.Collect(centre, radius, 0, found, categoryMask);
        // The found targets are appended: entries already in the list stay in front, so a caller
        // that wants only this arc's targets must pass an empty list.
        out.reserve(out.size() + found.size());
        for (const CGdSpellTarget& entry : found) out.emplace_back(entry.Entity, entry.Distance);
    }
    CGdEntity* NewArrow(uint32_t kind, uint32_t shooterId, uint8_t shooterTeam, const CGdTarget& target,
                        float speed, const CGtAttack& attack) override {
        // The constructor already launches the arrow and turns it; the caller receives a bare
        // pointer to the new object.
        return new CGdProjectileArrow(kind, shooterId, shooterTeam, target, speed, attack);
    }
};
}  // namespace

IGdJobSpells& GdJobSpellsOfBase() {
    // Built on the first call and shared by all later ones, which is harmless as it has no fields.
    static CJobSpellsOfBase answer;
    return answer;
}
