#include <exception>
#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <string>

#include "ScriptConditionsValue.h"
#include "ScriptLuaConvert.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"

namespace {
// The global function called with `argument` and its numeric result truncated; luabind's errors pass through.
template <class Argument>
std::int32_t ScriptLuaCallNumber(lua_State* state, const char* function, const Argument& argument) {
    return ScriptLuaToInteger(luabind::call_function<double>(state, function, argument));
}

std::int32_t ScriptLuaCallNumber(lua_State* state, const char* function) {
    return ScriptLuaToInteger(luabind::call_function<double>(state, function));
}

// What a failed call left on the stack: the error message on top, or nothing for a result of the wrong kind.
std::string ScriptLuaCallMessage(lua_State* state, int top, const std::exception& error) {
    if (lua_gettop(state) > top && lua_type(state, -1) == LUA_TSTRING) return lua_tostring(state, -1);
    return error.what();
}
}  // namespace

void CScriptConditionTestLuaFunction::Update() {
    // A restored condition knows neither its function nor its mode: a closed gate.
    if (m_Restored) {
        SetValue(0);
        return;
    }
    CScriptMain* host = CScriptMain::Get();
    if (!host) return;
    lua_State* state = host->GetLuaState().GetLuaState();
    const int top = lua_gettop(state);
    try {
        switch (m_FunctionMode) {
            case 0:
            case 3:
                SetValue(1);
                break;
            case 1:
                SetValue(ScriptLuaCallNumber(state, m_Function.c_str(), m_Function));
                break;
            case 2:
                ScriptLuaCallNumber(state, "ForAllFigures");
                SetValue(1);
                break;
            case 4:
                for (std::uint32_t i = 0; i < kForEachFigureCalls; ++i)
                    ScriptLuaCallNumber(state, "ForEachFigure", i);
                SetValue(1);
                break;
            default:
                break;
        }
    } catch (const luabind::cast_failed&) {
        ScriptLogWriteLine("TestLuaFunction '" + m_Function + "': the result is not a number");
        lua_settop(state, top);
        SetValue(0);
    } catch (const luabind::error& error) {
        // The step loop catches nothing: a script's fault must not leave the transition check.
        ScriptLogWriteLine("TestLuaFunction '" + m_Function +
                               "': " + ScriptLuaCallMessage(state, top, error));
        lua_settop(state, top);
        SetValue(0);
    }
}
