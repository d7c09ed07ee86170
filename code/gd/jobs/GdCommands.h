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
    // The player exists, its avatar exists and is commandable, and the target has an enabled dialog aspect.
    static bool CheckCmdTalk(uint32_t player, uint32_t target);
    // After the check: the avatar walks to the target and talks (a new talk chain, no stop).
    static void DoCmdTalk(uint32_t player, uint32_t target);
    // The entity the player's avatar works with has a dialog aspect: its figures go idle.
    static void DoCmdDialogEnd(uint32_t player);
    // The figure is a commandable avatar (Task 3) and the merchant has an enabled merchant aspect.
    static bool CheckCmdWalkToMerchant(uint32_t figure, uint32_t merchant);
    // After the check: stop (release 1), then a new walk-to-merchant chain.
    static void DoCmdWalkToMerchant(uint32_t figure, uint32_t merchant);
    // The figure is a commandable avatar (Task 3) and the portal's aspect is not disabled.
    static bool CheckCmdWalkToPortal(uint32_t figure, uint32_t portal);
    // After the check: stop (release 1), then a new walk-to-portal chain.
    static void DoCmdWalkToPortal(uint32_t figure, uint32_t portal);
    // Appends to out, in order, the ids of existing entities of the category.
    static void FilterEntityIdsByCategory(const std::vector<uint32_t>& ids, std::vector<uint32_t>& out,
                                          uint32_t category);
};
