#pragma once

#include "GdEntityRef.h"
#include "GdSpellBase.h"

// Lives within one hit: a life-stealing ability links it to the figure it strikes, and when that figure's
// spell links are told of the hit (after its abilities changed the damage) it ends and heals the ability's
// owner by the ability's share of what is left. It keeps the owner's reference and the ability type, never
// the ability itself, and is never saved.
class CGdSpellLifeStealerEffect : public CGdSpellBase {
public:
    static constexpr uint32_t kSpellId = 112;

    // Linked to the target figure; the caller registers it with the id administration.
    CGdSpellLifeStealerEffect(const CGdEntityRef& owner, uint8_t ownerTeam, int32_t abilityType,
                              const CGdTarget& target);

    // Ends without healing: the hit it waited for did not reach it.
    int Trigger(uint32_t key) override;
    void OnHitReceived(CGdEntity* attacker, uint32_t kind, CGdDamageList& damage) override;
    bool IsSaved() const override { return false; }
    void Save(CBaseStreamOutput&, int, CGdListenerLoadSaveSave*) const override {}
    void DebugDump(CBaseStreamTextOutput& out) const override;

    const CGdEntityRef& GetOwnerRef() const { return m_Owner; }
    int32_t GetAbilityType() const { return m_AbilityType; }

private:
    CGdEntityRef m_Owner;
    int32_t m_AbilityType;
};
