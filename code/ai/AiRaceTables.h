#pragma once

#include <cstdint>

class CResBuildingBase;

// The computer player's fixed knowledge of the races (the race number is a player's Fraction): which building
// type plays which part. A race without an entry gives 0 everywhere; results are building types.
uint16_t AiRaceMainBuildingType(uint32_t race);
uint16_t AiRaceStoneBuildingType(uint32_t race);
uint16_t AiRaceSilverBuildingType(uint32_t race);
uint16_t AiRaceLenyaBuildingType(uint32_t race);
uint16_t AiRacePopulationBuildingType(uint32_t race);
uint16_t AiRaceDefenseBuildingType(uint32_t race);
uint16_t AiRaceSpecialBuildingType(uint32_t race);
uint16_t AiRaceOtherBuildingType(uint32_t race);
// The race's worker unit; 0 for none.
uint32_t AiRaceWorkerUnitType(uint32_t race);

// 1 (Stone) for the race's Stone building, else 4 (Silver) for its Silver building, else 5 (Lenya) for its
// Lenya building, else 0. A race without a Lenya building (type 0) never matches a real building.
uint32_t AiResourceKindOfBuilding(uint16_t buildingType, uint32_t race);
// The race's Stone, Silver or Lenya building for resource kinds 1, 4 and 5; 0 for any other kind.
uint16_t AiResourceBuildingType(uint32_t resourceKind, uint32_t race);
// Types 122, 140, 156, 185, 196 and 211.
bool AiIsSpecialBuildingType(uint16_t buildingType);
bool AiIsSpecialBuildingType(const CResBuildingBase& building);
// Types 120, 138, 154, 167, 176 and 198.
bool AiIsDefenseBuildingType(uint16_t buildingType);
bool AiIsDefenseBuildingType(const CResBuildingBase& building);
// Unit ids 80, 95, 107, 177 and 194.
bool AiIsSpecialUnit(uint32_t unitId);
