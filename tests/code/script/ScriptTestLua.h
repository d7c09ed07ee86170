#pragma once

#include <string>

#include "ScriptAction.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"
#include "ScriptLuaState.h"

// The condition and action groups, as the script package registers them (without the host's own classes).
class CScriptTestGroupsPackage : public CLuaPackage {
public:
    void Register(lua_State* state) override {
        CScriptLuaPackage::RegisterBaseConditions(state);
        CScriptLuaPackage::RegisterConditions(state);
        CScriptLuaPackage::RegisterActions1(state);
        CScriptLuaPackage::RegisterActions2(state);
        CScriptLuaPackage::RegisterActions3(state);
    }
};

// The action that `code` (a Lua expression, then any statements on `made`) builds; the Lua object keeps it.
inline CScriptAction& ScriptTestLuaAction(CScriptLuaState& lua, const std::string& code) {
    lua.RunString("made = " + code);
    lua_State* state = lua.GetLuaState();
    lua_getglobal(state, "made");
    auto* action = luabind::object_cast<CScriptAction*>(luabind::object(luabind::from_stack(state, -1)));
    lua_pop(state, 1);
    return *action;
}
