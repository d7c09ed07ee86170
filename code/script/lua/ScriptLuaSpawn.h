#pragma once

// The Lua declaration of the spawn classes: their one method switches the spawn effect off. Includes luabind
// (through the binder): only the registration groups include it.

#include "ScriptAction.h"
#include "ScriptLuaBinder.h"

template <class T>
void ScriptLuaSpawnEffectDisable(lua_State* lua, T* action) {
    ScriptLuaLive<CScriptAction>(lua, action);
    action->SpawnEffectDisable();
}

template <class T>
luabind::scope ScriptLuaSpawnDeclare(const SScriptLuaClassRow& row) {
    luabind::class_<T, luabind::bases<CScriptAction>> declaration(row.luaName);
    ScriptLuaAddConstants(declaration, row);
    declaration.def("SpawnEffectDisable", &ScriptLuaSpawnEffectDisable<T>);
    return declaration;
}
