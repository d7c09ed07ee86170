/*
 * Checks the script conditions that read a value: variables, time stamps, health, a player's
 * figures, buildings and goods, tags, and Lua functions. The world tests run on a script host
 * living inside the combat fixture: they set up state, update a condition once and compare its
 * result. Where a condition may leave its value alone, the tests seed it with 1 first, so that
 * "not written" and "written as 0" come out differently. The record tests need no world; they save
 * a condition, reload it through the factory by type id, and compare bytes, checksum and text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdAspectAttributes.h"
#include "GdBuilding.h"
#include "GdCombatTestKit.h"
#include "GdFigure.h"
#include "GdPlayer.h"
#include "GdTriggerManager.h"
#include "ScriptConditionsValue.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptStateMachine.h"
#include "ScriptTestKit.h"

namespace {

// A condition stored behind its type id, read back through the condition factory; the stream must be used up.
std::unique_ptr<CScriptCondition> ValueConditionReload(const CScriptCondition& condition) {
    CBaseMemoryStreamOutput out;
    condition.SaveStored(out, nullptr);
    CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), false);
    std::uint32_t typeId = 0;
    // The factory reads the type id first and hands it back through typeId, so it can be compared
    // with the id of the condition that was saved.
    auto loaded = CScriptCondition::CreateFromStream(in, nullptr, typeId);
    EXPECT_EQ(typeId, condition.GetTypeId());
    // value_or(1) turns an unknown remainder into a failure instead of letting it pass as 0. These
    // checks don't stop the test, so a caller still has to look at the returned pointer.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "type " << typeId << ": record not read whole";
    return loaded;
}

// The combat kit's world (figures, buildings, a player) with the script host.
class ValueConditionsWorldTest : public CombatAtBuildingsTest {
protected:
    // The world comes up before the host and goes down after it, so the host exists only while the
    // fixture's entities and admin do.
    void SetUp() override {
        CombatAtBuildingsTest::SetUp();
        ScriptTestLogPath();
        CScriptMain::Create();
    }
    void TearDown() override {
        CScriptMain::Destroy();
        CombatAtBuildingsTest::TearDown();
    }
    // Dereferences the singleton unchecked, so it may be used only between SetUp and TearDown.
    static CScriptMain& Host() { return *CScriptMain::Get(); }
    // Registers the entity's id under the tag and returns the same pointer, so creating and
    // tagging fit in one expression.
    template <class T>
    T* Tag(T* entity, const std::string& tag) {
        Admin().AddTag(tag, entity->GetID());
        return entity;
    }
    // Runs a single update and returns the value as an int rather than a bool, because a Lua test
    // can yield numbers such as 7.
    static int Once(CScriptCondition& condition) {
        condition.Update();
        return condition.IsTrue();
    }
    // Lets a temporary be passed directly. Inside, the named parameter is an lvalue, so the call
    // picks the overload above and does not recurse.
    static int Once(CScriptCondition&& condition) { return Once(condition); }
    static lua_State* Lua() { return Host().GetLuaState().GetLuaState(); }
};

}  // namespace

TEST_F(ValueConditionsWorldTest, VariablesCompareWithAConstantOrASecondVariable) {
    using V = CScriptConditionValue;
    Host().AddIntVariable("v", 5);
    // The variable and the constant are both 5, so More and Less must each read 0: neither
    // includes equality.
    const std::pair<std::uint8_t, int> byComparison[] = {{V::More, 0}, {V::Less, 0}, {V::Equal, 1}};
    for (const auto& [comparison, value] : byComparison)
        EXPECT_EQ(Once(V("", "v", 5, comparison)), value) << int(comparison);
    // Another comparison leaves the value as it was.
    V other("", "v", 5, 7);
    // A seeded 1 that survives the update shows nothing was written; a 0 could equally come from a
    // failed comparison.
    other.SetValue(1);
    EXPECT_EQ(Once(other), 1);

    // A second variable's reading becomes the compare value, and so the saved one.
    Host().AddIntVariable("w", 9);
    V second("", "v", "", "w", V::Less);
    // Before the first update the text still shows 0, as w has not been read. The update fetches
    // 9, finds 5 less than 9, and keeps the 9 as the compare value.
    EXPECT_EQ(ScriptTestText(second), "Value(Name = 'v', Variable = 'w', Operator = 'less', Value = 0)");
    EXPECT_EQ(Once(second), 1);
    EXPECT_EQ(ScriptTestText(second), "Value(Name = 'v', Variable = 'w', Operator = 'less', Value = 9)");
    const auto reloaded = ValueConditionReload(second);
    // The reloaded condition has not been updated, so its 9 can come only from the record.
    EXPECT_EQ(dynamic_cast<const V&>(*reloaded).GetCompareValue(), 9);
    // A second owner naming nothing keeps the compare value.
    V lost("", "v", "pl_Gone", "w", V::Equal);
    // The compare value stays 0, and 5 is not equal to 0.
    EXPECT_EQ(Once(lost), 0);
    EXPECT_EQ(lost.GetCompareValue(), 0);

    // A missing variable, an owner naming nothing and an owner that is no player are all false.
    CGdFigure* figure = Tag(NewFigure(kWarriorUnit), "fig");
    (void)figure;
    // The global v is 5, which is more than 0. Falling back to it for an unusable owner would
    // therefore read 1, and the seed of 1 would also show if nothing were written.
    for (const auto& [owner, name] : {std::pair{"", "missing"}, {"pl_Gone", "v"}, {"fig", "v"}}) {
        V condition(owner, name, 0, V::More);
        condition.SetValue(1);
        EXPECT_EQ(Once(condition), 0) << owner << " " << name;
    }
    // The text names the player when an owner is given and leaves out Variable when the comparison
    // is with a constant.
    EXPECT_EQ(ScriptTestText(V("pl", "v", 3, V::More)), "Value(Player = 'pl', Name = 'v', Operator = 'more', Value = 3)");
}

TEST_F(ValueConditionsWorldTest, TimeElapsedCountsStepsFromAnEnabledStamp) {
    CRPGScriptData::SRPGScriptTimeStamp stamp("t", 0);
    // The stamp starts at step 100 and 50 steps are asked for. Step 149 gives 49 and is too early;
    // step 150 gives exactly 50 and is enough.
    stamp.Restart(100);
    Host().GetScriptData().GetTimeStamps()["t"] = stamp;
    CScriptConditionTimeElapsed elapsed("t", 50);
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    clock.SetStep(149);
    EXPECT_EQ(Once(elapsed), 0);
    clock.SetStep(150);
    EXPECT_EQ(Once(elapsed), 1);
    // Disables the stamp held by the script data, not the local one it was assigned from. The
    // clock stays at 150, so the change to 0 comes from the disabling.
    Host().GetScriptData().GetTimeStamps()["t"].Disable();
    EXPECT_EQ(Once(elapsed), 0);
    // With 0 steps asked for, elapsed time cannot be the reason for the 0; the missing stamp is.
    EXPECT_EQ(Once(CScriptConditionTimeElapsed("missing", 0)), 0);
    EXPECT_EQ(Once(CScriptConditionTimeElapsed("t", 0, "pl_Gone")), 0);
    EXPECT_EQ(ScriptTestText(elapsed), "TimeElapsed(Name = 't', Steps = 50)");
}

TEST_F(ValueConditionsWorldTest, HealthAndManaInPercentOfTheMaximum) {
    using H = CScriptConditionHasManaHealth;
    CGdFigure* figure = Tag(NewFigure(kWarriorUnit), "hurt");
    CGdAspectHealth* health = figure->GetAspectHealth();
    ASSERT_NE(health, nullptr);
    health->SetBaseValue(100.0f);
    health->SetEquipValue(0.0f);
    health->SetCurrent(33.0f);
    // The percentages below rest on this maximum, so the test stops here if base 100 and equipment
    // 0 do not add up to it.
    ASSERT_EQ(health->GetMaximum(), 100.0f);
    // The last argument picks what is read: 0 for health, 1 for mana. A current value of 33 out of
    // 100 is 33 %, which meets 33 but not 34.
    EXPECT_EQ(Once(H("hurt", 33, 0)), 1);
    EXPECT_EQ(Once(H("hurt", 34, 0)), 0);
    EXPECT_EQ(Once(H("hurt", 0, 7)), 0);  // another kind: skipped, no candidate
    // A maximum of 0 reads 0 %: true only for percent 0.
    health->SetBaseValue(0.0f);
    ASSERT_EQ(health->GetMaximum(), 0.0f);
    EXPECT_EQ(Once(H("hurt", 0, 0)), 1);
    EXPECT_EQ(Once(H("hurt", 1, 0)), 0);
    // A building has no mana to read.
    Tag(Building(kKeep, 30.0f, 30.0f, 1), "keep");
    // Both checks ask for 0 %, which a reading of 0 would already meet. The false result for mana
    // therefore means there was no reading, while the same building passes on health.
    EXPECT_EQ(Once(H("keep", 0, 1)), 0);
    EXPECT_EQ(Once(H("keep", 0, 0)), 1);
    EXPECT_EQ(ScriptTestText(H("hurt", 33, 1)), "HasManaHealth(Tag = 'hurt', Percent = 33, Type = 1)");
}

TEST_F(ValueConditionsWorldTest, APlayersFiguresByKindAndUnit) {
    using F = CScriptConditionPlayerFigureCount;
    CGdPlayer* player = Tag(NewPlayer(1), "pl_Blue");
    // Figures and buildings refer to their owner by the player's entity id, not by the number
    // passed to NewPlayer.
    const std::uint32_t owner = player->GetID();
    NewFigure(kWorkerUnit, 2, owner, 1);
    NewFigure(kWarriorUnit, 2, owner, 3);  // the avatar
    NewFigure(kWarriorUnit, 2, owner, 4);
    CGdFigure* dead = NewFigure(kWarriorUnit, 2, owner, 4);
    // The dead warrior still belongs to the player. If it were counted, the cases {4, 1, 1} and
    // {2, 0, 0} below would turn true.
    dead->AddFlags(CGdFigure::FLAG_DEAD);
    NewFigure(kWarriorUnit, 2, 0, 4);  // nobody's
    struct SCase {
        std::uint8_t amount;
        std::uint32_t workers, avatar;
        int value;
    };
    // Three living figures count: a worker, the avatar and one more warrior. With both flags set
    // the total is 3, without workers 2, without the avatar 2, and with neither 1. Each case
    // compares its amount with the matching total, so {2, 0, 1} holds and {2, 0, 0} does not.
    const SCase cases[] = {{3, 1, 1, 1}, {4, 1, 1, 0}, {3, 0, 1, 0}, {3, 1, 0, 0}, {2, 0, 1, 1}, {1, 0, 0, 1},
                           {2, 0, 0, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(Once(F("pl_Blue", c.amount, c.workers, c.avatar)), c.value)
            << int(c.amount) << " " << c.workers << " " << c.avatar;
    // An amount of 0 would be met by an empty count, so the 0 here comes from the tag that names
    // nothing.
    EXPECT_EQ(Once(F("pl_Gone", 0)), 0);
    Tag(NewFigure(kWarriorUnit), "fig");
    F notPlayer("fig", 0);
    notPlayer.SetValue(1);
    EXPECT_EQ(Once(notPlayer), 1);  // unchanged

    // Unit numbers among the living figures; a tag naming nothing holds.
    using U = CScriptConditionPlayerUnitExists;
    // The avatar is a warrior too, so with the other living one there are 2; the dead one does not
    // raise this to 3.
    EXPECT_EQ(Once(U("pl_Blue", kWarriorUnit, 2)), 1);
    EXPECT_EQ(Once(U("pl_Blue", kWarriorUnit, 3)), 0);
    EXPECT_EQ(Once(U("pl_Blue", kWorkerUnit, 1)), 1);
    EXPECT_EQ(Once(U("pl_Gone", kWorkerUnit, 9)), 1);

    // The player's buildings of a type.
    CGdBuilding* keep = Building(kKeep, 30.0f, 30.0f, 1);
    keep->SetOwner(owner);
    using B = CScriptConditionPlayerBuildingExists;
    EXPECT_EQ(Once(B("pl_Blue", 0, kKeep, 1, 1)), 1);
    EXPECT_EQ(Once(B("pl_Blue", 0, kKeep, 2, 1)), 0);
    EXPECT_EQ(Once(B("pl_Blue", 0, kKeep + 1, 1, 0)), 0);
    // The fifth argument is the amount, here 1, which the keep would meet; the 5 in fourth place
    // rules it out.
    EXPECT_EQ(Once(B("pl_Blue", 0, kKeep, 5, 1, 0)), 0);  // no such upgrade finished
    EXPECT_EQ(Once(B("pl_Gone", 0, kKeep, 0, 0)), 0);

    // Goods, and a player without coins to read.
    player->SetGood(4, 10);
    // The stock of 10 meets a demand for 10 and misses one for 11, so the bound is inclusive.
    EXPECT_EQ(Once(CScriptConditionPlayerHasGood("pl_Blue", 4, 10)), 1);
    EXPECT_EQ(Once(CScriptConditionPlayerHasGood("pl_Blue", 4, 11)), 0);
    EXPECT_EQ(Once(CScriptConditionPlayerHasGood("pl_Blue", 5, 0)), 1);  // no entry: 0
    // A tag naming nothing leaves the seeded 1 in place, whereas an entity that is no player reads
    // 0 even though an amount of 0 asks for nothing. The money condition below follows the same
    // rule.
    CScriptConditionPlayerHasGood gone("pl_Gone", 4, 0);
    gone.SetValue(1);
    EXPECT_EQ(Once(gone), 1);  // unchanged without an entity
    EXPECT_EQ(Once(CScriptConditionPlayerHasGood("fig", 4, 0)), 0);  // not a player
    CScriptConditionPlayerHasMoney money("pl_Gone", 0);
    money.SetValue(1);
    EXPECT_EQ(Once(money), 1);
    EXPECT_EQ(Once(CScriptConditionPlayerHasMoney("fig", 0)), 0);
}

TEST_F(ValueConditionsWorldTest, TagExistsAndTheLuaTestReportAnEdgeOnEveryTrueUpdate) {
    Tag(NewFigure(kWarriorUnit), "here");
    CScriptConditionTagExists exists("here");
    // No function of this name is defined; mode 0 reads 1 regardless.
    CScriptConditionTestLuaFunction always("unused", 0);
    for (CScriptCondition* condition : {static_cast<CScriptCondition*>(&exists), static_cast<CScriptCondition*>(&always)}) {
        // The first update would report an edge in any case. The second and third show that it is
        // reported again although the value was already 1.
        for (int i = 0; i < 3; ++i) {
            condition->Update();
            EXPECT_EQ(condition->IsTrue(), 1);
            EXPECT_EQ(condition->HasBecomeTrue(), 1) << condition->GetTypeId() << " update " << i;
        }
    }
    EXPECT_EQ(Once(CScriptConditionTagExists("gone")), 0);
}

TEST_F(ValueConditionsWorldTest, TheLuaTestByModeAndItsFailuresStayInside) {
    Host().GetLuaState().RunString(
        "calls = 0\n"
        "function Zero(name) return 0 end\n"
        "function Seven(name) if name == 'Seven' then return 7.9 end return 0 end\n"
        "function Text(name) return 'five' end\n"
        "function Fails(name) error('broken') end\n"
        "function ForAllFigures() calls = calls + 1 return 0 end\n"
        "function ForEachFigure(i) calls = calls + 1 last = i return 0 end\n");
    // Pushes the counter, reads it and pops it again, so that the stack height compared further
    // down is not disturbed.
    const auto calls = [] {
        lua_getglobal(Lua(), "calls");
        const int n = int(lua_tointeger(Lua(), -1));
        lua_pop(Lua(), 1);
        return n;
    };
    const int top = lua_gettop(Lua());
    struct SCase {
        const char* function;
        std::uint32_t mode;
        int value;
        int calls;
    };
    // Mode 1 calls the named function with its own name: Seven returns 7.9 only when it receives
    // 'Seven', and the result is cut to 7, not rounded to 8. Modes 0 and 3 read 1 with no counted
    // call. Mode 2 makes one counted call and mode 4 makes 10000, and both read 1 although those
    // functions return 0.
    const SCase cases[] = {{"Zero", 1, 0, 0}, {"Seven", 1, 7, 0}, {"x", 0, 1, 0},    {"x", 3, 1, 0},
                           {"x", 2, 1, 1},    {"x", 4, 1, 10000}};
    for (const SCase& c : cases) {
        // The counter starts from 0 for every case, or the single call of mode 2 would be added to
        // the 10000 of mode 4.
        lua_pushinteger(Lua(), 0);
        lua_setglobal(Lua(), "calls");
        CScriptConditionTestLuaFunction test(c.function, c.mode);
        EXPECT_EQ(Once(test), c.value) << c.function << " " << c.mode;
        EXPECT_EQ(calls(), c.calls) << c.function << " " << c.mode;
    }
    CScriptConditionTestLuaFunction unknownMode("x", 5);
    // A mode outside the table writes nothing, so the seed stays.
    unknownMode.SetValue(1);
    EXPECT_EQ(Once(unknownMode), 1);

    // A string result, a missing function and a Lua error: value 0, one log line each, the stack as it was.
    for (const char* function : {"Text", "Missing", "Fails"}) {
        CScriptConditionTestLuaFunction failing(function, 1);
        failing.SetValue(1);
        EXPECT_NO_THROW(failing.Update()) << function;
        EXPECT_EQ(failing.IsTrue(), 0) << function;
        // Neither the failed result nor the error message may be left on the Lua stack, where they
        // would pile up over repeated updates.
        EXPECT_EQ(lua_gettop(Lua()), top) << function;
    }
    std::istringstream log(ScriptTestLog());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    // The count covers the whole test, so the earlier cases and the unknown mode must have logged
    // nothing. It also guards the indexing below.
    ASSERT_EQ(lines.size(), 3u);
    // Log lines end in a carriage return and a line feed; getline removes only the line feed.
    EXPECT_EQ(lines[0], "TestLuaFunction 'Text': the result is not a number\r");
    EXPECT_NE(lines[1].find("TestLuaFunction 'Missing': "), std::string::npos);
    EXPECT_NE(lines[2].find("broken"), std::string::npos);

    // Nothing is saved; the feed holds the name and the mode after the base feed.
    CScriptConditionTestLuaFunction saved("Zero", 4);
    EXPECT_EQ(ScriptTestSaved(saved), "");
    FmtBlobWriter feed;
    // 62 is the type id. The checksum thus still depends on function and mode, although the saved
    // record is empty.
    feed.I32(0).U32(62).I32(1).I32(0).Str("Zero").U32(4);
    EXPECT_EQ(ScriptTestCrc(saved), ScriptTestCrcOf(feed.Data()));
    EXPECT_EQ(ScriptTestText(saved), "");
}

TEST_F(ValueConditionsWorldTest, ARunawayLuaTestStopsAtTheBudgetReadsFalseAndTheNextCallRuns) {
    SScriptLuaLimits limits;
    // Spin never returns by itself, so this limit is what ends the update below.
    limits.instructions = 100000;
    Host().GetLuaState().SetLimits(limits);
    Host().GetLuaState().RunString(
        "function Spin(name) while true do end end\nfunction One(name) return 1 end");
    const int top = lua_gettop(Lua());
    CScriptConditionTestLuaFunction spin("Spin", 1);
    spin.SetValue(1);
    EXPECT_EQ(Once(spin), 0);
    EXPECT_EQ(lua_gettop(Lua()), top);
    // This runs on the same Lua state right after the stopped call, so the budget must start
    // afresh for each call.
    EXPECT_EQ(Once(CScriptConditionTestLuaFunction("One", 1)), 1);
    const std::string log = ScriptTestLog();
    EXPECT_NE(log.find("Lua: script stopped: more than 100000 instructions in one call"), std::string::npos)
        << log;
    EXPECT_NE(log.find("TestLuaFunction 'Spin': "), std::string::npos) << log;
}

// The function is looked up raw inside the protected call: a global table whose look-up raises, or spends the
// budget, once ended the process (an error outside any protected call). Now every mode reads false.
TEST_F(ValueConditionsWorldTest, ALuaTestUnderAGlobalTableThatRaisesOnLookUpReadsFalse) {
    SScriptLuaLimits limits;
    limits.instructions = 100000;
    Host().GetLuaState().SetLimits(limits);
    const int top = lua_gettop(Lua());
    // The three look-ups raise an error, spend the budget, and deliver a working function that
    // returns 1. The last one matters most: an ordinary look-up would find that function and read
    // 1, so a 0 shows the metatable was bypassed.
    for (const char* index : {"error", "function() while true do end end", "function() return function() return 1 end end"}) {
        Host().GetLuaState().RunString(std::string("setmetatable(_G, {__index = ") + index + "})");
        // These are the modes that call a Lua function; modes 0 and 3 read 1 without one.
        for (const std::uint32_t mode : {1u, 2u, 4u}) {
            CScriptConditionTestLuaFunction test("F", mode);
            test.SetValue(1);
            EXPECT_EQ(Once(test), 0) << index << " " << mode;
            EXPECT_EQ(lua_gettop(Lua()), top) << index << " " << mode;
        }
        // This works even while the look-up raises, because Lua asks __index only for missing keys
        // and setmetatable is present in the table.
        Host().GetLuaState().RunString("setmetatable(_G, nil)");
    }
    Host().GetLuaState().RunString("function F(name) return 1 end");
    EXPECT_EQ(Once(CScriptConditionTestLuaFunction("F", 1)), 1);
    EXPECT_NE(ScriptTestLog().find("TestLuaFunction 'F': the global is not a function"), std::string::npos)
        << ScriptTestLog();
}

// A save game holds a TestLuaFunction as its type id alone: it loads in its place, stays a closed gate and
// saves the same bytes again.
TEST_F(ValueConditionsWorldTest, ASavedLuaTestLoadsInPlaceAsAClosedGate) {
    Host().GetLuaState().RunString("calls = 0\nfunction Count(name) calls = calls + 1 return 1 end\n");
    Tag(NewFigure(kWarriorUnit), "here");
    const auto makeTransition = [] {
        auto transition = std::make_unique<CScriptTransition>("T", 0, 0, 1, 0);
        transition->AddCondition(std::make_unique<CScriptConditionValue>("", "v", 1, CScriptConditionValue::Less));
        // The Lua test appears both directly and as an operand of AND, with other conditions after
        // it. As it stores nothing beyond its id, a loader expecting more would take bytes from
        // its neighbours.
        transition->AddCondition(std::make_unique<CScriptConditionTestLuaFunction>("Count", 1));
        transition->AddCondition(std::make_unique<CScriptConditionAND>(
            std::make_unique<CScriptConditionTagExists>("here"),
            std::make_unique<CScriptConditionTestLuaFunction>("Count", 1)));
        transition->AddCondition(std::make_unique<CScriptConditionTagExists>("here"));
        return transition;
    };
    CBaseMemoryStreamOutput out;
    makeTransition()->Save(out, nullptr);
    const std::string saved(reinterpret_cast<const char*>(out.GetData()), out.GetSize());

    CBaseMemoryStreamInput in(saved.data(), std::uint32_t(saved.size()), false);
    CScriptTransition loaded(in, nullptr);
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    CBaseMemoryStreamOutput again;
    loaded.Save(again, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetData()), again.GetSize()), saved);
    const auto& conditions = loaded.GetConditions();
    // Stops before the indexing below if a condition was lost.
    ASSERT_EQ(conditions.size(), 4u);
    // In order: the value comparison, the Lua test, AND, and the tag check.
    const std::uint32_t order[] = {8, 62, 6, 59};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(conditions[i]->GetTypeId(), order[i]) << i;
    auto& restored = dynamic_cast<CScriptConditionTestLuaFunction&>(*conditions[1]);
    auto& operand = dynamic_cast<CScriptConditionTestLuaFunction&>(
        dynamic_cast<CScriptConditionAND&>(*conditions[2]).GetSecond());
    for (CScriptConditionTestLuaFunction* gate : {&restored, &operand}) {
        EXPECT_TRUE(gate->IsRestored());
        EXPECT_EQ(gate->GetFunction(), "");
        // The saved tests had mode 1 as well, but the record holds no mode, so this 1 is what a
        // restored test starts with.
        EXPECT_EQ(gate->GetFunctionMode(), 1u);
        EXPECT_EQ(Once(*gate), 0);
    }
    // The tag 'here' exists, so the first operand holds and the closed gate alone keeps the AND
    // false.
    EXPECT_EQ(Once(*conditions[2]), 0);
    // Count is defined and would return 1, so a counter still at 0 proves that no restored test
    // called it.
    lua_getglobal(Lua(), "calls");
    EXPECT_EQ(lua_tointeger(Lua(), -1), 0);
    lua_pop(Lua(), 1);
    const std::string line =
        "TestLuaFunction (type id 62) restored from a save game without function name and mode: reads false\r\n";
    // Two restored tests give exactly two lines; updating the AND after its operand adds no third.
    EXPECT_EQ(ScriptTestLog(), line + line);
}

TEST(ValueConditionsRecordTest, RecordsLoadThroughTheFactoryAndSaveTheSameBytes) {
    using Make = std::function<std::unique_ptr<CScriptCondition>()>;
    // Differing argument values make swapped fields visible. PlayerHasItem, for example, takes
    // type 1 before item id 2, while its text prints the id first.
    const std::pair<Make, std::string> cases[] = {
        {[] { return std::make_unique<CScriptConditionValue>("pl", "v", "pl2", "w", 2); },
         "Value(Player = 'pl', Name = 'v', Variable = 'w', Operator = 'equal', Value = 0)"},
        {[] { return std::make_unique<CScriptConditionTimeElapsed>("t", 50); }, "TimeElapsed(Name = 't', Steps = 50)"},
        {[] { return std::make_unique<CScriptConditionHasManaHealth>("a", 33, 0); },
         "HasManaHealth(Tag = 'a', Percent = 33, Type = 0)"},
        {[] { return std::make_unique<CScriptConditionPlayerBuildingCount>("pl", 3, 1); },
         "PlayerBuildingCount(Tag = 'pl', Amount = 3, OnlyCompleted = 1)"},
        {[] { return std::make_unique<CScriptConditionPlayerFigureCount>("pl", 4, 0, 1); },
         "PlayerFigureCount(Tag = 'pl', Amount = 4, CountWorker = 0, CountAvatar = 1)"},
        {[] { return std::make_unique<CScriptConditionPlayerUnitExists>("pl", 69, 2); },
         "PlayerUnitExists(Tag = 'pl', UnitID = 69, Amount = 2)"},
        {[] { return std::make_unique<CScriptConditionPlayerHasMoney>("pl", 500); },
         "PlayerHasMoney(Player = 'pl', Silver = 500)"},
        {[] { return std::make_unique<CScriptConditionPlayerHasGood>("pl", 4, 10); },
         "PlayerHasGood(Player = 'pl', Good = 4, Amount = 10)"},
        {[] { return std::make_unique<CScriptConditionPlayerBuildingExists>("pl", 7, 120, 3, 2, 1); },
         "PlayerBuildingExists(Player = 'pl', BuildingID = 120, Type = 25, Amount = 2, OnlyCompleted = 1)"},
        {[] { return std::make_unique<CScriptConditionFigureSpellActive>("a", 13); },
         "FigureSpellActive(Tag = 'a', Spell = 13)"},
        {[] { return std::make_unique<CScriptConditionPlayerHasItem>("pl", 1, 2, 3, 1, 0); },
         "PlayerHasItem(Player = 'pl', ItemID = 2, Type = 1, Amount = 3, SearchEquip = 1, SearchHero = 0)"},
        {[] { return std::make_unique<CScriptConditionLeverState>("lever", 1); },
         "LeverState(Tag = 'lever', m_bOn = 1)"},
        {[] { return std::make_unique<CScriptConditionTagExists>("a"); }, "TagExists(Tag = 'a')"},
        {[] { return std::make_unique<CScriptConditionHeroHasItemEquipped>("pl", "hero", 9); },
         "HeroHasItemEquipped(Player = 'pl', Hero = 'hero', ItemID = 9)"},
    };
    for (const auto& [make, text] : cases) {
        const auto condition = make();
        condition->SetValue(1);
        condition->ModeTypeSet(0);
        EXPECT_EQ(ScriptTestText(*condition), text);
        const auto loaded = ValueConditionReload(*condition);
        ASSERT_NE(loaded, nullptr) << text;
        // The text omits some fields, such as the second owner 'pl2' in the first case, so bytes
        // and checksum are compared as well.
        EXPECT_EQ(ScriptTestSaved(*loaded), ScriptTestSaved(*condition)) << text;
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(*condition)) << text;
        EXPECT_EQ(ScriptTestText(*loaded), text);
    }

    // The value record, field by field; the feed is the record without its version bytes.
    CScriptConditionValue value("pl", "v", 5, 1);
    FmtBlobWriter record, feed;
    // The feed also carries the type id 8 after its first number. The record has no id, because
    // SaveStored puts that in front of it.
    record.U8(1).I32(0).I32(1).I32(0).U8(0).Str("v").I32(5).Str("").U8(1).Str("pl").Str("");
    feed.I32(0).U32(8).I32(1).I32(0).Str("v").I32(5).Str("").U8(1).Str("pl").Str("");
    EXPECT_EQ(ScriptTestSaved(value), record.Data());
    EXPECT_EQ(ScriptTestCrc(value), ScriptTestCrcOf(feed.Data()));

    // The figure count's record is version 2; older ones lack the flags, which then read 1.
    FmtBlobWriter v2, v1, v0;
    // Each stream opens with type id 17, which the factory needs. Version 2 ends with both flags,
    // version 1 with the worker flag alone, and version 0 with neither. The worker flag in version
    // 1 is 0, so it cannot be mistaken for the default of 1.
    v2.U32(17).U8(1).I32(0).I32(1).I32(0).U8(2).Str("pl").U8(3).U32(1).U32(0);
    v1.U32(17).U8(1).I32(0).I32(1).I32(0).U8(1).Str("pl").U8(3).U32(0);
    v0.U32(17).U8(1).I32(0).I32(1).I32(0).U8(0).Str("pl").U8(3);
    const std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>> versions[] = {
        {v2.Data(), {1, 0}}, {v1.Data(), {0, 1}}, {v0.Data(), {1, 1}}};
    for (const auto& [bytes, flags] : versions) {
        CBaseMemoryStreamInput in(bytes.data(), std::uint32_t(bytes.size()), false);
        std::uint32_t typeId = 0;
        const auto loaded = CScriptCondition::CreateFromStream(in, nullptr, typeId);
        const auto& count = dynamic_cast<const CScriptConditionPlayerFigureCount&>(*loaded);
        EXPECT_EQ(count.GetCountWorkers(), flags.first);
        EXPECT_EQ(count.GetCountAvatar(), flags.second);
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    }
    // A plain save writes the newest version without the type id, hence the first four bytes are
    // cut off before comparing.
    EXPECT_EQ(ScriptTestSaved(CScriptConditionPlayerFigureCount("pl", 3, 1, 0)), v2.Data().substr(4));
}
