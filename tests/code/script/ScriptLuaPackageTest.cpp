/*
 * Exercises the classes, constants and libraries that a script sees, from both sides: a Lua chunk
 * calls them, then the test inspects the C++ objects behind them or compares an expression's text.
 * The fixture builds a host for each test on top of process-wide singletons, and the helpers reach
 * that host through CScriptMain::Get(), so they work only while it exists. Code goes in through
 * Run, values come back through a Lua global in Eval, and Step drives the trigger manager that
 * runs the machines. A separate walk over the globals table collects the bound names, which the
 * last test compares with a dictionary file on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "ScriptAction.h"
#include "ScriptCondition.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "TestMessageBox.h"
#include <lua.hpp>
#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>

namespace {

// Every name the binding gives a script, in libFuzzer's dictionary form (one quoted name a line, sorted):
// the globals, each library's functions as "library.name", each host class's methods and its constants as
// "Class.NAME".
std::string ScriptLuaDictionary(lua_State* state) {
    namespace lbd = luabind::detail;
    // The set sorts the names and folds duplicates, so a method that several classes share gives
    // one line.
    std::set<std::string> names;
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushnil(state);
    while (lua_next(state, -2)) {
        // The key's type is tested before lua_tostring touches it: converting a number key in
        // place would confuse the following lua_next.
        if (lua_type(state, -2) != LUA_TSTRING) {
            lua_pop(state, 1);
            continue;
        }
        const std::string name = lua_tostring(state, -2);
        names.insert(name);
        // _G is the globals table itself, so descending into it would repeat each global as
        // "_G.name".
        if (lua_type(state, -1) == LUA_TTABLE && name != "_G") {
            for (lua_pushnil(state); lua_next(state, -2); lua_pop(state, 1))
                if (lua_type(state, -2) == LUA_TSTRING) names.insert(name + "." + lua_tostring(state, -2));
        }
        bool isClass = false;
        // A bound class is a userdata whose metatable is the one luabind keeps for C++ classes;
        // other userdata, such as the ScriptMain object, fail the raw comparison. lua_getmetatable
        // pushes nothing when there is no metatable, so the two pops belong inside this branch.
        if (lua_type(state, -1) == LUA_TUSERDATA && lua_getmetatable(state, -1)) {
            lua_rawgeti(state, LUA_REGISTRYINDEX, lbd::class_registry::get_registry(state)->cpp_class());
            isClass = lua_rawequal(state, -1, -2);
            lua_pop(state, 2);
        }
        if (isClass) {
            // get_table leaves the method table on the stack, where the loop reads it at -2 until
            // the pop after the loop. The continue below still runs the loop's own lua_pop, which
            // keeps the stack level.
            static_cast<lbd::class_rep*>(lua_touserdata(state, -1))->get_table(state);
            for (lua_pushnil(state); lua_next(state, -2); lua_pop(state, 1)) {
                if (lua_type(state, -2) != LUA_TSTRING) continue;
                const std::string method = lua_tostring(state, -2);
                // Metamethods such as __tostring are left out: rfind with position 0 matches only
                // at the start of the name.
                if (method.rfind("__", 0) != 0) names.insert(method);
            }
            lua_pop(state, 1);
        }
        if (const SScriptLuaClassRow* row = ScriptLuaClassRowOf(state, name.c_str()))
            for (const auto& [constant, value] : row->constants) names.insert(name + "." + constant);
        // Drops the value but keeps the key, which lua_next needs to find the next entry.
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    std::string text;
    for (const std::string& name : names) text += "\"" + name + "\"\n";
    return text;
}

class ScriptLuaPackageTest : public ::testing::Test {
protected:
    // The singletons are brought up before the host and, in the destructor, outlive it, so the
    // host's teardown still finds the trigger manager and the ids.
    ScriptLuaPackageTest() {
        CGdTriggerManager::GetInstance();
        CGdIdAdministration::GetInstance();
        CScriptMain::Create();
    }
    ~ScriptLuaPackageTest() override {
        CScriptMain::Destroy();
        CGdIdAdministration::GetInstance().Clear();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        // Not every test draws a random number, so the generator may not exist here.
        if (CGdRandomGenerator::HasInstance()) CGdRandomGenerator::DestroyTheInstance();
    }
    static CScriptMain& Host() { return *CScriptMain::Get(); }
    static void Run(const std::string& code) { Host().GetLuaState().RunString(code); }
    // tostring(expression), evaluated in the host's state.
    static std::string Eval(const std::string& expression) {
        // The value travels through a global because Run hands nothing back. tostring makes nil
        // and booleans readable as text too, so lua_tostring gets a string, which is copied before
        // the pop lets Lua collect it.
        Run("luaPackageProbe = tostring(" + expression + ")");
        lua_State* state = Host().GetLuaState().GetLuaState();
        lua_getglobal(state, "luaPackageProbe");
        std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }
    static void Step(uint32_t step) {
        CGdTriggerManager::GetInstance().SetStep(step);
        CGdTriggerManager::GetInstance().TriggerRun();
    }

    // As a member it is constructed before the constructor's body and destroyed after the
    // destructor's, so it records for the host's whole life.
    TestMessageBoxRecorder boxes;
};
}  // namespace

TEST_F(ScriptLuaPackageTest, AScriptBuildsAMachineThatTheHostRuns) {
    Run("local m = ScriptMain:CreateStateMachine('M', 0)\n"
        "local a = m:AddState('A')\n"
        "local b = m:AddState('B')\n"
        "local t = a:AddTransition('AtoB', b)\n"
        "t:AddAction(CScriptAction(0))\n"
        "t:AddCondition(CScriptConditionNOT(CScriptCondition(8)))\n"
        "stateName, machineText, transitionName = tostring(a), tostring(m), tostring(t)\n");
    EXPECT_EQ(Eval("stateName"), "A");
    EXPECT_EQ(Eval("machineText"), "ok");
    EXPECT_EQ(Eval("transitionName"), "AtoB");
    const CScriptStateMachine& machine = *Host().GetStateMachines().at("M");
    const CScriptState& a = *machine.GetStates().begin()->second;
    // A and B took consecutive ids: if A has 7, B has 8 and the next is 9, which is A's id plus 2.
    EXPECT_EQ(a.GetId() + 2, CScriptState::NextId());  // ids from the process-wide counter
    ASSERT_EQ(a.GetTransitionCount(), 1u);
    const CScriptTransition& t = *a.GetTransitions()[0];
    ASSERT_EQ(t.GetActions().size(), 1u);
    EXPECT_EQ(t.GetActions()[0]->GetStateMachineId(), machine.GetId());
    ASSERT_EQ(t.GetConditions().size(), 1u);
    // Type 5 is the NOT itself; its operand, made with 8, is held inside it and does not count as
    // a second condition.
    EXPECT_EQ(t.GetConditions()[0]->GetTypeId(), 5u);
    // The transition owns what it took: a collection in Lua deletes nothing (ASan would see it).
    Run("collectgarbage()");
    Step(1);  // NOT(never) holds: A -> B, and B is final
    EXPECT_EQ(Host().GetStateMachines().count("M"), 0u);
}

TEST_F(ScriptLuaPackageTest, ClassesConstantsAndLibraries) {
    struct SCase {
        const char* expression;
        const char* expected;
    };
    for (const SCase& c :
         {SCase{"CScriptMain.Plattform", "0"}, SCase{"CScriptMain.Figure", "1"},
          SCase{"CScriptMain.Building", "2"}, SCase{"CScriptMain.Object", "3"},
          SCase{"type(debug.traceback)", "function"}, SCase{"io", "nil"}, SCase{"type(os.time)", "function"},
          SCase{"os.execute", "nil"}, SCase{"package", "nil"}, SCase{"bit32", "nil"},
          SCase{"table.getn({4, 5, 6})", "3"}, SCase{"tostring(CScriptCondition(3))", "ok"},
          SCase{"ScriptMain:GetEntityX('none')", "0"}, SCase{"ScriptMain:GetEntityY('none')", "0"},
          SCase{"ScriptMain:GetEntityDirection('none')", "0"},
          SCase{"ScriptMain:GetEntityLevel('none')", "0"}, SCase{"ScriptMain:IsSurianWithAvatar()", "0"},
          SCase{"ScriptMain:AvatarIsFemale('nobody')", "0"}}) {
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }
    // Kept out of the table above because the expected path is only known at run time.
    EXPECT_EQ(Eval("ScriptMain:BuildDiagFilename('x.txt')"),
              CFsFileSystem::GetInstance().GetDiagnosticsPath("x.txt"));
}

TEST_F(ScriptLuaPackageTest, CompositesTakeTheirOperandsOver) {
    // The operands are locals while the composites are globals, so the composites outlive this
    // chunk and the next one decides when they go. Reading c1 after the AND took it shows that the
    // Lua reference still works.
    Run("local c1, c2 = CScriptCondition(8), CScriptDelayedCondition(45)\n"
        "c2:SetUpdateInterval(4)\n"
        "c1:ModeTypeSet(0)\n"
        "both = CScriptConditionAND(c1, c2)\n"
        "either = CScriptConditionOR(CScriptCondition(1), CScriptCondition(2))\n"
        "operandText = tostring(c1)\n");
    EXPECT_EQ(Eval("operandText"), "ok");
    // Deleting the composites deletes the operands once (ASan would report a second delete or a leak).
    Run("both, either = nil, nil\ncollectgarbage()");
    // One object cannot be both operands.
    try {
        Run("local c = CScriptCondition(8)\nCScriptConditionAND(c, c)");
        ADD_FAILURE() << "accepted";
    } catch (const CLuaException& e) {
        EXPECT_EQ(e.GetErrorCode(), 1);
        EXPECT_NE(e.GetMessageData().find("No matching overload found for CScriptConditionAND"), std::string::npos)
            << e.GetMessageData();
    }
}

TEST_F(ScriptLuaPackageTest, GdRandomDrawsFromTheGameGenerator) {
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();
    EXPECT_EQ(Eval("ScriptMain:GdRandom(5, 5)"), "5");
    for (int i = 0; i < 20; ++i) {
        const std::string drawn = Eval("ScriptMain:GdRandom(0, 1)");
        EXPECT_TRUE(drawn == "0" || drawn == "1") << drawn;
    }
    // With the upper bound below the lower one the call returns the lower bound and draws nothing,
    // so the generator's three words must be the same before and after.
    const uint16_t before[] = {random.GetRandom1(), random.GetRandom2(), random.GetRandom3()};
    EXPECT_EQ(Eval("ScriptMain:GdRandom(5, 3)"), "5");
    const uint16_t after[] = {random.GetRandom1(), random.GetRandom2(), random.GetRandom3()};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));
    // The copy starts from the same state, so its next draw foretells the host's: for 10 to 20 the
    // result is 10 plus Next(10), the difference of the bounds.
    CGtRandom copy = random;
    EXPECT_EQ(Eval("ScriptMain:GdRandom(10, 20)"), std::to_string(10 + copy.Next(10)));
}

TEST_F(ScriptLuaPackageTest, TheGlobalHostIsNotLuasAndALuaMadeHostIsSeparate) {
    CScriptMain* host = CScriptMain::Get();
    // The first collection must leave the global host alone; the second deletes the host made
    // here, which must neither clear CScriptMain::Get() nor have put its variable into the global
    // host's data.
    Run("ScriptMain:AddIntVariable('kept', 3)\n"
        "collectgarbage()\n"
        "local other = CScriptMain()\n"
        "other:AddIntVariable('elsewhere', 1)\n"
        "other = nil\n"
        "collectgarbage()\n");
    EXPECT_EQ(CScriptMain::Get(), host);
    EXPECT_NE(host->GetScriptData().GetVariable("kept"), nullptr);
    EXPECT_EQ(host->GetScriptData().GetVariable("elsewhere"), nullptr);
    Run("ScriptMain:AddStringVariable('after', 'x')");
    EXPECT_NE(host->GetScriptData().GetVariable("after"), nullptr);
}

TEST_F(ScriptLuaPackageTest, ShowMessageShowsALuaMessageBox) {
    Run("ScriptMain:ShowMessage('hello')");
    // An ASSERT, since the lines below index the first request and an empty list has none.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Lua Message");
    EXPECT_EQ(boxes.Requests()[0].text, "hello");
    EXPECT_EQ(boxes.Requests()[0].icon, os::MessageBoxIcon::Error);
    EXPECT_EQ(boxes.Requests()[0].buttons, os::MessageBoxButtons::Ok);
}

// The map script fuzz target's dictionary holds every name the binding gives a script, so that mutations
// build calls the host answers; a name bound or dropped since is a failure here. KV2_WRITE_FUZZ_DICTIONARY=1
// writes the dictionary anew.
TEST_F(ScriptLuaPackageTest, TheFuzzDictionaryHoldsEveryBoundName) {
    const std::string names = ScriptLuaDictionary(Host().GetLuaState().GetLuaState());
    // The temporary stream closes at the end of the statement, so the read below sees the complete
    // new file. Binary mode on both sides keeps the comparison byte for byte.
    if (std::getenv("KV2_WRITE_FUZZ_DICTIONARY"))
        std::ofstream(KV2_FUZZ_DICTIONARY, std::ios::binary) << names;
    std::ifstream in(KV2_FUZZ_DICTIONARY, std::ios::binary);
    const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> lines;
    std::istringstream committedLines(committed);
    for (std::string line; std::getline(committedLines, line);) lines.insert(line);
    std::istringstream boundLines(names);
    std::size_t count = 0;
    // Looking up line by line names each missing entry in the failure; the whole-text comparison
    // after it also catches surplus names, a different order and repeated lines.
    for (std::string line; std::getline(boundLines, line); ++count)
        EXPECT_EQ(lines.count(line), 1u) << line << " is missing from " << KV2_FUZZ_DICTIONARY;
    EXPECT_EQ(committed, names) << "the dictionary holds names the binding no longer gives";
    // The classes, their methods and constants, and the libraries are all there.
    for (const char* name : {"\"CScriptConditionValue\"", "\"AddTransition\"", "\"CreateStateMachine\"",
                             "\"CScriptConditionValue.More\"", "\"CScriptMain.Plattform\"", "\"string.rep\"",
                             "\"table.getn\"", "\"ScriptMain\"", "\"class\""})
        EXPECT_NE(names.find(name), std::string::npos) << name;
    // The fixed names and this floor do not depend on the file: a walk that lost most names would
    // still match a dictionary just written from it, but would fail here.
    EXPECT_GT(count, 400u);
}
