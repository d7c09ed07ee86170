// Work the Lua libraries do inside one C call, which runs no instruction the budget counts: the table
// library pays for the elements it moves, compares, joins, pushes and visits, string.byte for the values it
// pushes, and both answer as Lua's own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <lua.hpp>

#include "FsFileSystem.h"
#include "LuaException.h"
#include "ScriptLuaState.h"
#include "TestTempDir.h"

namespace {

class ScriptLuaLibraryWorkTest : public testing::Test {
protected:
    ~ScriptLuaLibraryWorkTest() override {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }

    // The message `code` fails with, or "" when it runs through.
    std::string Failure(const std::string& code) {
        try {
            lua.RunString(code);
        } catch (const CLuaException& e) {
            return e.GetMessageData();
        }
        return "";
    }
    // What `expression` gives, each value as tostring makes it, or the message it fails with: the same text
    // from the host's state and from a plain Lua state.
    static std::string Answer(lua_State* state, const std::string& expression) {
        const std::string code =
            "local r = table.pack(pcall(function() return " + expression +
            " end)) for i = 1, r.n do r[i] = tostring(r[i]) end return table.concat(r, ',')";
        if (luaL_loadstring(state, code.c_str()) != LUA_OK || lua_pcall(state, 0, 1, 0) != LUA_OK) {
            const std::string failure = lua_tostring(state, -1);
            lua_pop(state, 1);
            return "not run: " + failure;
        }
        std::string answer = lua_tostring(state, -1);
        lua_pop(state, 1);
        return answer;
    }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    CScriptLuaState lua;
};

constexpr const char* kBudget = "script stopped: more than 1000000 instructions in one call";

// Each call once did its work unseen by the budget: a loop of them ran for minutes inside a budget of a
// million instructions. Each loop now stops at the budget, within seconds.
TEST_F(ScriptLuaLibraryWorkTest, LibraryLoopsStopAtTheBudget) {
    lua.RunString(
        "T = {} for k = 1, 150000 do T[k] = k end\n"
        "A = 'a' for q = 1, 20 do A = A .. A end B = A:sub(1, -2) .. 'b'\n"
        "S = {} for k = 1, 100000 do S[k] = (k % 2 == 0) and A or B end\n"
        "N = {} for k = 1, 150000 do N[k] = (k * 7919) % 150001 end\n"
        "E = {} for k = 1, 150000 do E[k] = '' end");
    SScriptLuaLimits limits;
    limits.instructions = 1'000'000;
    lua.SetLimits(limits);
    const char* loops[] = {
        "while true do table.insert(T, 1, 0) table.remove(T, 1) end",
        "table.sort(S)",
        "table.sort(S, rawequal)",
        "while true do table.sort(N) end",
        "while true do table.concat(E) end",
        "while true do table.unpack(T, 1, 100000) end",
        "while true do unpack(T, 1, 100000) end",
        "while true do table.maxn(T) end",
        "while true do string.byte(A, 1, 100000) end",
        "while true do A:byte(-100000, -1) end",
    };
    for (const char* loop : loops) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(Failure(loop).find(kBudget), std::string::npos) << loop;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0)
            << loop;
    }
}

// The charged forms keep the libraries' results, orders and messages, arguments refused included.
TEST_F(ScriptLuaLibraryWorkTest, ChargedLibraryFunctionsAnswerAsLuasOwn) {
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    const std::string setUp =
        "function T() return {10, 20, 30, 40} end\n"
        "function show(t) return table.concat(t, ' ') end\n"
        "L = setmetatable({}, {__len = function() return 3 end})\n"
        "W = {5, 3, 'x', 1}";
    lua.RunString(setUp);
    ASSERT_EQ(luaL_dostring(plain, setUp.c_str()), LUA_OK);
    const char* expressions[] = {
        "(function() local t = T() table.insert(t, 1, 5) return show(t) end)()",
        "(function() local t = T() table.insert(t, 3, 5) return show(t) end)()",
        "(function() local t = T() table.insert(t, 5, 5) return show(t) end)()",
        "(function() local t = T() table.insert(t, 7) return show(t) end)()",
        "table.insert(T(), 6, 1)",
        "table.insert(T(), 0, 1)",
        "table.insert(T(), 1, 2, 3)",
        "table.insert(T())",
        "table.insert(nil, 1)",
        "table.insert(T(), 'x', 1)",
        "(function() local t = T() return table.remove(t, 1), show(t) end)()",
        "(function() local t = T() return table.remove(t), show(t) end)()",
        "(function() local t = T() return table.remove(t, 5), show(t) end)()",
        "(function() local t = {} return table.remove(t), #t end)()",
        "table.remove(T(), 6)",
        "table.remove(T(), -1)",
        "(function() table.insert(L, 1, 'a') return L[1], L[4] end)()",
        "(function() return table.remove(L, 1), L[3] end)()",
        "(function() local t = {3, 1, 2, 5, 4} table.sort(t) return show(t) end)()",
        "(function() local t = {'b', 'c', 'a'} table.sort(t, function(a, b) return a > b end) return show(t) "
        "end)()",
        "(function() local t = {3, 1, 2, 1, 3, 2} table.sort(t, function(a, b) return true end) return "
        "show(t) end)()",
        "(function() local t = {3, 1, 2} table.sort(t, math.max) return show(t) end)()",
        "(function() local t = {} for i = 1, 200 do t[i] = (i * 37) % 101 end table.sort(t) return show(t) "
        "end)()",
        "table.sort(W)",
        "table.sort(T(), 3)",
        "table.sort('x')",
        "table.concat(T(), ', ', 2, 3)",
        "table.concat(T(), 1)",
        "table.concat(T(), '', 4, 2)",
        "table.concat({1, {}, 3})",
        "table.concat(T(), nil, 3)",
        "table.concat(T(), {})",
        "table.unpack(T())",
        "table.unpack(T(), 2, 3)",
        "table.unpack(T(), -1, 1)",
        "table.unpack(T(), 3, 2)",
        "table.unpack(T(), 1, 1e8)",
        "unpack(T(), 2)",
        "table.unpack(L)",
        "table.maxn({1, 2, [7.5] = 1, x = 3, [-2] = 0})",
        "table.maxn({})",
        "table.maxn(1)",
        "string.byte('hello', 2, 4)",
        "('hello'):byte(-2)",
        "('hello'):byte(-2, -1)",
        "string.byte('hello')",
        "string.byte('hello', 0)",
        "string.byte('hello', 10)",
        "string.byte('hello', -100, 100)",
        "string.byte('h\\0\\255', 1, 3)",
        "string.byte('')",
        "string.byte(42, 1, 2)",
        "string.byte(nil)",
        "string.byte('abc', 'x')",
        "('abc'):byte({})",
        "select('#', string.byte(('a'):rep(1000), 1, -1))",
        "string.byte(('a'):rep(2^20), 1, -1)",
    };
    for (const char* expression : expressions)
        EXPECT_EQ(Answer(lua.GetLuaState(), expression), Answer(plain, expression)) << expression;
    lua_close(plain);
}

}  // namespace
