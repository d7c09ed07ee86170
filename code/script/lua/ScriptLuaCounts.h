#pragma once

#include <string>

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
// Called before Lua gives the object up: a refused one stays with Lua.
void ScriptLuaCheckActionCount(const CScriptTransition& transition);
void ScriptLuaCheckConditionCount(const CScriptTransition& transition);
