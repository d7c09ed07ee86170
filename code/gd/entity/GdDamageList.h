#pragma once

#include <cstdint>
#include <vector>

// One damage part of a hit: its kind and amount. The hit handling changes the amounts in place.
struct SGdDamage {
    uint32_t kind = 0;
    float amount = 0.0f;
    bool operator==(const SGdDamage&) const = default;
};

// The damage parts of one hit, passed from the hit entity to its attacker, abilities and spells.
using CGdDamageList = std::vector<SGdDamage>;

// The whole damage of a hit: the sum of its parts' amounts, added in double precision (0 for none).
inline double SumFloatPairValues(const CGdDamageList& damage) {
    double sum = 0.0;
    for (const SGdDamage& part : damage) sum += part.amount;
    return sum;
}
