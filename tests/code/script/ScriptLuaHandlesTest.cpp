// What a map script can do to the host through the objects it holds: handles whose objects the host deleted,
// constructors called on anything, changes made while the host steps, operators the classes do not define,
// and host work that the budget charges. Each ends in a Lua error or a logged failure; the sanitizers see
// the rest (a read of freed memory, a second delete, a leak).
#include <gtest/gtest.h>

#include <chrono>
#include <lua.hpp>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "GdIdAdministration.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "ScriptCondition.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "ScriptTestKit.h"
#include "TestMessageBox.h"

namespace {

class ScriptLuaHandlesTest : public ::testing::Test {
protected:
    ScriptLuaHandlesTest() {
        CGdTriggerManager::GetInstance();
        CGdIdAdministration::GetInstance();
        CScriptMain::Create();
        ScriptTestLogPath();
    }
    ~ScriptLuaHandlesTest() override {
        CScriptMain::Destroy();
        CGdIdAdministration::GetInstance().Clear();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
    }
    static CScriptMain& Host() { return *CScriptMain::Get(); }
    static void Run(const std::string& code) { Host().GetLuaState().RunString(code); }
    // The message of the error `code` raises; a failure of the test when it raises none.
    static std::string Failure(const std::string& code) {
        try {
            Run(code);
        } catch (const CLuaException& e) {
            return e.GetMessageData();
        }
        ADD_FAILURE() << "no error from: " << code;
        return {};
    }
    static std::string Eval(const std::string& expression) {
        Run("handlesProbe = tostring(" + expression + ")");
        lua_State* state = Host().GetLuaState().GetLuaState();
        lua_getglobal(state, "handlesProbe");
        std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }
    static void Step(uint32_t step) {
        CGdTriggerManager::GetInstance().SetStep(step);
        CGdTriggerManager::GetInstance().TriggerRun();
    }
    static void ExpectFailure(const std::string& code, const std::string& text) {
        const std::string message = Failure(code);
        EXPECT_NE(message.find(text), std::string::npos) << code << ": " << message;
    }

    TestMessageBoxRecorder boxes;
};

}  // namespace

// Kept handles to objects the host deleted: a finished machine (end of a step), a machine made again under
// its name, everything of a Lua-made host that Lua collected. Each call fails and changes nothing.
TEST_F(ScriptLuaHandlesTest, HandlesOfDeletedObjectsFailWithALuaError) {
    Run("M = ScriptMain:CreateStateMachine('done', 0)\n"
        "M:AddState('End')\n"
        "G = ScriptMain:CreateStateMachine('g', 0)\n"
        "S = G:AddState('A')\n"
        "T = S:AddTransition('t', S)\n"
        "C = CScriptCondition(1)\n"
        "T:AddCondition(C)\n"
        "A = CScriptActionCommandGoto('x', 'y', 1, 0, 0)\n"
        "T:AddAction(A)\n"
        "local h = CScriptMain()\n"
        "H = h:CreateStateMachine('other', 0)\n"
        "h = nil\n");
    Step(1);  // "done" stands in its final state: the step deletes it
    ASSERT_EQ(Host().GetStateMachines().count("done"), 0u);
    Run("ScriptMain:CreateStateMachine('g', 0)\ncollectgarbage()\ncollectgarbage()");
    const struct {
        const char* call;
        const char* text;
    } cases[] = {
        {"M:AddState('again')", "the state machine no longer exists"},
        {"M:Log(1)", "the state machine no longer exists"},
        {"tostring(M)", "the state machine no longer exists"},
        {"G:AddState('B')", "the state machine no longer exists"},
        {"S:AddTransition('u', S)", "the state no longer exists"},
        {"tostring(S)", "the state no longer exists"},
        {"T:AddCondition(CScriptCondition(2))", "the transition no longer exists"},
        {"T:AddAction(CScriptAction(2))", "the transition no longer exists"},
        {"C:ModeTypeSet(0)", "the condition no longer exists"},
        {"A:AddGotoPoint(1, 2)", "the action no longer exists"},
        {"A:AddGotoEntity('z')", "the action no longer exists"},
        {"H:AddState('A')", "the state machine no longer exists"},
        {"ScriptMain:CreateStateMachine('h', 0):AddState('A'):AddTransition('t', S)", "no target state"},
    };
    for (const auto& c : cases) ExpectFailure(c.call, c.text);
    // The replacement is untouched by the failed calls: the new "g" has no state.
    EXPECT_TRUE(Host().GetStateMachines().at("g")->GetStates().empty());
    // The objects refused to the dead transition stay Lua's and go with its collection (the leak check).
    Run("collectgarbage()");
}

// The issue's five-line form: a handle of a machine finished in step 1 used by a condition's function in
// step 2 ends that function with the error, logged, and the step goes on.
TEST_F(ScriptLuaHandlesTest, AMachineFinishedInOneStepIsGoneForTheNext) {
    Run("M = ScriptMain:CreateStateMachine('done', 0)\n"
        "M:AddState('End')\n"
        "local a = ScriptMain:CreateStateMachine('g', 0):AddState('A')\n"
        "a:AddTransition('t', a):AddCondition(CScriptConditionTestLuaFunction('F', 1))\n"
        "calls = 0\n"
        "function F() calls = calls + 1 if calls == 2 then M:AddState('Again') end return 0 end\n");
    Step(1);
    Step(2);
    EXPECT_EQ(Eval("calls"), "2");
    EXPECT_NE(ScriptTestLog().find("the state machine no longer exists"), std::string::npos)
        << ScriptTestLog();
    EXPECT_EQ(Host().GetStateMachines().count("done"), 0u);
}

// A condition's Lua function changes what the step walks: conditions added to the transition being tested,
// its own machine made again, the Lua-made host that runs it collected. The step finishes; what was deleted
// goes at its end.
TEST_F(ScriptLuaHandlesTest, ChangesDuringAStepDoNotPullTheGroundFromUnderIt) {
    Run("local a = ScriptMain:CreateStateMachine('g', 0):AddState('A')\n"
        "T = a:AddTransition('t', a)\n"
        "T:AddCondition(CScriptConditionTestLuaFunction('Grow', 1))\n"
        "function Grow() for i = 1, 40 do T:AddCondition(CScriptCondition(1)) end return 1 end\n"
        "local r = ScriptMain:CreateStateMachine('r', 0):AddState('A')\n"
        "r:AddTransition('t', r):AddCondition(CScriptConditionTestLuaFunction('Replace', 1))\n"
        "function Replace() ScriptMain:CreateStateMachine('r', 0) return 1 end\n"
        "H = CScriptMain()\n"
        "local h = H:CreateStateMachine('x', 0):AddState('A')\n"
        "h:AddTransition('t', h):AddCondition(CScriptConditionTestLuaFunction('Drop', 1))\n"
        "function Drop() H = nil collectgarbage() collectgarbage() return 1 end\n");
    const uint32_t replacedId = Host().GetStateMachines().at("r")->GetId();
    Step(1);
    const CScriptStateMachine& g = *Host().GetStateMachines().at("g");
    EXPECT_EQ(g.GetStates().begin()->second->GetTransitions()[0]->GetConditions().size(), 41u);
    ASSERT_EQ(Host().GetStateMachines().count("r"), 1u);
    EXPECT_NE(Host().GetStateMachines().at("r")->GetId(), replacedId);
    EXPECT_EQ(Host().FindStateMachine(replacedId), nullptr);
    EXPECT_EQ(Eval("H"), "nil");
    Step(2);  // the collected host went with the end of its step: nothing steps it any more
}

// __init is reachable from Lua with any first argument; only the new Lua object of its class (or of a Lua
// class derived from it) is made into an object.
TEST_F(ScriptLuaHandlesTest, ConstructorsTakeOnlyTheirNewObject) {
    Run("M = ScriptMain:CreateStateMachine('g', 0)\n"
        "S = M:AddState('A')\n"
        "C = CScriptCondition(3)\n");
    for (const char* call :
         {"CScriptCondition.__init({}, 1)", "CScriptCondition.__init(nil, 1)",
          "CScriptCondition.__init(CScriptAction, 1)", "CScriptCondition.__init(ScriptMain, 1)",
          "CScriptCondition.__init(C, 1)", "CScriptAction.__init(C, 1)", "CScriptAction.__init(M, 1)",
          "CScriptMain.__init(S)", "CScriptConditionNOT.__init(7, C)"})
        ExpectFailure(call, "argument 1 is no new");
    // Nothing changed: the objects work as before, the condition is still Lua's and the host still steps.
    EXPECT_EQ(Eval("C"), "ok");
    EXPECT_EQ(Eval("S"), "A");
    Run("S:AddTransition('t', S):AddCondition(C)\nM:AddState('B')");
    EXPECT_EQ(Host().GetStateMachines().at("g")->GetStates().size(), 2u);
    Step(1);
    // A Lua class derived from a host class constructs through its base.
    Run("class 'Always' (CScriptCondition)\n"
        "function Always:__init() CScriptCondition.__init(self, 9) end\n"
        "S:AddTransition('u', S):AddCondition(Always())\n");
    EXPECT_EQ(Host()
                  .GetStateMachines()
                  .at("g")
                  ->GetStates()
                  .begin()
                  ->second->GetTransitions()[1]
                  ->GetConditions()[0]
                  ->GetTypeId(),
              9u);
}

// An action or a condition has one owner: a second hand-over is refused and changes nothing.
TEST_F(ScriptLuaHandlesTest, AnActionHasOneOwner) {
    Run("local s = ScriptMain:CreateStateMachine('g', 0):AddState('A')\n"
        "T1, T2 = s:AddTransition('t1', s), s:AddTransition('t2', s)\n"
        "A = CScriptAction(4)\n"
        "T1:AddAction(A)\n");
    ExpectFailure("T2:AddAction(A)", "the action has an owner");
    const CScriptState& state = *Host().GetStateMachines().at("g")->GetStates().begin()->second;
    EXPECT_EQ(state.GetTransitions()[0]->GetActions().size(), 1u);
    EXPECT_EQ(state.GetTransitions()[1]->GetActions().size(), 0u);
    Run("A = nil\ncollectgarbage()");
    Host().DeleteStateMachine("g");  // one delete of the action (the sanitizer would see a second)
}

// Operators the host classes do not define end in a plain Lua error; no error text is built outside Lua's
// memory (the leak check sees one that longjmp skipped).
TEST_F(ScriptLuaHandlesTest, OperatorsTheClassesLackAreLuaErrors) {
    Run("M = ScriptMain:CreateStateMachine('g', 0)\n"
        "S = M:AddState('A')\n"
        "T = S:AddTransition('t', S)\n"
        "C = CScriptCondition(3)\n"
        "A = CScriptAction(2)\n"
        "N = CScriptActionCommandGoto('x', 'y', 1, 0, 0)\n");
    // Classes a script makes: plain, derived from a host class, and derived from one that defines an
    // operator.
    Run("class 'LY'\n"
        "function LY:__init() end\n"
        "Y = LY()\n"
        "class 'LD' (CScriptCondition)\n"
        "function LD:__init() CScriptCondition.__init(self, 4) end\n"
        "D = LD()\n"
        "class 'LA'\n"
        "function LA:__init() end\n"
        "function LA:__add(other) return 'LA.add' end\n"
        "class 'LB' (LA)\n"
        "function LB:__init() LA.__init(self) end\n"
        "B = LB()\n");
    for (const char* object : {"M", "S", "T", "C", "A", "N", "ScriptMain", "Y", "D"}) {
        for (const char* form : {"return #@", "return @ + 1", "return 1 - @", "return @ * 2", "return @ / 2",
                                 "return @ % 2", "return @ ^ 2", "return -@", "return @ .. 'x'",
                                 "return @ < @", "return @ <= @", "return @()", "return @:Nothing()"}) {
            std::string code = form;
            for (std::size_t at = code.find('@'); at != std::string::npos; at = code.find('@', at + 1))
                code.replace(at, 1, object);
            EXPECT_EQ(Eval("select(1, pcall(function() " + code + " end))"), "false") << code;
        }
        // A missing member reads nil.
        EXPECT_EQ(Eval(std::string(object) + ".nothing"), "nil");
    }
    // ... the class's own name in the text; what a class defines, inherits or defines later still works.
    ExpectFailure("return Y + 1", "LY has no operator __add");
    ExpectFailure("return #D", "LD has no operator __len");
    ExpectFailure("return #B", "LB has no operator __len");
    ExpectFailure("return B < B", "LB has no operator __lt");
    EXPECT_EQ(Eval("B + 1"), "LA.add");
    EXPECT_EQ(Eval("LA() + 1"), "LA.add");
    Run("function LY:__len() return 7 end\nfunction LY:__concat(other) return 'joined' end");
    EXPECT_EQ(Eval("#Y"), "7");
    EXPECT_EQ(Eval("Y .. 'x'"), "joined");
    EXPECT_EQ(Eval("D"), "ok");
}

// Objects of classes compare by identity: two objects of classes a script made (which hold no host object)
// are not equal, as two bound objects are not, unless their class defines __eq.
TEST_F(ScriptLuaHandlesTest, ObjectsOfClassesCompareByIdentity) {
    Run("class 'P'\n"
        "function P:__init() end\n"
        "class 'Q'\n"
        "function Q:__init() end\n"
        "class 'E'\n"
        "function E:__init() end\n"
        "function E:__eq(other) return true end\n"
        "class 'D' (CScriptCondition)\n"
        "function D:__init() CScriptCondition.__init(self, 4) end\n"
        "X, C, M = P(), CScriptCondition(3), ScriptMain:CreateStateMachine('m', 0)\n"
        "-- two machines made again under their name: their handles hold nothing\n"
        "R1 = ScriptMain:CreateStateMachine('r', 0)\n"
        "R2 = ScriptMain:CreateStateMachine('r', 0)\n"
        "ScriptMain:CreateStateMachine('r', 0)\n");
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"P() == P()", "false"},
        {"P() == Q()", "false"},
        {"X == X", "true"},
        {"X ~= P()", "true"},
        {"C == C", "true"},
        {"C == CScriptCondition(3)", "false"},
        {"D() == D()", "false"},
        {"X == C", "false"},
        {"M == ScriptMain:CreateStateMachine('n', 0)", "false"},
        {"E() == E()", "true"},
        {"E() == P()", "true"},
        {"ScriptMain == ScriptMain", "true"},
        {"R1 == R2", "false"},
        {"R1 == R1", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
}

// luabind's class points into the text of its name: a class named by a text built at run time kept the
// pointer once Lua had collected the text, and deriving it (which names it in its operators' errors) read
// freed memory. The text now lives as long as the class.
TEST_F(ScriptLuaHandlesTest, AClassKeepsTheTextOfItsNameWhileItLives) {
    Run("class 'KBase'\n"
        "local name = string.rep('k', 60) .. 'Class'\n"
        "derive = class(name)\n"
        "name = nil\n"
        "collectgarbage() collectgarbage()\n"
        "for i = 1, 1000 do local filler = string.rep('f', 60) .. i end\n"
        "derive(KBase)\n"
        "K = _G[string.rep('k', 60) .. 'Class']\n"
        "function K:__init() end\n");
    ExpectFailure("return #K()", std::string(60, 'k') + "Class has no operator __len");
    Run("derive = nil K = nil _G[string.rep('k', 60) .. 'Class'] = nil collectgarbage() collectgarbage()");
}

// A map's close runs the finalisers of the script's objects. They run while the host is whole, and what they
// try of the host, its machines or the classes is a Lua error that changes nothing: nothing reaches a host
// being destroyed, and nothing made there outlives the close (the leak check).
TEST_F(ScriptLuaHandlesTest, FinalisersAtCloseReachNothingOfTheHost) {
    // While the map runs, a finaliser a collection runs still reaches the host and makes objects.
    Run("class 'Early'\n"
        "function Early:__init() end\n"
        "function Early:__finalize() ScriptMain:AddIntVariable('early', 1) EARLY = CScriptCondition(1) end\n"
        "Early()\n"
        "collectgarbage()\n"
        "collectgarbage()\n");
    EXPECT_NE(Host().GetScriptData().GetVariable("early"), nullptr);
    EXPECT_EQ(Eval("EARLY"), "ok");
    static std::vector<std::string> printed;
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        {"ScriptMain:AddIntVariable('fromclose', 1)", "the script host no longer exists"},
        {"ScriptMain:ClearVariableMask()", "the script host no longer exists"},
        {"return ScriptMain:IsSurianWithAvatar()", "the script host no longer exists"},
        {"M:AddState('late')", "the state machine no longer exists"},
        {"MADE = CScriptMain() MADE:CreateStateMachine('late', 0)", "the script state is closing"},
        {"local m = CScriptMain()", "the script state is closing"},
        {"for i = 1, 100 do MADE = CScriptCondition(1) end", "the script state is closing"},
        {"return CScriptConditionValue.More", "the script state is closing"},
        // A class made after the object: Lua may have finalised its record already.
        {"return Later()", "the script state is closing"},
        {"return Later.x", "the script state is closing"},
        {"Later.x = 1", "the script state is closing"},
        {"return tostring(Later)", "the script state is closing"},
        {"class 'Again'", "the script state is closing"},
        // A collection step would finalise the rest under this finaliser.
        {"collectgarbage()", "the script state is closing"},
        {"collectgarbage('step', 100)", "the script state is closing"},
        {"return 'still' .. ' runs'", "still runs"},
        // A host the script made before the finaliser's object, with its machine, state and transition: each
        // still exists, and refuses. What it would give back (a handle made while the state closes) is never
        // finalised, and what it holds would outlive the state.
        {"for i = 1, 1000 do H:CreateStateMachine('late' .. i, 0):AddState('S') end",
         "the script state is closing"},
        {"HM:AddState('late')", "the script state is closing"},
        {"HS:AddTransition('late', HS)", "the script state is closing"},
        {"HT:AddCondition(HC)", "the script state is closing"},
        {"H:AddIntVariable('fromclose', 1)", "the script state is closing"},
        {"return tostring(HM)", "the script state is closing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        printed.clear();
        Host().GetLuaState().SetPrintSink(
            [](uint32_t, void*, std::string_view line) { printed.emplace_back(line); }, 0);
        Run(std::string("M = ScriptMain:CreateStateMachine('m', 0)\n"
                        "H = CScriptMain()\n"
                        "HM = H:CreateStateMachine('hm', 0)\n"
                        "HS = HM:AddState('hs')\n"
                        "HT = HS:AddTransition('ht', HS)\n"
                        "HC = CScriptCondition(1)\n"
                        "class 'Fin'\n"
                        "function Fin:__init() end\n"
                        "function Fin:__finalize() print(select(2, pcall(function() ") +
            c.body +
            " end))) end\n"
            "KEEP = Fin()\n"
            "class 'Later'\n"
            "function Later:__init() end\n");
        CScriptMain::Destroy();
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_NE(printed[0].find(c.text), std::string::npos) << printed[0];
        CScriptMain::Create();
    }
}

// Every method of every class a script can reach, called from a finaliser at the close on an object made
// before it (a host the script made and its machine, state and transition; an object of each class with a
// constructor), is refused: none reaches a host while the state closes. Each method a class has must have its
// call here.
TEST_F(ScriptLuaHandlesTest, EveryMethodRefusesWhileTheStateCloses) {
    const std::map<std::string, std::string> arguments = {
        {"CreateStateMachine", "('late', 0)"},
        {"AddVariable", "('v', 1, 2, 'x')"},
        {"AddIntVariable", "('v', 1)"},
        {"AddStringVariable", "('v', 'x')"},
        {"AddVariableMask", "('v')"},
        {"ClearVariableMask", "()"},
        {"ShowMessage", "('m')"},
        {"AvatarIsFemale", "('pl')"},
        {"BuildDiagFilename", "('n')"},
        {"GdRandom", "(1, 2)"},
        {"GetEntityX", "('t')"},
        {"GetEntityY", "('t')"},
        {"GetEntityDirection", "('t')"},
        {"GetEntityLevel", "('t')"},
        {"IsSurianWithAvatar", "()"},
        {"AddState", "('late')"},
        {"Log", "(1)"},
        {"AddTransition", "('late', HS)"},
        {"AddAction", "(PA)"},
        {"AddCondition", "(PC)"},
        {"ModeTypeSet", "(0)"},
        {"SetUpdateInterval", "(5)"},
        {"AddGotoPoint", "(1, 2)"},
        {"AddGotoEntity", "('z')"},
        {"Add", "('tag')"},
        {"SpawnEffectDisable", "()"},
    };
    const std::map<std::string, std::string> hostObjects = {{"CScriptMain", "H"},
                                                            {"CScriptStateMachine", "HM"},
                                                            {"CScriptState", "HS"},
                                                            {"CScriptTransition", "HT"}};
    // The classes among the globals, each with its methods.
    namespace lbd = luabind::detail;
    lua_State* state = Host().GetLuaState().GetLuaState();
    std::map<std::string, std::set<std::string>> classes;
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    for (lua_pushnil(state); lua_next(state, -2); lua_pop(state, 1)) {
        if (lua_type(state, -2) != LUA_TSTRING || lua_type(state, -1) != LUA_TUSERDATA ||
            !lua_getmetatable(state, -1))
            continue;
        lua_rawgeti(state, LUA_REGISTRYINDEX, lbd::class_registry::get_registry(state)->cpp_class());
        const bool isClass = lua_rawequal(state, -1, -2);
        lua_pop(state, 2);
        if (!isClass) continue;
        std::set<std::string>& methods = classes[lua_tostring(state, -2)];
        static_cast<lbd::class_rep*>(lua_touserdata(state, -1))->get_table(state);
        for (lua_pushnil(state); lua_next(state, -2); lua_pop(state, 1)) {
            if (lua_type(state, -2) != LUA_TSTRING || !lua_isfunction(state, -1)) continue;
            const std::string method = lua_tostring(state, -2);
            if (method == "__tostring" || method.rfind("__", 0) != 0) methods.insert(method);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    ASSERT_GT(classes.size(), 200u);

    // An object of each class, then the calls, made by the finaliser of an object made last.
    std::string made =
        "H = CScriptMain()\n"
        "HM = H:CreateStateMachine('hm', 0)\n"
        "HS = HM:AddState('hs')\n"
        "HT = HS:AddTransition('ht', HS)\n"
        "PA, PC = CScriptAction(2), CScriptCondition(1)\n"
        "O, CALLS = {}, {}\n";
    std::size_t calls = 0;
    for (const auto& [name, methods] : classes) {
        std::string object = hostObjects.count(name) ? hostObjects.at(name) : "O." + name;
        if (!hostObjects.count(name)) {
            const SScriptLuaClassRow* row = ScriptLuaClassRowOf(state, name.c_str());
            if (!row || row->overloads.empty()) continue;
            std::string list;
            for (const EScriptLuaArg kind : row->overloads.front().kinds) {
                if (!list.empty()) list += ", ";
                list += kind == EScriptLuaArg::Text        ? "'a'"
                        : kind == EScriptLuaArg::Condition ? "CScriptCondition(1)"
                                                           : "1";
            }
            made += object + " = " + name + "(" + list + ")\n";
        }
        for (const std::string& method : methods) {
            SCOPED_TRACE(name + ":" + method);
            const std::string call = method == "__tostring"    ? "return tostring(" + object + ")"
                                     : arguments.count(method) ? object + ":" + method + arguments.at(method)
                                                               : "";
            ASSERT_FALSE(call.empty()) << "no call of " << method << " here";
            made += "CALLS[#CALLS + 1] = {'" + name + ":" + method + "', function() " + call + " end}\n";
            ++calls;
        }
    }
    static std::vector<std::string> printed;
    printed.clear();
    Host().GetLuaState().SetPrintSink(
        [](uint32_t, void*, std::string_view line) { printed.emplace_back(line); }, 0);
    Run(made +
        "class 'Fin'\n"
        "function Fin:__init() end\n"
        "function Fin:__finalize()\n"
        "  for _, c in ipairs(CALLS) do print(c[1] .. ': ' .. tostring(select(2, pcall(c[2])))) end\n"
        "end\n"
        "KEEP = Fin()\n");
    CScriptMain::Destroy();
    ASSERT_EQ(printed.size(), calls);
    EXPECT_GT(calls, 240u);
    for (const std::string& line : printed)
        EXPECT_NE(line.find("the script state is closing"), std::string::npos) << line;
    CScriptMain::Create();
}

// Host work inside one call that the budget now charges or that became linear: a plain string.find, the
// variable mask's search, a machine's Log and a logged transition's machine.
TEST_F(ScriptLuaHandlesTest, PlainFindAgreesWithTheLibraryAndIsLinear) {
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"string.find('hello world', 'o w')", "5 7"},
        {"string.find('hello world', 'o', 6)", "8 8"},
        {"string.find('hello world', 'o', -3)", "nil"},
        {"string.find('hello world', 'l', -3)", "10 10"},
        {"string.find('hello', 'l', -100)", "3 3"},
        {"string.find('hello', '', 3)", "3 2"},
        {"string.find('hello', '', 6)", "6 5"},
        {"string.find('hello', '', 7)", "nil"},
        {"string.find('a.b', '.', 1, true)", "2 2"},
        {"string.find('a.b', '.')", "1 1"},
        {"string.find(12345, 34)", "3 4"},
        {"string.find('a\\0b', '\\0b')", "2 3"},
        {"('xyz'):find('z', 1.9)", "3 3"},
        {"string.find('hello', 'xyzzy')", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval("table.concat({tostring((" + std::string(c.call) + ")), select(2, " + c.call +
                       ") and tostring(select(2, " + c.call + ")) or nil}, ' ')"),
                  c.result)
            << c.call;
    ExpectFailure("string.find({}, 'x')", "bad argument #1");
    ExpectFailure("string.find('x', 'x', {})", "bad argument #3");
    // A needle that almost matches everywhere: a megabyte each time, in linear time and paid for.
    SScriptLuaLimits limits;
    limits.instructions = 1'000'000;
    Host().GetLuaState().SetLimits(limits);
    const auto start = std::chrono::steady_clock::now();
    ExpectFailure(
        "local k = string.rep('a', 1024)\n"
        "local s, p = string.rep(k, 1024), string.rep(k, 512) .. 'b'\n"
        "for i = 1, 100 do string.find(s, p, 1, true) end",
        "script stopped");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST_F(ScriptLuaHandlesTest, MaskSearchesAndLogCallsAreCharged) {
    Run("local p = string.rep('a', 2040)\n"
        "for i = 1, 300 do ScriptMain:AddIntVariable(p .. i, 0) end\n"
        "M = ScriptMain:CreateStateMachine(string.rep('n', 4096), 0)\n"
        "local a = M:AddState('A')\n"
        "for i = 1, 3000 do a:AddTransition('t', a) end\n");
    SScriptLuaLimits limits;
    limits.instructions = 1'000'000;
    Host().GetLuaState().SetLimits(limits);
    const auto start = std::chrono::steady_clock::now();
    ExpectFailure(
        "local m = string.rep('a', 1023) .. 'b' for i = 1, 1e7 do ScriptMain:AddVariableMask(m) end",
        "script stopped");
    ExpectFailure("for i = 1, 1e7 do M:Log(1) end", "script stopped");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    // What the mask selects is unchanged.
    Run("ScriptMain:AddVariableMask('a1')");
    EXPECT_EQ(Host().GetScriptData().GetSelectedNames().size(), 111u);  // 1, 10 to 19, 100 to 199
    Run("ScriptMain:AddVariableMask('a10')");
    EXPECT_EQ(Host().GetScriptData().GetSelectedNames().size(), 11u);  // 10, 100 to 109
    // A name already copied is not copied again.
    CScriptStateMachine& machine = *Host().GetStateMachines().begin()->second;
    EXPECT_EQ(machine.Log(1), 0u);
}

// A logged transition finds its machine by id without walking all machines, and takes no look-up once the
// log is full; FindStateMachine follows creations, replacements and deletions.
TEST_F(ScriptLuaHandlesTest, MachinesAreFoundByIdAsTheyComeAndGo) {
    CScriptMain& host = Host();
    CScriptStateMachine* a = host.CreateStateMachine("a", 0);
    CScriptStateMachine* b = host.CreateStateMachine("b", 0);
    EXPECT_EQ(host.FindStateMachine(a->GetId()), a);
    EXPECT_EQ(host.FindStateMachine(b->GetId()), b);
    const uint32_t first = a->GetId();
    CScriptStateMachine* again = host.CreateStateMachine("a", 0);
    EXPECT_EQ(host.FindStateMachine(first), nullptr);
    EXPECT_EQ(host.FindStateMachine(again->GetId()), again);
    const uint32_t deleted = b->GetId();
    host.DeleteStateMachine("b");
    EXPECT_EQ(host.FindStateMachine(deleted), nullptr);
    EXPECT_EQ(host.FindStateMachine(999), nullptr);
}
