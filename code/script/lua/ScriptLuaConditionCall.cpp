#include <algorithm>
#include <cstdio>
#include <lua.hpp>
#include <string>

#include "ScriptConditionsValue.h"
#include "ScriptLuaConvert.h"
#include "ScriptLuaHost.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

namespace {

// One update's calls, run inside one protected call: the look-up of the global, the arguments and the result
// checks can all raise (a metamethod, the budget, memory), and outside protection Lua would end the process.
struct SScriptLuaTestCall {
    const std::string* function = nullptr;
    std::uint32_t mode = 0;
    std::int32_t value = 0;
    // A failure that is no Lua error: the global is no function, or its result no number.
    char failure[96] = "";
};

// The global `name`, looked up raw: a script's metatable on _G runs nothing here.
bool ScriptLuaPushGlobalFunction(lua_State* state, const char* name, std::size_t length) {
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(state, name, length);
    lua_rawget(state, -2);
    lua_remove(state, -2);
    if (lua_isfunction(state, -1)) return true;
    lua_pop(state, 1);
    return false;
}

// Calls the global with the value on the stack top (or none) as its argument; its one result must be a number.
bool ScriptLuaCallForNumber(lua_State* state, SScriptLuaTestCall& call, const char* name, std::size_t length,
                            int arguments, lua_Number& result) {
    if (!ScriptLuaPushGlobalFunction(state, name, length)) {
        lua_pop(state, arguments);
        std::snprintf(call.failure, sizeof call.failure, "the global is not a function");
        return false;
    }
    lua_insert(state, -1 - arguments);
    lua_call(state, arguments, 1);
    if (lua_type(state, -1) != LUA_TNUMBER) {
        lua_pop(state, 1);
        std::snprintf(call.failure, sizeof call.failure, "the result is not a number");
        return false;
    }
    result = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return true;
}

int ScriptLuaTestCallBody(lua_State* state) {
    SScriptLuaTestCall& call = *static_cast<SScriptLuaTestCall*>(lua_touserdata(state, 1));
    lua_Number result = 0;
    switch (call.mode) {
        case 1:
            lua_pushlstring(state, call.function->data(), call.function->size());
            if (ScriptLuaCallForNumber(state, call, call.function->data(), call.function->size(), 1, result))
                call.value = ScriptLuaToInteger(result);
            break;
        case 2:
            if (ScriptLuaCallForNumber(state, call, "ForAllFigures", 13, 0, result)) call.value = 1;
            break;
        case 4:
            for (std::uint32_t i = 0; i < CScriptConditionTestLuaFunction::kForEachFigureCalls; ++i) {
                lua_pushnumber(state, lua_Number(i));
                if (!ScriptLuaCallForNumber(state, call, "ForEachFigure", 13, 1, result)) return 0;
            }
            call.value = 1;
            break;
        default:
            break;
    }
    return 0;
}

// The text of a failed call's error value, as much as the log's line can hold (the log cuts it there): the
// value may be as long as the script's cap.
std::string ScriptLuaErrorText(lua_State* state) {
    std::size_t length = 0;
    const char* text = lua_type(state, -1) == LUA_TSTRING || lua_type(state, -1) == LUA_TNUMBER
                           ? lua_tolstring(state, -1, &length)
                           : nullptr;
    if (!text) return std::string("(error object is a ") + luaL_typename(state, -1) + " value)";
    return std::string(text, std::min(length, kScriptLogLineBytes + 1));
}

}  // namespace

void CScriptConditionTestLuaFunction::Update() {
    // A restored condition knows neither its function nor its mode: a closed gate.
    if (m_Restored) {
        SetValue(0);
        return;
    }
    if (m_FunctionMode == 0 || m_FunctionMode == 3) {
        SetValue(1);
        return;
    }
    if (m_FunctionMode != 1 && m_FunctionMode != 2 && m_FunctionMode != 4) return;
    CScriptMain* host = CScriptMain::Get();
    if (!host) return;
    lua_State* state = host->GetLuaState().GetLuaState();
    const int top = lua_gettop(state);
    SScriptLuaTestCall call;
    call.function = &m_Function;
    call.mode = m_FunctionMode;
    // A failed call, a missing function or a result of the wrong kind reads false: the step loop catches
    // nothing, and a script's fault must not leave the transition check.
    std::string failure;
    if (!lua_checkstack(state, 4)) {
        failure = "stack overflow";
    } else {
        lua_pushcfunction(state, &ScriptLuaTestCallBody);
        lua_pushlightuserdata(state, &call);
        if (lua_pcall(state, 1, 0, 0) != LUA_OK) {
            // A number's text is made here, outside the protected call.
            const bool collecting = ScriptLuaHoldCollector(state);
            failure = ScriptLuaErrorText(state);
            lua_settop(state, top);
            ScriptLuaReleaseCollector(state, collecting);
        } else {
            failure = call.failure;
        }
    }
    lua_settop(state, top);
    if (failure.empty()) {
        SetValue(call.value);
        return;
    }
    ScriptLogWriteLine("TestLuaFunction '" + m_Function + "': " + failure);
    SetValue(0);
}
