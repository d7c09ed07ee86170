/*
 * Loads the list formats that several records share. Each list starts with a count, which is
 * handled together with the stream size of one entry before the entries are read in order. The
 * classes replace what they held, while ResLoadIdSet adds to the set it is given.
 */
#include "ResSharedFields.h"

#include <algorithm>

#include "BaseStream.h"

namespace {
// Keeps the first of equal ids in stream order: 5, 9, 5 gives 5, 9. A repeated id is still read,
// so the next field starts at the right place. The search makes this quadratic in the count.
void ReadIdSet(CBaseStreamInput& in, std::vector<uint16_t>& set) {
    uint16_t count = 0;
    in >> count;
    BaseRequireBytes(in, count, 2);
    set.clear();
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t id = 0;
        in >> id;
        if (std::find(set.begin(), set.end(), id) == set.end()) set.push_back(id);
    }
}
}  // namespace

void CResCostList::Load(CBaseStreamInput& in) {
    const uint32_t count = BaseReadCount(in, 3);
    m_Entries.clear();
    m_Entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t kind = 0;
        SResCost cost;
        in >> kind >> cost.amount;
        cost.kind = kind;
        m_Entries.push_back(cost);
    }
}

void CResRequirements::Load(CBaseStreamInput& in) {
    // Buildings come first in the stream; swapped, the two sets would trade meaning.
    ReadIdSet(in, m_Buildings);
    ReadIdSet(in, m_Ids);
}

bool CResRequirements::IsIdRequired(uint16_t id) const {
    return std::find(m_Ids.begin(), m_Ids.end(), id) != m_Ids.end();
}

void CResIdList::Load(CBaseStreamInput& in) {
    const uint32_t count = BaseReadCount(in, 4);
    m_Ids.assign(count, 0);
    for (uint32_t& id : m_Ids) in >> id;
}

bool CResIdList::Has(uint32_t id) const { return std::find(m_Ids.begin(), m_Ids.end(), id) != m_Ids.end(); }

// Built on the first call and kept to the end of the run, so the reference stays valid.
const CResIdList& CResIdList::Empty() {
    static const CResIdList list;
    return list;
}

void CResAbilityList::Load(CBaseStreamInput& in) {
    const uint32_t count = BaseReadCount(in, 8);
    m_Ids.assign(count, 0);
    for (uint32_t& id : m_Ids) {
        // The second word must be read to reach the next id.
        uint32_t dropped = 0;
        in >> id >> dropped;
    }
}

bool CResAbilityList::Has(uint32_t id) const { return std::find(m_Ids.begin(), m_Ids.end(), id) != m_Ids.end(); }

const CResAbilityList& CResAbilityList::Empty() {
    static const CResAbilityList list;
    return list;
}

void CResStartItemList::Load(CBaseStreamInput& in) {
    // Slot and item id take 2 + 4 bytes, which leaves 14 for the generic id.
    const uint32_t count = BaseReadCount(in, 20);
    m_Entries.clear();
    m_Entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        SResStartItem entry;
        in >> entry.slot >> entry.item;
        entry.generic.Load(in);
        m_Entries.push_back(entry);
    }
}

void ResLoadIdSet(CBaseStreamInput& in, std::set<uint32_t>& ids) {
    uint32_t count = 0;
    in >> count;
    // Done before the loop, so a count too large for the stream leaves the set untouched.
    BaseRequireBytes(in, count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        in >> id;
        ids.insert(id);
    }
}
