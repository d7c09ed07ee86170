#pragma once

#include <cstdint>

// The result of a building decision, made by the contractors and carried out by the construction chief.
// Callers test Id: 0 means no plan.
struct CAiBuildPlan {
    enum EKind : uint32_t {
        KIND_NONE = 0,
        KIND_CONSTRUCT = 2,  // Id: building type
        KIND_UPGRADE = 3,    // Id: building upgrade, Entity: the building to upgrade
        KIND_RESEARCH = 4,   // Id: unit upgrade
    };
    uint32_t Kind = KIND_NONE;
    uint32_t Id = 0;
    uint32_t Entity = 0;
    uint32_t Valid = 0;

    bool operator==(const CAiBuildPlan&) const = default;
};
