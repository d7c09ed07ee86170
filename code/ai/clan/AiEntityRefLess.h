#pragma once

#include <tuple>

#include "GdEntityRef.h"

// Orders entity references by category, then sub-category, then id: the key order of the clans' maps and
// sets of entities, which their records and checksums follow.
struct AiEntityRefLess {
    bool operator()(const CGdEntityRef& a, const CGdEntityRef& b) const {
        return std::tie(a.Category, a.SubCategory, a.ID) < std::tie(b.Category, b.SubCategory, b.ID);
    }
};
