#pragma once

struct lua_State;

// A set of classes and functions registered into a Lua state (CScriptLuaState::RegisterPackage).
class CLuaPackage {
public:
    virtual ~CLuaPackage() = default;
    virtual void Register(lua_State* state) = 0;
};
