// The spells' answers to what the entity base, the id administration, the figures and the strikes of jobs ask
// of a spell entity.
#include "GdAbilityBase.h"
#include "GdEntityPositioned.h"
#include "GdGameServices.h"
#include "GdJobSpells.h"
#include "GdSpellBase.h"
#include "GdSpellTargetCollector.h"
#include "GdTarget.h"

namespace {
class CSpellEntitiesOfBase : public IGdSpellEntities {
public:
    static CGdSpellBase* Spell(CGdEntity& entity) { return dynamic_cast<CGdSpellBase*>(&entity); }
    static const CGdSpellBase* Spell(const CGdEntity& entity) {
        return dynamic_cast<const CGdSpellBase*>(&entity);
    }

    void End(CGdEntity& spell) override {
        if (CGdSpellBase* base = Spell(spell)) base->End();
    }
    bool IsActiveLink(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base && base->IsActiveLink();
    }
    bool IsFlaggedForDeletion(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base && base->IsEnded();
    }
    void OnLinkedEntityHit(CGdEntity& spell, CGdEntity* attacker, uint32_t kind,
                           CGdDamageList& damage) override {
        if (CGdSpellBase* base = Spell(spell)) base->OnHitReceived(attacker, kind, damage);
    }
    void OnLinkedEntityHitDealt(CGdEntity& spell, CGdEntity* victim, uint32_t kind,
                                CGdDamageList& damage) override {
        if (CGdSpellBase* base = Spell(spell)) base->OnHitDealt(victim, kind, damage);
    }
    void OnLinkedEntityKilled(CGdEntity& spell, CGdEntity* victim) override {
        if (CGdSpellBase* base = Spell(spell)) base->OnKilled(victim);
    }
    bool ChangesAttacks(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base && base->ModifiesAttacks();
    }
    void ChangeAttacks(CGdEntity& spell, std::vector<CGtAttack>& attacks) override {
        if (CGdSpellBase* base = Spell(spell)) base->ModifyAttacks(attacks);
    }
    bool IsPetSpell(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base && (base->IsPetAssist() || base->IsPetBound());
    }
    uint32_t GetSourcePlayer(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base ? base->GetSourcePlayer() : 0;
    }
    float GetFightSpeedBonusPercent(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base ? base->GetFightSpeedBonusPercent() : 0.0f;
    }
    bool IsCombatOverride(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base && base->BlocksCommands();
    }
    uint32_t GetSourceID(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base ? base->GetSourceID() : 0;
    }
    float GetPower(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base ? base->GetPower() : 0.0f;
    }
    float GetManaFactor(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base ? base->GetManaFactor() : 1.0f;
    }
    bool GetTarget(const CGdEntity& spell, CGdTarget& out) const override {
        const CGdSpellBase* base = Spell(spell);
        if (!base) return false;
        out = base->GetTargetRecord();
        return true;
    }
    int32_t GetAttackThisType(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base ? base->GetAttackThisType() : 0;
    }
    bool IsAttackThisOneShot(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base && base->IsAttackThisOneShot();
    }
};
}  // namespace

IGdSpellEntities& GdSpellEntitiesOfBase() {
    static CSpellEntitiesOfBase answer;
    return answer;
}

namespace {
// The projectiles are not built yet: no arrow.
class CJobSpellsOfBase : public IGdJobSpells {
public:
    float GetParameter(const CGdEntity& spell, uint32_t index, uint32_t subIndex) const override {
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
        out.reserve(out.size() + found.size());
        for (const CGdSpellTarget& entry : found) out.emplace_back(entry.Entity, entry.Distance);
    }
    CGdEntity* NewArrow(uint32_t, uint32_t, uint8_t, const CGdTarget&, float, const CGtAttack&) override {
        return nullptr;
    }
};
}  // namespace

IGdJobSpells& GdJobSpellsOfBase() {
    static CJobSpellsOfBase answer;
    return answer;
}
