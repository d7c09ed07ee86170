#pragma once

#include <cstdint>
#include <vector>

#include "ResGenericItemID.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CGtAttack;
class CResAbilityList;
class CResIdList;

// One inventory or equipment slot: an equipment item, a generic item or a misc item, and a count. Answers
// the item questions for whatever it holds (looked up in the game database, CResMain::GetInstance, with
// its typed getters: an id that names no record is reported as a critical error), classifies the item
// into kinds and orders inventories. Stream form: byte version 1, byte type, u32 item, the generic item id
// (14 bytes), u16 count (22 bytes).
class CResItemSlot {
public:
    enum EType : uint32_t { TYPE_EMPTY = 0, TYPE_EQUIPMENT = 1, TYPE_GENERIC = 2, TYPE_MISC = 3 };

    CResItemSlot() = default;
    CResItemSlot(uint32_t type, uint32_t item, const CResGenericItemID& generic, uint16_t count)
        : m_Type(type), m_Item(item), m_Generic(generic), m_Count(count) {}
    // Reads the stream form (see Load).
    explicit CResItemSlot(CBaseStreamInput& in);

    // Throws std::runtime_error "CResItemSlot::Load: unhandled version! (Version: N)" for a version other
    // than 1, the stream's error on truncated data; the slot is unchanged then.
    void Load(CBaseStreamInput& in);
    void Save(CBaseStreamOutput& out) const;
    // u32 type, u32 item, the generic item id's stream form, u16 count (no version).
    void Crc(CBaseStreamOutput& out) const;

    bool IsEmpty() const { return m_Type == TYPE_EMPTY || m_Count == 0; }
    void Clear() { *this = CResItemSlot(); }

    uint32_t GetType() const { return m_Type; }
    uint32_t GetItem() const { return m_Item; }
    const CResGenericItemID& GetGenericItem() const { return m_Generic; }
    uint16_t GetCount() const { return m_Count; }
    void SetCount(uint16_t count) { m_Count = count; }

    // Equipment: the record's values; generic: computed; misc: values 1 and 2 only; other types: 0 or empty.
    uint16_t GetStat1() const;
    uint16_t GetStat2() const;
    uint16_t GetStat3() const;
    uint16_t GetLevel() const;
    uint32_t GetValue1() const;
    uint32_t GetValue2() const;
    // Price per piece as merchants use it: value 1 is the selling price, value 2 the buying price.
    uint32_t GetSellPrice() const { return GetValue1(); }
    uint32_t GetBuyPrice() const { return GetValue2(); }
    uint32_t GetItemSet() const;
    const CResAbilityList& GetAbilities() const;
    const CResIdList& GetIds() const;
    std::vector<CGtAttack> GetAttacks() const;

    // The item-kind tests 1 to 13: true when the slot holds an equipment item of one of the test's item
    // types or a complete generic item of one of its base kinds. Tests 8, 12 and 13 are false for an empty
    // slot; any other number is false.
    //   test:            1     2     3  4  5   6              7  8         9  10  11    12             13
    //   equipment types: 4     1     8  5  9   6, 10          7  10        2  3   11    flags bit 0    5, 6,
    //   9 generic kinds:   3, 4  5, 6  9  1  11  10, 12 to 16   2  12 to 16  8  7   none  any complete   1,
    //   10, 11
    bool IsKind(int test) const;
    // Inventory group: equipment and generic items 1 to 11 by the first kind test that holds (6 only when 8
    // does not), misc items 100 (misc kind not 0) or 101, anything else 0xFFFFFFFF (last).
    uint32_t GetSortGroup() const;
    // By sort group, then higher level first, then higher value 1 first.
    bool operator<(const CResItemSlot& other) const;

    bool operator==(const CResItemSlot&) const = default;

private:
    uint32_t m_Type = TYPE_EMPTY;
    uint32_t m_Item = 0;
    CResGenericItemID m_Generic;
    uint16_t m_Count = 0;
};
