// The spells' answers to what the entity base, the id administration and the figures ask
// of a spell entity.
#include "GdEntityPositioned.h"
#include "GdGameServices.h"
#include "GdSpellBase.h"
#include "GdTarget.h"

namespace {
// Gives code that only knows a CGdEntity the spell's own answers. Each method casts the entity to
// CGdSpellBase and forwards the question; an entity that is not a spell gets a neutral answer
// instead: nothing happens, or the result is false, 0, or 1 for the mana factor. The class holds
// no data, so one object can serve all callers.
class CSpellEntitiesOfBase : public IGdSpellEntities {
public:
    // The pointer form of dynamic_cast gives null instead of throwing when the entity is no spell,
    // which is why the methods below test the result before using it.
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
    // Deletion is judged by IsEnded alone, so a spell counts as flagged from the moment it has
    // ended, even while the object still exists.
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
    // Either bond is enough: a spell that only assists a pet and one that is only bound to it both
    // count.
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
    // The fallback is 1, the neutral value of a factor, where the other numeric answers fall back
    // to 0.
    float GetManaFactor(const CGdEntity& spell) const override {
        const CGdSpellBase* base = Spell(spell);
        return base ? base->GetManaFactor() : 1.0f;
    }
    // The record is written only when the result is true; on false the caller's target keeps
    // whatever it held before.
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

// The object is built on the first call and lives until the program ends, so callers may keep the
// reference but must not delete it.
IGdSpellEntities& GdSpellEntitiesOfBase() {
    static CSpellEntitiesOfBase answer;
    return answer;
}
