#pragma once

#include <cstdint>

class CGdAspectBuildingUpgrade;
class CGdBuilding;

// The building of that id when it exists, is alive and finished; else null.
CGdBuilding* AiStandingBuilding(uint32_t id);
// The building of that id when it exists and is alive, finished or not; else null.
CGdBuilding* AiLivingBuilding(uint32_t id);
// The building's upgrade aspect; null without one.
CGdAspectBuildingUpgrade* AiUpgradeAspectOf(const CGdBuilding& building);
// The game mode of the game-logic generator; 1 without one.
int32_t AiGameMode();
