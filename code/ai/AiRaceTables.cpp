/*
 * Holds the fixed table of which building and worker belongs to which race, and the lookups over
 * it. The per-race functions go through AiRaceRow, which gives an all-zero row for an unknown
 * race, so they need no error path. The special and defense tests take no race and use their own
 * lists of types, which must be kept in step with the table by hand.
 */
#include "AiRaceTables.h"

#include <array>

#include "ResBuildingBase.h"

namespace {
// A 0 in a column means the race has no such entry. The worker is a unit id, the other columns are
// building types: 188 is race 9's worker and also race 6's silver building.
struct SAiRaceRow {
    uint32_t race;
    uint16_t main, stone, silver, lenya, population, defense, special, other;
    uint32_t worker;
};

constexpr std::array<SAiRaceRow, 8> kAiRaceRows = {{
    {1, 131, 115, 116, 118, 130, 120, 122, 119, 69},   // Realm
    {2, 163, 149, 150, 152, 162, 154, 156, 153, 83},   // Clan
    {3, 147, 133, 134, 136, 146, 138, 140, 137, 82},   // Pact
    {5, 168, 166, 187, 0, 171, 167, 0, 169, 125},      // Undead
    {6, 177, 175, 188, 0, 179, 176, 0, 178, 126},      // Beast
    {7, 189, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 191, 193, 194, 195, 192, 198, 196, 203, 158},  // Zirazod
    {9, 205, 206, 207, 208, 209, 0, 211, 210, 188},    // Demonic
}};

constexpr SAiRaceRow kAiNoRace = {};

// Searches by number instead of indexing, because the race numbers have a gap at 4.
const SAiRaceRow& AiRaceRow(uint32_t race) {
    for (const SAiRaceRow& row : kAiRaceRows)
        if (row.race == race) return row;
    return kAiNoRace;
}
}  // namespace

uint16_t AiRaceMainBuildingType(uint32_t race) { return AiRaceRow(race).main; }
uint16_t AiRaceStoneBuildingType(uint32_t race) { return AiRaceRow(race).stone; }
uint16_t AiRaceSilverBuildingType(uint32_t race) { return AiRaceRow(race).silver; }
uint16_t AiRaceLenyaBuildingType(uint32_t race) { return AiRaceRow(race).lenya; }
uint16_t AiRacePopulationBuildingType(uint32_t race) { return AiRaceRow(race).population; }
uint16_t AiRaceDefenseBuildingType(uint32_t race) { return AiRaceRow(race).defense; }
uint16_t AiRaceSpecialBuildingType(uint32_t race) { return AiRaceRow(race).special; }
uint16_t AiRaceOtherBuildingType(uint32_t race) { return AiRaceRow(race).other; }
uint32_t AiRaceWorkerUnitType(uint32_t race) { return AiRaceRow(race).worker; }

// The type must not be 0, which would equal an empty column: with race 7 it gives 1. Type 188 is
// kind 4 for race 6, but kind 0 for race 9.
uint32_t AiResourceKindOfBuilding(uint16_t buildingType, uint32_t race) {
    const SAiRaceRow& row = AiRaceRow(race);
    if (buildingType == row.stone) return 1;
    if (buildingType == row.silver) return 4;
    if (buildingType == row.lenya) return 5;
    return 0;
}

// The reverse lookup: kind 4 for race 2 gives 150. Kind 5 for race 5 gives 0, as that race has no
// Lenya building.
uint16_t AiResourceBuildingType(uint32_t resourceKind, uint32_t race) {
    switch (resourceKind) {
    case 1: return AiRaceStoneBuildingType(race);
    case 4: return AiRaceSilverBuildingType(race);
    case 5: return AiRaceLenyaBuildingType(race);
    default: return 0;
    }
}

bool AiIsSpecialBuildingType(uint16_t buildingType) {
    switch (buildingType) {
    // The special column's types plus 185, which stands in no row.
    case 122: case 140: case 156: case 185: case 196: case 211: return true;
    default: return false;
    }
}
bool AiIsSpecialBuildingType(const CResBuildingBase& building) { return AiIsSpecialBuildingType(building.GetID()); }

bool AiIsDefenseBuildingType(uint16_t buildingType) {
    switch (buildingType) {
    case 120: case 138: case 154: case 167: case 176: case 198: return true;
    default: return false;
    }
}
bool AiIsDefenseBuildingType(const CResBuildingBase& building) { return AiIsDefenseBuildingType(building.GetID()); }

bool AiIsSpecialUnit(uint32_t unitId) {
    switch (unitId) {
    case 80: case 95: case 107: case 177: case 194: return true;
    default: return false;
    }
}
