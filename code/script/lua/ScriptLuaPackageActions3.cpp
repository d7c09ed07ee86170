/*
 * Describes a further group of script action classes to Lua, among them sounds, effects, spawning,
 * the visual timer, AI clan settings and changes to players, figures and buildings. As data it is
 * one constant table whose rows give the Lua name, the base CScriptAction and the accepted
 * constructor arguments; the only control flow is building that table once and passing it to
 * ScriptLuaCommitGroup on each call. Three spawn actions also pass an instance of the
 * ScriptLuaSpawnDeclare template, made for their own class. The group shares no table with the
 * second group, and no class stands in both, which is worth keeping when a row is added or moved.
 */
#include "ScriptActionsAi.h"
#include "ScriptActionsCamera.h"
#include "ScriptActionsCommand.h"
#include "ScriptActionsEffects.h"
#include "ScriptActionsPlayer.h"
#include "ScriptActionsPlayerTeam.h"
#include "ScriptActionsFigure.h"
#include "ScriptActionsSpawn.h"
#include "ScriptActionsTutorial.h"
#include "ScriptActionsWorld.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"
#include "ScriptLuaSpawn.h"

// The third group of actions; each class's row comes with the class.
void CScriptLuaPackage::RegisterActions3(lua_State* state) {
    using enum EScriptLuaArg;
    // Length alone does not separate every constructor here, so the order of kinds matters.
    // CScriptActionSpawnRTS has two lists of six, told apart by the fourth argument: Text in one,
    // Float in the other. Its two lists of five part at the third, Integer or Text.
    // CScriptActionSpawnNPC has two of six that part at the second: ("a", 1, 2, 3.5, 4.5, "b")
    // fits Text, Integer, Integer, Float, Float, Text, while ("a", "b", 1, 2, "c", "d") fits the
    // other. No two lists of one class differ only in Integer against Float, which Lua reports
    // alike as number; keep that when adding one.
    static const std::vector<SScriptLuaClassRow> rows = {
        ScriptLuaClass<CScriptActionFadeIn, CScriptAction>("CScriptActionFadeIn",
                                                           {ScriptLuaConstructor<CScriptActionFadeIn>()}),
        ScriptLuaClass<CScriptActionMessageBox, CScriptAction>(
            "CScriptActionMessageBox", {ScriptLuaConstructor<CScriptActionMessageBox, Text, Text>()}),
        ScriptLuaClass<CScriptActionPlayBinkVideo, CScriptAction>(
            "CScriptActionPlayBinkVideo", {ScriptLuaConstructor<CScriptActionPlayBinkVideo, Text>()}),
        ScriptLuaClass<CScriptActionEndGame, CScriptAction>("CScriptActionEndGame",
                                                            {ScriptLuaConstructor<CScriptActionEndGame>()}),
        ScriptLuaClass<CScriptActionFOWCover, CScriptAction>(
            "CScriptActionFOWCover", {ScriptLuaConstructor<CScriptActionFOWCover, Integer>()}),
        ScriptLuaClass<CScriptActionSwitchMap, CScriptAction>(
            "CScriptActionSwitchMap", {ScriptLuaConstructor<CScriptActionSwitchMap, Text, Text, Text>()}),
        ScriptLuaClass<CScriptActionStopSound, CScriptAction>(
            "CScriptActionStopSound", {ScriptLuaConstructor<CScriptActionStopSound, Text>()}),
        ScriptLuaClass<CScriptActionStartSound, CScriptAction>(
            "CScriptActionStartSound",
            {ScriptLuaConstructor<CScriptActionStartSound, Text, Integer>(),
             ScriptLuaConstructor<CScriptActionStartSound, Text, Float, Float, Float, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptActionStartSound, Text, Float, Float, Float, Float, Float, Float, Float,
                                  Integer>()}),
        ScriptLuaClass<CScriptActionStopEffect, CScriptAction>(
            "CScriptActionStopEffect", {ScriptLuaConstructor<CScriptActionStopEffect, Text>()}),
        ScriptLuaClass<CScriptActionStartEffect, CScriptAction>(
            "CScriptActionStartEffect",
            {ScriptLuaConstructor<CScriptActionStartEffect, Text, Text>(),
             ScriptLuaConstructor<CScriptActionStartEffect, Text, Text, Integer>()}),
        ScriptLuaClass<CScriptActionSpawnRTSToPlayer, CScriptAction>(
            "CScriptActionSpawnRTSToPlayer",
            {ScriptLuaConstructor<CScriptActionSpawnRTSToPlayer, Integer, Text, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptActionSpawnRTSToPlayer, Integer, Text, Text, Integer>()},
            {}, &ScriptLuaSpawnDeclare<CScriptActionSpawnRTSToPlayer>),
        ScriptLuaClass<CScriptActionSpawnRTS, CScriptAction>(
            "CScriptActionSpawnRTS",
            {ScriptLuaConstructor<CScriptActionSpawnRTS, Text, Integer, Integer, Text, Float, Float>(),
             ScriptLuaConstructor<CScriptActionSpawnRTS, Text, Integer, Integer, Text, Text>(),
             ScriptLuaConstructor<CScriptActionSpawnRTS, Text, Integer, Integer, Float, Float, Text>(),
             ScriptLuaConstructor<CScriptActionSpawnRTS, Text, Integer, Text, Integer, Text>()},
            {}, &ScriptLuaSpawnDeclare<CScriptActionSpawnRTS>),
        ScriptLuaClass<CScriptActionSpawnNPC, CScriptAction>(
            "CScriptActionSpawnNPC",
            {ScriptLuaConstructor<CScriptActionSpawnNPC, Text, Integer, Integer, Float, Float, Text>(),
             ScriptLuaConstructor<CScriptActionSpawnNPC, Text, Integer, Integer, Text, Text>(),
             ScriptLuaConstructor<CScriptActionSpawnNPC, Text, Text, Integer, Integer, Float, Float, Text>(),
             ScriptLuaConstructor<CScriptActionSpawnNPC, Text, Text, Integer, Integer, Text, Text>(),
             ScriptLuaConstructor<CScriptActionSpawnNPC, Text, Float, Float>(),
             ScriptLuaConstructor<CScriptActionSpawnNPC, Text, Text>()},
            {}, &ScriptLuaSpawnDeclare<CScriptActionSpawnNPC>),
        // The visual timer and text.
        ScriptLuaClass<CScriptActionStopVisualTimer, CScriptAction>(
            "CScriptActionStopVisualTimer", {ScriptLuaConstructor<CScriptActionStopVisualTimer>()}),
        ScriptLuaClass<CScriptActionDisplayVisualText, CScriptAction>(
            "CScriptActionDisplayVisualText", {ScriptLuaConstructor<CScriptActionDisplayVisualText, Text>()}),
        ScriptLuaClass<CScriptActionStartVisualTimer, CScriptAction>(
            "CScriptActionStartVisualTimer",
            {ScriptLuaConstructor<CScriptActionStartVisualTimer, Integer>()}),
        // AI, player and team actions.
        ScriptLuaClass<CScriptActionPlayerUnitUpgradeAdd, CScriptAction>(
            "CScriptActionPlayerUnitUpgradeAdd",
            {ScriptLuaConstructor<CScriptActionPlayerUnitUpgradeAdd, Text, Integer>()}),
        ScriptLuaClass<CScriptActionPlayerKitCreate, CScriptAction>(
            "CScriptActionPlayerKitCreate", {ScriptLuaConstructor<CScriptActionPlayerKitCreate, Text>()}),
        ScriptLuaClass<CScriptActionPlayerSwitchPlatform, CScriptAction>(
            "CScriptActionPlayerSwitchPlatform",
            {ScriptLuaConstructor<CScriptActionPlayerSwitchPlatform, Text, Text, Text>()}),
        ScriptLuaClass<CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam, CScriptAction>(
            "CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam",
            {ScriptLuaConstructor<CScriptActionPlayerVanishRTSUnitsAndBuildingChangeTeam, Text, Text>()}),
        ScriptLuaClass<CScriptActionPlayerGiveItemGeneric, CScriptAction>(
            "CScriptActionPlayerGiveItemGeneric",
            {ScriptLuaConstructor<CScriptActionPlayerGiveItemGeneric, Text, Integer, Integer, Integer, Word,
                                  Word>()}),
        ScriptLuaClass<CScriptActionPlayerGiveVariableItemGeneric, CScriptAction>(
            "CScriptActionPlayerGiveVariableItemGeneric",
            {ScriptLuaConstructor<CScriptActionPlayerGiveVariableItemGeneric, Text, Text, Text, Text, Text,
                                  Word>()}),
        ScriptLuaClass<CScriptActionTeamSetCommonSight, CScriptAction>(
            "CScriptActionTeamSetCommonSight",
            {ScriptLuaConstructor<CScriptActionTeamSetCommonSight, Text, Integer>()}),
        ScriptLuaClass<CScriptActionPlayerChangeTeam, CScriptAction>(
            "CScriptActionPlayerChangeTeam", {ScriptLuaConstructor<CScriptActionPlayerChangeTeam, Text, Text>()}),
        ScriptLuaClass<CScriptActionAiSetClanParameterLevel, CScriptAction>(
            "CScriptActionAiSetClanParameterLevel",
            {ScriptLuaConstructor<CScriptActionAiSetClanParameterLevel, Text, Integer>()}),
        ScriptLuaClass<CScriptActionAiSetClanParameterConstructionOffensive, CScriptAction>(
            "CScriptActionAiSetClanParameterConstructionOffensive",
            {ScriptLuaConstructor<CScriptActionAiSetClanParameterConstructionOffensive, Text, Integer>()}),
        ScriptLuaClass<CScriptActionAiSetClanParameterMilitaryOffensive, CScriptAction>(
            "CScriptActionAiSetClanParameterMilitaryOffensive",
            {ScriptLuaConstructor<CScriptActionAiSetClanParameterMilitaryOffensive, Text, Integer>()}),
        ScriptLuaClass<CScriptActionAiSetClanParameterTroupsize, CScriptAction>(
            "CScriptActionAiSetClanParameterTroupsize",
            {ScriptLuaConstructor<CScriptActionAiSetClanParameterTroupsize, Text, Integer>()}),
        ScriptLuaClass<CScriptActionAiSetClanParameterAttackFrequency, CScriptAction>(
            "CScriptActionAiSetClanParameterAttackFrequency",
            {ScriptLuaConstructor<CScriptActionAiSetClanParameterAttackFrequency, Text, Integer>()}),
        ScriptLuaClass<CScriptActionAiAddEnemy, CScriptAction>(
            "CScriptActionAiAddEnemy", {ScriptLuaConstructor<CScriptActionAiAddEnemy, Text, Text>()}),
        ScriptLuaClass<CScriptActionAiRemoveEnemy, CScriptAction>(
            "CScriptActionAiRemoveEnemy", {ScriptLuaConstructor<CScriptActionAiRemoveEnemy, Text, Text>()}),
        ScriptLuaClass<CScriptActionAiClearEnemyList, CScriptAction>(
            "CScriptActionAiClearEnemyList", {ScriptLuaConstructor<CScriptActionAiClearEnemyList, Text>()}),
        // Figure, combat and command actions.
        ScriptLuaClass<CScriptActionFigureCopyEquipment, CScriptAction>(
            "CScriptActionFigureCopyEquipment",
            {ScriptLuaConstructor<CScriptActionFigureCopyEquipment, Text, Text>()}),
        ScriptLuaClass<CScriptActionFigureLootableDirectly, CScriptAction>(
            "CScriptActionFigureLootableDirectly",
            {ScriptLuaConstructor<CScriptActionFigureLootableDirectly, Text>()}),
        ScriptLuaClass<CScriptActionFigureModifyMana, CScriptAction>(
            "CScriptActionFigureModifyMana", {ScriptLuaConstructor<CScriptActionFigureModifyMana, Text, Float>()}),
        ScriptLuaClass<CScriptActionFigureRoamingEnable, CScriptAction>(
            "CScriptActionFigureRoamingEnable",
            {ScriptLuaConstructor<CScriptActionFigureRoamingEnable, Text, Integer>()}),
        ScriptLuaClass<CScriptActionFigureSetCorpseRot, CScriptAction>(
            "CScriptActionFigureSetCorpseRot",
            {ScriptLuaConstructor<CScriptActionFigureSetCorpseRot, Text, Integer>()}),
        ScriptLuaClass<CScriptActionCombatTurnOffAll, CScriptAction>(
            "CScriptActionCombatTurnOffAll", {ScriptLuaConstructor<CScriptActionCombatTurnOffAll, Integer>()}),
        ScriptLuaClass<CScriptActionClearAllHate, CScriptAction>(
            "CScriptActionClearAllHate", {ScriptLuaConstructor<CScriptActionClearAllHate, Text>()}),
        ScriptLuaClass<CScriptActionFigureSetUnswappable, CScriptAction>(
            "CScriptActionFigureSetUnswappable",
            {ScriptLuaConstructor<CScriptActionFigureSetUnswappable, Text, Integer>()}),
        ScriptLuaClass<CScriptActionFigureChangeTeam, CScriptAction>(
            "CScriptActionFigureChangeTeam", {ScriptLuaConstructor<CScriptActionFigureChangeTeam, Text, Text>()}),
        // World-object and entity actions.
        ScriptLuaClass<CScriptActionImpostorModify, CScriptAction>(
            "CScriptActionImpostorModify", {ScriptLuaConstructor<CScriptActionImpostorModify, Text, Integer>()}),
        ScriptLuaClass<CScriptActionSetLevel, CScriptAction>(
            "CScriptActionSetLevel", {ScriptLuaConstructor<CScriptActionSetLevel, Text, Integer>()}),
        ScriptLuaClass<CScriptActionEntityLootRemove, CScriptAction>(
            "CScriptActionEntityLootRemove",
            {ScriptLuaConstructor<CScriptActionEntityLootRemove, Text, Integer, Integer, Integer>()}),
        ScriptLuaClass<CScriptActionEntityLootAdd, CScriptAction>(
            "CScriptActionEntityLootAdd",
            {ScriptLuaConstructor<CScriptActionEntityLootAdd, Text, Byte, Integer, Integer, Integer, Integer,
                                  Integer>()}),
        ScriptLuaClass<CScriptActionAtmoZoneChangeType, CScriptAction>(
            "CScriptActionAtmoZoneChangeType",
            {ScriptLuaConstructor<CScriptActionAtmoZoneChangeType, Text, Text, Text>()}),
        ScriptLuaClass<CScriptActionLeverSwitchState, CScriptAction>(
            "CScriptActionLeverSwitchState", {ScriptLuaConstructor<CScriptActionLeverSwitchState, Text, Integer>()}),
        ScriptLuaClass<CScriptActionLeverEnable, CScriptAction>(
            "CScriptActionLeverEnable", {ScriptLuaConstructor<CScriptActionLeverEnable, Text, Integer>()}),
        ScriptLuaClass<CScriptActionBuildingChangeTeam, CScriptAction>(
            "CScriptActionBuildingChangeTeam",
            {ScriptLuaConstructor<CScriptActionBuildingChangeTeam, Text, Text>()}),
    };
    // The table must be complete before this call, as it is const and nothing can be added to it
    // afterwards; a new action therefore needs its row in the list above. The call is made for
    // whichever state was passed in, while the rows stay the same from the first call on, so a
    // value that differs between states or changes during the game does not belong in a row. A row
    // for a class with extra script methods has to carry its declaring function already at this
    // point, as the three spawn rows do, because only the state and the rows are handed over.
    ScriptLuaCommitGroup(state, rows);
}
