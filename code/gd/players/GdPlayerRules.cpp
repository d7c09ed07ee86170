/*
 * Answers yes-or-no questions about unit types and weapon types by searching small constant lists;
 * no state is kept, so the answers depend on the argument alone.
 */
#include "GdPlayerRules.h"

#include <algorithm>
#include <iterator>

#include "GtAttack.h"
#include "ResUnitID.h"

namespace {
constexpr uint32_t kWorkerTypes[] = {69, 82, 83, 125, 126, 158, 188};
constexpr uint32_t kTitanTypes[] = {80, 95, 107, 177, 194};
constexpr uint8_t kRangedWeapons[] = {3, 4, 10};

// The array's length is deduced, so a list can grow without a change here.
template <class T, size_t N, class V>
bool Contains(const T (&list)[N], V value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}
}  // namespace

bool IsSpecialUnitType(uint32_t unitType) {
    return Contains(kWorkerTypes, unitType);
}

bool IsSpecialUnitTypeOf(const CResUnitID& unit) {
    return IsSpecialUnitType(unit.GetNumber());
}

bool IsProductionSpecialUnitType(const CResUnitID& unit) {
    return Contains(kTitanTypes, unit.GetNumber());
}

bool IsCombatModeRanged(const CGtAttack& attack) {
    return Contains(kRangedWeapons, attack.GetWeaponType());
}
