#pragma once

#include "GdAbilityBase.h"
#include "GdSpellTargetCollector.h"

class CResSpell;

// Spreads its owner's spells: a spell cast at a figure or building goes to it and to up to `targets` − 1
// further entities of the same side in the 90° sector towards it, nearest to the owner first.
class CGdAbilitySalvoSpells : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    bool IsSalvoSpells() const override { return true; }
    // The target first, then the others; the list is left alone without a target of those kinds, a
    // parameter record or an owner.
    void CollectTargets(CGdEntity* target, const CResSpell& spell, CGdSpellTargetList& list) const;
    void CollectSalvoTargets(uint32_t spellId, CGdEntity* target,
                             std::vector<std::pair<CGdEntity*, uint32_t>>& out) const override;
};

// Spreads its owner's arrow shots: up to `targets` + 1 attackable enemies within 5 m of the target inside the
// 25° sector seen from the owner, nearest to the owner first (the target need not be among them).
class CGdAbilitySalvoProjectiles : public CGdAbilityBase {
public:
    using CGdAbilityBase::CGdAbilityBase;
    bool IsSalvoProjectiles() const override { return true; }
    void FireSalvo(CGdEntity& target, CGdSpellTargetList& list) const;
    void FireSalvo(CGdEntity& target, std::vector<std::pair<CGdEntity*, float>>& out) override;
};
