#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MatVector2.h"

class CGdPlayerBase;
class CResGenericItemID;
class CResUnitID;
struct CGdLootEntry;

// The game-data side of the map scripts' actions and of some of their conditions. Entities are named by NPC
// tag or script group; a name that resolves to nothing, or to another kind of entity, makes an operation do
// nothing (and answer 0). Called inside the step on the game's thread; no state of its own.
class CGdCommandsScript {
public:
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
    static void DoCmdScriptPlayerKillCountInc(const std::string& tag, const std::string& counter);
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
