#pragma once

#include <cstdint>
#include <map>

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// Spell ids in numbered slots. A list may hold one spell in two slots (nothing tests for it on adding);
// FindSpell and RemoveSpell then act on the lower slot.
// Record: u8 version 1, u16 count, per slot in ascending order u16 slot and u32 spell.
class CRPGSpellBase {
public:
    static constexpr uint16_t kNoSlot = 0xFFFF;
    using SpellMap = std::map<uint16_t, uint32_t>;

    virtual ~CRPGSpellBase() = default;

    // Puts the spell into FindFreeSlot and returns that slot; kNoSlot when every slot is taken.
    virtual uint16_t AddSpell(uint32_t spell);
    // Erases the slot; its spell, 0 if it was empty.
    virtual uint32_t ClearSlot(uint16_t slot);
    virtual bool RemoveSpell(uint32_t spell);
    virtual void Dump(CBaseStreamTextOutput& out) const;
    // 0 for an empty list, else the first gap in the ascending slots, else the highest slot + 1 (kNoSlot
    // when all 65536 are taken).
    virtual uint16_t FindFreeSlot() const;
    // u32 count and the u16 slots; the spell ids are not fed.
    virtual void Crc(CBaseStreamOutput& out) const;
    virtual uint32_t GetSpell(uint16_t slot) const;
    virtual SpellMap GetSpellsInRange(uint16_t first, uint16_t count) const;
    // Throws std::runtime_error "CRPGSpellBase::Load: wrong version!" for a version other than 1, the stream's
    // error on truncated data; nothing changes then. Read slots join the list (a slot already present keeps
    // its spell).
    virtual void Load(CBaseStreamInput& in);
    virtual void Save(CBaseStreamOutput& out) const;
    virtual void SetSlot(uint16_t slot, uint32_t spell) { m_Spells[slot] = spell; }

    // The first slot holding the spell, kNoSlot if none.
    uint16_t FindSpell(uint32_t spell) const;
    bool HasSpell(uint32_t spell) const { return FindSpell(spell) != kNoSlot; }
    const SpellMap& GetSpells() const { return m_Spells; }

protected:
    void DumpBase(CBaseStreamTextOutput& out) const;
    // The lowest slot holding the spell, or the end of the list.
    SpellMap::const_iterator FindEntry(uint32_t spell) const;

private:
    SpellMap m_Spells;
};

// The spells a character knows.
class CRPGSpellBook : public CRPGSpellBase {
public:
    void Dump(CBaseStreamTextOutput& out) const override;
};

// The spells prepared for casting, each slot with the game step before which it cannot be cast again. A step
// stays with its slot number when the slot is cleared or overwritten.
// Record: the list's record, then u8 version 1, u16 count, per entry u16 slot and u32 step.
class CRPGSpellMemory : public CRPGSpellBase {
public:
    using StepMap = std::map<uint16_t, uint32_t>;

    // Spells are memorised into chosen slots only: does nothing and answers kNoSlot.
    uint16_t AddSpell(uint32_t) override { return kNoSlot; }
    void Dump(CBaseStreamTextOutput& out) const override;
    // The list's feed, then u16 count and per entry u16 slot and u32 step.
    void Crc(CBaseStreamOutput& out) const override;
    // Throws std::runtime_error "CRPGSpellMemory::Load: wrong version!" for a version other than 1 (after the
    // list's own errors); nothing changes then.
    void Load(CBaseStreamInput& in) override;
    void Save(CBaseStreamOutput& out) const override;

    // Stores the step for the slot of a memorised spell; nothing for a spell not memorised.
    void SetReCastStep(uint32_t spell, uint32_t step);
    // Spell → step of every memorised spell, 0 for a slot without a step.
    std::map<uint32_t, uint32_t> GetReCastSteps() const;
    const StepMap& GetStepsBySlot() const { return m_Steps; }

private:
    StepMap m_Steps;
};
