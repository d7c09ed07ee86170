#pragma once

#include "LuaPackage.h"

class CScriptMain;

// The script system's registration package. The four groups below put the condition and action classes into a
// state's globals and run in this order: RegisterConditions, RegisterActions1, RegisterActions2,
// RegisterActions3 (CScriptAction, registered by RegisterActions1, must precede the classes derived from it).
// Each throws std::logic_error when one of its Lua names is already a global of the state.
class CScriptLuaPackage : public CLuaPackage {
public:
    // `host` is the script host whose state the package fills (not owned).
    explicit CScriptLuaPackage(CScriptMain* host) : m_Host(host) {}

    // The four groups, in their order.
    void Register(lua_State* state) override;

    static void RegisterConditions(lua_State* state);
    static void RegisterActions1(lua_State* state);
    static void RegisterActions2(lua_State* state);
    static void RegisterActions3(lua_State* state);

    CScriptMain* GetHost() const { return m_Host; }

private:
    CScriptMain* m_Host;
};
