#pragma once

#include <cstdint>
#include <vector>

#include "MatVector2.h"

class CGdEntityRef;

// The player-level build order: whether a player's group may put up a building of a type at a place.
// Static operations on the game world's singletons; game-data thread only.
class CGdControllerBase {
public:
    using IdList = std::vector<uint32_t>;

    // True when the player owns the buildings the type's RTS record requires, the building can be placed
    // at the ground position (x, z) with the rotation, the player's goods cover its costs and some member is
    // commandable in the position's path sector. A missing requirement and a taken place are logged at INFO
    // (in that order of testing); an empty group, a position or rotation that is not finite, an unknown
    // player and missing goods answer false silently.
    static bool CheckCmdBuildHouse(uint32_t player, const IdList& group, const CMatVector2& position, float rotation,
                                   uint16_t buildingType);
    // After the check the building is placed for the player (placement and costs tested again, the costs
    // paid); the new building's reference goes to `out` and every existing member starts work at it
    // through its own check. False, with `out` untouched, when nothing was built.
    static bool DoCmdBuildHouse(uint32_t player, const IdList& group, const CMatVector2& position, float rotation,
                                uint16_t buildingType, CGdEntityRef& out);
};
