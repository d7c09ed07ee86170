/*
 * Maps the type id of a saved script action to a function that rebuilds the action from its
 * stream. Seven constant tables pair ids with load functions, which two small templates generate
 * from the action classes themselves. Other code reaches a table through its accessor and passes
 * it with an id and a stream to ScriptActionLoad, which hands back a new action owned by the
 * caller. The chosen class's load constructor then reads the record, so the stream must already
 * stand behind the type id. Rows are kept by ascending type id, and a new action class needs a row
 * before its records can be loaded.
 */
#include "ScriptActionLoaders.h"

#include "ScriptActionsAi.h"
#include "ScriptActionsCamera.h"
#include "ScriptActionsCommand.h"
#include "ScriptActionsDialog.h"
#include "ScriptActionsEffects.h"
#include "ScriptActionsPlayer.h"
#include "ScriptActionsPlayerTeam.h"
#include "ScriptActionsFigure.h"
#include "ScriptActionsSpawn.h"
#include "ScriptActionsTutorial.h"
#include "ScriptActionsValue.h"
#include "ScriptActionsWorld.h"
#include "ScriptLoaderTable.h"

namespace {

// Gives every class the same plain function signature, so that its address fits
// SScriptActionLoader::load. T supplies its own id in the constructor that takes only the stream,
// as CScriptActionActivateClan does with 18.
template <class T>
std::unique_ptr<CScriptAction> ScriptActionLoadAs(CBaseStreamInput& in) {
    // The pointer converts from T to CScriptAction on return, so T must derive publicly from it,
    // and the action is later destroyed through the base type. The constructor has to be public
    // too, since make_unique calls it from outside the class.
    return std::make_unique<T>(in);
}

// Builds a row from the class alone, so the id and the load function can't drift apart:
// CScriptActionActivateClan gives 18 and the function that constructs that class.
template <class T>
constexpr SScriptActionLoader ScriptActionLoaderOf() {
    // T::kType is found by ordinary member lookup. A derived class that declares no kType of its
    // own would silently register under the id of its base, and the table would then hold that id
    // twice.
    return {T::kType, &ScriptActionLoadAs<T>};
}

// A derived action needs its own row even when its base has one. CScriptActionCutSceneOutCry reads
// the CScriptActionCutSceneSay record first and then a second part of its own; loaded as the base
// class, that second part would stay unread and the next read from the stream would start in the
// middle of the record.
constexpr SScriptActionLoader kScriptActionCameraDialogLoaders[] = {
    ScriptActionLoaderOf<CScriptActionSetStillCamera>(),
    ScriptActionLoaderOf<CScriptActionStopStillCamera>(),
    ScriptActionLoaderOf<CScriptActionCutSceneBegin>(),
    ScriptActionLoaderOf<CScriptActionCutSceneEnd>(),
    ScriptActionLoaderOf<CScriptActionCutSceneSay>(),
    ScriptActionLoaderOf<CScriptActionCutSceneOutCry>(),
    ScriptActionLoaderOf<CScriptActionSetDialog>(),
    ScriptActionLoaderOf<CScriptActionSay>(),
    ScriptActionLoaderOf<CScriptActionChoice>(),
    ScriptActionLoaderOf<CScriptActionDialogRequestEnd>(),
    ScriptActionLoaderOf<CScriptActionRequestDialogBegin>(),
    ScriptActionLoaderOf<CScriptActionShowChoices>(),
    ScriptActionLoaderOf<CScriptActionDialogEnable>(),
    ScriptActionLoaderOf<CScriptActionAddCameraTake>(),
    ScriptActionLoaderOf<CScriptActionCameraTrackBegin>(),
    ScriptActionLoaderOf<CScriptActionCameraTrackEnd>(),
    ScriptActionLoaderOf<CScriptActionSetCurrentTake>(),
    ScriptActionLoaderOf<CScriptActionSetCamera>(),
    ScriptActionLoaderOf<CScriptActionThirdPersonFigureLookAtDirection>(),
    ScriptActionLoaderOf<CScriptActionFadeIn>(),
};

// A class that serves several type ids reads its record under the id it was saved with.
template <class T, std::uint32_t TypeId>
std::unique_ptr<CScriptAction> ScriptActionLoadAsId(CBaseStreamInput& in) {
    // The id is a template argument because the load function receives nothing but the stream;
    // each id therefore gets its own function. T needs a public constructor taking the id and the
    // stream, in that order.
    return std::make_unique<T>(TypeId, in);
}

// CScriptActionStartSound has two rows because it is saved under two ids. ScriptActionLoaderOf
// would cover kType alone, and a kTypeExtended record would find no loader. In such handwritten
// rows the id appears twice, once as the key and once as the template argument, and both must be
// the same, or the action would be rebuilt under a different id from the one it was saved with.
constexpr SScriptActionLoader kScriptActionPresentationLoaders[] = {
    ScriptActionLoaderOf<CScriptActionPlayOneTimeAnim>(),
    ScriptActionLoaderOf<CScriptActionStartEffect>(),
    ScriptActionLoaderOf<CScriptActionStopEffect>(),
    {CScriptActionStartSound::kType, &ScriptActionLoadAsId<CScriptActionStartSound, CScriptActionStartSound::kType>},
    {CScriptActionStartSound::kTypeExtended,
     &ScriptActionLoadAsId<CScriptActionStartSound, CScriptActionStartSound::kTypeExtended>},
    ScriptActionLoaderOf<CScriptActionStopSound>(),
    ScriptActionLoaderOf<CScriptActionTutorialSay>(),
    ScriptActionLoaderOf<CScriptActionTutorialSetSolved>(),
    ScriptActionLoaderOf<CScriptActionFOWDiscover>(),
    ScriptActionLoaderOf<CScriptActionMinimapAlert>(),
    ScriptActionLoaderOf<CScriptActionFigureHideWeapons>(),
    ScriptActionLoaderOf<CScriptActionItemDeleteButtonEnable>(),
    ScriptActionLoaderOf<CScriptActionFigureRenderOnly>(),
    ScriptActionLoaderOf<CScriptActionFigureRenderOnlyUnhide>(),
    ScriptActionLoaderOf<CScriptActionSetTutorialState>(),
    ScriptActionLoaderOf<CScriptActionResetTutorialState>(),
    ScriptActionLoaderOf<CScriptActionTutorialSetUIMarker>(),
    ScriptActionLoaderOf<CScriptActionTutorialResetUIMarker>(),
    ScriptActionLoaderOf<CScriptActionSwitchMap>(),
    ScriptActionLoaderOf<CScriptActionFOWCover>(),
    ScriptActionLoaderOf<CScriptActionEndGame>(),
    ScriptActionLoaderOf<CScriptActionMessageBox>(),
    ScriptActionLoaderOf<CScriptActionPlayBinkVideo>(),
    ScriptActionLoaderOf<CScriptActionShadowRenderEnableByScript>(),
};

// The classes that serve several ids, and their derived classes, keep the id their record was saved under.
constexpr SScriptActionLoader kScriptActionSpawnLoaders[] = {
    {CScriptActionSpawn::kType, &ScriptActionLoadAsId<CScriptActionSpawn, CScriptActionSpawn::kType>},
    {CScriptActionSpawn::kTypeRespawn, &ScriptActionLoadAsId<CScriptActionSpawn, CScriptActionSpawn::kTypeRespawn>},
    {CScriptActionSpawnNPC::kType, &ScriptActionLoadAsId<CScriptActionSpawnNPC, CScriptActionSpawnNPC::kType>},
    {CScriptActionSpawnRTS::kType, &ScriptActionLoadAsId<CScriptActionSpawnRTS, CScriptActionSpawnRTS::kType>},
    {CScriptActionSpawnNPC::kTypeRespawn,
     &ScriptActionLoadAsId<CScriptActionSpawnNPC, CScriptActionSpawnNPC::kTypeRespawn>},
    ScriptActionLoaderOf<CScriptActionSpawnHero>(),
    ScriptActionLoaderOf<CScriptActionSpawnAvatar>(),
    {CScriptActionSpawnRTSToPlayer::kType,
     &ScriptActionLoadAsId<CScriptActionSpawnRTSToPlayer, CScriptActionSpawnRTSToPlayer::kType>},
    ScriptActionLoaderOf<CScriptActionSpawnHQ>(),
};

// The order comes from the kType constants in the class headers, not from the names or subjects of
// the actions. Changing an id there means moving the row here, and it also cuts the link to
// records already saved under the old id.
constexpr SScriptActionLoader kScriptActionValueLoaders[] = {
    ScriptActionLoaderOf<CScriptActionValueModify>(),
    ScriptActionLoaderOf<CScriptActionCounterModify>(),
    ScriptActionLoaderOf<CScriptActionTimeStampSet>(),
    ScriptActionLoaderOf<CScriptActionTimeStampReset>(),
    ScriptActionLoaderOf<CScriptActionHealthManaModify>(),
    ScriptActionLoaderOf<CScriptActionValueRandom>(),
    ScriptActionLoaderOf<CScriptActionSetQuestState>(),
    ScriptActionLoaderOf<CScriptActionGiveAvatarXP>(),
    ScriptActionLoaderOf<CScriptActionPlayerAddMoney>(),
    ScriptActionLoaderOf<CScriptActionPlayerSubMoney>(),
    ScriptActionLoaderOf<CScriptActionPlayerAddCP>(),
    ScriptActionLoaderOf<CScriptActionPlayerTransferGood>(),
    ScriptActionLoaderOf<CScriptActionStringVariableSet>(),
    ScriptActionLoaderOf<CScriptActionStartVisualTimer>(),
    ScriptActionLoaderOf<CScriptActionStopVisualTimer>(),
    ScriptActionLoaderOf<CScriptActionAddLoot>(),
    ScriptActionLoaderOf<CScriptActionRemoveLoot>(),
    ScriptActionLoaderOf<CScriptActionFigureWeaponsHide>(),
    ScriptActionLoaderOf<CScriptActionDisplayVisualText>(),
    ScriptActionLoaderOf<CScriptActionAddSpellAvatar>(),
    ScriptActionLoaderOf<CScriptActionTeamTransferGood>(),
    ScriptActionLoaderOf<CScriptActionTeamGameOver>(),
};

// The AI ids show the ordering: CScriptActionActivateClan is 18, the block from
// CScriptActionAiClearEnemyList to CScriptActionAiSetClanParameterLevel runs from 64 to 72, and
// CScriptActionAiDeActivateClan follows later with 96. The five fixed clan parameters, ids 68 to
// 72, share one record layout that doesn't store which parameter is meant. The id alone decides
// it, through the class: 68 sets parameter 0 and 72 sets parameter 4.
constexpr SScriptActionLoader kScriptActionAiPlayerLoaders[] = {
    ScriptActionLoaderOf<CScriptActionActivateClan>(),
    ScriptActionLoaderOf<CScriptActionTransferPlayerkit>(),
    ScriptActionLoaderOf<CScriptActionPlayerGiveItem>(),
    ScriptActionLoaderOf<CScriptActionPlayerTakeItem>(),
    ScriptActionLoaderOf<CScriptActionPlayerChangeTeam>(),
    ScriptActionLoaderOf<CScriptActionPlayerAddBuilding>(),
    ScriptActionLoaderOf<CScriptActionPlayerAddBuildingUpgrade>(),
    ScriptActionLoaderOf<CScriptActionAiClearEnemyList>(),
    ScriptActionLoaderOf<CScriptActionAiRemoveEnemy>(),
    ScriptActionLoaderOf<CScriptActionAiAddEnemy>(),
    ScriptActionLoaderOf<CScriptActionAiSetClanParameterGeneric>(),
    ScriptActionLoaderOf<CScriptActionAiSetClanParameterAttackFrequency>(),
    ScriptActionLoaderOf<CScriptActionAiSetClanParameterTroupsize>(),
    ScriptActionLoaderOf<CScriptActionAiSetClanParameterMilitaryOffensive>(),
    ScriptActionLoaderOf<CScriptActionAiSetClanParameterConstructionOffensive>(),
    ScriptActionLoaderOf<CScriptActionAiSetClanParameterLevel>(),
    ScriptActionLoaderOf<CScriptActionPlayerGameOver>(),
    ScriptActionLoaderOf<CScriptActionPlayerHeroAdd>(),
    ScriptActionLoaderOf<CScriptActionPlayerHeroRemove>(),
    ScriptActionLoaderOf<CScriptActionAiDeActivateClan>(),
    ScriptActionLoaderOf<CScriptActionAiFullTechtree>(),
    ScriptActionLoaderOf<CScriptActionAiAddToTechtree>(),
    ScriptActionLoaderOf<CScriptActionPlayerAddTravelStone>(),
    ScriptActionLoaderOf<CScriptActionPlatformTravelEnable>(),
    ScriptActionLoaderOf<CScriptActionPlayerKillCountInc>(),
    ScriptActionLoaderOf<CScriptActionTeamSetCommonSight>(),
    ScriptActionLoaderOf<CScriptActionPlayerGiveItemGeneric>(),
    ScriptActionLoaderOf<CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam>(),
    ScriptActionLoaderOf<CScriptActionPlayerSwitchPlatform>(),
    ScriptActionLoaderOf<CScriptActionPlayerGiveVariableItemGeneric>(),
    ScriptActionLoaderOf<CScriptActionPlayerKitCreate>(),
    ScriptActionLoaderOf<CScriptActionPlayerUnitUpgradeAdd>(),
    ScriptActionLoaderOf<CScriptActionPlayerChangeFraction>(),
};

// Saving doesn't consult these tables. An action class without a row can still write its record,
// and the gap shows up only on loading, when ScriptActionLoad returns null for its id. Insert a
// new row at the place its id demands rather than at the end.
constexpr SScriptActionLoader kScriptActionFigureCommandLoaders[] = {
    ScriptActionLoaderOf<CScriptActionCommandGoto>(),
    ScriptActionLoaderOf<CScriptActionFigureLookAt>(),
    ScriptActionLoaderOf<CScriptActionHoldPosition>(),
    ScriptActionLoaderOf<CScriptActionFigureVanish>(),
    ScriptActionLoaderOf<CScriptActionFigureKill>(),
    ScriptActionLoaderOf<CScriptActionAvatarKill>(),
    ScriptActionLoaderOf<CScriptActionHealthCompare>(),
    ScriptActionLoaderOf<CScriptActionFigureStopJob>(),
    ScriptActionLoaderOf<CScriptActionFigureChangePlayer>(),
    ScriptActionLoaderOf<CScriptActionFigureTeleport>(),
    ScriptActionLoaderOf<CScriptActionFigureChangeTeam>(),
    ScriptActionLoaderOf<CScriptActionFigureCastSpell>(),
    ScriptActionLoaderOf<CScriptActionAttack>(),
    ScriptActionLoaderOf<CScriptActionFigureJobTalk>(),
    ScriptActionLoaderOf<CScriptActionTeleport2StoredPosition>(),
    ScriptActionLoaderOf<CScriptActionKillAllRTSUnits>(),
    ScriptActionLoaderOf<CScriptActionFigureChangeUnit>(),
    ScriptActionLoaderOf<CScriptActionFigureFollow>(),
    ScriptActionLoaderOf<CScriptActionFigureFreeze>(),
    ScriptActionLoaderOf<CScriptActionCombatSwitch>(),
    ScriptActionLoaderOf<CScriptActionFigureSetUnswappable>(),
    ScriptActionLoaderOf<CScriptActionClearAllHate>(),
    ScriptActionLoaderOf<CScriptActionCombatTurnOffAll>(),
    ScriptActionLoaderOf<CScriptActionFigureSetCorpseRot>(),
    ScriptActionLoaderOf<CScriptActionFigureRoamingEnable>(),
    ScriptActionLoaderOf<CScriptActionFigureModifyMana>(),
    ScriptActionLoaderOf<CScriptActionFigureLootableDirectly>(),
    ScriptActionLoaderOf<CScriptActionFigureCopyEquipment>(),
    ScriptActionLoaderOf<CScriptActionDragonCall>(),
    ScriptActionLoaderOf<CScriptActionResurrect>(),
};

// An id may have only one row here, because a lookup yields a single action and a second row with
// the same id would leave one of the two unused. The load functions construct the classes, so each
// class must be fully defined through the includes above, not merely declared.
constexpr SScriptActionLoader kScriptActionWorldLoaders[] = {
    ScriptActionLoaderOf<CScriptActionChangeObject>(),
    ScriptActionLoaderOf<CScriptActionPlaceObject>(),
    ScriptActionLoaderOf<CScriptActionLeverEnable>(),
    ScriptActionLoaderOf<CScriptActionLeverSwitchState>(),
    ScriptActionLoaderOf<CScriptActionWeatherSet>(),
    ScriptActionLoaderOf<CScriptActionKillBuilding>(),
    ScriptActionLoaderOf<CScriptActionEntityAbilityAdd>(),
    ScriptActionLoaderOf<CScriptActionEntityAbilityRemove>(),
    ScriptActionLoaderOf<CScriptActionPortalEnable>(),
    ScriptActionLoaderOf<CScriptActionPortalDisable>(),
    ScriptActionLoaderOf<CScriptActionAtmoZoneChangeType>(),
    ScriptActionLoaderOf<CScriptActionEntityLootAdd>(),
    ScriptActionLoaderOf<CScriptActionBuildingChangeTeam>(),
    ScriptActionLoaderOf<CScriptActionEntityLootRemove>(),
    ScriptActionLoaderOf<CScriptActionSetLevel>(),
    ScriptActionLoaderOf<CScriptActionImpostorModify>(),
    ScriptActionLoaderOf<CScriptActionIncreaseLevel>(),
    ScriptActionLoaderOf<CScriptActionSetSurianWithAvatar>(),
};

}  // namespace

// The table has internal linkage, so other files can reach it only through this accessor. The span
// takes its length from the array, which means that added rows need no count to be updated, and it
// stays valid for the whole run because the array is static.
std::span<const SScriptActionLoader> ScriptActionValueLoaders() {
    return kScriptActionValueLoaders;
}

std::span<const SScriptActionLoader> ScriptActionAiPlayerLoaders() {
    return kScriptActionAiPlayerLoaders;
}

std::span<const SScriptActionLoader> ScriptActionFigureCommandLoaders() {
    return kScriptActionFigureCommandLoaders;
}

std::span<const SScriptActionLoader> ScriptActionWorldLoaders() {
    return kScriptActionWorldLoaders;
}

// Several spawn rows share a class and differ in id, so the number of rows isn't the number of
// classes.
std::span<const SScriptActionLoader> ScriptActionSpawnLoaders() {
    return kScriptActionSpawnLoaders;
}

std::span<const SScriptActionLoader> ScriptActionCameraDialogLoaders() {
    return kScriptActionCameraDialogLoaders;
}

std::span<const SScriptActionLoader> ScriptActionPresentationLoaders() {
    return kScriptActionPresentationLoaders;
}

// Searches just the table it is given, so the caller must pass the one that holds the id or try
// several. With ScriptActionAiPlayerLoaders() and id 64 the result is a
// CScriptActionAiClearEnemyList that has read its clan tag from the stream. Check the result for
// null before using it.
std::unique_ptr<CScriptAction> ScriptActionLoad(std::span<const SScriptActionLoader> loaders,
                                                std::uint32_t typeId, CBaseStreamInput& in) {
    return ScriptLoadByTypeId(loaders, typeId, in);
}
