#pragma once

// A Lua state with every script class registered as the host does it, and the action a Lua expression builds.
// Includes luabind (through the binder): only the Lua tests include it.

#include <string>

#include "LuaPackage.h"
#include "ScriptAction.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"
#include "ScriptLuaState.h"

// The base conditions, then the four registration groups (without the host's own classes).
class CScriptTestLuaPackage : public CLuaPackage {
public:
    void Register(lua_State* state) override {
        CScriptLuaPackage::RegisterBaseConditions(state);
        CScriptLuaPackage::RegisterConditions(state);
        CScriptLuaPackage::RegisterActions1(state);
        CScriptLuaPackage::RegisterActions2(state);
        CScriptLuaPackage::RegisterActions3(state);
    }
};

// The action that `code` (a Lua expression, then any statements on `made`) builds; Lua keeps it in the global
// "made" until the next call.
inline CScriptAction& ScriptTestLuaAction(CScriptLuaState& lua, const std::string& code) {
    lua.RunString("made = " + code);
    lua_State* state = lua.GetLuaState();
    lua_getglobal(state, "made");
    auto* action = luabind::object_cast<CScriptAction*>(luabind::object(luabind::from_stack(state, -1)));
    lua_pop(state, 1);
    return *action;
}

class CScriptTestLua {
public:
    CScriptTestLua() { m_Lua.RegisterPackage(m_Package); }
    CScriptLuaState& Lua() { return m_Lua; }
    lua_State* State() { return m_Lua.GetLuaState(); }
    CScriptAction& Made(const std::string& code) { return ScriptTestLuaAction(m_Lua, code); }

private:
    CScriptTestLuaPackage m_Package;
    CScriptLuaState m_Lua;
};
