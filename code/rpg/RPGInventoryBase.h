#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ResItemSlot.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CBaseStreamTextOutput;

// The same item: type, item id and all four generic-id fields (the count is not compared).
bool RpgIsSameItem(const CResItemSlot& a, const CResItemSlot& b);

// Numbered item slots (the backpack; the base of the mouse and the equipment). A stack holds at most 20 of
// one item; the backpack has no other limit. Type is the container kind (1 mouse, 2 backpack, 11 to 18
// equipment).
// Record: u8 version 1, u8 type, u16 count, per slot in ascending order u16 slot and the item slot's record.
class CRPGInventoryBase {
public:
    static constexpr uint16_t kNoSlot = 0xFFFF;
    static constexpr uint16_t kStackLimit = 20;
    using SlotMap = std::map<uint16_t, CResItemSlot>;

    explicit CRPGInventoryBase(uint32_t type) : m_Type(type) {}
    virtual ~CRPGInventoryBase() = default;

    // Fills matching stacks and then free slots until the whole count is placed; the changed slots in order.
    virtual std::vector<uint16_t> AddItem(const CResItemSlot& item);
    virtual bool AcceptsType(const CResItemSlot& item) const { return item.GetType() <= CResItemSlot::TYPE_MISC; }
    virtual void RemoveSlot(uint16_t slot) { m_Slots.erase(slot); }
    // Takes n from the slot: n at or above the count erases the slot and answers n - count, else the new
    // count; 0 for a missing slot.
    virtual uint16_t RemoveCount(uint16_t slot, uint16_t n);
    virtual void Dump(CBaseStreamTextOutput& out) const;
    // 0 when empty; else the first slot holding the same item (type, id, generic id) below a full stack; else
    // the first free slot number (kNoSlot when there is none).
    virtual uint16_t FindSlotFor(const CResItemSlot& item) const;
    // The slots holding the same item, ascending, until they hold the item's count; `remaining` is what they
    // lack.
    virtual std::vector<uint16_t> FindItemSlots(const CResItemSlot& item, uint16_t& remaining) const;
    // u8 type, per slot u16 slot and the item slot's feed.
    virtual void Crc(CBaseStreamOutput& out) const;
    // A copy of the slot's item, empty if none.
    virtual CResItemSlot GetItem(uint16_t slot) const;
    // Raises the slot's count by n up to a full stack; the excess goes to `overflow`. The new count (0 and
    // overflow 0 for a missing slot).
    virtual uint16_t AddToStack(uint16_t slot, uint16_t n, uint16_t& overflow);
    // Throws std::runtime_error "CRPGInventoryBase::Load: wrong file version! (Version: N)\n" for a version
    // other than 1, the item slots' and the stream's errors; nothing changes then. Read slots join the
    // container (a slot already present keeps its item).
    virtual void Load(CBaseStreamInput& in);
    virtual void Save(CBaseStreamOutput& out) const;
    // An item of a non-empty type fills the slot; type 0 erases it.
    virtual void SetItem(uint16_t slot, const CResItemSlot& item);
    // Orders the items (CResItemSlot's order; equal items keep their slot order) and numbers them from 0.
    virtual void Sort();
    // Puts the item into the slot up to a full stack: an empty slot takes it, an occupied one its count (the
    // item's identity is not compared). The count not placed.
    virtual uint16_t PutItem(uint16_t slot, const CResItemSlot& item);

    SlotMap GetItemsInRange(uint16_t first, uint16_t count) const;
    const SlotMap& GetSlots() const { return m_Slots; }
    uint32_t GetType() const { return m_Type; }

protected:
    void DumpBase(CBaseStreamTextOutput& out) const;
    void ClearSlots() { m_Slots.clear(); }
    // The base record (version checked), and joining what it held into this container.
    static SlotMap ReadBaseRecord(CBaseStreamInput& in, uint8_t& type);
    void JoinRead(uint8_t type, const SlotMap& read);

private:
    uint32_t m_Type;
    SlotMap m_Slots;
};

// The item or spell held on the cursor, with the container kind and slot it came from. The item always lives
// in slot 0. Never saved.
class CRPGInventoryMouse : public CRPGInventoryBase {
public:
    CRPGInventoryMouse() : CRPGInventoryBase(1) {}

    bool AcceptsType(const CResItemSlot&) const override { return true; }
    // Also clears the mouse when its slot is gone afterwards, so no source outlives the item.
    uint16_t RemoveCount(uint16_t slot, uint16_t n) override;
    // Taking a new item over a held one forbids putting it back.
    void SetItem(uint16_t slot, const CResItemSlot& item) override;

    bool IsEmpty() const;
    bool HoldsSpell() const { return m_Spell != 0; }
    void Clear();
    void SetSource(uint32_t kind, uint16_t slot) {
        m_SourceKind = kind;
        m_SourceSlot = slot;
    }
    // Taking a spell over a held one forbids putting it back.
    void SetSpell(uint32_t spell);

    uint32_t GetSpell() const { return m_Spell; }
    uint32_t GetSourceKind() const { return m_SourceKind; }
    uint16_t GetSourceSlot() const { return m_SourceSlot; }
    uint32_t GetReturnToSource() const { return m_ReturnToSource; }

private:
    uint32_t m_Spell = 0;
    uint32_t m_SourceKind = 0;
    uint16_t m_SourceSlot = 0;
    uint32_t m_ReturnToSource = 1;
};

// The slots worn by the avatar or a hero (kinds 11 to 18). Slots 1 to 8 take items by the equipment item's
// category or the generic base's class; slot 0 and slots above 8 take nothing.
// Record: the base record, then u8 1.
class CRPGEquipment : public CRPGInventoryBase {
public:
    explicit CRPGEquipment(uint32_t kind) : CRPGInventoryBase(kind) {}

    bool AcceptsType(const CResItemSlot&) const override { return false; }
    void Dump(CBaseStreamTextOutput& out) const override;
    uint16_t FindSlotFor(const CResItemSlot&) const override { return kNoSlot; }
    // Throws std::runtime_error "CRPGEquipment::Load: wrong file version! (Version: N)\n" when the byte after
    // the base record is not 1 (after the base's errors); nothing changes then.
    void Load(CBaseStreamInput& in) override;
    void Save(CBaseStreamOutput& out) const override;

    // Whether the item fits the slot (an empty item always does); `displaced` gets the worn items that would
    // have to make room (slot → item).
    bool CanPlace(uint16_t slot, const CResItemSlot& item, SlotMap& displaced) const;
    // The first slot below 999 whose item requires the skill, kNoSlot if none.
    uint16_t FindSlotRequiringSkill(uint32_t skill) const;
    // The slot an item goes to when equipped without a target slot, kNoSlot for one that fits none.
    uint16_t ChooseSlot(const CResItemSlot& item) const;
};
