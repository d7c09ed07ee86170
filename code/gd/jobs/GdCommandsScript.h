#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GdAspectLoot.h"
#include "MatVector2.h"

class CGdPlayerBase;
class CResGenericItemID;
class CResUnitID;

// What the map scripts' actions do to the game world, and some of their conditions. Entities are named by
// NPC tag or script-group name; a name that resolves to nothing (or to an entity of another kind) makes the
// operation do nothing (and answer 0). Every operation acts at once, in the calling step, without the command
// stream and without rights checks. Static operations on the game world's singletons; game-data thread only.
class CGdCommandsScript {
public:
    // --- world, switches, levers, portals, impostors, dialogs; figures by tag set ---

    // The combat switch shared by all combat aspects.
    static void DoCmdScriptCombatTurnOffAll(uint32_t value);
    static void DoCmdScriptPlatformTravelEnable(uint32_t value);
    static void DoCmdScriptShadowRenderEnable(bool enable);
    static void DoCmdScriptDragonCall(bool enable);
    // Nothing for a team name the team manager does not know.
    static void DoCmdScriptTeamSetCommonSight(const std::string& teamName, uint32_t value);
    static void DoCmdScriptWeatherSet(const std::string& weather, uint32_t lock, uint32_t durationMs);
    static void DoCmdScriptAtmoZoneChangeType(const std::string& tag, const std::string& daySound,
                                              const std::string& nightSound);
    static void DoCmdScriptLeverEnable(const std::string& tag, bool enable);
    // 1 when the tagged entity has a lever (whose state is then set), else 0.
    static int32_t DoCmdScriptLeverSwitchState(const std::string& tag, int32_t state);
    // Objects of the tag set with a portal: one more (or one less) disabling.
    static void DoCmdScriptPortalDisable(const std::string& tag);
    static void DoCmdScriptPortalEnable(const std::string& tag);
    // The first impostor whose NPC tag equals the name is shown or hidden.
    static void DoCmdScriptImpostorModify(const std::string& name, bool visible);
    // The tagged entity's dialog aspect, made (type 2) when missing.
    static void DoCmdScriptDialogEnable(const std::string& tag, bool enable);
    static void DoCmdScriptSetDialog(const std::string& tag, uint32_t dialog);
    // The player's avatar walks up to the target and talks, without a check or stop; 1 when the chain was
    // handed to the avatar, 0 without avatar or target.
    static int32_t DoCmdScriptRequestDialogBegin(const std::string& playerTag, const std::string& targetTag);

    // Commandable figures stop and stand idle.
    static void DoCmdScriptFigureStopJob(const std::string& tag);
    static void DoCmdScriptHoldPosition(const std::string& tag);
    // A living entity's combat nesting switch.
    static void DoCmdScriptCombatSwitch(uint32_t entityId, int32_t on);
    // Figures with a combat aspect stop and attack the target, when it can be attacked.
    static void DoCmdScriptAttack(const std::string& tag, const std::string& targetTag, int32_t mode);
    static void DoCmdScriptClearAllHate(const std::string& tag);
    static void DoCmdScriptFigureJobTalk(const std::string& tag, uint32_t dialog);
    // Towards the target's position, or to the heading when the target tag is empty.
    static void DoCmdScriptFigureLookAt(const std::string& tag, const std::string& targetTag, float heading);
    static void DoCmdScriptFigureModifyMana(const std::string& tag, float amount);
    static void DoCmdScriptFigureRoamingEnable(const std::string& tag, bool enable);
    static void DoCmdScriptFigureSetCorpseRot(const std::string& tag, bool enable);
    static void DoCmdScriptFigureSetUnswappable(const std::string& tag, bool enable);
    // The tagged entity's loot may no longer be taken directly; 1 with a loot aspect, else 0.
    static int32_t DoCmdScriptFigureLootableDirectly(const std::string& tag);
    static void DoCmdScriptFigureKill(const std::string& tag);
    static void DoCmdScriptKillBuilding(const std::string& tag);
    // Figures leave the game; every other entity of the tag set is reported and left alone.
    static void DoCmdScriptFigureVanish(const std::string& tag);
    static void DoCmdScriptFigureChangeTeam(const std::string& tag, const std::string& teamName);
    // Living NPC figures change sides to the player (or clan).
    static void DoCmdScriptFigureChangePlayer(const std::string& tag, const std::string& playerTag);
    // Each figure is replaced by one of the unit, keeping place, side, tag and health and mana shares. The
    // level's low 16 bits, when not 0, set the new level.
    static void DoCmdScriptFigureChangeUnit(const std::string& tag, uint32_t unit, uint32_t level);
    static void DoCmdScriptFigureFollow(const std::string& tag, const std::string& leaderTag);
    static void DoCmdScriptCommandGoto(const std::string& tag, const std::vector<CMatVector2>& waypoints, float step,
                                       int32_t walkMode, int32_t runMode, uint32_t simple);
    static void DoCmdScriptTeleport(const std::string& tag, const CMatVector2& position, bool checkFigures);
    static void DoCmdScriptSetLevel(const std::string& tag, uint16_t level);
    static void DoCmdScriptEntityAbilityAdd(const std::string& tag, uint32_t ability);
    static void DoCmdScriptEntityAbilityRemove(const std::string& tag, uint32_t ability);
    static void DoCmdScriptEntityLootAdd(const std::string& tag, const CGdLootEntry& entry);
    // With `all` the whole loot goes; kind 2: the generic loot; other kinds: the entries and rolled items of
    // the item id. An aspect left without rolled items is deleted, else its rolled items are numbered afresh.
    static void DoCmdScriptEntityLootRemove(const std::string& tag, uint32_t kind, uint32_t item, bool all);
    // The living tagged buildings leave their owner and join the team; an unknown team name changes nothing.
    static void DoCmdScriptBuildingChangeTeam(const std::string& tag, const std::string& teamName);
    // Type 0 deletes the tagged object, its own type turns it, another type replaces it.
    static void DoCmdScriptChangeObject(const std::string& tag, uint16_t type, const CMatVector2& position,
                                        float heading);
    static void DoCmdScriptPlaceObject(uint16_t type, const CMatVector2& position, float heading,
                                       const std::string& tag);
    static void DoCmdScriptFigureCastSpell(const std::string& casterTag, uint32_t spell, float power,
                                           const std::string& targetTag, const CMatVector2& point);
    static void DoCmdScriptTeamCastSpell(float power, uint32_t spell, const std::string& teamName,
                                         const std::string& targetTag, const CMatVector2& point);

    // --- spawning, players and RPG data, computer players, conditions ---
    // Units: the RTS record of the id (else the NPC record), placed free near the position for the named
    // team, with the NPC tag, the kit tag and the loot when given.
    static void DoCmdScriptSpawnUnit(const CResUnitID& unit, const std::string& teamName, const CMatVector2& position,
                                     const std::string& npcTag, const std::string& kitName, uint16_t level,
                                     const std::vector<CGdLootEntry>& loot, uint32_t listenerWord);
    static void DoCmdScriptSpawnAvatar(const std::string& playerTag, const CMatVector2& position, float heading,
                                       uint32_t spawnWord);
    static void DoCmdScriptSpawnHero(const std::string& playerTag, const std::string& heroName,
                                     const CMatVector2& position, float heading, uint32_t spawnWord);
    // The hero rises at its grave (tagged player tag + hero name + "_DEAD") when there is one; either way its
    // dialog is enabled again. Nothing when the player's RPG data lacks the hero.
    static void DoCmdScriptResurrect(const std::string& playerTag, const std::string& heroName);
    // The race's main building, built, for the named team with the kit tag; only with a kit name. `unused` and
    // the owner are not used.
    static void DoCmdScriptSpawnHQ(const std::string& teamName, const CMatVector2& position,
                                   const std::string& kitName, uint32_t unused, const std::string& ownerTag,
                                   uint32_t race);
    static void DoCmdScriptPlayerKitCreate(const std::string& kitName);
    static void DoCmdScriptTransferPlayerKit(const std::string& playerTag, const std::string& kitName);

    static void DoCmdScriptGiveAvatarXP(const std::string& playerTag, uint32_t amount);
    static uint32_t DoCmdScriptAddSpellAvatar(const std::string& playerTag, uint32_t spell);
    static void DoCmdScriptPlayerAddBuilding(const std::string& playerTag, uint32_t buildingType);
    static void DoCmdScriptPlayerAddBuildingUpgrade(const std::string& playerTag, uint32_t upgrade);
    static void DoCmdScriptPlayerUnitUpgradeAdd(const std::string& playerTag, uint32_t upgrade);
    static void DoCmdScriptPlayerAddMoney(const std::string& playerTag, uint32_t amount);
    static void DoCmdScriptPlayerSubMoney(const std::string& playerTag, uint32_t amount);
    static void DoCmdScriptPlayerAddCP(const std::string& playerTag, const std::string& otherTag);
    static void DoCmdScriptPlayerAddTravelStone(const std::string& playerTag, const std::string& stoneTag);
    static void DoCmdScriptPlayerGiveItem(const std::string& playerTag, uint32_t kind, uint32_t id, uint16_t count);
    static void DoCmdScriptPlayerGiveItemGeneric(const std::string& playerTag, const CResGenericItemID& item,
                                                 uint16_t count);
    static void DoCmdScriptPlayerTakeItem(const std::string& playerTag, uint32_t kind, uint32_t id, uint32_t count);
    static uint32_t DoCmdScriptPlayerHeroAdd(const std::string& playerTag, const std::string& heroName);
    static uint32_t DoCmdScriptPlayerHeroRemove(const std::string& playerTag, const std::string& heroName);
    static void DoCmdScriptPlayerKillCountInc(const std::string& tag, const CResUnitID& unit);
    static uint32_t DoCmdScriptSetQuestState(const std::string& playerTag, const std::string& questTag,
                                             uint32_t state);
    static uint32_t DoCmdScriptPlayerGameOver(const std::string& playerTag, const std::string& text1,
                                              const std::string& text2);
    static void DoCmdScriptTeamGameOver(const std::string& teamName);
    static void DoCmdScriptPlayerTransferGood(const std::string& playerTag, uint32_t good, int32_t amount);
    static void DoCmdScriptTeamTransferGood(const std::string& teamName, uint32_t good, int32_t amount);
    static void DoCmdScriptPlayerChangeFraction(const std::string& playerTag, uint32_t fraction);
    static void DoCmdScriptPlayerChangeTeam(const std::string& playerTag, const std::string& teamName);
    static void DoCmdScriptPlayerVanishRTS(const std::string& playerTag, const std::string& teamName);
    static void DoCmdScriptAvatarKill(const std::string& playerTagA, const std::string& playerTagB);
    static void DoCmdScriptSetSurianWithAvatar(uint32_t value);
    static void DoCmdScriptPlayerSwitchPlatform(const std::string& playerTag, const std::string& map,
                                                const std::string& point);
    // Living NPC figures follow the human avatar's level again.
    static void DoCmdScriptRefreshFigures();

    static void DoCmdScriptAiActivateClan(const std::string& clanTag);
    static void DoCmdScriptAiDeactivateClan(const std::string& clanTag);
    static void DoCmdScriptAiSetClanParameter(const std::string& clanTag, uint32_t parameter, uint32_t value);
    static void DoCmdScriptAiClearEnemyList(const std::string& clanTag);
    static uint32_t DoCmdScriptAiRemoveEnemy(const std::string& clanTag, const std::string& enemyTag);
    static uint32_t DoCmdScriptAiAddEnemy(const std::string& clanTag, const std::string& enemyTag);
    static void DoCmdScriptAiFullTechtree(const std::string& clanTag);
    static void DoCmdScriptAiAddToTechtree(const std::string& clanTag, uint32_t buildingId, uint32_t count);

    static uint8_t IsScriptAvatarGone(const std::string& playerTag);
    // 1 with an avatar; 0 (a condition that does not hold) without player or avatar.
    static uint8_t DoCmdScriptHealthCompare(const std::string& playerTag);
    static uint8_t IsHeroItemEquipped(const std::string& playerTag, const std::string& heroName, uint32_t item);
    static uint8_t HasPlayerItem(const std::string& playerTag, uint32_t kind, uint32_t id, uint32_t count,
                                 bool equipment, bool heroes);

    // The player (category 7) or, with `clan`, also the computer player (category 11) tagged so; null else.
    static CGdPlayerBase* FindScriptPlayer(const std::string& tag, bool clan);
};
