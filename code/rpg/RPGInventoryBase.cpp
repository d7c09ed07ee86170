/*
 * Keeps numbered item stacks in an ordered map and builds the cursor's and the worn equipment's
 * behaviour on it. Adding goes through FindSlotFor, which picks a slot, and PutItem, which fills
 * it and answers what is left over. Loading reads the record into a local map and joins it to the
 * container only once it has been read whole, so a throwing stream changes nothing. For equipment,
 * an item is reduced to a category or class, and constant bit sets then decide which slots take it
 * and what must come off.
 */
#include "RPGInventoryBase.h"

#include <algorithm>

#include "RPGRecord.h"
#include "ResMain.h"

bool RpgIsSameItem(const CResItemSlot& a, const CResItemSlot& b) {
    return a.GetType() == b.GetType() && a.GetItem() == b.GetItem() && a.GetGenericItem() == b.GetGenericItem();
}

namespace {
// Turns small numbers into a mask, {7, 8} giving 0x180. Values must stay below 32; a larger shift
// in these constexpr tables would not compile.
constexpr uint32_t RpgBits(std::initializer_list<uint32_t> values) {
    uint32_t mask = 0;
    for (uint32_t v : values) mask |= 1u << v;
    return mask;
}

// An item's place in the slot table: the equipment record's category or the generic base's class (0 for
// anything else, and for an item whose record the database lacks).
struct SRpgItemClass {
    uint32_t category = 0;
    uint32_t genericClass = 0;
};

SRpgItemClass ClassifyWornItem(const CResItemSlot& item) {
    const CResMain& db = CResMain::GetInstance();
    SRpgItemClass c;
    // The existence checks come before the getters, so an unknown id leaves both numbers at 0,
    // which no set holds.
    if (item.GetType() == CResItemSlot::TYPE_EQUIPMENT && db.GetItemsEquipment().count(item.GetItem()))
        c.category = db.ItemEquipmentGet(item.GetItem()).GetItemType();
    else if (item.GetType() == CResItemSlot::TYPE_GENERIC && db.ItemGenericBaseExists(item.GetGenericItem().GetID()))
        c.genericClass = db.ItemGenericBaseGet(item.GetGenericItem().GetID()).GetKind();
    return c;
}

// Equipment categories and generic classes, as bit sets.
struct SRpgItemSet {
    uint32_t categories;
    uint32_t classes;
    bool Holds(const SRpgItemClass& c) const {
        // The bounds test comes first because shifting a 32-bit value by 32 or more is undefined.
        return (c.category < 32 && (categories >> c.category & 1u) && c.category != 0) ||
               (c.genericClass < 32 && (classes >> c.genericClass & 1u) && c.genericClass != 0);
    }
};

constexpr uint32_t kRpgArmourClasses = RpgBits({12, 13, 14, 15, 16});
constexpr SRpgItemSet kRpgHelmets{RpgBits({1}), RpgBits({5, 6})};
constexpr SRpgItemSet kRpgAmulets{RpgBits({2}), RpgBits({8})};
constexpr SRpgItemSet kRpgRings{RpgBits({3}), RpgBits({7})};
constexpr SRpgItemSet kRpgOneHanded{RpgBits({7, 8}), RpgBits({2, 9})};      // slot 5, clears a two-hander
constexpr SRpgItemSet kRpgEitherHand{RpgBits({9}), RpgBits({11})};
constexpr SRpgItemSet kRpgTwoHanded{RpgBits({6, 10}), RpgBits({10}) | kRpgArmourClasses};
constexpr SRpgItemSet kRpgMainHand{RpgBits({5}), RpgBits({1})};
constexpr SRpgItemSet kRpgBoots{RpgBits({4}), RpgBits({3, 4})};
constexpr SRpgItemSet kRpgSlotEight{RpgBits({11}), 0};

// What equipment slots 0 to 8 take.
constexpr SRpgItemSet kRpgSlotTable[] = {
    {0, 0},
    kRpgHelmets,
    kRpgAmulets,
    kRpgRings,
    kRpgRings,
    {RpgBits({7, 8, 9}), RpgBits({2, 9, 11})},
    {RpgBits({5, 6, 9, 10}), RpgBits({1, 10, 11}) | kRpgArmourClasses},
    kRpgBoots,
    kRpgSlotEight,
};

// Equipping without a target slot: the first rule that holds; with a second slot, the first of the two that
// is free, else the first.
struct SRpgChooseRule {
    SRpgItemSet set;
    uint16_t slot;
    uint16_t secondSlot;
};
// The sets share no category or class, so at most one rule fits an item; an overlapping entry
// would make the order matter. A secondSlot of 0 means none, which works because slot 0 takes
// nothing.
constexpr SRpgChooseRule kRpgChooseRules[] = {
    {kRpgMainHand, 6, 0},  {kRpgTwoHanded, 6, 0}, {{RpgBits({8}), RpgBits({9})}, 5, 0},
    {{RpgBits({7}), RpgBits({2})}, 5, 0}, {kRpgHelmets, 1, 0}, {kRpgBoots, 7, 0},
    {kRpgSlotEight, 8, 0}, {kRpgAmulets, 2, 0}, {kRpgEitherHand, 6, 5},
    {kRpgRings, 4, 3},
};
}  // namespace

std::vector<uint16_t> CRPGInventoryBase::AddItem(const CResItemSlot& item) {
    std::vector<uint16_t> changed;
    uint16_t remaining = item.GetCount();
    // Each pass asks for a slot again, as the last one may be full: 45 pieces into an empty
    // backpack put 20 in slot 0, 20 in slot 1 and 5 in slot 2. Pieces that find no slot do not
    // show in the result.
    while (remaining > 0) {
        const uint16_t slot = FindSlotFor(item);
        if (slot == kNoSlot) break;
        CResItemSlot part = item;
        part.SetCount(remaining);
        const uint16_t left = PutItem(slot, part);
        changed.push_back(slot);
        if (left >= remaining) break;  // a slot that takes nothing would be chosen again
        remaining = left;
    }
    return changed;
}

uint16_t CRPGInventoryBase::RemoveCount(uint16_t slot, uint16_t n) {
    const auto it = m_Slots.find(slot);
    if (it == m_Slots.end()) return 0;
    const uint16_t count = it->second.GetCount();
    // The result has two meanings: from a stack of 12, taking 5 answers the 7 left, while taking
    // 15 erases the slot and answers the 3 not covered.
    if (n >= count) {
        m_Slots.erase(it);
        return uint16_t(n - count);
    }
    it->second.SetCount(uint16_t(count - n));
    return uint16_t(count - n);
}

void CRPGInventoryBase::Dump(CBaseStreamTextOutput& out) const {
    DumpBase(out);
}

void CRPGInventoryBase::DumpBase(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGInventoryBase",
                  RpgChecksum([&](CBaseStreamOutput& crc) { CRPGInventoryBase::Crc(crc); }));
    out << "Type: " << unsigned(m_Type) << "\n";
    out << "Slots: " << unsigned(m_Slots.size()) << "\n";
    for (const auto& [slot, item] : m_Slots) {
        out << "SlotID: " << unsigned(slot) << "\n";
        out << "ItemType: " << unsigned(item.GetType()) << "\n";
        out << "Item: " << unsigned(item.GetItem()) << "\n";
        item.GetGenericItem().DebugDump(out);
        out << "Count: " << unsigned(item.GetCount()) << "\n";
    }
    RpgDumpFooter(out, "CRPGInventoryBase");
}

uint16_t CRPGInventoryBase::FindSlotFor(const CResItemSlot& item) const {
    if (m_Slots.empty()) return 0;
    for (const auto& [slot, held] : m_Slots)
        if (RpgIsSameItem(held, item) && held.GetCount() < kStackLimit) return slot;
    // Keys come in ascending order, so the first one that differs from the counter marks the
    // lowest gap: slots 0, 1 and 3 give 2. With 65536 slots taken, a 16-bit counter would wrap to
    // 0.
    uint32_t free = 0;
    for (const auto& entry : m_Slots) {
        if (entry.first != free) break;
        ++free;
    }
    return free >= kNoSlot ? kNoSlot : uint16_t(free);
}

std::vector<uint16_t> CRPGInventoryBase::FindItemSlots(const CResItemSlot& item, uint16_t& remaining) const {
    std::vector<uint16_t> slots;
    remaining = item.GetCount();
    for (auto it = m_Slots.begin(); it != m_Slots.end() && remaining > 0; ++it) {
        if (!RpgIsSameItem(it->second, item)) continue;
        slots.push_back(it->first);
        // Subtracting the smaller of the two keeps the unsigned value from wrapping: 30 wanted
        // from two stacks of 20 goes 30, 10, 0.
        remaining = uint16_t(remaining - std::min(remaining, it->second.GetCount()));
    }
    return slots;
}

void CRPGInventoryBase::Crc(CBaseStreamOutput& out) const {
    out << uint8_t(m_Type);
    for (const auto& [slot, item] : m_Slots) {
        out << slot;
        item.Crc(out);
    }
}

CResItemSlot CRPGInventoryBase::GetItem(uint16_t slot) const {
    const auto it = m_Slots.find(slot);
    return it == m_Slots.end() ? CResItemSlot() : it->second;
}

uint16_t CRPGInventoryBase::AddToStack(uint16_t slot, uint16_t n, uint16_t& overflow) {
    overflow = 0;
    const auto it = m_Slots.find(slot);
    if (it == m_Slots.end()) return 0;
    // Summed in 32 bits so a large n cannot wrap: 18 raised by 5 gives 23, keeps 20 and overflows
    // 3.
    const uint32_t total = uint32_t(it->second.GetCount()) + n;
    const uint32_t kept = std::min<uint32_t>(total, kStackLimit);
    overflow = uint16_t(total - kept);
    it->second.SetCount(uint16_t(kept));
    return uint16_t(kept);
}

CRPGInventoryBase::SlotMap CRPGInventoryBase::ReadBaseRecord(CBaseStreamInput& in, uint8_t& type) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) RpgThrowWrongFileVersion("CRPGInventoryBase::Load", version);
    uint16_t count = 0;
    in >> type >> count;
    SlotMap read;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t slot = 0;
        in >> slot;
        // The item is built from the stream before emplace looks at the key, so even a repeated
        // slot consumes its bytes and the next one is read from the right place.
        read.emplace(slot, CResItemSlot(in));  // a repeated slot keeps the first
    }
    return read;
}

void CRPGInventoryBase::JoinRead(uint8_t type, const SlotMap& read) {
    m_Type = type;
    // Occupied slots are left alone, so a container that is to mirror the record has to be empty
    // beforehand.
    m_Slots.insert(read.begin(), read.end());
}

void CRPGInventoryBase::Load(CBaseStreamInput& in) {
    uint8_t type = 0;
    const SlotMap read = ReadBaseRecord(in, type);
    JoinRead(type, read);
}

void CRPGInventoryBase::Save(CBaseStreamOutput& out) const {
    out << uint8_t(1) << uint8_t(m_Type) << uint16_t(m_Slots.size());
    for (const auto& [slot, item] : m_Slots) {
        out << slot;
        item.Save(out);
    }
}

void CRPGInventoryBase::SetItem(uint16_t slot, const CResItemSlot& item) {
    if (item.GetType() == CResItemSlot::TYPE_EMPTY)
        m_Slots.erase(slot);
    else
        m_Slots[slot] = item;
}

void CRPGInventoryBase::Sort() {
    // A lone item keeps its slot number. With more, gaps close, but partial stacks of one item are
    // not merged.
    if (m_Slots.size() < 2) return;
    std::vector<CResItemSlot> items;
    items.reserve(m_Slots.size());
    for (const auto& entry : m_Slots) items.push_back(entry.second);
    std::stable_sort(items.begin(), items.end());
    m_Slots.clear();
    for (size_t i = 0; i < items.size(); ++i) m_Slots.emplace(uint16_t(i), items[i]);
}

uint16_t CRPGInventoryBase::PutItem(uint16_t slot, const CResItemSlot& item) {
    if (item.GetCount() == 0) return 0;
    const auto it = m_Slots.find(slot);
    if (it == m_Slots.end() || it->second.IsEmpty()) {
        // An empty slot takes a full stack at most, like any other.
        CResItemSlot placed = item;
        placed.SetCount(std::min(item.GetCount(), kStackLimit));
        m_Slots[slot] = placed;
        return uint16_t(item.GetCount() - placed.GetCount());
    }
    // Only the count is added, so the caller must have matched the items, as AddItem does through
    // FindSlotFor.
    const uint32_t total = uint32_t(it->second.GetCount()) + item.GetCount();
    const uint32_t kept = std::min<uint32_t>(total, kStackLimit);
    it->second.SetCount(uint16_t(kept));
    return uint16_t(total - kept);
}

CRPGInventoryBase::SlotMap CRPGInventoryBase::GetItemsInRange(uint16_t first, uint16_t count) const {
    // The end is exclusive and held in 32 bits, so a range reaching past slot 65535 does not wrap
    // to a low number.
    const uint32_t end = uint32_t(first) + count;
    SlotMap range;
    for (auto it = m_Slots.lower_bound(first); it != m_Slots.end() && it->first < end; ++it) range.insert(*it);
    return range;
}

uint16_t CRPGInventoryMouse::RemoveCount(uint16_t slot, uint16_t n) {
    const uint16_t result = CRPGInventoryBase::RemoveCount(slot, n);
    if (!GetSlots().count(slot)) Clear();
    return result;
}

void CRPGInventoryMouse::SetItem(uint16_t slot, const CResItemSlot& item) {
    const auto it = GetSlots().find(slot);
    // This has to be tested before the base call, which overwrites the held item. The flag then
    // stays 0 until Clear.
    if (it != GetSlots().end() && !it->second.IsEmpty()) m_ReturnToSource = 0;
    CRPGInventoryBase::SetItem(slot, item);
}

bool CRPGInventoryMouse::IsEmpty() const {
    if (HoldsSpell()) return false;
    return GetItem(0).IsEmpty();
}

void CRPGInventoryMouse::Clear() {
    ClearSlots();
    m_Spell = 0;
    m_SourceKind = 0;
    m_SourceSlot = 0;
    m_ReturnToSource = 1;
}

void CRPGInventoryMouse::SetSpell(uint32_t spell) {
    if (m_Spell != 0) m_ReturnToSource = 0;
    m_Spell = spell;
}

void CRPGEquipment::Dump(CBaseStreamTextOutput& out) const {
    RpgDumpHeader(out, "CRPGEquipment", RpgChecksum([&](CBaseStreamOutput& crc) { Crc(crc); }));
    DumpBase(out);
    RpgDumpFooter(out, "CRPGEquipment");
}

void CRPGEquipment::Load(CBaseStreamInput& in) {
    uint8_t type = 0;
    const SlotMap read = ReadBaseRecord(in, type);
    // The trailing byte is checked before JoinRead, so a bad one leaves the equipment untouched.
    uint8_t version = 0;
    in >> version;
    if (version != 1) RpgThrowWrongFileVersion("CRPGEquipment::Load", version);
    JoinRead(type, read);
}

void CRPGEquipment::Save(CBaseStreamOutput& out) const {
    CRPGInventoryBase::Save(out);
    out << uint8_t(1);
}

bool CRPGEquipment::CanPlace(uint16_t slot, const CResItemSlot& item, SlotMap& displaced) const {
    displaced.clear();
    if (item.GetType() == CResItemSlot::TYPE_EMPTY) return true;
    if (slot >= std::size(kRpgSlotTable)) return false;
    const SRpgItemClass placed = ClassifyWornItem(item);
    if (!kRpgSlotTable[slot].Holds(placed)) return false;
    // Collects items from the other hand's slot without moving them: a category 7 item for slot 5
    // lists slot 6 if that holds category 6 or 10, but not category 5. The item already in the
    // target slot is not listed, so the caller has to deal with it.
    const auto displace = [&](uint16_t worn, auto&& when) {
        const CResItemSlot held = GetItem(worn);
        if (!held.IsEmpty() && when(ClassifyWornItem(held))) displaced.emplace(worn, held);
    };
    if (slot == 5 && kRpgOneHanded.Holds(placed))
        displace(6, [](const SRpgItemClass& c) { return kRpgTwoHanded.Holds(c); });
    if (slot == 5 && kRpgEitherHand.Holds(placed))
        displace(6, [](const SRpgItemClass& c) { return !kRpgEitherHand.Holds(c); });
    if (slot == 6 && kRpgMainHand.Holds(placed))
        displace(5, [](const SRpgItemClass& c) { return kRpgEitherHand.Holds(c); });
    if (slot == 6 && kRpgTwoHanded.Holds(placed)) displace(5, [](const SRpgItemClass&) { return true; });
    return true;
}

uint16_t CRPGEquipment::FindSlotRequiringSkill(uint32_t skill) const {
    for (const auto& [slot, item] : GetSlots()) {
        if (slot >= 999) break;
        if (item.GetIds().Has(skill)) return slot;
    }
    return kNoSlot;
}

uint16_t CRPGEquipment::ChooseSlot(const CResItemSlot& item) const {
    const SRpgItemClass c = ClassifyWornItem(item);
    for (const SRpgChooseRule& rule : kRpgChooseRules) {
        if (!rule.set.Holds(c)) continue;
        // Category 9 tries slot 6 before 5, category 3 slot 4 before 3; with both taken the first
        // is answered, though occupied. What the other hand holds is not weighed here, so CanPlace
        // still has to be asked.
        if (rule.secondSlot == 0 || GetItem(rule.slot).IsEmpty()) return rule.slot;
        return GetItem(rule.secondSlot).IsEmpty() ? rule.secondSlot : rule.slot;
    }
    return kNoSlot;
}
