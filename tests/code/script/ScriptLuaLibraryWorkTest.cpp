// Work the Lua libraries do inside one C call, which runs no instruction the budget counts: the table
// library pays for the elements it moves, compares, joins, pushes and visits, string.byte for the values it
// pushes, and both answer as Lua's own.
#include <gtest/gtest.h>

#include <chrono>
#include <span>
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
    // Each expression answers in the host's state as in a plain Lua state (Lua's own libraries) after both
    // ran `setUp`.
    void ExpectPlainLuasAnswers(const std::string& setUp, std::span<const char* const> expressions) {
        lua_State* plain = luaL_newstate();
        luaL_openlibs(plain);
        lua.RunString(setUp);
        EXPECT_EQ(luaL_dostring(plain, setUp.c_str()), LUA_OK);
        for (const char* expression : expressions)
            EXPECT_EQ(Answer(lua.GetLuaState(), expression), Answer(plain, expression)) << expression;
        lua_close(plain);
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
        "E = {} for k = 1, 150000 do E[k] = '' end\n"
        "BIG = setmetatable({}, {__len = function() return 2147483647 end})\n"
        // A hole below the array part's full end and keys doubling from there past 2^30: Lua finds their
        // border by a scan from 1.
        "local function Scanned()\n"
        "  local t = {} for k = 1, 65536 do t[k] = true end t[65535] = nil\n"
        "  local j = 65537 while j <= 2147483647 do t[j] = true j = j * 2 end\n"
        "  return t\n"
        "end\n"
        "S1, S2, S3, S4, S5 = Scanned(), Scanned(), Scanned(), Scanned(), Scanned()\n"
        "S6, R1, R2 = Scanned(), setmetatable(Scanned(), {__len = rawlen}),\n"
        "  setmetatable(Scanned(), {__len = rawlen})\n"
        "C1, C2, C3 = Scanned(), Scanned(), Scanned()");
    // A C function as __len that scans and pays nothing itself, as the base library's rawlen once did.
    lua_State* state = lua.GetLuaState();
    lua_pushcfunction(state, [](lua_State* L) {
        lua_pushinteger(L, lua_Integer(lua_rawlen(L, 1)));
        return 1;
    });
    lua_setglobal(state, "unpaidrawlen");
    lua.RunString("for _, t in ipairs({C1, C2, C3}) do setmetatable(t, {__len = unpaidrawlen}) end");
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
        // Its middle element once overflowed (l + u) / 2: the comparisons run until the budget.
        "table.sort(BIG, function() return false end)",
        // The length these take costs the scan.
        "while true do table.insert(S1, true) table.remove(S1) end",
        "while true do table.getn(S2) end",
        "while true do table.concat(S3, '', 2^30) end",
        "while true do table.unpack(S4, 2^30) end",
        "while true do pcall(table.sort, S5, error) end",
        // rawlen pays the scan, also as the __len the table functions take; so does a __len in C.
        "while true do rawlen(S6) end",
        "while true do table.unpack(R1, 2^31 - 1) end",
        "while true do table.insert(R2, 1) table.remove(R2) end",
        "while true do table.concat(C1, '', 2^31 - 1) end",
        "while true do table.unpack(C2, 2^31 - 1) end",
        "while true do pcall(table.sort, C3, error) end",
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
    const std::string setUp =
        "function T() return {10, 20, 30, 40} end\n"
        "function show(t) return table.concat(t, ' ') end\n"
        "L = setmetatable({}, {__len = function() return 3 end})\n"
        "W = {5, 3, 'x', 1}\n"
        "BIG = setmetatable({}, {__len = function() return 2147483647 end})\n"
        "NEAR = setmetatable({}, {__len = function() return 2147483646 end})";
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
        "rawlen(T()), rawlen('abc'), rawlen(L), rawlen({n = 1, 1, 2, nil, 4})",
        "#setmetatable(T(), {__len = rawlen}), table.unpack(setmetatable({7, 8}, {__len = rawlen}))",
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
        // A length of INT_MAX: the library's end wraps around and refuses every position at once.
        "table.insert(BIG, 1, 'v')",
        "table.insert(BIG, 2147483647, 'v')",
        "table.remove(BIG, 1)",
        "(function() table.insert(BIG, 'v') return rawget(BIG, -2147483648) end)()",
        "table.remove(BIG)",
        "(function() table.insert(NEAR, 2147483647, 'v') return rawget(NEAR, 2147483647) end)()",
        "table.remove(NEAR, 2147483647)",
        // string.rep reads its count as an int.
        "#string.rep('x', 2^31)",
        "#string.rep('', 2^31 + 5)",
        "#string.rep('x', 2^32 + 3)",
        "#string.rep('x', -1)",
        "string.rep('x', 2.9)",
        "string.rep('ab', 3, ',')",
        "string.rep('ab', 1, ',')",
        "string.rep('', 4, '-')",
        "string.rep(12, 2, 3)",
    };
    ExpectPlainLuasAnswers(setUp, expressions);
}

// Every function the state replaces raises the library's own error texts: the function's name as the script
// called it (a method, a local, a field, through pcall) and the script's line. A wrapper that called the
// library's function from C lost both ("bad argument #2 to '?'").
TEST_F(ScriptLuaLibraryWorkTest, ReplacedFunctionsRaiseTheLibrarysTexts) {
    const char* expressions[] = {
        "string.rep()",
        "string.rep('x')",
        "string.rep('x', 2, {})",
        "string.rep({}, 2)",
        "('x'):rep()",
        "('x'):rep(2, {})",
        "pcall(string.rep, 'x')",
        "(function() local r = string.rep return r('x', 'y') end)()",
        "string.find()",
        "string.find('x')",
        "string.find('x', 'y', {})",
        "string.find({}, 'x')",
        "('x'):find()",
        "('x'):find('y', 'z')",
        "string.find('x', '%')",
        "string.find('x', '[a')",
        "string.find('x', '(()')",
        "string.find('x', '%1')",
        "string.find('x', '%b')",
        "string.find('x', '%f')",
        "pcall(string.find, 'x')",
        "pcall(string.find, 'x', '%')",
        "(function() local f = string.find return f() end)()",
        "string.byte()",
        "string.byte('x', {})",
        "('x'):byte({})",
        "setmetatable(1)",
        "setmetatable({}, 1)",
        "setmetatable(setmetatable({}, {__metatable = 1}), {})",
        "getmetatable()",
        "load()",
        "load(1)",
        "load('x', 'n', 't', 1, 2)",
        "load('return 1', 'n', 'b')",
        "load('return 1', 'n', {})",
        "load('x =', '=n')",
        "load('return 7', 'n', 't')()",
        "loadstring('return 8')()",
        "loadstring()",
        "collectgarbage('bogus')",
        "collectgarbage({})",
        "xpcall()",
        "xpcall(print)",
        "table.insert()",
        "table.insert({}, 'x', 1)",
        "table.remove()",
        "table.remove({}, 'x')",
        "table.concat()",
        "table.concat({}, {})",
        "table.concat({}, '', 'x')",
        "table.sort()",
        "table.sort({}, 1)",
        "table.unpack()",
        "table.unpack({}, 'x')",
        "unpack()",
        "table.maxn()",
        "(function() local t = table return t.insert() end)()",
        "rawlen()",
        "rawlen(1)",
        "(function() local r = rawlen return r(true) end)()",
    };
    ExpectPlainLuasAnswers("", expressions);
}

// The length the table functions take pays for the elements Lua's border search reads: a few for a table
// whose elements were appended, so appending and removing stay linear in the budget.
TEST_F(ScriptLuaLibraryWorkTest, LengthsOfOrdinaryTablesCostLittle) {
    SScriptLuaLimits limits;
    limits.instructions = 1'000'000;
    lua.SetLimits(limits);
    EXPECT_EQ(Failure("local t = {name = 'list'}\n"
                      "for i = 1, 20000 do table.insert(t, i) end\n"
                      "for i = 1, 20000 do table.remove(t) end\n"
                      "local u = {}\n"
                      "for i = 1, 20000 do table.insert(u, i) table.getn(u) table.concat(u, '', i) end\n"
                      "assert(#t == 0 and #u == 20000)"),
              "");
}

}  // namespace
