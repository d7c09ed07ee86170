#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "GdAspect.h"

// The spells a figure can cast (aspect type 20), each with its power and its recast window, and the spells
// that effects currently block. Owned by its figure.
class CGdAspectSpellMemory : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;
    // Spells of the shared recast group (spell record flag 0x4) start their recasts together.
    static constexpr uint8_t kSharedRecastFlag = 0x4;
    static constexpr uint32_t kGlobalDelay = 20;

    struct SSpell {
        float Power = 0.0f;
        uint32_t StartStep = 0;
        uint32_t EndStep = 0;
        bool operator==(const SSpell&) const = default;
    };
    // An element of a unit or hero record's spell list.
    struct SListedSpell {
        uint32_t SpellId = 0;
        float Power = 0.0f;
    };

    // Memorises each listed spell with its power and an empty recast window; a repeated id keeps its first
    // entry.
    CGdAspectSpellMemory(CGdEntity& owner, const std::vector<SListedSpell>& spellList);
    // Mode 2: the base part, version 1, the count and the entries. Throws std::runtime_error
    // "CGdAspectSpellMemory::CGdAspectSpellMemory: save, unhandled version! (Version: v / Current: 1)" on
    // another version (the records behind it would be read out of step), the stream's and the base part's
    // errors otherwise.
    CGdAspectSpellMemory(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Mode 2 only after the base part; the blocked spells are not saved.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // {power, current step, endStep}; an existing entry stays unchanged.
    void AddSpell(uint32_t spellId, float power, uint32_t endStep);
    void RemoveSpell(uint32_t spellId);
    void SetSpellBlocked(uint32_t spellId, bool blocked);
    // Blocked, or memorised with an end step not below the current step. Not memorised: false.
    bool IsSpellUnavailable(uint32_t spellId) const;
    // A memorised spell that is blocked or whose recast ends at or after the current step; a spell not
    // memorised never recharges (also when blocked).
    bool IsRecharging(uint32_t spellId) const;

    // Whether an effect on the owner keeps it from picking the spell: the spell record's flag 0x2 with a
    // live link of that spell on the owner, or its flag 0x4 with any live spell on the owner that answers
    // the pet query.
    bool IsSpellExcluded(uint32_t spellId) const;

    // Starts the recast of a memorised spell to end at `endStep`, shortened by the owner's effect-bonus
    // abilities and lasting at least to the next step (also when `endStep` is not after the current step);
    // a spell of the shared recast group starts the group's recasts unless `globalDelay` is set. A non-zero
    // `globalDelay` raises every recast ending within 20 steps to 20 steps. Nothing while the owner's player
    // has its mana cheat on.
    void SetRecast(uint32_t spellId, uint32_t endStep, uint32_t globalDelay);
    // SetRecast to the current step + the spell record's recast (parameter 7 at power 1, in milliseconds).
    void SetRecastFromSpell(uint32_t spellId, uint32_t globalDelay);

    // A hero or avatar figure, or a memory that holds a spell.
    bool CanUseSpells() const;
    // The entity is a figure or building whose owning player has its mana cheat on.
    static bool IsManaCheatOn(const CGdEntity& entity);
    // A figure's or building's spell power: level × the spell's power in the owner's memory (1.0 for a
    // spell it lacks); 0 when the owner has no spell memory.
    static float GetSpellPower(const CGdEntity& owner, uint16_t level, uint32_t spellType);

    const std::map<uint32_t, SSpell>& GetSpells() const { return m_Spells; }
    const std::vector<uint32_t>& GetBlockedSpells() const { return m_BlockedSpells; }
    bool HasSpell(uint32_t spellId) const { return m_Spells.count(spellId) != 0; }

private:
    std::map<uint32_t, SSpell> m_Spells;
    std::vector<uint32_t> m_BlockedSpells;
};
