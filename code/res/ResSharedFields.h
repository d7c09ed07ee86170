#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "ResGenericItemID.h"

class CBaseStreamInput;

// The shared record fields: sub-formats that many records hold. Each Load reads one stream-form list into an
// empty object and throws the stream's error on truncated data.

// A u32 count and that many u32 ids, gathered into `ids` (duplicates fold). The count is checked against
// the bytes left before anything is read.
void ResLoadIdSet(CBaseStreamInput& in, std::set<uint32_t>& ids);

// A price: u32 count, then per entry byte resource kind and u16 amount.
struct SResCost {
    uint32_t kind = 0;
    uint16_t amount = 0;
    bool operator==(const SResCost&) const = default;
};

class CResCostList {
public:
    void Load(CBaseStreamInput& in);
    const std::vector<SResCost>& GetEntries() const { return m_Entries; }

private:
    std::vector<SResCost> m_Entries;
};

// Two sets of u16 ids, each a u16 count and the ids; an id already in its set is skipped while reading.
// The first lists building types of which one must stand; the second ids that the player must all hold.
class CResRequirements {
public:
    void Load(CBaseStreamInput& in);

    bool HasRequiredBuildings() const { return !m_Buildings.empty(); }
    bool HasRequiredIds() const { return !m_Ids.empty(); }
    bool IsIdRequired(uint16_t id) const;

    const std::vector<uint16_t>& GetRequiredBuildings() const { return m_Buildings; }
    const std::vector<uint16_t>& GetRequiredIds() const { return m_Ids; }

private:
    std::vector<uint16_t> m_Buildings;
    std::vector<uint16_t> m_Ids;
};

// u32 count, then that many u32, in stream order.
class CResIdList {
public:
    void Load(CBaseStreamInput& in);
    bool Has(uint32_t id) const;
    // The list of an item without one.
    static const CResIdList& Empty();
    const std::vector<uint32_t>& GetIds() const { return m_Ids; }

private:
    std::vector<uint32_t> m_Ids;
};

// u32 count, then per entry two u32: the ability id (kept) and a word that is dropped.
class CResAbilityList {
public:
    void Load(CBaseStreamInput& in);
    bool Has(uint32_t id) const;
    // The list of an item without one.
    static const CResAbilityList& Empty();
    const std::vector<uint32_t>& GetIds() const { return m_Ids; }

private:
    std::vector<uint32_t> m_Ids;
};

// Start equipment: u32 count, then per entry u16 equipment slot, u32 item id and a generic item id. An item
// id of 0 means that the generic item id names the item.
struct SResStartItem {
    uint16_t slot = 0;
    uint32_t item = 0;
    CResGenericItemID generic;
    bool operator==(const SResStartItem&) const = default;
};

class CResStartItemList {
public:
    void Load(CBaseStreamInput& in);
    const std::vector<SResStartItem>& GetEntries() const { return m_Entries; }

private:
    std::vector<SResStartItem> m_Entries;
};
