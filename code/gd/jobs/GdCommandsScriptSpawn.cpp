/*
 * Carries out the script commands that bring units, avatars, heroes, headquarters and player kits
 * into the world. Single units go through the helpers of CGdCommands: find the record, find a free
 * place, create the figure, then hang the optional aspects on it. Avatars and heroes are spawned
 * by their player object instead, which must exist beforehand. A spawn that lacks its record,
 * player or place is dropped without an error.
 */
#include "DbgLogger.h"
#include "GdAspect.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdCommands.h"
#include "GdCommandsScript.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdPlayerRules.h"
#include "GdPlayerServices.h"
#include "GdTriggerManager.h"
#include "MatVector3.h"
#include "ResMain.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

namespace {
constexpr float kSpawnDistance = 10.0f;
constexpr uint16_t kHQLevel = 30;

// The current step, used as a time stamp in log lines; 0 while there is no trigger manager.
int Now() {
    return CGdTriggerManager::HasInstance() ? int(CGdTriggerManager::GetInstance().GetStep()) : 0;
}
}  // namespace

void CGdCommandsScript::DoCmdScriptSpawnUnit(const CResUnitID& unit, const std::string& teamName,
                                             const CMatVector2& position, const std::string& npcTag,
                                             const std::string& kitName, uint16_t level,
                                             const std::vector<CGdLootEntry>& loot, uint32_t listenerWord) {
    uint32_t task = CGdFigure::TASK_WARRIOR;
    const CResUnitBase* record = CGdCommands::SpawnRecord(unit, task);
    if (!record || !CGdPathManager::HasInstance()) return;

    CMatVector2 place;
    // The record's flag 0x2 picks the height layer in which the free place is searched.
    const uint32_t layer = (record->GetFlags() & 0x2) ? 1 : 0;
    if (!CGdCommands::FindFreePosition(position, nullptr, CMatVector2(0.0f, kSpawnDistance), record->GetSizeClass(),
                                       0.0f, layer, place, true)) {
        return;
    }
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    CGdFigure* figure =
        CGdCommands::CreateFigure(place, 0, *record, task, admin.GetTeamManager().FindTeam(teamName).id);
    // The level is set before the unit data is applied, the same order DoCmdSpawnUnits keeps.
    figure->SetLevel(level);
    figure->ApplyUnitData();
    figure->NotifyFigureListeners(1, listenerWord);
    // The aspect is built onto the figure and reached through it from then on, which is why the
    // pointer is not kept here or below.
    if (!npcTag.empty()) new CGdAspectNPCTag(*figure, npcTag);
    if (!kitName.empty()) {
        // A missing kit only causes a warning. The aspect is attached all the same and carries the
        // name.
        if (!admin.GetEntityByTag(kitName)) {
            CDbgLogger::GetInstance().LogFormat(
                CDbgLogger::LEVEL_WARN, "GD",
                "[%i] CGdCommandsScript::DoCmdScriptSpawnUnit: PlayerKit not found! (Unit: %u, %u / PlayerKit: %s)",
                Now(), unit.GetNumber(), unit.GetKind(), kitName.c_str());
        }
        new CGdAspectPlayerKit(*figure, kitName);
    }
    if (!loot.empty()) {
        auto* aspect = new CGdAspectLoot(*figure);
        aspect->InsertLootEntries(loot);
        // The roll depends on the value of the first human player, and the entries must be in
        // place before it. If it leaves no slots, the aspect is removed again so that the figure
        // does not count as carrying loot; the pointer must not be used after that.
        aspect->RollLoot(admin.GetFirstHumanPlayerValue());
        if (aspect->HasNoLootSlots()) figure->RemoveAspect(CGdAspect::TYPE_LOOT);
    }
}

void CGdCommandsScript::DoCmdScriptSpawnAvatar(const std::string& playerTag, const CMatVector2& position,
                                               float heading, uint32_t spawnWord) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, false);
    // A player has one avatar at a time, so a second call does nothing while the first figure is
    // still entered.
    if (!player || player->GetAvatar().Figure != 0) return;
    if (CGdFigure* avatar = player->SpawnAvatar(position, 0, spawnWord)) avatar->SetAngle(heading);
}

void CGdCommandsScript::DoCmdScriptSpawnHero(const std::string& playerTag, const std::string& heroName,
                                             const CMatVector2& position, float heading, uint32_t spawnWord) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    const IGdRPGData* rpg = player ? player->GetRPGData() : nullptr;
    if (!rpg) return;
    const uint16_t index = rpg->GetHeroPosition(heroName);
    if (index == 0xFFFF) return;
    if (CGdFigure* hero = player->SpawnHero(position, index, 0, spawnWord)) hero->SetAngle(heading);
}

// Raises the hero at the place of its grave, an entity whose tag is put together from both names:
// "pl_Human" and "Abc" look for "pl_HumanAbc_DEAD". Without a grave, no hero is spawned.
void CGdCommandsScript::DoCmdScriptResurrect(const std::string& playerTag, const std::string& heroName) {
    CGdPlayerBase* player = FindScriptPlayer(playerTag, true);
    const IGdRPGData* rpg = player ? player->GetRPGData() : nullptr;
    const uint16_t index = rpg ? rpg->GetHeroPosition(heroName) : uint16_t(0xFFFF);
    // A valid index also proves that the player was found, so it is used below without another
    // test.
    if (index != 0xFFFF) {
        const auto* grave = dynamic_cast<const CGdEntityPositioned*>(
            CGdIdAdministration::GetInstance().GetEntityByTag(playerTag + heroName + "_DEAD"));
        if (grave) {
            // The ground plane is x and z; the height is left out of the spawn position.
            const CMatVector3& at = grave->GetWorldPosition();
            if (CGdFigure* hero = player->SpawnHero(CMatVector2(at.x, at.z), index, 1, 1))
                hero->SetAngle(0.0f);
        }
    }
    // The hero's dialog comes back even when no hero rose.
    DoCmdScriptDialogEnable(heroName, true);
}

// Puts up a race's main building at level 30 for the named team and ties the kit to it. Without a
// kit name nothing is built.
void CGdCommandsScript::DoCmdScriptSpawnHQ(const std::string& teamName, const CMatVector2& position,
                                           const std::string& kitName, uint32_t, const std::string& ownerTag,
                                           uint32_t race) {
    if (kitName.empty()) return;
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    admin.GetEntityByTag(ownerTag);  // looked up, not used
    const uint16_t type = IGdAiRules::Get().AiRaceMainBuildingType(race);
    // A fraction without a main building has no record to build from.
    if (type == 0) return;
    CGdBuilding* building = CreateBuilding(CMatVector3(position.x, 0.0f, position.y), 0.0f, type, false, kHQLevel, 0,
                                           true, admin.GetTeamManager().FindTeam(teamName).id);
    // The footprint is applied as a separate step after the building has been created.
    CGdBuildingFootprint::ApplyBuildingFootprint(*building);
    new CGdAspectPlayerKit(*building, kitName);
}

void CGdCommandsScript::DoCmdScriptPlayerKitCreate(const std::string& kitName) {
    // Any entity that already bears the name prevents the creation, so repeated calls leave a
    // single kit.
    if (!CGdIdAdministration::GetInstance().GetEntityByTag(kitName)) CGdCommands::CreatePlayerKit(kitName);
}

void CGdCommandsScript::DoCmdScriptTransferPlayerKit(const std::string& playerTag, const std::string& kitName) {
    if (CGdPlayerBase* player = FindScriptPlayer(playerTag, true)) player->TakeOverPlayerKit(kitName, 1);
}
