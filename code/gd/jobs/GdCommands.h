#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MatVector2.h"

class CGdFigure;
class CGdTarget;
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
};
