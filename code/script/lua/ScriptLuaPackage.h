#pragma once

#include "LuaPackage.h"

// The script system's registration package. The four groups below put the condition and action classes into a
// state's globals and run in this order: RegisterConditions, RegisterActions1, RegisterActions2,
// RegisterActions3 (CScriptAction, registered by RegisterActions1, must precede the classes derived from it).
// Each throws std::logic_error when one of its Lua names is already a global of the state.
class CScriptLuaPackage : public CLuaPackage {
public:
    static void RegisterConditions(lua_State* state);
    static void RegisterActions1(lua_State* state);
    static void RegisterActions2(lua_State* state);
    static void RegisterActions3(lua_State* state);
};
