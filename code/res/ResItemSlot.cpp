/*
 * Answers questions about one slot by branching on its type: equipment and misc records are looked
 * up in CResMain by item id, while generic values come from the slot's own m_Generic. IsKind
 * classifies the item through the bit masks of kKindTests, GetSortGroup turns the first fitting
 * test into a group number, and operator< compares that group before level and value 1. Load and
 * Save share one layout and must change together; Crc writes its own.
 */
#include "ResItemSlot.h"

#include <stdexcept>
#include <string>

#include "BaseStream.h"
#include "GtAttack.h"
#include "ResMain.h"

namespace {
// Sets one bit for each number, so {3, 4} gives 0x18. Numbers must be below 32, since a larger
// shift of a 32-bit value is undefined.
constexpr uint32_t Bits(std::initializer_list<uint32_t> values) {
    uint32_t mask = 0;
    for (uint32_t v : values) mask |= 1u << v;
    return mask;
}

constexpr uint32_t kArmourKinds = Bits({12, 13, 14, 15, 16});

// One row of the kind table. With nonEmpty false, a slot whose count is 0 can still pass by its
// type; with true it fails before its item is looked at.
struct SKindTest {
    uint32_t equipmentTypes;  // bits by item type
    uint32_t genericKinds;    // bits by base kind
    bool nonEmpty;
};

// Tests 1 to 13 (12 is answered apart: equipment flags bit 0 or any complete generic item).
constexpr SKindTest kKindTests[] = {
    {Bits({4}), Bits({3, 4}), false},
    {Bits({1}), Bits({5, 6}), false},
    {Bits({8}), Bits({9}), false},
    {Bits({5}), Bits({1}), false},
    {Bits({9}), Bits({11}), false},
    {Bits({6, 10}), Bits({10}) | kArmourKinds, false},
    {Bits({7}), Bits({2}), false},
    {Bits({10}), kArmourKinds, true},
    {Bits({2}), Bits({8}), false},
    {Bits({3}), Bits({7}), false},
    {Bits({11}), 0, false},
    {0, 0, true},
    {Bits({5, 6, 9}), Bits({1, 10, 11}), true},
};

// The range is tested first because shifting by 32 or more is undefined; such a value simply
// matches no mask.
bool HasBit(uint32_t mask, uint32_t value) {
    return value < 32 && (mask >> value & 1u);
}
}  // namespace

CResItemSlot::CResItemSlot(CBaseStreamInput& in) {
    Load(in);
}

void CResItemSlot::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1)
        throw std::runtime_error(
            "CResItemSlot::Load: unhandled version! (Version: " + std::to_string(version) + ")");
    // Everything is read into a local and assigned at the end, so a stream error halfway leaves
    // this slot as it was.
    CResItemSlot read;
    uint8_t type = 0;
    in >> type >> read.m_Item;
    read.m_Type = type;
    read.m_Generic.Load(in);
    in >> read.m_Count;
    *this = read;
}

void CResItemSlot::Save(CBaseStreamOutput& out) const {
    // The leading 1 is the version Load insists on; the type shrinks to one byte, which holds all
    // EType values.
    out << uint8_t(1) << uint8_t(m_Type) << m_Item;
    m_Generic.Save(out);
    out << m_Count;
}

// Unlike Save, this writes the type at its full 32 bits and no version byte.
void CResItemSlot::Crc(CBaseStreamOutput& out) const {
    out << m_Type << m_Item;
    m_Generic.Save(out);
    out << m_Count;
}

uint16_t CResItemSlot::GetStat1() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetStat1();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetStat1();
    return 0;
}

uint16_t CResItemSlot::GetStat2() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetStat2();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetStat2();
    return 0;
}

uint16_t CResItemSlot::GetStat3() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetStat3();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetStat3();
    return 0;
}

uint16_t CResItemSlot::GetLevel() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetLevel();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetLevel();
    return 0;
}

uint32_t CResItemSlot::GetValue1() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetValue1();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetValue1();
    if (m_Type == TYPE_MISC) return CResMain::GetInstance().ItemMiscGet(m_Item).GetValue1();
    return 0;
}

uint32_t CResItemSlot::GetValue2() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetValue2();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetValue2();
    if (m_Type == TYPE_MISC) return CResMain::GetInstance().ItemMiscGet(m_Item).GetValue2();
    return 0;
}

// Only equipment records carry a set id, so generic items never count towards a set.
uint32_t CResItemSlot::GetItemSet() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetItemSet();
    return 0;
}

const CResAbilityList& CResItemSlot::GetAbilities() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetAbilities();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetAbilities();
    return CResAbilityList::Empty();
}

const CResIdList& CResItemSlot::GetIds() const {
    if (m_Type == TYPE_EQUIPMENT) return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetIds();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetIds();
    return CResIdList::Empty();
}

std::vector<CGtAttack> CResItemSlot::GetAttacks() const {
    if (m_Type == TYPE_EQUIPMENT)
        return CResMain::GetInstance().ItemEquipmentGet(m_Item).GetAttacks().GetAttacks();
    if (m_Type == TYPE_GENERIC) return m_Generic.GetAttacks();
    return {};
}

// Tests count from 1 and table rows from 0, so test 6 reads row 5. An equipment item of type 10
// passes both test 6 and test 8, which GetSortGroup has to untangle.
bool CResItemSlot::IsKind(int test) const {
    if (test < 1 || test > 13) return false;
    const SKindTest& t = kKindTests[test - 1];
    if (t.nonEmpty && IsEmpty()) return false;
    if (m_Type == TYPE_EQUIPMENT) {
        const CResItemEquipment& item = CResMain::GetInstance().ItemEquipmentGet(m_Item);
        return test == 12 ? (item.GetFlags() & 1u) != 0 : HasBit(t.equipmentTypes, item.GetItemType());
    }
    // An incomplete generic item passes no test, and its base is not looked up.
    if (m_Type == TYPE_GENERIC && m_Generic.IsComplete()) {
        if (test == 12) return true;
        return HasBit(t.genericKinds,
                      CResMain::GetInstance().ItemGenericBaseGet(m_Generic.GetID()).GetKind());
    }
    return false;
}

uint32_t CResItemSlot::GetSortGroup() const {
    if (m_Type == TYPE_EQUIPMENT || m_Type == TYPE_GENERIC) {
        for (int test = 1; test <= 10; ++test) {
            if (!IsKind(test)) continue;
            // Test 8 is narrower than test 6 and comes later, so 6 must give way: equipment of
            // type 10 with count 1 skips 6 and lands in group 8. With count 0 test 8 fails, and
            // the same item stays in group 6.
            if (test == 6 && IsKind(8)) continue;
            return uint32_t(test);
        }
        // Also catches generic items that are incomplete, since they fail all ten tests.
        return 11;
    }
    if (m_Type == TYPE_MISC)
        return CResMain::GetInstance().ItemMiscGet(m_Item).GetMiscKind() != 0 ? 100 : 101;
    return 0xFFFFFFFFu;
}

// Level and value 1 compare with >, so level 20 sorts before level 10 within a group. Slots that
// tie on all three are equivalent here even when operator== tells them apart; an ordered set using
// this comparison would keep only one of them.
bool CResItemSlot::operator<(const CResItemSlot& other) const {
    const uint32_t group = GetSortGroup(), otherGroup = other.GetSortGroup();
    if (group != otherGroup) return group < otherGroup;
    const uint16_t level = GetLevel(), otherLevel = other.GetLevel();
    if (level != otherLevel) return level > otherLevel;
    return GetValue1() > other.GetValue1();
}
