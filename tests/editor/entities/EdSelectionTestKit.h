#pragma once

#include <cstdint>
#include <vector>

#include "EdEntitySelection.h"

// The categories of the selected entities, in selection order.
inline std::vector<uint32_t> EdSelectedCategories() {
    std::vector<CGdID> refs;
    CEdEntitySelection::GetInstance().GetEntities(refs);
    std::vector<uint32_t> categories;
    for (const CGdID& ref : refs) categories.push_back(ref.Category);
    return categories;
}
