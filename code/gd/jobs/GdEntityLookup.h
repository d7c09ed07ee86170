#pragma once

#include <cstdint>

class CGdBuilding;
class CGdEntity;
class CGdFigure;
class CGdPlayerBase;

// Entities by id for the jobs and commands, which pass ids, never pointers: null without an id
// administration, for an id that names nothing, or for an entity of another kind.
CGdEntity* GdFindEntity(uint32_t id);
CGdFigure* GdFindFigure(uint32_t id);
CGdBuilding* GdFindBuilding(uint32_t id);
// A human or a computer player.
CGdPlayerBase* GdFindPlayer(uint32_t id);
// The player's avatar figure; null while it has none.
CGdFigure* GdFindAvatar(const CGdPlayerBase& player);
// The step the game stands at, for log lines and timers; 0 without a step clock.
uint32_t GdCurrentStep();
