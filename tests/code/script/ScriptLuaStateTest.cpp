/*
 * Runs Lua snippets and script files through CScriptLuaState and checks what comes back: globals,
 * printed text, error codes and messages. Most tests run code and then either read a global as
 * text or catch the CLuaException it raised. Within one test the interpreter is shared, so globals
 * and replaced functions carry over from one snippet to the next. The file system singleton and
 * the printed text outlive a test, so the first is torn down with the fixture and the second is
 * cleared before use.
 */
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "BaseStreamException.h"
#include "FmtPakFile.h"
#include "FsFileSystem.h"
#include "LuaException.h"
#include "LuaPackage.h"
#include "ScriptLuaState.h"
#include "TestTempDir.h"

namespace {

// A temporary HOME and working directory for scripts on disk and in paks; a fresh file system per test.
class ScriptLuaStateTest : public testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the file system goes while the
    // temporary directory and HOME still exist.
    ~ScriptLuaStateTest() override {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }

    // The error the code raises, as the host throws it.
    CLuaException RunStringFailure(const std::string& code) {
        try {
            lua.RunString(code);
        } catch (const CLuaException& e) {
            return e;
        }
        // ADD_FAILURE records the failure without leaving the function, so a placeholder must
        // still be returned; its code 0 and empty text then usually fail the caller's checks too.
        ADD_FAILURE() << "no CLuaException from: " << code;
        return CLuaException(0, "");
    }
    // The global `name` after running `code`, as text (tostring).
    std::string Global(const std::string& code, const char* name) {
        // Empty code is a valid chunk, so Global("", name) just reads the current value.
        lua.RunString(code);
        lua_State* L = lua.GetLuaState();
        // The function goes below its argument, as lua_call expects; the call pops both and leaves
        // one result. An unset global comes out as "nil".
        lua_getglobal(L, "tostring");
        lua_getglobal(L, name);
        lua_call(L, 1, 1);
        // Copied before the pop, because Lua guarantees the pointer only while the string is on
        // the stack.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    // Order matters: home is built from dir's path, and destruction in reverse closes lua first
    // and removes dir last.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    CScriptLuaState lua;
};

std::string ScriptLuaPrinted;
void ScriptLuaRecordLine(std::uint32_t userValue, void* context, std::string_view line) {
    EXPECT_EQ(userValue, 7u);
    EXPECT_NE(context, nullptr);
    // No newline is added here, so those in the expected text come from print itself.
    ScriptLuaPrinted += line;
}

// Stands in for the registration package: replaces _TRACEBACK as the debug library does.
class ScriptLuaTracebackPackage : public CLuaPackage {
public:
    void Register(lua_State* state) override {
        // Returns all its arguments unchanged, so used as an error handler it would pass on the
        // message with no traceback.
        lua_pushcfunction(state, [](lua_State* L) { return lua_gettop(L); });
        lua_setglobal(state, "_TRACEBACK");
    }
};

}  // namespace

// The mapping is not one to one: an error in a __gc metamethod shares code 1 with an ordinary
// run-time error.
TEST(ScriptLuaStatus, FiveTwoStatusesMapToTheHostsCodes) {
    const struct {
        int luaStatus;
        int code;
    } cases[] = {{LUA_OK, 0},        {LUA_ERRRUN, 1}, {LUA_ERRFILE, 2}, {LUA_ERRSYNTAX, 3},
                 {LUA_ERRMEM, 4},    {LUA_ERRERR, 5}, {LUA_ERRGCMM, 1}};
    for (const auto& c : cases) EXPECT_EQ(ScriptLuaStatusCode(c.luaStatus), c.code) << c.luaStatus;
    const CLuaException e(6, "Could not open lua state");
    const CLuaException copy = e;
    EXPECT_STREQ(copy.what(), "Lua exception");
    EXPECT_EQ(copy.GetErrorCode(), 6);
    EXPECT_EQ(copy.GetMessageData(), "Could not open lua state");
}

TEST_F(ScriptLuaStateTest, OpensOnlyTheGameLibrariesAndTheOldFunctions) {
    for (const char* absent : {"require", "io", "os", "debug", "package"})
        EXPECT_EQ(Global("", absent), "nil") << absent;
    for (const char* present : {"coroutine", "math", "string", "table", "class", "print", "_ALERT", "_TRACEBACK"})
        EXPECT_NE(Global("", present), "nil") << present;
    // In {n = 7} the field n wins over the real length of 0. math.mod truncates toward zero,
    // giving 1 + -1 = 0, where Lua's % operator would give 1 + 2 = 3. With setfenv, f sees its own
    // x while the chunk still sees the global one.
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"r = table.getn{1, 2, 3}", "3"},
        {"r = table.getn{n = 7}", "7"},
        // n and the border are read raw, as 5.0 reads them.
        {"r = table.getn(setmetatable({1, 2}, {__index = {n = 9}}))", "2"},
        {"r = math.mod(7, 3) + math.mod(-7, 3)", "0"},
        {"r = '' for w in string.gfind('a b c', '%a') do r = r .. w end", "abc"},
        {"function f() return x end setfenv(f, {x = 'own'}) x = 'global' r = f() .. x", "ownglobal"},
        {"function f() return getfenv(1) end r = f() == _G and getfenv(0) == _G", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(Global(c.code, "r"), c.result) << c.code;
}

TEST_F(ScriptLuaStateTest, SyntaxErrorNamesTheChunkByItsFirstLine) {
    const CLuaException e = RunStringFailure("x = = 1\nsecond line");
    EXPECT_EQ(e.GetErrorCode(), 3);
    // rfind with position 0 matches only at the start, so this is a prefix test; Lua's wording
    // after the position is left open.
    EXPECT_EQ(e.GetMessageData().rfind("[string \"x = = 1...\"]:1:", 0), 0u) << e.GetMessageData();
}

TEST_F(ScriptLuaStateTest, RunTimeErrorCarriesTheHostsTracebackEvenAfterAPackageReplacedIt) {
    // Level 0 stops error from adding a position, so the message starts with the bare "boom".
    const std::string code = "function fail() error(\"boom\", 0) end\nfail()";
    for (int round = 0; round < 2; ++round) {
        const CLuaException e = RunStringFailure(code);
        EXPECT_EQ(e.GetErrorCode(), 1);
        EXPECT_EQ(e.GetMessageData().rfind("boom\n\nstack traceback:\n--> ", 0), 0u) << e.GetMessageData();
        EXPECT_NE(e.GetMessageData().find("--> line 1 in function 'fail' defined in \"function fail() error(\"boom\", 0) end\""),
                  std::string::npos)
            << e.GetMessageData();
        // The main chunk is quoted with both its lines, while fail is quoted by its defining line
        // alone.
        EXPECT_NE(e.GetMessageData().find("in main chunk of \"" + code + "\""), std::string::npos);
        // Takes effect for round two, which must still produce the full traceback.
        ScriptLuaTracebackPackage package;
        lua.RegisterPackage(package);
    }
}

TEST_F(ScriptLuaStateTest, FunctionsNamedThroughLocalsAndUpvaluesAreNamed) {
    // Returning 1 after inner() keeps that from being a tail call, which would drop outer's frame
    // from the traceback.
    const std::string text = RunStringFailure("local function inner() error('u', 0) end\n"
                                              "local function outer() inner() return 1 end\nouter()")
                                 .GetMessageData();
    EXPECT_NE(text.find("\n--> line 1 in function 'inner' defined in"), std::string::npos) << text;
    EXPECT_NE(text.find("\n--> line 2 in function 'outer' defined in"), std::string::npos) << text;
    EXPECT_EQ(text.find("in local function at line"), std::string::npos) << text;
}

TEST_F(ScriptLuaStateTest, DeepStackListsElevenLevelsThenTheLastTen) {
    // Storing the result in r avoids a tail call, so deep(30) really stacks 31 frames above the
    // main chunk, more than the 21 that are listed.
    const CLuaException e = RunStringFailure(
        "function deep(n) if n == 0 then error('bottom') end local r = deep(n - 1) return r end\ndeep(30)");
    const std::string& text = e.GetMessageData();
    int entries = 0;
    for (std::size_t at = text.find("\n--> "); at != std::string::npos; at = text.find("\n--> ", at + 1)) ++entries;
    EXPECT_EQ(entries, 21) << text;
    const std::size_t cut = text.find("\n...\n--> ");
    ASSERT_NE(cut, std::string::npos);
    int before = 0;
    // The loop ends at the entry just after the "..." line, which starts beyond cut.
    for (std::size_t at = text.find("\n--> "); at < cut; at = text.find("\n--> ", at + 1)) ++before;
    EXPECT_EQ(before, 11);
    EXPECT_NE(text.rfind("in main chunk of"), std::string::npos);
    // The main chunk is the outermost frame, so finding it after the cut shows that the oldest
    // levels are kept.
    EXPECT_GT(text.rfind("in main chunk of"), cut);
}

TEST_F(ScriptLuaStateTest, FilesRunFromDiskAndPakWithoutTraceback) {
    dir.WriteFile("base/script/fails.lua", "local x = 1\nerror('file boom')\n");
    dir.WriteFile("base/pak/kv2_base00.pak", FmtPakWriter().AddFile("base\\script\\packed.lua", "packed = 42").Build());
    // Registration takes a path prefix, which here matches kv2_base00.pak.
    CFsFileSystem::GetInstance().RegisterPaks("base/pak/kv2_base");

    lua.RunFile("base\\script\\packed.lua");
    EXPECT_EQ(Global("", "packed"), "42");
    // Scripts read a file only the pak archives hold as well.
    EXPECT_EQ(Global("packed = nil dofile('base\\\\script\\\\packed.lua')", "packed"), "42");
    // Clearing packed first proves that this read set it; forward slashes find the entry stored
    // with backslashes.
    EXPECT_EQ(Global("packed = nil loadfile('base/script/packed.lua')()", "packed"), "42");

    try {
        lua.RunFile("base/script/fails.lua");
        ADD_FAILURE() << "no error";
    } catch (const CLuaException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1);
        // Full equality shows that nothing follows the message, unlike errors from RunString.
        EXPECT_EQ(e.GetMessageData(), "[string \"base/script/fails.lua\"]:2: file boom");
    }
    // A missing file surfaces as a file system exception, not a CLuaException, so callers of
    // RunFile can meet both.
    EXPECT_THROW(lua.RunFile("base/script/nope.lua"), CFsException);
}

TEST_F(ScriptLuaStateTest, LoadfileAndDofileReadThroughTheFileSystem) {
    dir.WriteFile("lib.lua", "return 'one', 'two'");
    dir.WriteFile("broken.lua", "return +");
    EXPECT_EQ(Global("r = table.concat({dofile('lib.lua')}, ',')", "r"), "one,two");
    // loadfile returns the compiled chunk, and the assignment keeps only the first of its two
    // results.
    EXPECT_EQ(Global("r = loadfile('lib.lua')()", "r"), "one");
    EXPECT_EQ(Global("f, r = loadfile('nope.lua')", "r"),
              "cannot read nope.lua: Stream exception: Could not open file for read (nope.lua)");
    EXPECT_EQ(Global("f, r = loadfile('nope.lua')", "f"), "nil");
    EXPECT_EQ(Global("f, r = loadfile('broken.lua')", "r").rfind("[string \"broken.lua\"]:1:", 0), 0u);
    // dofile raises where loadfile returns nil and a message, and for a missing file its error is
    // just the name.
    EXPECT_EQ(Global("ok, r = pcall(dofile, 'nope.lua')", "r"), "nope.lua");
    EXPECT_EQ(Global("ok, r = pcall(dofile, 'broken.lua')", "r").rfind("[string \"broken.lua\"]:1:", 0), 0u);
}

TEST_F(ScriptLuaStateTest, PrintJoinsWithTabsForTheSinkAndRefusesNonStrings) {
    ScriptLuaPrinted.clear();
    lua.RunString("print(1, nil, 'a')");  // no sink: dropped
    EXPECT_EQ(ScriptLuaPrinted, "");
    lua.SetPrintSink(&ScriptLuaRecordLine, 7);
    lua.RunString("print(1, nil, 'a') print()");
    // The bare print() contributes the second newline.
    EXPECT_EQ(ScriptLuaPrinted, "1\tnil\ta\n\n");
    // print looks up the global tostring when called, so the override takes effect.
    const CLuaException e = RunStringFailure("tostring = function() return {} end print(1)");
    EXPECT_EQ(e.GetMessageData().rfind("`tostring' must return a string to `print'\n\nstack traceback:", 0), 0u)
        << e.GetMessageData();
}

TEST_F(ScriptLuaStateTest, AlertKeepsTheLastTextAndFallsBackToStandardError) {
    // An error value that is not a string is described by its type, with no traceback.
    EXPECT_EQ(RunStringFailure("error({}, 0)").GetMessageData(), "(error object is a table value)");
    EXPECT_EQ(RunStringFailure("error('first', 0)").GetMessageData().rfind("first\n", 0), 0u);
    // With _ALERT not callable, the next error goes to standard error and the stored text stays at
    // "first", which the exception then carries.
    lua.RunString("_ALERT = 5");
    testing::internal::CaptureStderr();
    const CLuaException e = RunStringFailure("error('second', 0)");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.rfind("second\n\nstack traceback:", 0), 0u) << printed;
    EXPECT_EQ(e.GetMessageData().rfind("first\n", 0), 0u);
    // Three failed runs must leave no leftover values on the stack.
    EXPECT_EQ(lua_gettop(lua.GetLuaState()), 1) << "only the traceback handler stays on the stack";
}
