#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GdAspectLoot.h"
#include "GdEntityRef.h"
#include "MatVector3.h"

class CGdEntityPositioned;

// What it takes to build a figure, building, object, resource object or portal point again from scratch,
// possibly with another type id: the placement palette's type change takes one, sets the new type and
// re-creates. A plain record owned by its user; Qt-free. Game thread only.
class CEdEntitySnapshot {
public:
    // The placement palette's kinds, by the same numbers as its lists.
    enum EKind : int32_t {
        KIND_NONE = 0,
        KIND_RTS_BUILDING = 1,
        KIND_NPC_BUILDING = 2,
        KIND_RTS_UNIT = 3,
        KIND_NPC_UNIT = 4,
        KIND_OBJECT = 5,
        KIND_RESOURCE_OBJECT = 6,
    };

    // Replaces everything the snapshot held by what `entity` shows. Entities other than figures, buildings,
    // objects and resource objects keep kind 0, type id 0 and level 0.
    void Take(const CGdEntityPositioned& entity);
    // Builds and registers a new entity from the snapshot (categories 1, 2, 3, 5 and 19), with the tag, the
    // kit and a loot aspect holding the kept entries; null (nothing registered) for any other category. The
    // entity the snapshot was taken from is not touched. A type id the game database lacks ends in its
    // critical-error report; what a constructor throws passes on.
    CGdEntityPositioned* Recreate() const;

    CMatVector3 Position;
    CGdEntityRef Reference;
    float Angle = 0.0f;
    uint16_t TypeId = 0;
    uint32_t Owner = 0;
    uint16_t Level = 0;
    uint8_t Team = 255;
    bool RTS = false;
    std::string NPCTag;
    std::string PlayerKit;
    EKind Kind = KIND_NONE;
    std::vector<CGdLootEntry> LootSlots;
    // A headquarters' initial-worker-spawn count; a re-created building that spawns workers gets it back.
    std::optional<uint16_t> WorkerAmount;
};
