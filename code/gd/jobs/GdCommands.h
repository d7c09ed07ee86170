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
    // A commandable figure stops, stands idle and holds its position (Flags bit 1). `flag` is not read.
    static void DoCmdHoldPosition(uint32_t figure, uint32_t flag);
    // Appends to out, in order, the ids of existing entities of the category.
    static void FilterEntityIdsByCategory(const std::vector<uint32_t>& ids, std::vector<uint32_t>& out,
                                          uint32_t category);
};
