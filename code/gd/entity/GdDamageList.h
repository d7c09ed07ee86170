#pragma once

#include <cstdint>
#include <vector>

// One damage part of a hit: its kind and amount. The hit handling changes the amounts in place.
struct SGdDamage {
    uint32_t kind = 0;
    float amount = 0.0f;
    bool operator==(const SGdDamage&) const = default;
};

// The damage parts of one hit, passed from the hit entity to its attacker, abilities, spells and listeners,
// with the two flag bytes that travel with them: the striking attack's weapon type and sub-type (both 0 for
// spells). The sub-type is the weapon sound set the hit plays.
// The parts are reached as the vector's elements.
class CGdDamageList : public std::vector<SGdDamage> {
public:
    using std::vector<SGdDamage>::vector;
    CGdDamageList() = default;

    uint8_t WeaponType = 0;
    uint8_t SubType = 0;

    // The damage alone: the flag bytes tell how it was dealt.
    bool operator==(const CGdDamageList& other) const {
        return static_cast<const std::vector<SGdDamage>&>(*this) == other;
    }
};

// The whole damage of a hit: the sum of its parts' amounts, added in double precision (0 for none).
inline double SumFloatPairValues(const CGdDamageList& damage) {
    double sum = 0.0;
    for (const SGdDamage& part : damage) sum += part.amount;
    return sum;
}
