#pragma once

// A Lua state with every script class registered as the host does it, and the action a Lua expression builds.
// Includes luabind (through the binder): only the Lua tests include it.

#include <string>

#include "LuaPackage.h"
#include "ScriptAction.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"
#include "ScriptLuaState.h"

// The base conditions, then the four registration groups.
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

class CScriptTestLua {
public:
    CScriptTestLua() { m_Lua.RegisterPackage(m_Package); }
    CScriptLuaState& Lua() { return m_Lua; }
    lua_State* State() { return m_Lua.GetLuaState(); }
    // The action `code` builds; Lua keeps it in the global "made" until the next call.
    CScriptAction& Made(const std::string& code) {
        m_Lua.RunString("made = " + code);
        lua_State* L = m_Lua.GetLuaState();
        lua_getglobal(L, "made");
        auto* action = luabind::object_cast<CScriptAction*>(luabind::object(luabind::from_stack(L, -1)));
        lua_pop(L, 1);
        return *action;
    }

private:
    CScriptTestLuaPackage m_Package;
    CScriptLuaState m_Lua;
};
