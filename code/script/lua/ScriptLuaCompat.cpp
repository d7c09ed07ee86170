#include <cmath>
#include <cstring>

#include <lua.hpp>

#include "ScriptLuaHost.h"

// Lua 5.0 functions that 5.2 dropped. The implicit `arg` table of 5.0's vararg functions cannot be given by a
// library: such scripts need `...` or `{...}`.

namespace {

// table.getn(t): the field n when it is a number, else the border #t, both read raw as 5.0 reads them (no
// __index or __len runs), the search paid for.
int ScriptLuaTableGetn(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    lua_pushliteral(state, "n");
    lua_rawget(state, 1);
    if (lua_type(state, -1) == LUA_TNUMBER) return 1;
    lua_pushinteger(state, lua_Integer(ScriptLuaTableLength(state, 1, true)));
    return 1;
}

int ScriptLuaMathMod(lua_State* state) {
    lua_pushnumber(state, std::fmod(luaL_checknumber(state, 1), luaL_checknumber(state, 2)));
    return 1;
}

// The function a getfenv or setfenv argument names: a function, or a call level (1 = the caller).
void ScriptLuaPushFenvTarget(lua_State* state) {
    if (lua_isfunction(state, 1)) {
        lua_pushvalue(state, 1);
        return;
    }
    const int level = luaL_optint(state, 1, 1);
    lua_Debug ar;
    if (level < 0 || !lua_getstack(state, level, &ar)) luaL_argerror(state, 1, "invalid level");
    lua_getinfo(state, "f", &ar);
}

// The upvalue number of the function's _ENV, 0 when it has none (C functions, functions using no global).
int ScriptLuaEnvUpvalue(lua_State* state, int function) {
    for (int i = 1;; ++i) {
        const char* name = lua_getupvalue(state, function, i);
        if (!name) return 0;
        lua_pop(state, 1);
        if (std::strcmp(name, "_ENV") == 0) return i;
    }
}

int ScriptLuaGetfenv(lua_State* state) {
    if (lua_type(state, 1) == LUA_TNUMBER && lua_tointeger(state, 1) == 0) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        return 1;
    }
    ScriptLuaPushFenvTarget(state);
    const int function = lua_gettop(state);
    const int env = lua_iscfunction(state, function) ? 0 : ScriptLuaEnvUpvalue(state, function);
    if (env == 0)
        lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    else
        lua_getupvalue(state, function, env);
    return 1;
}

// setfenv(f, t): gives f an _ENV of its own, so the functions that shared f's _ENV keep theirs.
int ScriptLuaSetfenv(lua_State* state) {
    luaL_checktype(state, 2, LUA_TTABLE);
    if (lua_type(state, 1) == LUA_TNUMBER && lua_tointeger(state, 1) == 0)
        return luaL_error(state, "'setfenv' cannot change the global environment");
    ScriptLuaPushFenvTarget(state);
    const int function = lua_gettop(state);
    const int env = lua_iscfunction(state, function) ? 0 : ScriptLuaEnvUpvalue(state, function);
    if (env == 0) return luaL_error(state, "'setfenv' cannot change environment of given object");
    // A fresh closure whose one upvalue holds the table; f's _ENV is then joined to that upvalue.
    luaL_loadstring(state, "local e = ... return function() return e end");
    lua_pushvalue(state, 2);
    lua_call(state, 1, 1);
    lua_upvaluejoin(state, function, env, -1, 1);
    lua_pop(state, 1);
    return 1;
}

}  // namespace

void ScriptLuaOpenCompat(lua_State* state) {
    lua_getglobal(state, LUA_TABLIBNAME);
    lua_pushcfunction(state, &ScriptLuaTableGetn);
    lua_setfield(state, -2, "getn");
    lua_pop(state, 1);

    lua_getglobal(state, LUA_MATHLIBNAME);
    lua_pushcfunction(state, &ScriptLuaMathMod);
    lua_setfield(state, -2, "mod");
    lua_pop(state, 1);

    lua_getglobal(state, LUA_STRLIBNAME);
    lua_getfield(state, -1, "gmatch");
    lua_setfield(state, -2, "gfind");
    lua_pop(state, 1);

    lua_register(state, "getfenv", &ScriptLuaGetfenv);
    lua_register(state, "setfenv", &ScriptLuaSetfenv);
}
