/*
 * Describes one group of script action classes to Lua as a table of rows, then hands the table to
 * ScriptLuaCommitGroup for the given Lua state. A row ties a C++ class and its base CScriptAction
 * to a Lua name and to the argument lists a script may construct it with; a few rows add named
 * constants or a function that declares the class. The render-only action brings its own declaring
 * function, which binds Add to a wrapper that checks a limit and counts memory before the tag
 * reaches the action. The table is built once and reused, so nothing in it may depend on one Lua
 * state.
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

namespace {
// Each tag added stays with the action, counted for the script.
void ScriptActionRenderOnlyAdd(lua_State* lua, CScriptActionFigureRenderOnly* action,
                               const SScriptLuaText& tag) {
    // Keep this first: it takes the raw pointer that came from the script, and the lines below
    // dereference action without any test of their own. The template argument is the base class,
    // so the result is a CScriptAction reference to the same object. It is needed later for
    // KeptForScripts(), while GetTags() and Add() are called through the derived pointer. Moving
    // the call below the tag check would let GetTags() run on a pointer that has not yet been
    // through ScriptLuaLive.
    CScriptAction& live = ScriptLuaLive<CScriptAction>(lua, action);
    // The record counts the tags in one byte.
    if (action->GetTags().size() >= CScriptActionFigureRenderOnly::kMaxTags)
        throw CScriptLuaRefused("CScriptActionFigureRenderOnly::Add: a save game counts at most " +
                                std::to_string(CScriptActionFigureRenderOnly::kMaxTags) + " tags");
    // Counts the tag's cost before it is stored, so if this call throws, Add is not reached and
    // the tag list stays as it was. The limit check stands earlier still, so a tag refused there
    // costs nothing. The amount is the string object plus its characters: where
    // sizeof(std::string) is 32, a tag of 10 characters counts 42, and an empty one still counts
    // 32. It is an estimate, as it leaves out the terminating zero and any spare room in the
    // container or the heap. The total it adds to belongs to this action, through
    // KeptForScripts().
    ScriptLuaKeep(lua, live.KeptForScripts(), sizeof(std::string) + tag.text.size());
    // Reached only with fewer than kMaxTags tags present. With kMaxTags - 1 tags the check passes
    // and this call may bring the list up to the limit; the next call finds size() equal to
    // kMaxTags and throws. The wrapper does not compare the text with earlier tags, so a repeated
    // tag is counted and passed on again, and an empty one is passed on too. Scripts reach this
    // line only through the Lua method Add; C++ code that calls the action's own Add directly goes
    // past both the limit and the memory count, so it has to mind the one-byte record itself.
    action->Add(tag.text);
}

// Builds the luabind declaration for the render-only action, whose row below carries this
// function's address. The Lua name is read from the row passed in, so the name stands in one place
// and the two cannot drift apart. No constructor is declared here: the two argument lists, Text
// and Text with Integer, stand in the row. The function only returns a description; luabind
// registers a scope when it is applied to a module, so calling this alone changes no Lua state. A
// further method for scripts on this class would be one more def in the chain.
luabind::scope ScriptActionRenderOnlyDeclare(const SScriptLuaClassRow& row) {
    // Naming CScriptAction in bases lets luabind pass this object wherever a bound function takes
    // the base, and luabind expects that base to be registered before the derived class. Add is
    // bound to a free function instead of the member. Luabind supplies the lua_State parameter
    // itself and takes the object as the next one, so a script passes just the tag, as in
    // action:Add("x"). Binding the member directly would still work for scripts, but would skip
    // the limit and the memory count.
    return luabind::class_<CScriptActionFigureRenderOnly, luabind::bases<CScriptAction>>(row.luaName)
        .def("Add", &ScriptActionRenderOnlyAdd);
}
}  // namespace

// The second group of actions; each class's row comes with the class.
void CScriptLuaPackage::RegisterActions2(lua_State* state) {
    using enum EScriptLuaArg;
    // Built on the first call and kept for the life of the program; the language guards this, and
    // if building throws, the next call tries again. The kinds after the class in
    // ScriptLuaConstructor are positional, one per argument. Where a class has several lists here,
    // they differ in length: CScriptActionFOWDiscover takes six arguments with two Floats after
    // the first Integer, or five with one Text in their place. An empty {} before a declaring
    // function fills the slot for constants, which comes first. The constants of
    // CScriptActionTeamTransferGood come from another class, CScriptActionGoodTransfer, so a
    // change there reaches scripts through this row.
    static const std::vector<SScriptLuaClassRow> rows = {
        ScriptLuaClass<CScriptActionShadowRenderEnableByScript, CScriptAction>(
            "CScriptActionShadowRenderEnableByScript",
            {ScriptLuaConstructor<CScriptActionShadowRenderEnableByScript, Integer>()}),
        ScriptLuaClass<CScriptActionTutorialResetUIMarker, CScriptAction>(
            "CScriptActionTutorialResetUIMarker", {ScriptLuaConstructor<CScriptActionTutorialResetUIMarker>()}),
        ScriptLuaClass<CScriptActionTutorialSetUIMarker, CScriptAction>(
            "CScriptActionTutorialSetUIMarker",
            {ScriptLuaConstructor<CScriptActionTutorialSetUIMarker, Float, Float, Float, Float, Text>()}),
        ScriptLuaClass<CScriptActionResetTutorialState, CScriptAction>(
            "CScriptActionResetTutorialState", {ScriptLuaConstructor<CScriptActionResetTutorialState, Text>()}),
        ScriptLuaClass<CScriptActionSetTutorialState, CScriptAction>(
            "CScriptActionSetTutorialState", {ScriptLuaConstructor<CScriptActionSetTutorialState, Text>()}),
        ScriptLuaClass<CScriptActionThirdPersonFigureLookAtDirection, CScriptAction>(
            "CScriptActionThirdPersonFigureLookAtDirection",
            {ScriptLuaConstructor<CScriptActionThirdPersonFigureLookAtDirection, Text>()}),
        ScriptLuaClass<CScriptActionSetCamera, CScriptAction>(
            "CScriptActionSetCamera", {ScriptLuaConstructor<CScriptActionSetCamera, Text, Byte>()}),
        ScriptLuaClass<CScriptActionItemDeleteButtonEnable, CScriptAction>(
            "CScriptActionItemDeleteButtonEnable",
            {ScriptLuaConstructor<CScriptActionItemDeleteButtonEnable, Integer>()}),
        ScriptLuaClass<CScriptActionFigureHideWeapons, CScriptAction>(
            "CScriptActionFigureHideWeapons",
            {ScriptLuaConstructor<CScriptActionFigureHideWeapons, Text>(),
             ScriptLuaConstructor<CScriptActionFigureHideWeapons, Text, Integer>()}),
        ScriptLuaClass<CScriptActionFigureRenderOnlyUnhide, CScriptAction>(
            "CScriptActionFigureRenderOnlyUnhide", {ScriptLuaConstructor<CScriptActionFigureRenderOnlyUnhide>()}),
        ScriptLuaClass<CScriptActionFigureRenderOnly, CScriptAction>(
            "CScriptActionFigureRenderOnly",
            {ScriptLuaConstructor<CScriptActionFigureRenderOnly, Text>(),
             ScriptLuaConstructor<CScriptActionFigureRenderOnly, Text, Integer>()},
            {}, &ScriptActionRenderOnlyDeclare),
        ScriptLuaClass<CScriptActionMinimapAlert, CScriptAction>(
            "CScriptActionMinimapAlert",
            {ScriptLuaConstructor<CScriptActionMinimapAlert, Float, Float, Byte>(),
             ScriptLuaConstructor<CScriptActionMinimapAlert, Text, Byte>()}),
        ScriptLuaClass<CScriptActionFOWDiscover, CScriptAction>(
            "CScriptActionFOWDiscover",
            {ScriptLuaConstructor<CScriptActionFOWDiscover, Integer, Float, Float, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptActionFOWDiscover, Integer, Text, Float, Float, Integer>()}),
        ScriptLuaClass<CScriptActionTutorialSetSolved, CScriptAction>(
            "CScriptActionTutorialSetSolved", {ScriptLuaConstructor<CScriptActionTutorialSetSolved, Integer>()}),
        ScriptLuaClass<CScriptActionTutorialSay, CScriptAction>(
            "CScriptActionTutorialSay",
            {ScriptLuaConstructor<CScriptActionTutorialSay, Integer, Text, Text, Byte, Integer>()},
            {{"Action", CScriptActionTutorialSay::Action}, {"Info", CScriptActionTutorialSay::Info}}),
        ScriptLuaClass<CScriptActionSetCurrentTake, CScriptAction>(
            "CScriptActionSetCurrentTake", {ScriptLuaConstructor<CScriptActionSetCurrentTake, Text>()}),
        ScriptLuaClass<CScriptActionCameraTrackEnd, CScriptAction>(
            "CScriptActionCameraTrackEnd", {ScriptLuaConstructor<CScriptActionCameraTrackEnd>()}),
        ScriptLuaClass<CScriptActionCameraTrackBegin, CScriptAction>(
            "CScriptActionCameraTrackBegin", {ScriptLuaConstructor<CScriptActionCameraTrackBegin>()}),
        ScriptLuaClass<CScriptActionAddCameraTake, CScriptAction>(
            "CScriptActionAddCameraTake",
            {ScriptLuaConstructor<CScriptActionAddCameraTake, Text, Text, Text>()}),
        ScriptLuaClass<CScriptActionSpawnHQ, CScriptAction>(
            "CScriptActionSpawnHQ",
            {ScriptLuaConstructor<CScriptActionSpawnHQ, Integer, Float, Float, Text, Text, Text, Integer>()}),
        ScriptLuaClass<CScriptActionSpawnAvatar, CScriptAction>(
            "CScriptActionSpawnAvatar",
            {ScriptLuaConstructor<CScriptActionSpawnAvatar, Text, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptActionSpawnAvatar, Text, Text, Float>()},
            {}, &ScriptLuaSpawnDeclare<CScriptActionSpawnAvatar>),
        ScriptLuaClass<CScriptActionSpawnHero, CScriptAction>(
            "CScriptActionSpawnHero",
            {ScriptLuaConstructor<CScriptActionSpawnHero, Text, Text, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptActionSpawnHero, Text, Text, Text, Float>()},
            {}, &ScriptLuaSpawnDeclare<CScriptActionSpawnHero>),
        // Teams.
        ScriptLuaClass<CScriptActionTeamGameOver, CScriptAction>(
            "CScriptActionTeamGameOver", {ScriptLuaConstructor<CScriptActionTeamGameOver, Text>()}),
        ScriptLuaClass<CScriptActionTeamTransferGood, CScriptAction>(
            "CScriptActionTeamTransferGood",
            {ScriptLuaConstructor<CScriptActionTeamTransferGood, Text, Integer, Integer>()},
            {{"Stone", CScriptActionGoodTransfer::Stone},
             {"Silver", CScriptActionGoodTransfer::Silver},
             {"Lenya", CScriptActionGoodTransfer::Lenya}}),
        // AI, player and team actions.
        ScriptLuaClass<CScriptActionPlayerChangeFraction, CScriptAction>(
            "CScriptActionPlayerChangeFraction",
            {ScriptLuaConstructor<CScriptActionPlayerChangeFraction, Text, Integer>()}),
        ScriptLuaClass<CScriptActionPlayerKillCountInc, CScriptAction>(
            "CScriptActionPlayerKillCountInc",
            {ScriptLuaConstructor<CScriptActionPlayerKillCountInc, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptActionPlatformTravelEnable, CScriptAction>(
            "CScriptActionPlatformTravelEnable", {ScriptLuaConstructor<CScriptActionPlatformTravelEnable, Integer>()}),
        ScriptLuaClass<CScriptActionPlayerAddTravelStone, CScriptAction>(
            "CScriptActionPlayerAddTravelStone",
            {ScriptLuaConstructor<CScriptActionPlayerAddTravelStone, Text, Text>()}),
        ScriptLuaClass<CScriptActionAiSetClanParameterGeneric, CScriptAction>(
            "CScriptActionAiSetClanParameterGeneric",
            {ScriptLuaConstructor<CScriptActionAiSetClanParameterGeneric, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptActionAiAddToTechtree, CScriptAction>(
            "CScriptActionAiAddToTechtree",
            {ScriptLuaConstructor<CScriptActionAiAddToTechtree, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptActionAiFullTechtree, CScriptAction>(
            "CScriptActionAiFullTechtree", {ScriptLuaConstructor<CScriptActionAiFullTechtree, Text>()}),
        ScriptLuaClass<CScriptActionAiDeActivateClan, CScriptAction>(
            "CScriptActionAiDeActivateClan", {ScriptLuaConstructor<CScriptActionAiDeActivateClan, Text>()}),
        ScriptLuaClass<CScriptActionPlayerHeroRemove, CScriptAction>(
            "CScriptActionPlayerHeroRemove", {ScriptLuaConstructor<CScriptActionPlayerHeroRemove, Text, Text>()}),
        ScriptLuaClass<CScriptActionPlayerHeroAdd, CScriptAction>(
            "CScriptActionPlayerHeroAdd", {ScriptLuaConstructor<CScriptActionPlayerHeroAdd, Text, Text>()}),
        ScriptLuaClass<CScriptActionPlayerGameOver, CScriptAction>(
            "CScriptActionPlayerGameOver",
            {ScriptLuaConstructor<CScriptActionPlayerGameOver, Text>(),
             ScriptLuaConstructor<CScriptActionPlayerGameOver, Text, Text, Text>()}),
        ScriptLuaClass<CScriptActionPlayerAddBuildingUpgrade, CScriptAction>(
            "CScriptActionPlayerAddBuildingUpgrade",
            {ScriptLuaConstructor<CScriptActionPlayerAddBuildingUpgrade, Text, Integer>()}),
        ScriptLuaClass<CScriptActionPlayerAddBuilding, CScriptAction>(
            "CScriptActionPlayerAddBuilding", {ScriptLuaConstructor<CScriptActionPlayerAddBuilding, Text, Integer>()}),
        // Figure, combat and command actions.
        ScriptLuaClass<CScriptActionResurrect, CScriptAction>(
            "CScriptActionResurrect", {ScriptLuaConstructor<CScriptActionResurrect, Text, Text>()}),
        ScriptLuaClass<CScriptActionDragonCall, CScriptAction>(
            "CScriptActionDragonCall", {ScriptLuaConstructor<CScriptActionDragonCall, Integer>()}),
        ScriptLuaClass<CScriptActionCombatSwitch, CScriptAction>(
            "CScriptActionCombatSwitch", {ScriptLuaConstructor<CScriptActionCombatSwitch, Text, Integer>()}),
        ScriptLuaClass<CScriptActionFigureFreeze, CScriptAction>(
            "CScriptActionFigureFreeze", {ScriptLuaConstructor<CScriptActionFigureFreeze, Text>()}),
        ScriptLuaClass<CScriptActionFigureFollow, CScriptAction>(
            "CScriptActionFigureFollow", {ScriptLuaConstructor<CScriptActionFigureFollow, Text, Text>()}),
        ScriptLuaClass<CScriptActionTeleport2StoredPosition, CScriptAction>(
            "CScriptActionTeleport2StoredPosition",
            {ScriptLuaConstructor<CScriptActionTeleport2StoredPosition, Text>()}),
        ScriptLuaClass<CScriptActionFigureChangeUnit, CScriptAction>(
            "CScriptActionFigureChangeUnit",
            {ScriptLuaConstructor<CScriptActionFigureChangeUnit, Text, Integer, Byte>()}),
        ScriptLuaClass<CScriptActionKillAllRTSUnits, CScriptAction>(
            "CScriptActionKillAllRTSUnits",
            {ScriptLuaConstructor<CScriptActionKillAllRTSUnits, Text, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptActionKillAllRTSUnits, Text, Text, Float>()}),
        ScriptLuaClass<CScriptActionFigureJobTalk, CScriptAction>(
            "CScriptActionFigureJobTalk", {ScriptLuaConstructor<CScriptActionFigureJobTalk, Text>()}),
        // World-object and entity actions.
        ScriptLuaClass<CScriptActionSetSurianWithAvatar, CScriptAction>(
            "CScriptActionSetSurianWithAvatar", {ScriptLuaConstructor<CScriptActionSetSurianWithAvatar, Integer>()}),
        ScriptLuaClass<CScriptActionIncreaseLevel, CScriptAction>(
            "CScriptActionIncreaseLevel", {ScriptLuaConstructor<CScriptActionIncreaseLevel>()}),
        ScriptLuaClass<CScriptActionPortalDisable, CScriptAction>(
            "CScriptActionPortalDisable", {ScriptLuaConstructor<CScriptActionPortalDisable, Text>()}),
        ScriptLuaClass<CScriptActionPortalEnable, CScriptAction>(
            "CScriptActionPortalEnable", {ScriptLuaConstructor<CScriptActionPortalEnable, Text>()}),
        ScriptLuaClass<CScriptActionEntityAbilityRemove, CScriptAction>(
            "CScriptActionEntityAbilityRemove",
            {ScriptLuaConstructor<CScriptActionEntityAbilityRemove, Text, Integer>()}),
        ScriptLuaClass<CScriptActionEntityAbilityAdd, CScriptAction>(
            "CScriptActionEntityAbilityAdd", {ScriptLuaConstructor<CScriptActionEntityAbilityAdd, Text, Integer>()}),
        ScriptLuaClass<CScriptActionKillBuilding, CScriptAction>(
            "CScriptActionKillBuilding", {ScriptLuaConstructor<CScriptActionKillBuilding, Text>()}),
        ScriptLuaClass<CScriptActionWeatherSet, CScriptAction>(
            "CScriptActionWeatherSet",
            {ScriptLuaConstructor<CScriptActionWeatherSet, Text, Integer>(),
             ScriptLuaConstructor<CScriptActionWeatherSet, Text, Integer, Integer>()}),
    };
    // Runs on each call, unlike the building of the rows, so a second Lua state is given the same
    // finished table. The state is used nowhere else in this function, which is what lets the rows
    // be shared. Since rows is static, a pointer or reference into it stays valid after the
    // function returns; a plain local vector would not give that. The rows all name CScriptAction
    // as their base and none names another row's class as one, so their order carries no
    // inheritance dependency. An exception from this call passes to the caller, and the table
    // stays built for a later try.
    ScriptLuaCommitGroup(state, rows);
}
