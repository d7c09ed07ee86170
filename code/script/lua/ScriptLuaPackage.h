#pragma once

#include "LuaPackage.h"

class CScriptMain;

// The script system's registration package. Register opens the debug, io and os libraries, then registers the
// state machine and host classes, the base conditions, the four groups RegisterConditions, RegisterActions1,
// RegisterActions2, RegisterActions3 in this order (CScriptAction, registered by RegisterActions1, must precede
// the classes derived from it), and sets the global "ScriptMain" to the host. Each group throws
// std::logic_error when one of its Lua names is already a global of the state.
class CScriptLuaPackage : public CLuaPackage {
public:
    // `host` is the script host whose state the package fills (not owned).
    explicit CScriptLuaPackage(CScriptMain* host) : m_Host(host) {}

    void Register(lua_State* state) override;

    // CScriptTransition, CScriptState, CScriptStateMachine and CScriptMain with its constants.
    static void RegisterMachineClasses(lua_State* state);
    // The condition classes the host's own registration binds: the bases and composites, and each range,
    // entity, quest and game-state condition when it is built.
    static void RegisterBaseConditions(lua_State* state);

    static void RegisterConditions(lua_State* state);
    static void RegisterActions1(lua_State* state);
    static void RegisterActions2(lua_State* state);
    static void RegisterActions3(lua_State* state);

    CScriptMain* GetHost() const { return m_Host; }

private:
    CScriptMain* m_Host;
};
