/*
 * Tests whether one more entry fits before a script adds it, reading the current size from the
 * owner and changing nothing. Each check returns silently when there is room and otherwise ends in
 * the shared thrower, so the caller must run it before the insertion and let the exception pass.
 */
#include "ScriptLuaCounts.h"

#include "ScriptLuaHost.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

namespace {
[[noreturn]] void ScriptLuaRefuseCount(const char* who, const char* what) {
    throw CScriptLuaRefused(std::string(who) + ": a save game counts at most " +
                            std::to_string(kScriptSavedCountLimit) + " " + what);
}
}  // namespace

void ScriptLuaCheckMachineCount(const CScriptMain& host, const std::string& name) {
    // A machine of the same name is replaced; the patch script's place in the count is held while it ran.
    const auto& machines = host.GetStateMachines();
    // A replacement leaves the size as it was, so it passes even at the limit. With the patch flag
    // set, limit - 1 machines already count as the limit and a new name is refused; without it
    // that name is the last accepted.
    if (machines.count(name) || machines.size() + (host.GetPatchFlag() ? 1 : 0) < kScriptSavedCountLimit)
        return;
    ScriptLuaRefuseCount("CreateStateMachine", "state machines");
}

void ScriptLuaCheckVariableCount(CScriptMain& host, const std::string& name) {
    const CRPGScriptData& data = host.GetScriptData();
    // Setting a variable that exists needs no new room, so it passes even when the data is full.
    if (data.GetVariable(name) || data.HasRoomForVariable()) return;
    ScriptLuaRefuseCount("AddVariable", "script variables");
}

void ScriptLuaCheckStateCount(const CScriptStateMachine& machine) {
    // The test is strict: at limit - 1 states one more is accepted, at the limit it is refused.
    if (machine.GetStates().size() < kScriptSavedCountLimit) return;
    ScriptLuaRefuseCount("CScriptStateMachine::AddState", "states of a machine");
}

void ScriptLuaCheckTransitionCount(const CScriptState& state) {
    if (state.GetTransitions().size() < kScriptSavedCountLimit) return;
    ScriptLuaRefuseCount("CScriptState::AddTransition", "transitions of a state");
}

void ScriptLuaCheckActionCount(const CScriptTransition& transition) {
    if (transition.GetActions().size() < kScriptSavedCountLimit) return;
    ScriptLuaRefuseCount("CScriptTransition::AddAction", "actions of a transition");
}

// Conditions are counted apart from actions, so a transition full of actions still takes
// conditions.
void ScriptLuaCheckConditionCount(const CScriptTransition& transition) {
    if (transition.GetConditions().size() < kScriptSavedCountLimit) return;
    ScriptLuaRefuseCount("CScriptTransition::AddCondition", "conditions of a transition");
}
