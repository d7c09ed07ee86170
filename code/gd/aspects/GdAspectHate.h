#pragma once

#include <cstdint>

#include "GdAspect.h"
#include "GdEntityRef.h"
#include "GdHateList.h"

// Which entities a figure or building hates and how much (aspect type 7), with the entity named by the latest
// provocation. Values of 100 or more fall by 1 % every 63 steps. Only save games carry it; owned by its
// entity.
class CGdAspectHate : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kDecayKey = 20;
    static constexpr uint32_t kDecayDelay = 63;

    // Wakes (owner ID mod 10) + 1 steps on, so that the entities' aspects decay in different steps.
    explicit CGdAspectHate(CGdEntity& owner);
    // Outside mode 1: version 1, the hate list and LastAttacker. Throws std::runtime_error
    // "CGdAspectHate::CGdAspectHate: save, unhandled version! (Version: v / Current: 1)" on another version,
    // "CGdAspectHate::CGdAspectHate: save, hate list: wrong version! (Version: v)" when the list's record is
    // of another version (what follows would be read out of step), the stream's and base part's errors.
    CGdAspectHate(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // Decay: re-arms 63 steps on, then takes 1 % off every entry (which changes nothing below 100).
    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // Sets the entity's hate to `amount` (at least 1 in size), scaled by the owner's hate-modifier
    // abilities; nothing while the owner is unavailable. `flag` has no effect.
    void ChangeHate(const CGdEntityRef& entity, float amount, uint32_t flag = 0);
    // The victim's side of a hit: LastAttacker = entity, hate max(1, damageRatio × 100).
    void AddHate(const CGdEntityRef& entity, float damageRatio);
    // The attacker's side of a hit: hate max(1, ratio × 10), unless the owner belongs to a player entity.
    void AddHateForTarget(const CGdEntityRef& entity, float ratio);
    // Provocations of fixed amounts (1, 10, 20, 50); each names the entity LastAttacker.
    void AddHateMelee(const CGdEntityRef& entity);
    void AddHateLow(const CGdEntityRef& entity);
    void AddHateMedium(const CGdEntityRef& entity);
    void AddHateHigh(const CGdEntityRef& entity);
    // 30 for spell kinds 86, 208, 260, 261 and 321; LastAttacker is set for every kind.
    void AddHateForSpell(const CGdEntityRef& entity, uint32_t spellKind);
    void ClearHate();
    void RemoveHate(const CGdEntityRef& entity);
    float GetHate(const CGdEntityRef& entity) const;
    bool HasHate() const;

    // Over living buildings, then living figures, with a hate aspect: forget `entity`.
    static void RemoveEntityFromHateLists(const CGdEntityRef& entity);
    // The same walk over the entities whose team relation towards the entity's team is positive (nothing
    // when the entity is gone): forget `entity`.
    static void ForgetHateOfFriends(const CGdEntityRef& entity);
    // The same walk: where the old entity is hated, the new one gets factor × that hate.
    static void TransferHate(const CGdEntityRef& newEntity, const CGdEntityRef& oldEntity, float factor);

    const CGdHateList& GetHateList() const { return m_HateList; }
    const CGdEntityRef& GetLastAttacker() const { return m_LastAttacker; }
    void SetLastAttacker(const CGdEntityRef& entity) { m_LastAttacker = entity; }

private:
    CGdHateList m_HateList;
    CGdEntityRef m_LastAttacker;
};
