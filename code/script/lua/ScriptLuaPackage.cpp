#include "ScriptLuaPackage.h"

#include <stdexcept>
#include <string>

#include <luabind/adopt_policy.hpp>
#include <luabind/object.hpp>

#include "ScriptAction.h"
#include "ScriptCondition.h"
#include "ScriptConditionsDialog.h"
#include "ScriptConditionsRange.h"
#include "ScriptConditionsState.h"
#include "ScriptConditionsValue.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaHost.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

namespace {

// --- first group: state machines and the host ---

void ScriptLuaTransitionAddAction(CScriptTransition& transition, CScriptAction* action) {
    if (!action) throw std::invalid_argument("CScriptTransition::AddAction: no action");
    transition.AddAction(std::unique_ptr<CScriptAction>(action));
}

void ScriptLuaTransitionAddCondition(CScriptTransition& transition, CScriptCondition* condition) {
    if (!condition) throw std::invalid_argument("CScriptTransition::AddCondition: no condition");
    // A second owner would delete it a second time.
    if (condition->IsAdopted()) throw std::invalid_argument("CScriptTransition::AddCondition: the condition has an owner");
    condition->MarkAdopted();
    transition.AddCondition(std::unique_ptr<CScriptCondition>(condition));
}

std::string ScriptLuaTransitionToString(const CScriptTransition& transition) { return transition.GetName(); }

CScriptTransition* ScriptLuaStateAddTransition(CScriptState& state, const std::string& name, const CScriptState* target) {
    if (!target) throw std::invalid_argument("CScriptState::AddTransition: no target state");
    return state.AddTransition(name, *target);
}

std::string ScriptLuaStateToString(const CScriptState& state) { return state.GetName(); }

const char* ScriptLuaMachineToString(const CScriptStateMachine&) { return "ok"; }

void ScriptLuaMachineLog(CScriptStateMachine& machine, int flag) { machine.Log(flag); }

CScriptStateMachine* ScriptLuaHostCreateStateMachine(CScriptMain& host, const std::string& name, int logFlag) {
    return host.CreateStateMachine(name, logFlag);
}

void ScriptLuaHostAddVariable(CScriptMain& host, const std::string& name, int type, int value,
                              const std::string& text) {
    host.AddVariable(name, uint8_t(type), value, text);
}

uint32_t ScriptLuaHostGdRandom(CScriptMain& host, double minimum, double maximum) {
    return host.GdRandom(uint32_t(ScriptLuaToInteger(minimum)), uint32_t(ScriptLuaToInteger(maximum)));
}

// --- second group: the condition classes of the first registration part ---

const char* ScriptLuaConditionToString(const CScriptCondition&) { return "ok"; }

luabind::scope ScriptLuaConditionDeclare(const SScriptLuaClassRow& row) {
    return luabind::class_<CScriptCondition>(row.luaName)
        .def("ModeTypeSet", &CScriptCondition::ModeTypeSet)
        .def("__tostring", &ScriptLuaConditionToString);
}

void ScriptLuaDelayedSetInterval(CScriptDelayedCondition& condition, double interval) {
    condition.SetUpdateInterval(uint32_t(ScriptLuaToInteger(interval)));
}

luabind::scope ScriptLuaDelayedDeclare(const SScriptLuaClassRow& row) {
    return luabind::class_<CScriptDelayedCondition, luabind::bases<CScriptCondition>>(row.luaName)
        .def("SetUpdateInterval", &ScriptLuaDelayedSetInterval);
}

}  // namespace

void CScriptLuaPackage::RegisterMachineClasses(lua_State* state) {
    using luabind::adopt;
    luabind::module(state)[luabind::class_<CScriptTransition>("CScriptTransition")
                               .def("AddAction", &ScriptLuaTransitionAddAction, adopt(_2))
                               .def("AddCondition", &ScriptLuaTransitionAddCondition, adopt(_2))
                               .def("__tostring", &ScriptLuaTransitionToString)];
    luabind::module(state)[luabind::class_<CScriptState>("CScriptState")
                               .def("AddTransition", &ScriptLuaStateAddTransition)
                               .def("__tostring", &ScriptLuaStateToString)];
    luabind::module(state)[luabind::class_<CScriptStateMachine>("CScriptStateMachine")
                               .def("__tostring", &ScriptLuaMachineToString)
                               .def("AddState", &CScriptStateMachine::AddState)
                               .def("Log", &ScriptLuaMachineLog)];
    // The constructor makes a second host owned by Lua; the scripts use the global ScriptMain.
    luabind::class_<CScriptMain> host("CScriptMain");
    host.def(luabind::constructor<>())
        .def("CreateStateMachine", &ScriptLuaHostCreateStateMachine)
        .def("AddVariable", &ScriptLuaHostAddVariable)
        .def("AddIntVariable", &CScriptMain::AddIntVariable)
        .def("AddStringVariable", &CScriptMain::AddStringVariable)
        .def("AddVariableMask", &CScriptMain::AddVariableMask)
        .def("ClearVariableMask", &CScriptMain::ClearVariableMask)
        .def("ShowMessage", &CScriptMain::ShowMessage)
        .def("AvatarIsFemale", &CScriptMain::AvatarIsFemale)
        .def("BuildDiagFilename", &CScriptMain::BuildDiagFilename)
        .def("GdRandom", &ScriptLuaHostGdRandom)
        .def("GetEntityX", &CScriptMain::GetEntityX)
        .def("GetEntityY", &CScriptMain::GetEntityY)
        .def("GetEntityDirection", &CScriptMain::GetEntityDirection)
        .def("GetEntityLevel", &CScriptMain::GetEntityLevel)
        .def("IsSurianWithAvatar", &CScriptMain::IsSurianWithAvatar);
    for (const auto& [name, value] : {std::pair{"Plattform", 0}, {"Figure", 1}, {"Building", 2}, {"Object", 3}})
        host.add_static_constant(name, value);
    luabind::module(state)[host];
}

void CScriptLuaPackage::RegisterBaseConditions(lua_State* state) {
    using enum EScriptLuaArg;
    static const std::vector<SScriptLuaClassRow> rows = {
        {"CScriptCondition", &ScriptLuaConditionDeclare, &ScriptLuaAdopt<CScriptCondition>,
         {ScriptLuaConstructor<CScriptCondition, Integer>()}, {}},
        {"CScriptConditionNOT", &ScriptLuaDeclare<CScriptConditionNOT, CScriptCondition>,
         &ScriptLuaAdopt<CScriptConditionNOT>, {ScriptLuaConstructor<CScriptConditionNOT, Condition>()}, {}},
        ScriptLuaClass<CScriptConditionAND, CScriptCondition>(
            "CScriptConditionAND", {ScriptLuaConstructor<CScriptConditionAND, Condition, Condition>()}),
        ScriptLuaClass<CScriptConditionOR, CScriptCondition>(
            "CScriptConditionOR", {ScriptLuaConstructor<CScriptConditionOR, Condition, Condition>()}),
        {"CScriptDelayedCondition", &ScriptLuaDelayedDeclare, &ScriptLuaAdopt<CScriptDelayedCondition>,
         {ScriptLuaConstructor<CScriptDelayedCondition, Integer>()}, {}},
        ScriptLuaClass<CScriptConditionScriptTagInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionScriptTagInCircleRange",
            {ScriptLuaConstructor<CScriptConditionScriptTagInCircleRange, Text, Text>(),
             ScriptLuaConstructor<CScriptConditionScriptTagInCircleRange, Text, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptConditionScriptTagInCircleRange, Text, Text, Float>()}),
        ScriptLuaClass<CScriptConditionAnyFigureInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionAnyFigureInCircleRange",
            {ScriptLuaConstructor<CScriptConditionAnyFigureInCircleRange, Float, Float, Float>()}),
        ScriptLuaClass<CScriptConditionScriptTagInRectRange, CScriptDelayedCondition>(
            "CScriptConditionScriptTagInRectRange",
            {ScriptLuaConstructor<CScriptConditionScriptTagInRectRange, Text, Float, Float, Float, Float>()}),
        ScriptLuaClass<CScriptConditionRaceInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionRaceInCircleRange",
            {ScriptLuaConstructor<CScriptConditionRaceInCircleRange, Byte, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptConditionRaceInCircleRange, Byte, Float, Text>()}),
        ScriptLuaClass<CScriptConditionTeamInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionTeamInCircleRange",
            {ScriptLuaConstructor<CScriptConditionTeamInCircleRange, Text, Float, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptConditionTeamInCircleRange, Text, Float, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionValue, CScriptCondition>(
            "CScriptConditionValue",
            {ScriptLuaConstructor<CScriptConditionValue, Text, Text, Integer, Byte>(),
             ScriptLuaConstructor<CScriptConditionValue, Text, Text, Text, Text, Byte>()},
            {{"More", CScriptConditionValue::More},
             {"Less", CScriptConditionValue::Less},
             {"Equal", CScriptConditionValue::Equal}}),
        ScriptLuaClass<CScriptConditionTimeElapsed, CScriptCondition>(
            "CScriptConditionTimeElapsed", {ScriptLuaConstructor<CScriptConditionTimeElapsed, Text, Integer>(),
                                            ScriptLuaConstructor<CScriptConditionTimeElapsed, Text, Integer, Text>()}),
        ScriptLuaClass<CScriptConditionScriptTagAlive, CScriptCondition>(
            "CScriptConditionScriptTagAlive", {ScriptLuaConstructor<CScriptConditionScriptTagAlive, Text>()}),
        ScriptLuaClass<CScriptConditionScriptTagAvatarAlive, CScriptCondition>(
            "CScriptConditionScriptTagAvatarAlive",
            {ScriptLuaConstructor<CScriptConditionScriptTagAvatarAlive, Text>()}),
        ScriptLuaClass<CScriptConditionFigureHasJob, CScriptCondition>(
            "CScriptConditionFigureHasJob", {ScriptLuaConstructor<CScriptConditionFigureHasJob, Text, Byte>()},
            {{"Idle", CScriptConditionFigureHasJob::Idle}, {"CollectSilver", CScriptConditionFigureHasJob::CollectSilver}}),
        ScriptLuaClass<CScriptConditionScriptTagHasHate, CScriptCondition>(
            "CScriptConditionScriptTagHasHate", {ScriptLuaConstructor<CScriptConditionScriptTagHasHate, Text>()}),
        ScriptLuaClass<CScriptConditionScriptTagIsFighting, CScriptCondition>(
            "CScriptConditionScriptTagIsFighting",
            {ScriptLuaConstructor<CScriptConditionScriptTagIsFighting, Text>()}),
        ScriptLuaClass<CScriptConditionHasManaHealth, CScriptCondition>(
            "CScriptConditionHasManaHealth", {ScriptLuaConstructor<CScriptConditionHasManaHealth, Text, Byte, Byte>()},
            {{"Health", 0}, {"Mana", 1}}),
        ScriptLuaClass<CScriptConditionPlayerFigureCount, CScriptCondition>(
            "CScriptConditionPlayerFigureCount",
            {ScriptLuaConstructor<CScriptConditionPlayerFigureCount, Text, Byte>(),
             ScriptLuaConstructor<CScriptConditionPlayerFigureCount, Text, Byte, Integer>(),
             ScriptLuaConstructor<CScriptConditionPlayerFigureCount, Text, Byte, Integer, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerBuildingCount, CScriptCondition>(
            "CScriptConditionPlayerBuildingCount",
            {ScriptLuaConstructor<CScriptConditionPlayerBuildingCount, Text, Byte, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerUnitExists, CScriptCondition>(
            "CScriptConditionPlayerUnitExists",
            {ScriptLuaConstructor<CScriptConditionPlayerUnitExists, Text, Integer, Byte>()}),
        ScriptLuaClass<CScriptConditionCutSceneSayEnded, CScriptCondition>(
            "CScriptConditionCutSceneSayEnded", {ScriptLuaConstructor<CScriptConditionCutSceneSayEnded>()}),
        ScriptLuaClass<CScriptConditionQuestState, CScriptCondition>(
            "CScriptConditionQuestState", {ScriptLuaConstructor<CScriptConditionQuestState, Text, Text, Byte>()},
            {{"None", CScriptConditionQuestState::None},
             {"InProgress", CScriptConditionQuestState::InProgress},
             {"StateSolved", CScriptConditionQuestState::StateSolved},
             {"SolveInActive", CScriptConditionQuestState::SolveInActive},
             {"Known", CScriptConditionQuestState::Known}}),
        ScriptLuaClass<CScriptConditionPlayerInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionPlayerInCircleRange",
            {ScriptLuaConstructor<CScriptConditionPlayerInCircleRange, Text, Float, Float, Float, Integer>(),
             ScriptLuaConstructor<CScriptConditionPlayerInCircleRange, Text, Float, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionUnitInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionUnitInCircleRange",
            {ScriptLuaConstructor<CScriptConditionUnitInCircleRange, Integer, Integer, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptConditionUnitInCircleRange, Text, Integer, Integer, Float, Float, Float>(),
             ScriptLuaConstructor<CScriptConditionUnitInCircleRange, Integer, Integer, Float, Text>(),
             ScriptLuaConstructor<CScriptConditionUnitInCircleRange, Text, Integer, Integer, Float, Text>()}),
        ScriptLuaClass<CScriptConditionPlayerHasMoney, CScriptCondition>(
            "CScriptConditionPlayerHasMoney", {ScriptLuaConstructor<CScriptConditionPlayerHasMoney, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerHasGood, CScriptCondition>(
            "CScriptConditionPlayerHasGood",
            {ScriptLuaConstructor<CScriptConditionPlayerHasGood, Text, Integer, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerBuildingExists, CScriptCondition>(
            "CScriptConditionPlayerBuildingExists",
            {ScriptLuaConstructor<CScriptConditionPlayerBuildingExists, Text, Integer, Integer, Byte, Integer>(),
             ScriptLuaConstructor<CScriptConditionPlayerBuildingExists, Text, Integer, Integer, Integer, Byte,
                                  Integer>()}),
        ScriptLuaClass<CScriptConditionFigureSpellActive, CScriptCondition>(
            "CScriptConditionFigureSpellActive",
            {ScriptLuaConstructor<CScriptConditionFigureSpellActive, Text, Integer>()},
            {{"Heal", 2}, {"Pain", 11}, {"Flash", 13}, {"Meditate", 16}, {"AreaShield", 19}, {"DivineBolt", 21},
             {"Benefaction", 23}, {"FireBall", 25}, {"LifeTap", 33}, {"Hallow", 34}, {"Shock", 35}, {"FireDOT", 36}}),
        ScriptLuaClass<CScriptConditionVisualTimerActive, CScriptCondition>(
            "CScriptConditionVisualTimerActive", {ScriptLuaConstructor<CScriptConditionVisualTimerActive>()}),
        ScriptLuaClass<CScriptConditionPlayerHasItem, CScriptCondition>(
            "CScriptConditionPlayerHasItem",
            {ScriptLuaConstructor<CScriptConditionPlayerHasItem, Text, Integer, Integer, Word, Integer, Integer>()}),
        ScriptLuaClass<CScriptConditionPlayerBuildingInCircleRange, CScriptDelayedCondition>(
            "CScriptConditionPlayerBuildingInCircleRange",
            {ScriptLuaConstructor<CScriptConditionPlayerBuildingInCircleRange, Text, Integer, Integer, Float, Float,
                                  Float>(),
             ScriptLuaConstructor<CScriptConditionPlayerBuildingInCircleRange, Text, Integer, Integer, Float, Text>()}),
        ScriptLuaClass<CScriptConditionDialogSelected, CScriptCondition>(
            "CScriptConditionDialogSelected",
            {ScriptLuaConstructor<CScriptConditionDialogSelected, Text, Text, Integer>()}),
        ScriptLuaClass<CScriptConditionDialogStarted, CScriptCondition>(
            "CScriptConditionDialogStarted", {ScriptLuaConstructor<CScriptConditionDialogStarted, Text, Text>()}),
        ScriptLuaClass<CScriptConditionDialogStopped, CScriptCondition>(
            "CScriptConditionDialogStopped", {ScriptLuaConstructor<CScriptConditionDialogStopped, Text, Text>()}),
        ScriptLuaClass<CScriptConditionLeverState, CScriptCondition>(
            "CScriptConditionLeverState", {ScriptLuaConstructor<CScriptConditionLeverState, Text, Integer>()}),
    };
    ScriptLuaCommitGroup(state, rows);
}

void CScriptLuaPackage::Register(lua_State* state) {
    // debug and os in their safe form (traceback; the clock and the date); io, package (require, loadlib) and
    // bit32 stay closed.
    ScriptLuaOpenScriptLibraries(state);
    RegisterMachineClasses(state);
    RegisterBaseConditions(state);
    RegisterConditions(state);
    RegisterActions1(state);
    RegisterActions2(state);
    RegisterActions3(state);
    // Not owned by Lua: the host outlives its state.
    luabind::globals(state)["ScriptMain"] = m_Host;
}
