#pragma once

#include <cstdint>
#include <vector>

#include "MatVector2.h"

class CGdFigure;
class CPathSector;

// The commands of players, scripts and the AI on the figures. Static operations on the game world's
// singletons (id administration, path manager); single-threaded.
class CGdCommands {
public:
    // The figure exists, is alive, its Task is not 5 and no spell that overrides its control is linked to
    // it. Most command checks begin with this.
    static bool IsCommandable(uint32_t figure);
    // A free point for a unit of sizeClass near pos, written to out (set to (0, 0) first): pos itself when
    // distance.x (the minimum) is 0, then rings k × step + 0.3 out to distance.y (the maximum), at least one
    // ring. A step of 0 or less means the radius of sizeClass. sector: required sector of a walker (layer 0),
    // null for any; layer 1 searches for a flyer. checkFigures: standing figures of the layer count. False
    // when no point passes. Needs a created path manager.
    static bool FindFreePosition(const CMatVector2& pos, const CPathSector* sector, const CMatVector2& distance,
                                 uint8_t sizeClass, float step, uint32_t layer, CMatVector2& out, bool checkFigures);
    // The same for the figure: its normal size class, its collision radius, the sector under it and its
    // layer; the figure itself is no obstacle. A step of 0 or less falls back to the radius of the normal
    // size class.
    static bool FindFreePositionForFigure(const CGdFigure& figure, float step, const CMatVector2& pos,
                                          const CMatVector2& distance, CMatVector2& out, bool checkFigures);
    // Appends to out, in order, the ids of existing entities of the category.
    static void FilterEntityIdsByCategory(const std::vector<uint32_t>& ids, std::vector<uint32_t>& out,
                                          uint32_t category);

    // Work orders for workers (Task 1). The checks only read the world and answer 0 to refuse; the executors
    // run their check, stop the worker (release 1) and hand it the work chain.
    // The resource object exists and the worker has a free place next to it (else a WARN line is logged).
    static int CheckCmdCollectResource(uint32_t figure, uint32_t resource);
    // A collecting chain when the owner has a building that takes the resource's good; otherwise the owner's
    // listeners hear that the worker is idle, and the worker stays stopped.
    static void DoCmdCollectResource(uint32_t figure, uint32_t resource);
    // Same owner, a living building under construction or damaged, a place of the worker's radius type on its
    // locator list in the worker's sector.
    static int CheckCmdStartWorkAtBuilding(uint32_t worker, uint32_t building);
    static void DoCmdStartWorkAtBuilding(uint32_t worker, uint32_t building);
};
