#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MatVector2.h"

class CGdFigure;
class CGdTarget;
class CPathSector;
struct SGdSteeringRecord;
class CGdPlayerKit;
class CResUnitBase;
class CResUnitID;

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
    // Reasons a cast is refused (CheckCmdCastSpell's mask); 0 lets it go ahead.
    enum : uint16_t {
        CAST_BAD_TARGET = 0x01,
        CAST_NO_MANA = 0x02,
        CAST_NO_WEAPON = 0x04,
        CAST_NO_ITEM = 0x08,
        CAST_OUT_OF_RANGE = 0x10,
        CAST_RECHARGING = 0x20,
        CAST_NO_SPELL_MEMORY = 0x40,
        CAST_NOT_COMMANDABLE = 0x80,
        CAST_ALREADY_LINKED = 0x100,
        CAST_NO_LINK = 0x200,
    };
    // (item id, its place in the caster's inventory or 0xFFFF when missing), one per required item.
    using ItemList = std::vector<std::pair<uint32_t, uint16_t>>;
    static constexpr uint16_t kItemNotFound = 0xFFFF;
    // The reasons why the caster may not cast the spell at the target now; `items` is emptied and gets
    // the spell's required items. `rangeCheck` 0 leaves the distance out.
    static uint16_t CheckCmdCastSpell(uint32_t caster, uint32_t spell, const CGdTarget& target, uint32_t rangeCheck,
                                      ItemList& items);
    // A passing figure caster keeps its follower role and combat and queues the cast chain.
    static void DoCmdCastSpell(uint32_t caster, uint32_t spell, const CGdTarget& target, uint32_t rangeCheck);
    // A hero or the avatar with the mana for it raises a dead hero or avatar of its team.
    static bool CheckCmdResurrect(uint32_t caster, uint32_t target);
    static void DoCmdResurrect(uint32_t caster, uint32_t target);
    // The avatar, out of combat, may jump to a living hero standing on a safe spot that is far off or
    // out of reach on foot.
    static bool CheckCmdTeleportToFigure(uint32_t avatar, uint32_t hero, bool withMana);
    static void DoCmdTeleportToFigure(uint32_t avatar, uint32_t hero);
    // False when a living figure hostile to the player's team threatens the ground point.
    static bool IsSpotSafe(const CMatVector2& point, uint32_t player);
    // The player sends away one of its own figures (not a hero, the avatar or a taken-over figure): it is
    // struck down.
    static bool CheckCmdDismiss(uint32_t player, uint32_t figure);
    static void DoCmdDismiss(uint32_t player, uint32_t figure);
    static bool CheckCmdFollow(uint32_t follower, uint32_t target);
    // Flag 0 sets the player's flag bit 0; any other flag stops its avatar (release 0) and clears it.
    static void DoCmdSetPlayerFlag(uint32_t player, uint32_t flag);
    // Travel by travel stone: to another map only while platform travel is on; on the same map the avatar
    // is put beside the named stone. The avatar must stand on a safe spot.
    static bool CheckCmdTravel(uint32_t player, const std::string& mapName);
    static void DoCmdTravel(uint32_t player, const std::string& mapName, const std::string& stoneName);
    // The avatar takes the portal: to its target map, or to its target point on this map.
    static void DoCmdUsePortal(uint32_t player, uint32_t portal);
    // Spells whose commands these are.
    static constexpr uint32_t kSpellResurrect = 38;
    static constexpr uint32_t kSpellTeleport = 76;
    // A new figure of the record at the ground point for the owner (0 for none), registered; returns it.
    static CGdFigure* CreateFigure(const CMatVector2& position, uint32_t owner, const CResUnitBase& unit,
                                   uint32_t task, uint8_t team);
    // The record a spawn of the unit makes: the RTS record (Task 1 for the special unit types, else 4) or the
    // NPC record (Task 4); null for another kind or a missing record.
    static const CResUnitBase* SpawnRecord(const CResUnitID& unit, uint32_t& task);
    // A new player kit of the name, registered; returns it.
    static CGdPlayerKit* CreatePlayerKit(const std::string& name);
    // Up to `count` figures of the RTS (else NPC) record placed free near the position, owned by the
    // entity of the owner tag and of its team, or of the named team without a tag. Each is marked
    // FLAG_UNCOUNTED.
    static void DoCmdSpawnUnits(const CResUnitID& unit, const CMatVector2& position, const std::string& ownerTag,
                                const std::string& teamName, uint16_t level, uint32_t count);
};
