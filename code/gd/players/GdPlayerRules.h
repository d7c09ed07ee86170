#pragma once

#include <cstdint>

class CGtAttack;
class CResUnitID;

// The fixed unit-type rules of the players' counts.

// The worker unit types: 69, 82, 83, 125, 126, 158 and 188.
bool IsSpecialUnitType(uint32_t unitType);
// The same test on the unit's type number.
bool IsSpecialUnitTypeOf(const CResUnitID& unit);
// The titan unit types: 80, 95, 107, 177 and 194.
bool IsProductionSpecialUnitType(const CResUnitID& unit);
// The attack's weapon type is of the ranged group (3, 4, 10).
bool IsCombatModeRanged(const CGtAttack& attack);
