#pragma once

class CGdBuilding;

// What a game does when a building of the spawning type is deleted: one figure of the spawned unit for the
// owner, once every condition holds. The building visual asks it only outside the editor. GUI thread only.
class IVisBuildingSpawn {
public:
    virtual ~IVisBuildingSpawn() = default;
    virtual void SpawnOnDeletion(CGdBuilding& building) = 0;

    static IVisBuildingSpawn& Get();
    // Not owned; null restores the game's.
    static void Set(IVisBuildingSpawn* spawn);
    // Figures made so far (process-wide).
    static int GetSpawnCount();
};
