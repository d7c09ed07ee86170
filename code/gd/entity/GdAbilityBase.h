#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "GdDamageList.h"
#include "GdEntityRef.h"
#include "GdTriggerBase.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;
class CGdEntity;
class CGdListenerLoadSaveSave;

// Base of the abilities of figures and buildings (ability types of the game database). Like an aspect it
// registers with its owner entity (CGdEntity::RegisterAbility), which owns it, and unregisters and removes
// its scheduled events when it is destroyed.
class CGdAbilityBase : public CGdTriggerBase {
public:
    CGdAbilityBase(CGdEntity& owner, int32_t type);
    // Read from a stream after the ability factory took the u16 type: outside mode 1 version 1 and the
    // scheduled events. Throws std::runtime_error "CGdAbilityBase::CGdAbilityBase: save, unhandled version!
    // (Version: v / Current: 1\n" on another version, the stream's errors on short data; the ability is then
    // taken off its owner again and its events are removed. No ability runs every step: an event read in the
    // every-step list is due in the next step instead, reported once (CGdTriggerManager::TriggerLoad).
    CGdAbilityBase(CGdEntity& owner, int32_t type, CBaseStreamInput& in, int mode);
    ~CGdAbilityBase() override;
    CGdAbilityBase(const CGdAbilityBase&) = delete;
    CGdAbilityBase& operator=(const CGdAbilityBase&) = delete;

    int Trigger(uint32_t key) override;

    virtual void DebugDump(CBaseStreamTextOutput& out) const;
    // As CGdAspect::Crc and CGdAspect::Save.
    virtual void Crc(CBaseStreamOutput& checksum) const;
    virtual void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const;

    // Events the owner passes to each of its abilities, in ability order while it is alive; nothing by
    // default. A hit's damage list (hit kind 1 melee, 2 ranged, 3 spell, 4 rock bullet) is changed in place:
    // OnHit when the owner is hit, OnHitTarget when it hits `target`.
    virtual void OnHit(CGdEntity* /*attacker*/, uint32_t /*hitKind*/, CGdDamageList& /*damage*/) {}
    virtual void OnHitTarget(CGdEntity* /*target*/, uint32_t /*hitKind*/, CGdDamageList& /*damage*/) {}
    virtual void OnKill(uint32_t /*value*/) {}
    virtual void OnBuildingCrush() {}
    virtual void OnFigureDie(uint32_t /*value*/) {}
    // Death-summoning abilities: their owner figure, hit fatally, is about to be flagged dead.
    virtual void OnOwnerDeath(CGdEntity& /*figure*/) {}

    // Kind tests; each ability class answers true to its own.
    virtual bool IsRegeneration() const { return false; }
    virtual bool IsSalvoSpells() const { return false; }
    virtual bool IsKillResult() const { return false; }
    virtual bool IsHateModifier() const { return false; }
    virtual bool IsDeathSummoning() const { return false; }
    virtual bool IsSalvoProjectiles() const { return false; }
    virtual bool IsEffectBonus() const { return false; }

    // Values the aspects read of abilities of the matching kind; neutral unless the ability class says more.
    // Regeneration abilities: the share added to the health and the mana regeneration.
    virtual float GetHealthRegenerationFactor() const { return 1.0f; }
    virtual float GetManaRegenerationFactor() const { return 1.0f; }
    // Effect-bonus abilities: the share taken off a spell's recast, the share of the target's armour a strike
    // pierces and the share added to every heal the owner gives.
    virtual float GetRecastReduction() const { return 0.0f; }
    virtual float GetArmorPierceBonus() const { return 0.0f; }
    virtual float GetHealthBonus() const { return 0.0f; }
    // Hate modifiers: the factor on every hate change of the owner.
    virtual float GetHateFactor() const { return 1.0f; }
    // Salvo abilities: further entities (with a value each) at which a spell cast at `target` goes instead;
    // none added by default. `target` may be null.
    virtual void CollectSalvoTargets(uint32_t /*spellId*/, CGdEntity* /*target*/,
                                     std::vector<std::pair<CGdEntity*, uint32_t>>& /*out*/) const {}
    // Salvo-projectile abilities: the entities (with their distance) an arrow shot at `target` hits; none
    // added by default.
    virtual void FireSalvo(CGdEntity& /*target*/, std::vector<std::pair<CGdEntity*, float>>& /*out*/) {}

    int32_t GetType() const { return m_Type; }
    const CGdEntityRef& GetOwnerRef() const { return m_OwnerRef; }
    CGdEntity* GetOwner() const { return m_Owner; }

private:
    int32_t m_Type;
    CGdEntityRef m_OwnerRef;
    CGdEntity* m_Owner;
};
