/*
 * Registers the action base class and the first group of script actions with Lua, each described
 * by a table row with its Lua name, constructor signatures and constants. Most rows need nothing
 * more; the walk order has its own declare function, because scripts add way points to it after it
 * is built. Those way point calls check that the action still exists, charge the memory to the
 * action's holder and only then extend the path. RegisterActions1 must run before the other action
 * groups, whose classes use CScriptAction as base.
 */
#include "ScriptAction.h"
#include "ScriptActionsAi.h"
#include "ScriptActionsCamera.h"
#include "ScriptActionsCommand.h"
#include "ScriptActionsDialog.h"
#include "ScriptActionsEffects.h"
#include "ScriptActionsPlayer.h"
#include "ScriptActionsPlayerTeam.h"
#include "ScriptActionsFigure.h"
#include "ScriptActionsSpawn.h"
#include "ScriptActionsValue.h"
#include "ScriptActionsWorld.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"

namespace {
// Derived actions inherit this through the luabind base class, so one function answers tostring
// for all that do not define their own.
const char* ScriptActionBaseToString(lua_State* lua, const CScriptAction* action) {
    // The returned reference is not needed. The check is there so that tostring fails on an action
    // whose transition has been deleted, instead of answering "ok" for it.
    ScriptLuaLive(lua, action);
    return "ok";
}

// Binds the base with tostring and nothing else, and takes the Lua name from the row. The
// constants of a row are not read here; the one for CScriptAction lists none.
luabind::scope ScriptActionBaseDeclare(const SScriptLuaClassRow& row) {
    return luabind::class_<CScriptAction>(row.luaName).def("__tostring", &ScriptActionBaseToString);
}

// The walk order's methods add way points after construction; numbers convert as constructor arguments do.
// Each way point stays with the action, counted for the script.
constexpr std::size_t kScriptActionWayPointBytes = CScriptActionCommandGoto::kWayPointBytes;

// Lua keeps its objects of actions handed to a transition: the action may be gone.
void ScriptActionGotoPoint(lua_State* lua, CScriptActionCommandGoto* action, double x, double y) {
    // The check runs on the base class CScriptAction, named explicitly. The base reference is
    // enough to reach the memory holder, while adding the point needs the derived pointer, which
    // may be used only after this line.
    CScriptAction& live = ScriptLuaLive<CScriptAction>(lua, action);
    // The charge comes before the point is added, so a charge that throws leaves the path as it
    // was. Charges add up in the action's holder: three points cost 3 *
    // kScriptActionWayPointBytes, given back when the action ends.
    ScriptLuaKeep(lua, live.KeptForScripts(), kScriptActionWayPointBytes);
    // Lua numbers are double and the path takes float, so both go through ScriptLuaToFloat, as the
    // Float arguments of the constructor do; a point added later is thus rounded in the same way
    // as the first.
    action->AddGotoPoint(ScriptLuaToFloat(x), ScriptLuaToFloat(y));
}

// Adds a way point that is named by an entity's tag instead of by coordinates. It can be mixed
// with AddGotoPoint on the same action, and both charge the same holder.
void ScriptActionGotoEntity(lua_State* lua, CScriptActionCommandGoto* action, const SScriptLuaText& tag) {
    CScriptAction& live = ScriptLuaLive<CScriptAction>(lua, action);
    // The action keeps the tag besides the way point, so its length is charged too: a tag of 12
    // bytes costs kScriptActionWayPointBytes + 12. Two calls with the same tag are charged twice,
    // as each adds its own way point.
    ScriptLuaKeep(lua, live.KeptForScripts(), kScriptActionWayPointBytes + tag.text.size());
    // The call goes through `action` and not `live`, because `live` is typed as the base class,
    // which is used here for the memory holder only.
    action->AddGotoEntity(tag.text);
}

// Stands in for the declaration ScriptLuaClass would otherwise use; the row of
// CScriptActionCommandGoto passes it as last argument. An action needs such a function only when
// scripts call methods on it beyond those it inherits.
luabind::scope ScriptActionCommandGotoDeclare(const SScriptLuaClassRow& row) {
    // The class is kept in a variable, not returned as one chained expression, because
    // ScriptLuaAddConstants has to be given the object. Naming CScriptAction as base is what lets
    // a walk order be passed where Lua expects an action, such as to AddAction of a transition.
    luabind::class_<CScriptActionCommandGoto, luabind::bases<CScriptAction>> declaration(row.luaName);
    // A declare function of one's own has to add the row's constants itself. Without this line
    // names such as CScriptActionCommandGoto.Patrol, which scripts pass to the constructor, would
    // be missing from the class.
    ScriptLuaAddConstants(declaration, row);
    declaration.def("AddGotoPoint", &ScriptActionGotoPoint)
        .def("AddGotoEntity", &ScriptActionGotoEntity);
    // Converts to luabind::scope on return; the methods and constants above must be added before
    // this point to be part of what is registered.
    return declaration;
}
}  // namespace

// The action base first: every later action class is bound with it as base.
void CScriptLuaPackage::RegisterActions1(lua_State* state) {
    using enum EScriptLuaArg;
    // The first string of a row is the name scripts use, and it can differ from the class:
    // CScriptActionHealthManaModify is "CScriptActionHealthModify", CScriptActionAddSpellAvatar is
    // "CScriptActionGiveAvatarSpell", and "ScriptActionGiveAvatarXP" has no leading C. Changing
    // one breaks the scripts that call it. Overloads may have the same number of arguments: both
    // of CScriptActionFigureCastSpell take six and differ in the first, Text or Integer, while
    // those of CScriptActionFigureLookAt differ in the second, Text or Float. A new overload must
    // differ from the others in number or kind.
    static const std::vector<SScriptLuaClassRow> rows = {
        {"CScriptAction", &ScriptActionBaseDeclare, &ScriptLuaAdopt<CScriptAction>,
         {ScriptLuaConstructor<CScriptAction, Integer>()}, {}},
        ScriptLuaClass<CScriptActionDialogEnable, CScriptAction>(
            "CScriptActionDialogEnable", {ScriptLuaConstructor<CScriptActionDialogEnable, Text, Integer>()}),
        ScriptLuaClass<CScriptActionShowChoices, CScriptAction>(
            "CScriptActionShowChoices", {ScriptLuaConstructor<CScriptActionShowChoices>()}),
        ScriptLuaClass<CScriptActionRequestDialogBegin, CScriptAction>(
            "CScriptActionRequestDialogBegin",
            {ScriptLuaConstructor<CScriptActionRequestDialogBegin, Text, Text>()}),
        ScriptLuaClass<CScriptActionDialogRequestEnd, CScriptAction>(
            "CScriptActionDialogRequestEnd",
            {ScriptLuaConstructor<CScriptActionDialogRequestEnd, Text, Text>()}),
        ScriptLuaClass<CScriptActionChoice, CScriptAction>(
            "CScriptActionChoice",
            {ScriptLuaConstructor<CScriptActionChoice, Text, Text, Integer>(),
             ScriptLuaConstructor<CScriptActionChoice, Text, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptActionSay, CScriptAction>(
            "CScriptActionSay",
            {ScriptLuaConstructor<CScriptActionSay, Text, Text, Text, Integer>(),
             ScriptLuaConstructor<CScriptActionSay, Text, Text, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptActionSetDialog, CScriptAction>(
            "CScriptActionSetDialog", {ScriptLuaConstructor<CScriptActionSetDialog, Text, Integer>()},
            {{"None", CScriptActionSetDialog::None},
             {"Normal", CScriptActionSetDialog::Normal},
             {"Important", CScriptActionSetDialog::Important}}),
        ScriptLuaClass<CScriptActionCutSceneOutCry, CScriptAction>(
            "CScriptActionCutSceneOutCry",
            {ScriptLuaConstructor<CScriptActionCutSceneOutCry, Text, Text, Text>(),
             ScriptLuaConstructor<CScriptActionCutSceneOutCry, Text, Text, Text, Integer>(),
             ScriptLuaConstructor<CScriptActionCutSceneOutCry, Text, Text, Text, Integer, Byte>(),
             ScriptLuaConstructor<CScriptActionCutSceneOutCry, Text, Text, Text, Integer, Byte, Text>()}),
        ScriptLuaClass<CScriptActionPlayOneTimeAnim, CScriptAction>(
            "CScriptActionPlayOneTimeAnim",
            {ScriptLuaConstructor<CScriptActionPlayOneTimeAnim, Text, Text>(),
             ScriptLuaConstructor<CScriptActionPlayOneTimeAnim, Text, Text, Integer>()}),
        ScriptLuaClass<CScriptActionCutSceneSay, CScriptAction>(
            "CScriptActionCutSceneSay",
            {ScriptLuaConstructor<CScriptActionCutSceneSay, Text, Text, Text, Integer>(),
             ScriptLuaConstructor<CScriptActionCutSceneSay, Text, Text, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptActionCutSceneEnd, CScriptAction>(
            "CScriptActionCutSceneEnd", {ScriptLuaConstructor<CScriptActionCutSceneEnd>()}),
        ScriptLuaClass<CScriptActionCutSceneBegin, CScriptAction>(
            "CScriptActionCutSceneBegin", {ScriptLuaConstructor<CScriptActionCutSceneBegin>(),
                                           ScriptLuaConstructor<CScriptActionCutSceneBegin, Text>()}),
        ScriptLuaClass<CScriptActionStopStillCamera, CScriptAction>(
            "CScriptActionStopStillCamera", {ScriptLuaConstructor<CScriptActionStopStillCamera>()}),
        ScriptLuaClass<CScriptActionSetStillCamera, CScriptAction>(
            "CScriptActionSetStillCamera",
            {ScriptLuaConstructor<CScriptActionSetStillCamera, Float, Float, Float, Float, Float, Float>()}),
        // Scripts build only the derived spawn classes; calling this one raises the no-overload error.
        ScriptLuaClass<CScriptActionSpawn, CScriptAction>(
            "CScriptActionSpawn", {},
            {{"NPC", CScriptActionSpawn::NPC}, {"RTS", CScriptActionSpawn::RTS}}),
        // Variables, time stamps, health and mana, players.
        ScriptLuaClass<CScriptActionValueModify, CScriptAction>(
            "CScriptActionValueModify",
            {ScriptLuaConstructor<CScriptActionValueModify, Text, Text, Integer, Byte>()},
            {{"Add", kScriptValueAdd},
             {"Subtract", kScriptValueSubtract},
             {"Divide", kScriptValueDivide},
             {"Multiply", kScriptValueMultiply},
             {"Assign", kScriptValueAssign},
             {"Switch", kScriptValueSwitch}}),
        ScriptLuaClass<CScriptActionCounterModify, CScriptAction>(
            "CScriptActionCounterModify",
            {ScriptLuaConstructor<CScriptActionCounterModify, Text, Text, Text, Text, Byte>()},
            {{"Add", kScriptValueAdd},
             {"Subtract", kScriptValueSubtract},
             {"Divide", kScriptValueDivide},
             {"Multiply", kScriptValueMultiply},
             {"Assign", kScriptValueAssign},
             {"Switch", kScriptValueSwitch}}),
        ScriptLuaClass<CScriptActionTimeStampSet, CScriptAction>(
            "CScriptActionTimeStampSet", {ScriptLuaConstructor<CScriptActionTimeStampSet, Text>(),
                                          ScriptLuaConstructor<CScriptActionTimeStampSet, Text, Text>()}),
        ScriptLuaClass<CScriptActionTimeStampReset, CScriptAction>(
            "CScriptActionTimeStampReset", {ScriptLuaConstructor<CScriptActionTimeStampReset, Text>(),
                                            ScriptLuaConstructor<CScriptActionTimeStampReset, Text, Text>()}),
        ScriptLuaClass<CScriptActionHealthManaModify, CScriptAction>(
            "CScriptActionHealthModify",
            {ScriptLuaConstructor<CScriptActionHealthManaModify, Text, Byte, Integer, Byte>()},
            {{"Assign", CScriptActionHealthManaModify::Assign},
             {"Add", CScriptActionHealthManaModify::Add},
             {"Subtract", CScriptActionHealthManaModify::Subtract},
             {"Health", CScriptActionHealthManaModify::Health},
             {"Mana", CScriptActionHealthManaModify::Mana}}),
        ScriptLuaClass<CScriptActionValueRandom, CScriptAction>(
            "CScriptActionValueRandom",
            {ScriptLuaConstructor<CScriptActionValueRandom, Text, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptActionSetQuestState, CScriptAction>(
            "CScriptActionSetQuestState",
            {ScriptLuaConstructor<CScriptActionSetQuestState, Text, Text, Byte, Integer>()}),
        ScriptLuaClass<CScriptActionGiveAvatarXP, CScriptAction>(
            "ScriptActionGiveAvatarXP", {ScriptLuaConstructor<CScriptActionGiveAvatarXP, Text, Integer>()}),
        ScriptLuaClass<CScriptActionPlayerAddMoney, CScriptAction>(
            "CScriptActionPlayerAddMoney",
            {ScriptLuaConstructor<CScriptActionPlayerAddMoney, Text, Integer>()}),
        ScriptLuaClass<CScriptActionPlayerSubMoney, CScriptAction>(
            "CScriptActionPlayerSubMoney",
            {ScriptLuaConstructor<CScriptActionPlayerSubMoney, Text, Integer>()}),
        ScriptLuaClass<CScriptActionPlayerAddCP, CScriptAction>(
            "CScriptActionPlayerAddCP", {ScriptLuaConstructor<CScriptActionPlayerAddCP, Text, Text>()}),
        ScriptLuaClass<CScriptActionPlayerTransferGood, CScriptAction>(
            "CScriptActionPlayerTransferGood",
            {ScriptLuaConstructor<CScriptActionPlayerTransferGood, Text, Integer, Integer>()},
            {{"Stone", CScriptActionGoodTransfer::Stone},
             {"Silver", CScriptActionGoodTransfer::Silver},
             {"Lenya", CScriptActionGoodTransfer::Lenya}}),
        ScriptLuaClass<CScriptActionStringVariableSet, CScriptAction>(
            "CScriptActionStringVariableSet",
            {ScriptLuaConstructor<CScriptActionStringVariableSet, Text, Text, Text>(),
             ScriptLuaConstructor<CScriptActionStringVariableSet, Text, Text>()}),
        ScriptLuaClass<CScriptActionAddSpellAvatar, CScriptAction>(
            "CScriptActionGiveAvatarSpell",
            {ScriptLuaConstructor<CScriptActionAddSpellAvatar, Text, Integer>()}),
        // AI, player and team actions.
        ScriptLuaClass<CScriptActionPlayerTakeItem, CScriptAction>(
            "CScriptActionPlayerTakeItem",
            {ScriptLuaConstructor<CScriptActionPlayerTakeItem, Text, Integer, Integer, Word>()}),
        ScriptLuaClass<CScriptActionPlayerGiveItem, CScriptAction>(
            "CScriptActionPlayerGiveItem",
            {ScriptLuaConstructor<CScriptActionPlayerGiveItem, Text, Integer, Integer, Word>()},
            {{"Equipment", CScriptActionPlayerGiveItem::Equipment},
             {"Generic", CScriptActionPlayerGiveItem::Generic},
             {"Misc", CScriptActionPlayerGiveItem::Misc}}),
        ScriptLuaClass<CScriptActionTransferPlayerkit, CScriptAction>(
            "CScriptActionTransferPlayerkit", {ScriptLuaConstructor<CScriptActionTransferPlayerkit, Text, Text>()}),
        ScriptLuaClass<CScriptActionActivateClan, CScriptAction>(
            "CScriptActionActivateClan", {ScriptLuaConstructor<CScriptActionActivateClan, Text>()}),
        // Figure, combat and command actions.
        ScriptLuaClass<CScriptActionAttack, CScriptAction>(
            "CScriptActionAttack", {ScriptLuaConstructor<CScriptActionAttack, Text, Text, Integer>()}),
        ScriptLuaClass<CScriptActionFigureCastSpell, CScriptAction>(
            "CScriptActionFigureCastSpell",
            {ScriptLuaConstructor<CScriptActionFigureCastSpell, Text, Integer, Float, Text, Float, Float>(),
             ScriptLuaConstructor<CScriptActionFigureCastSpell, Integer, Float, Text, Text, Float, Float>()}),
        ScriptLuaClass<CScriptActionFigureTeleport, CScriptAction>(
            "CScriptActionFigureTeleport",
            {ScriptLuaConstructor<CScriptActionFigureTeleport, Text, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptActionFigureTeleport, Text, Text, Integer>()}),
        ScriptLuaClass<CScriptActionFigureChangePlayer, CScriptAction>(
            "CScriptActionFigureChangePlayer", {ScriptLuaConstructor<CScriptActionFigureChangePlayer, Text, Text>()}),
        ScriptLuaClass<CScriptActionFigureStopJob, CScriptAction>(
            "CScriptActionFigureStopJob", {ScriptLuaConstructor<CScriptActionFigureStopJob, Text>()}),
        ScriptLuaClass<CScriptActionHealthCompare, CScriptAction>(
            "CScriptActionHealthCompare", {ScriptLuaConstructor<CScriptActionHealthCompare, Text>()}),
        ScriptLuaClass<CScriptActionAvatarKill, CScriptAction>(
            "CScriptActionAvatarKill", {ScriptLuaConstructor<CScriptActionAvatarKill, Text, Text>()}),
        ScriptLuaClass<CScriptActionFigureKill, CScriptAction>(
            "CScriptActionFigureKill", {ScriptLuaConstructor<CScriptActionFigureKill, Text>()}),
        ScriptLuaClass<CScriptActionFigureVanish, CScriptAction>(
            "CScriptActionFigureVanish", {ScriptLuaConstructor<CScriptActionFigureVanish, Text>()}),
        ScriptLuaClass<CScriptActionHoldPosition, CScriptAction>(
            "CScriptActionHoldPosition", {ScriptLuaConstructor<CScriptActionHoldPosition, Text>()}),
        ScriptLuaClass<CScriptActionFigureLookAt, CScriptAction>(
            "CScriptActionFigureLookAt", {ScriptLuaConstructor<CScriptActionFigureLookAt, Text, Text>(),
                                          ScriptLuaConstructor<CScriptActionFigureLookAt, Text, Float>()}),
        ScriptLuaClass<CScriptActionCommandGoto, CScriptAction>(
            "CScriptActionCommandGoto",
            {ScriptLuaConstructor<CScriptActionCommandGoto, Text, Byte, Integer, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptActionCommandGoto, Text, Text, Byte, Integer, Integer>()},
            {{"Normal", CScriptActionCommandGoto::Normal},
             {"Force", CScriptActionCommandGoto::Force},
             {"Crusade", CScriptActionCommandGoto::Crusade},
             {"Scout", CScriptActionCommandGoto::Scout},
             {"Patrol", CScriptActionCommandGoto::Patrol}},
            &ScriptActionCommandGotoDeclare),
        // World-object and entity actions.
        ScriptLuaClass<CScriptActionPlaceObject, CScriptAction>(
            "CScriptActionPlaceObject",
            {ScriptLuaConstructor<CScriptActionPlaceObject, Integer, Float, Float, Float, Text>(),
             ScriptLuaConstructor<CScriptActionPlaceObject, Integer, Text, Float, Text>()}),
        ScriptLuaClass<CScriptActionChangeObject, CScriptAction>(
            "CScriptActionChangeObject",
            {ScriptLuaConstructor<CScriptActionChangeObject, Text, Integer, Float, Float, Float>()}),
    };
    // Registers all rows at once and throws std::logic_error if one of the names is already a
    // global of the state, so a new row needs a name that no other group uses. The table is static
    // and shared by all states, a script-made host's included; it therefore holds only functions,
    // names and constants, nothing tied to one state.
    ScriptLuaCommitGroup(state, rows);
}
