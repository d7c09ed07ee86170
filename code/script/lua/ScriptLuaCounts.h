#pragma once

#include <string>

class CScriptAction;
class CScriptCondition;
class CScriptMain;
class CScriptState;
class CScriptStateMachine;
class CScriptTransition;

// What a script adds, past the 16-bit counts of the save game (kScriptSavedCountLimit), is a Lua error
// (CScriptLuaRefused) that changes nothing, so every save game loads back whole. Called before the addition.
void ScriptLuaCheckMachineCount(const CScriptMain& host, const std::string& name);
void ScriptLuaCheckVariableCount(CScriptMain& host, const std::string& name);
void ScriptLuaCheckStateCount(const CScriptStateMachine& machine);
void ScriptLuaCheckTransitionCount(const CScriptState& state);
// Lua gave the object up when it was passed: a refused one stays with the transition, unused, until the
// transition goes (a condition another owner holds stays there).
void ScriptLuaCheckActionCount(CScriptTransition& transition, CScriptAction* action);
void ScriptLuaCheckConditionCount(CScriptTransition& transition, CScriptCondition* condition);
