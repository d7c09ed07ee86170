#pragma once

#include <cstdint>
#include <set>

#include "BaseStream.h"

// The entity-id sets of the growing area spells in their records: a u16 count, then the ids ascending.
// Ids beyond what the count can say are left out, so that the record stays readable.
inline void SaveSpellIdSet(CBaseStreamOutput& out, const std::set<uint32_t>& ids) {
    const auto count = uint16_t(ids.size() > 0xFFFF ? 0xFFFF : ids.size());
    out << count;
    auto id = ids.begin();
    for (uint16_t i = 0; i < count; ++i, ++id) out << *id;
}

inline void LoadSpellIdSet(CBaseStreamInput& in, std::set<uint32_t>& ids) {
    uint16_t count = 0;
    in >> count;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        in >> id;
        ids.insert(id);
    }
}
