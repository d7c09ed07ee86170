/*
 * Moves items and spells between the mouse, the backpack, worn equipment, spell books and spell
 * memories. ClickContainerSlot checks the container kind and its owner, then hands the click to
 * one handler per sort of container; EquipFromContainer wears an item without the detour over the
 * mouse. The mouse remembers the kind and slot its content came from, and ReturnMouseItem relies
 * on that, so a handler that loads the mouse sets the source too. Equipment is fetched again by
 * kind after events, since listeners may have changed the heroes. The queries at the end only
 * read.
 */
#include <algorithm>

#include "BaseAssert.h"
#include "RPGData.h"

namespace {
constexpr uint32_t kRpgTransferMouse = RPG_CONTAINER_MOUSE;
constexpr uint32_t kRpgTransferBackpack = RPG_CONTAINER_BACKPACK;

bool IsRpgBookKind(uint32_t kind) {
    return kind >= 3 && kind <= 8;
}
bool IsRpgMemoryKind(uint32_t kind) {
    return kind >= 19 && kind <= 24;
}
// Stops at 16, the hero at position 4. Kinds 17 and 18 can have an owner but are no target for
// clicks.
bool IsRpgWornKind(uint32_t kind) {
    return kind >= 11 && kind <= 16;
}

// Works on its own copy, so the caller's item keeps its count.
CResItemSlot RpgWithCount(CResItemSlot item, uint16_t count) {
    item.SetCount(count);
    return item;
}
}  // namespace

// Kind 8 asks for the hero at position 8 - 4 = 4, kind 14 for 14 - 12 = 2, kind 21 for 21 - 20 =
// 1. Kinds 9, 10 and those above 24 have no owner.
bool CRPGData::HasContainerOwner(uint32_t kind) const {
    if (kind == kRpgTransferMouse || kind == kRpgTransferBackpack || kind == RPG_CONTAINER_AVATAR_BOOK ||
        kind == RPG_CONTAINER_AVATAR_EQUIPMENT || kind == RPG_CONTAINER_AVATAR_MEMORY)
        return true;
    if (kind > 3 && kind <= 8) return HasHero(uint16_t(kind - 4));
    if (kind > 11 && kind <= 18) return HasHero(uint16_t(kind - 12));
    if (kind > 19 && kind <= 24) return HasHero(uint16_t(kind - 20));
    return false;
}

void CRPGData::NotifySlot(uint32_t kind, uint16_t slot) {
    Notify([&](CRPGDataListener& l) { l.OnContainerSlotChanged(kind, slot); });
}

// Kind 13 is announced as the hero at position 1. The avatar's event names the slot, the hero's
// only the position.
void CRPGData::NotifyEquipment(uint32_t kind, uint16_t slot) {
    if (kind == RPG_CONTAINER_AVATAR_EQUIPMENT)
        Notify([&](CRPGDataListener& l) { l.OnAvatarChanged(slot, 0); });
    else
        Notify([&](CRPGDataListener& l) { l.OnHeroChanged(uint16_t(kind - 12)); });
}

// 0 on either side means no spell: `removed` is 0 when an empty slot is filled, `added` is 0 when
// a slot is emptied.
void CRPGData::NotifySpellMemory(uint8_t character, uint32_t removed, uint32_t added) {
    Notify([&](CRPGDataListener& l) { l.OnSpellChanged(character, removed, added); });
}

void CRPGData::ClickContainerSlot(uint32_t kind, uint16_t slot, uint16_t amount, uint32_t takeFromStack) {
    // The owner is tested here because the spell handlers dereference the book or memory without a
    // null test of their own.
    if (kind < 2 || kind > 24 || !HasContainerOwner(kind)) return;
    if (kind == kRpgTransferBackpack)
        ClickBackpack(slot, amount, takeFromStack);
    else if (IsRpgWornKind(kind))
        ClickEquipment(kind, slot);
    else if (IsRpgBookKind(kind))
        ClickSpellBook(kind, slot);
    else if (IsRpgMemoryKind(kind))
        ClickSpellMemory(kind, slot);
}

// Four cases: the same item on both sides is stacked, an empty mouse picks up, an empty slot
// receives, and two different items change places. A mouse that holds a spell does nothing here.
void CRPGData::ClickBackpack(uint16_t slot, uint16_t amount, uint32_t takeFromStack) {
    CRPGInventoryMouse& mouse = m_Inventory.GetMouse();
    CRPGInventoryBase& backpack = m_Inventory.GetBackpack();
    if (mouse.HoldsSpell()) return;
    // Both are copies, since the slots are rewritten below while the old contents are still
    // needed.
    const CResItemSlot held = mouse.GetItem(0);
    const CResItemSlot lying = backpack.GetItem(slot);
    if (held.IsEmpty() && lying.IsEmpty()) return;

    if (!held.IsEmpty() && !lying.IsEmpty() && RpgIsSameItem(held, lying)) {
        if (takeFromStack) {
            // Takes from the lying stack onto the mouse. If 5 are asked for and the mouse has room
            // for 3, the overflow is 2 and the backpack loses only 3, so none are lost or doubled.
            const uint16_t taken = std::min(amount, lying.GetCount());
            if (taken == 0) return;
            uint16_t overflow = 0;
            mouse.AddToStack(0, taken, overflow);
            backpack.RemoveCount(slot, uint16_t(taken - overflow));
            mouse.SetSource(kRpgTransferBackpack, slot);
            NotifySlot(kRpgTransferMouse, 0);
            NotifySlot(kRpgTransferBackpack, slot);
        } else {
            // Here the whole held stack is offered, whatever `amount` says. With 10 held and 4
            // left over, the mouse loses 6 and keeps 4.
            const uint16_t left = backpack.PutItem(slot, held);
            if (left == 0)
                mouse.Clear();
            else
                mouse.RemoveCount(0, uint16_t(held.GetCount() - left));
            NotifySlot(kRpgTransferBackpack, slot);
            NotifySlot(kRpgTransferMouse, 0);
        }
        return;
    }

    if (held.IsEmpty()) {
        // An amount above the stack takes all of it; an amount of 0 changes nothing and sends
        // nothing.
        const uint16_t taken = std::min(lying.GetCount(), amount);
        if (taken == 0) return;
        backpack.RemoveCount(slot, taken);
        mouse.SetItem(0, RpgWithCount(lying, taken));
        mouse.SetSource(kRpgTransferBackpack, slot);
    } else if (lying.IsEmpty()) {
        // Dropping 3 of 10 held leaves 7 on the mouse, whose source stays as it was.
        const uint16_t dropped = std::min(held.GetCount(), amount);
        if (dropped == 0) return;
        mouse.RemoveCount(0, dropped);
        backpack.PutItem(slot, RpgWithCount(held, dropped));
    } else {
        if (amount == 0) return;
        // An amount that covers the lying stack gives a plain swap. Otherwise the held stack goes
        // wherever the backpack has room and only part is picked up: of 10 lying and 4 asked for,
        // 6 stay and 4 go to the mouse.
        if (amount >= lying.GetCount()) {
            backpack.SetItem(slot, held);
            mouse.SetItem(0, lying);
        } else {
            for (uint16_t changed : backpack.AddItem(held)) NotifySlot(kRpgTransferBackpack, changed);
            backpack.RemoveCount(slot, amount);
            mouse.SetItem(0, RpgWithCount(lying, amount));
        }
        mouse.SetSource(kRpgTransferBackpack, slot);
    }
    NotifySlot(kRpgTransferBackpack, slot);
    NotifySlot(kRpgTransferMouse, 0);
}

// Called after the checks for the new item have passed and before it is written to its slot, so
// the worn items in its way are gone by then.
void CRPGData::MoveDisplacedToBackpack(uint32_t kind, const CRPGInventoryBase::SlotMap& displaced) {
    CRPGInventoryBase& backpack = m_Inventory.GetBackpack();
    for (const auto& [wornSlot, item] : displaced) {
        const uint16_t slot = backpack.FindSlotFor(item);
        if (slot == CRPGInventoryBase::kNoSlot) {
            // The backpack has no limit but the slot numbers: an item that finds none stays worn.
            AssertFailedMsg("RPGData", 0, "",
                            "CRPGData::MoveDisplacedToBackpack: no backpack slot (Slot: %u)",
                            unsigned(wornSlot));
            return;
        }
        // Both containers are changed before the first event, so a listener never finds the item
        // in neither place. The equipment is fetched anew for each item because the events of the
        // previous one have already run.
        backpack.PutItem(slot, item);
        GetCharEquipment(kind).RemoveSlot(wornSlot);
        NotifySlot(kRpgTransferBackpack, slot);
        NotifySlot(kind, wornSlot);
        NotifyEquipment(kind, wornSlot);
    }
}

// Takes off, puts on or exchanges. The refusals come first, because moving displaced items already
// changes the record.
void CRPGData::ClickEquipment(uint32_t kind, uint16_t slot) {
    CRPGInventoryMouse& mouse = m_Inventory.GetMouse();
    if (mouse.HoldsSpell()) return;
    const uint8_t character = uint8_t(kind - RPG_CONTAINER_AVATAR_EQUIPMENT);
    CRPGEquipment& equipment = GetCharEquipment(kind);
    const CResItemSlot held = mouse.GetItem(0);
    const CResItemSlot worn = equipment.GetItem(slot);
    if (held.IsEmpty() && worn.IsEmpty()) return;
    // Clicking with the same item that is worn changes nothing.
    if (!held.IsEmpty() && RpgIsSameItem(held, worn)) return;
    if (!held.IsEmpty() && !CanEquip(character, held)) return;
    CRPGInventoryBase::SlotMap displaced;
    if (!equipment.CanPlace(slot, held, displaced) || !IsSlotAllowedForHero(slot, character, held)) return;
    MoveDisplacedToBackpack(kind, displaced);

    // Only one piece is worn, so the rest of a held stack stays on the mouse.
    if (worn.IsEmpty()) {
        mouse.RemoveCount(0, 1);
    } else {
        // The mouse must be free for the item taken off, so what remains of the held stack goes to
        // the backpack: of 5 held, 1 is worn and 4 are put away.
        if (held.GetCount() > 1) AddItemToBackpack(RpgWithCount(held, uint16_t(held.GetCount() - 1)));
        mouse.SetItem(0, worn);
        mouse.SetSource(kind, slot);
    }
    // With an empty mouse an empty item is written, which clears the slot.
    GetCharEquipment(kind).SetItem(slot, held.IsEmpty() ? CResItemSlot() : RpgWithCount(held, 1));
    NotifySlot(kRpgTransferMouse, 0);
    NotifySlot(kind, slot);
    NotifyEquipment(kind, slot);
}

// A mouse that holds an item is refused. Picking up leaves the book unchanged; putting down moves
// the spell within the book or exchanges it.
void CRPGData::ClickSpellBook(uint32_t kind, uint16_t slot) {
    CRPGInventoryMouse& mouse = m_Inventory.GetMouse();
    if (!mouse.HoldsSpell() && !mouse.IsEmpty()) return;
    CRPGSpellBook& book = *GetSpellBook(ERPGContainer(kind));
    const uint32_t lying = book.GetSpell(slot);
    if (!mouse.HoldsSpell()) {
        // Picked up as a copy: the book keeps the spell.
        if (lying == 0) return;
        mouse.SetSpell(lying);
        mouse.SetSource(kind, slot);
        NotifySlot(kRpgTransferMouse, 0);
        return;
    }
    const uint32_t spell = mouse.GetSpell();
    // The spell was put back on itself, so only the copy on the mouse goes.
    if (lying == spell) {
        mouse.Clear();
        NotifySlot(kRpgTransferMouse, 0);
        return;
    }
    if (lying == 0) {
        mouse.Clear();
    } else {
        // Unlike a plain pick-up, the lying spell is overwritten in the book below and is then
        // only on the mouse.
        mouse.SetSpell(lying);
        mouse.SetSource(kind, slot);
    }
    // Keeps a spell from standing in the book twice. The search must come before SetSlot, or it
    // could find the new slot and clear it.
    const uint16_t old = book.FindSpell(spell);
    if (old != CRPGSpellBase::kNoSlot) {
        book.ClearSlot(old);
        NotifySlot(kind, old);
    }
    NotifySlot(kRpgTransferMouse, 0);
    book.SetSlot(slot, spell);
    NotifySlot(kind, slot);
}

// Unlike a book, a memory gives its spell away when it is picked up. Putting one down replaces the
// lying spell, which moves to the mouse.
void CRPGData::ClickSpellMemory(uint32_t kind, uint16_t slot) {
    CRPGInventoryMouse& mouse = m_Inventory.GetMouse();
    if (!mouse.HoldsSpell() && !mouse.IsEmpty()) return;
    const uint8_t character = uint8_t(kind - RPG_CONTAINER_AVATAR_MEMORY);
    CRPGSpellMemory& memory = *GetSpellMemory(ERPGContainer(kind));
    const uint32_t lying = memory.GetSpell(slot);
    if (!mouse.HoldsSpell()) {
        if (lying == 0) return;
        mouse.SetSpell(lying);
        mouse.SetSource(kind, slot);
        memory.ClearSlot(slot);
        NotifySpellMemory(character, lying, 0);
        NotifySlot(kRpgTransferMouse, 0);
        NotifySlot(kind, slot);
        return;
    }
    const uint32_t spell = mouse.GetSpell();
    if (lying != 0) {
        mouse.SetSpell(lying);
        mouse.SetSource(kind, slot);
    } else {
        mouse.Clear();
    }
    const uint32_t bookKind = uint32_t(RPG_CONTAINER_AVATAR_BOOK) + character;
    CRPGSpellBook& book = *GetSpellBook(ERPGContainer(bookKind));
    // A memorised spell must also stand in the character's book. The event carries kNoSlot instead
    // of the slot the spell went to.
    if (!book.HasSpell(spell)) {
        book.AddSpell(spell);
        NotifySlot(bookKind, CRPGSpellBase::kNoSlot);
    }
    // A spell is memorised once per character: its other slot is emptied and announced before the
    // new one is filled.
    const uint16_t other = memory.FindSpell(spell);
    if (other != CRPGSpellBase::kNoSlot && other != slot) {
        memory.ClearSlot(other);
        NotifySpellMemory(character, spell, 0);
        NotifySlot(kind, other);
    }
    memory.SetSlot(slot, spell);
    // `lying` still holds the former spell, or 0 for an empty slot, though the memory already has
    // the new one.
    NotifySpellMemory(character, lying, spell);
    NotifySlot(kRpgTransferMouse, 0);
    NotifySlot(kind, slot);
}

void CRPGData::EquipFromContainer(uint8_t character, uint16_t equipSlot, uint32_t sourceKind,
                                  uint16_t sourceSlot) {
    if (character > 5) return;
    // Only the mouse and the backpack give an item up one by one.
    if (sourceKind != kRpgTransferMouse && sourceKind != kRpgTransferBackpack) return;
    const uint32_t kind = uint32_t(RPG_CONTAINER_AVATAR_EQUIPMENT) + character;
    if (!HasContainerOwner(kind)) return;
    const CResItemSlot item = GetInventoryItem(sourceKind, sourceSlot);
    if (item.IsEmpty() || !CanEquip(character, item)) return;
    CRPGEquipment& equipment = GetCharEquipment(kind);
    // ChooseSlot answers kNoSlot when it has no slot for the item; the test below then refuses
    // before anything has changed.
    uint16_t slot = equipSlot;
    if (slot == 4 || slot == CRPGInventoryBase::kNoSlot) slot = equipment.ChooseSlot(item);
    CRPGInventoryBase::SlotMap displaced;
    if (slot == CRPGInventoryBase::kNoSlot || !equipment.CanPlace(slot, item, displaced)) return;
    MoveDisplacedToBackpack(kind, displaced);

    // Read only after the displaced items have moved, as their events may have changed what is
    // worn.
    const CResItemSlot worn = GetCharEquipment(kind).GetItem(slot);
    // The last piece of a backpack stack frees its slot, so the worn item can take exactly that
    // place. From a larger stack or from the mouse, the worn item is added to the backpack like a
    // new one and one piece is taken from the source.
    const bool lastOfBackpackStack = sourceKind == kRpgTransferBackpack && item.GetCount() == 1;
    if (!worn.IsEmpty() && lastOfBackpackStack) {
        m_Inventory.GetBackpack().SetItem(sourceSlot, worn);
        NotifySlot(kRpgTransferBackpack, sourceSlot);
    } else if (lastOfBackpackStack) {
        m_Inventory.GetBackpack().RemoveSlot(sourceSlot);
        NotifySlot(kRpgTransferBackpack, sourceSlot);
    } else {
        if (!worn.IsEmpty()) AddItemToBackpack(worn);
        RemoveItemCount(sourceKind, sourceSlot, 1);
    }
    GetCharEquipment(kind).SetItem(slot, RpgWithCount(item, 1));
    NotifySlot(kind, slot);
    NotifyEquipment(kind, slot);
}

void CRPGData::ReturnMouseItem() {
    // Works on a copy, so events sent while the content is being returned cannot change what is
    // returned. The mouse is cleared at the end even if it was empty.
    const CRPGInventoryMouse mouse = m_Inventory.GetMouse();
    if (!mouse.IsEmpty()) ReturnMouseItemToSource(mouse);
    ClearMouse();
}

void CRPGData::ReturnMouseItemToSource(const CRPGInventoryMouse& mouse) {
    const uint32_t source = mouse.GetSourceKind();
    const uint16_t sourceSlot = mouse.GetSourceSlot();
    // A hero that left the party meanwhile takes nothing back.
    const bool sourceExists = HasContainerOwner(source);
    if (mouse.HoldsSpell()) {
        const uint32_t spell = mouse.GetSpell();
        if (!sourceExists || (!IsRpgBookKind(source) && !IsRpgMemoryKind(source))) return;
        // With the flag set the spell goes back to its very slot. Without it the spell is only
        // entered in the book if missing there; a spell from memory 21 goes to book 21 - 16 = 5.
        if (mouse.GetReturnToSource()) {
            GetSpellList(source)->SetSlot(sourceSlot, spell);
            if (IsRpgMemoryKind(source))
                NotifySpellMemory(uint8_t(source - RPG_CONTAINER_AVATAR_MEMORY), 0, spell);
            NotifySlot(source, sourceSlot);
            return;
        }
        const uint32_t bookKind = IsRpgMemoryKind(source) ? source - 16 : source;
        CRPGSpellBook& book = *GetSpellBook(ERPGContainer(bookKind));
        if (!book.HasSpell(spell)) NotifySlot(bookKind, book.AddSpell(spell));
        return;
    }
    const CResItemSlot item = mouse.GetItem(0);
    // A missing owner or another source kind sends the item to the backpack.
    const bool toSource = mouse.GetReturnToSource() && sourceExists &&
                          (source == kRpgTransferBackpack || IsRpgWornKind(source));
    if (!toSource) {
        AddItemToBackpack(item);
        return;
    }
    CRPGInventoryBase& place =
        source == kRpgTransferBackpack ? m_Inventory.GetBackpack() : GetCharEquipment(source);
    const CResItemSlot lying = place.GetItem(sourceSlot);
    // The slot may have been filled with another item meanwhile (that one is not added to); a worn slot must
    // be empty still and go with what was equipped since.
    CRPGInventoryBase::SlotMap displaced;
    // A backpack slot may be empty or hold the same item. A worn slot must be empty, and the item
    // must not push out another worn one.
    const bool fits = source == kRpgTransferBackpack
                          ? lying.IsEmpty() || RpgIsSameItem(lying, item)
                          : lying.IsEmpty() &&
                                GetCharEquipment(source).CanPlace(sourceSlot, item, displaced) &&
                                displaced.empty();
    if (!fits) {
        AddItemToBackpack(item);
        return;
    }
    const uint16_t left = place.PutItem(sourceSlot, item);
    if (source == kRpgTransferBackpack)
        NotifySlot(kRpgTransferBackpack, sourceSlot);
    else
        NotifyEquipment(source, sourceSlot);
    NotifySlot(source, sourceSlot);
    // If the slot takes 7 of 10, the other 3 are added elsewhere in the backpack.
    if (left != 0) AddItemToBackpack(RpgWithCount(item, left));
}

bool CRPGData::AddItemToBackpack(const CResItemSlot& item) {
    if (item.GetType() < CResItemSlot::TYPE_EQUIPMENT || item.GetType() > CResItemSlot::TYPE_MISC)
        return false;
    // AddItem may spread a stack over several slots; each changed one gets its event.
    for (uint16_t slot : m_Inventory.GetBackpack().AddItem(item)) NotifySlot(kRpgTransferBackpack, slot);
    return true;
}

void CRPGData::RemoveItemCount(uint32_t kind, uint16_t slot, uint16_t n) {
    if (kind != kRpgTransferMouse && kind != kRpgTransferBackpack) return;
    GetItemInventory(kind).RemoveCount(slot, n);
    NotifySlot(kind, slot);
}

void CRPGData::SetItem(uint32_t kind, uint16_t slot, const CResItemSlot& item) {
    if (kind != kRpgTransferMouse && kind != kRpgTransferBackpack) return;
    GetItemInventory(kind).PutItem(slot, item);
    NotifySlot(kind, slot);
}

void CRPGData::ClearMouse() {
    m_Inventory.GetMouse().Clear();
    NotifySlot(kRpgTransferMouse, 0);
}

void CRPGData::SortBackpack() {
    m_Inventory.GetBackpack().Sort();
    Notify([](CRPGDataListener& l) { l.OnBackpackSorted(); });
}

void CRPGData::ClearSpellSlot(uint32_t kind, uint16_t slot) {
    if (IsRpgMemoryKind(kind)) {
        // ClearSlot returns the spell it removed; 0 means the slot was empty, and then no spell
        // change is announced.
        if (const uint32_t spell = GetSpellMemory(ERPGContainer(kind))->ClearSlot(slot))
            NotifySpellMemory(uint8_t(kind - RPG_CONTAINER_AVATAR_MEMORY), spell, 0);
    }
    NotifySlot(kind, slot);
}

void CRPGData::RemoveSpellFromMemory(uint8_t memory, uint16_t slot) {
    // The owner is tested first because ClearSpellSlot uses the memory without a null test.
    if (IsRpgMemoryKind(memory) && HasContainerOwner(memory)) ClearSpellSlot(memory, slot);
}

bool CRPGData::HoldsItem(uint8_t character, uint32_t place, uint32_t kind, uint32_t id,
                         uint32_t count) const {
    const CRPGInventoryBase* container = nullptr;
    if (place == ITEMS_MOUSE && character == 0) {
        container = &m_Inventory.GetMouse();
    } else if (place == ITEMS_INVENTORY && character == 0) {
        container = &m_Inventory.GetBackpack();
    } else if (place == ITEMS_INVENTORY || place == ITEMS_EQUIPMENT) {
        const CRPGFigureBase* figure = FindCharacter(character);
        if (figure) container = &figure->GetEquipment();
    }
    // No container matched the place, or the hero is missing.
    if (!container) return false;
    uint16_t missing = 0;
    // Capped before narrowing to 16 bits: a count of 65537 would otherwise become 1 and be met far
    // too easily.
    const uint16_t wanted = uint16_t(std::min<uint32_t>(count, CRPGInventoryBase::kNoSlot));
    container->FindItemSlots(CResItemSlot(kind, id, CResGenericItemID(), wanted), missing);
    return missing == 0;
}

uint16_t CRPGData::FindInventoryItem(uint8_t character, uint32_t itemId) const {
    const CRPGFigureBase* figure = FindCharacter(character);
    if (!figure) return CRPGInventoryBase::kNoSlot;
    uint16_t missing = 0;
    const std::vector<uint16_t> slots = figure->GetEquipment().FindItemSlots(
        CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, itemId, CResGenericItemID(), 1), missing);
    // kNoSlot stands for a missing hero as well as for an item not worn.
    return slots.empty() ? CRPGInventoryBase::kNoSlot : slots.front();
}

// Searches the backpack only, not the mouse or worn equipment; empty when nothing matches.
std::vector<uint16_t> CRPGData::FindInventoryItems(uint32_t kind, uint32_t id) const {
    std::vector<uint16_t> slots;
    const CResItemSlot wanted(kind, id, CResGenericItemID(), 1);
    for (const auto& [slot, item] : m_Inventory.GetBackpack().GetSlots())
        if (RpgIsSameItem(item, wanted)) slots.push_back(slot);
    return slots;
}
