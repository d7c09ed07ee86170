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

    // Idle: the figure is commandable, the player's and its running chain may be interrupted; it is stopped
    // and gets a new idle chain.
    static bool CheckCmdIdle(uint32_t player, uint32_t figure);
    static void DoCmdIdle(uint32_t player, uint32_t figure);
    // Stop, a new idle chain, then hold position (Flags bit 0x2). The flag is not read.
    static void DoCmdHoldPosition(uint32_t figure, uint32_t flag);
    // Some way point is inside the world's scan (an outside one ends it) and reachable: a walker needs it in
    // its own sector unless `skipSector`, a point on the figure itself does not count. A refused sector is
    // logged at INFO unless `quiet`; `scriptWalk` is only reported.
    static bool CheckCmdGoto(uint32_t figure, const std::vector<CMatVector2>& waypoints, uint32_t quiet,
                             uint32_t scriptWalk, uint32_t skipSector);
    // After the check (quiet 0, script walk 0): stop, then a new Goto chain over the way points with the
    // range (min, max; (0, 0) for none).
    static void DoCmdGoto(uint32_t figure, const std::vector<CMatVector2>& waypoints, int32_t walkMode,
                          int32_t runMode, uint32_t simple, const CMatVector2& range, uint32_t skipSector);
    static void DoCmdGotoPoint(uint32_t figure, const CMatVector2& point, int32_t walkMode, int32_t runMode,
                               uint32_t simple, const CMatVector2& range, uint32_t skipSector);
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
};
