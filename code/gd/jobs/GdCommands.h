#pragma once

#include <cstdint>
#include <vector>

#include "MatVector2.h"

class CGdFigure;
class CPathSector;
struct SGdSteeringRecord;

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

    // --- keyboard steering (GdCommandsSteering.cpp) ---
    // On: the figure goes idle at once (hard) and its owner is back in step. Both: the figure's listeners
    // and its combat aspect learn the flag. Nothing for an unknown figure.
    static void DoCmdWASDMode(uint32_t figure, uint32_t on);
    // One steering step: the figure moves towards the point as far as figures and walls let it, sliding
    // along them, and turns to the heading. An end 2 or more away from the point puts the owner out of step,
    // and then steps do nothing until steering is switched on again.
    static void DoCmdWASDMove(uint32_t figure, const CMatVector2& point, float heading);
    // Up to three collision passes; 1 with the displacement reached in out, 0 when the figure may not move
    // (out untouched). testOnly: blockers are not sent aside.
    static int SlideSteeringMove(CGdFigure& figure, const CMatVector2& start, const CMatVector2& movement,
                                 CMatVector2& out, bool testOnly);
    // One collision pass over the record; 0 refuses the move.
    static int TestSteeringStep(CGdFigure& figure, SGdSteeringRecord& record, bool testOnly);
    static void CollideSteeringFigures(CGdFigure& figure, SGdSteeringRecord& record, bool testOnly);
    static void CollideSteeringWalls(const CGdFigure& figure, SGdSteeringRecord& record);
    // --- buildings (GdCommandsBuilding.cpp); a failed check makes the executor do nothing ---
    // The building's upgrade aspect would start the upgrade.
    static bool CheckCmdBuildingUpgrade(uint32_t building, uint32_t upgrade);
    static void DoCmdBuildingUpgrade(uint32_t building, uint32_t upgrade);
    static void DoCmdBuildingUpgradeCancel(uint32_t building);
    // No unit upgrade running here, the owner's goods cover the price, the required buildings stand and no
    // building upgrade runs in the same building.
    static bool CheckCmdUnitUpgrade(uint32_t building, uint32_t upgrade);
    static void DoCmdUnitUpgrade(uint32_t building, uint32_t upgrade);
    static void DoCmdUnitUpgradeCancel(uint32_t building);
    // The first word is not read; an index at or beyond the queue's end changes nothing.
    static void DoCmdUnitProductionCancel(uint32_t unused, uint32_t building, uint8_t index);
    // A living building is taken out of play (an unfinished one refunds part of its costs).
    static void DoCmdBuildingDemolish(uint32_t building);
    // The set is the building, or with `all` every building of the player. True when some building of the
    // set produces units and its exit reaches the point's sector.
    static bool CheckCmdSetRallyPoint(uint32_t player, uint32_t building, const CMatVector2& point, uint32_t all);
    static void DoCmdSetRallyPoint(uint32_t player, uint32_t building, const CMatVector2& point, uint32_t all);
    // A built spawn building whose owner has no avatar and 500 of good 5; an avatar dead for more than 1800
    // steps comes back only in game modes 2 and 3.
    static bool CheckCmdSpawnAvatar(uint32_t building);
    static void DoCmdSpawnAvatar(uint32_t building);
    // The owner's RPG data holds the hero, it is not out yet, and the owner has 250 of good 5.
    static bool CheckCmdSpawnHero(uint32_t building, uint16_t hero);
    static void DoCmdSpawnHero(uint32_t building, uint16_t hero);

    // --- players (GdCommandsPlayer.cpp) ---
    // Takes one loot slot (or all) for the player, in game mode 2 for its whole team; loot-result events
    // 1 (all taken), 2 (some did not fit), 3 (nothing). An emptied looted entity is deleted.
    static void DoCmdLoot(uint32_t player, uint32_t entity, uint16_t slot, uint32_t all);
    static void DoCmdLootCancel(uint32_t player, uint32_t entity);
    static void DoCmdMerchantBuy(uint32_t player, uint32_t merchant, uint16_t index, uint16_t count, uint32_t extra);
    static void DoCmdMerchantClose(uint32_t player, uint32_t merchant);
    // The player's RPG data holds an item at (kind, slot) that may be sold (no flagged misc item).
    static bool CheckCmdMerchantSell(uint32_t player, uint32_t merchant, uint8_t kind, uint16_t slot);
    static void DoCmdMerchantSell(uint32_t player, uint32_t merchant, uint8_t kind, uint16_t slot, uint16_t count);
    static bool CheckCmdDiscardMouseItem(uint32_t player);
    static void DoCmdDiscardMouseItem(uint32_t player);
    static void DoCmdSetRPGDataValue(uint32_t player, uint32_t value);
    // State 2, the player's figures killed and deleted, its buildings deleted; Remove then deletes the
    // player, Leave keeps it as game over and tells its listeners.
    static void DoCmdPlayerRemove(uint32_t player);
    static void DoCmdPlayerLeave(uint32_t player);
};
