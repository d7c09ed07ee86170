/*
 * Checks the script actions that change variables, counters, time stamps, health, random values,
 * timers and loot, by running each one and reading the state it leaves behind. The fixture adds a
 * script host to the combat kit's world, so an action built with a tag and a name finds its target
 * through that host or the entity admin when Execute is called. Listeners that log strings show
 * what is reported outward. The record tests need no world: they save an action, load it again
 * through the factory, and compare bytes, description and checksum feed. The fixture tests share
 * the host's global script data and the singleton clock and random generator, so they set a known
 * state before they measure.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdAspectAttributes.h"
#include "GdBuilding.h"
#include "GdBuildingListener.h"
#include "GdCombatTestKit.h"
#include "GdFigure.h"
#include "GdFigureListener.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "ScriptActionsPlayer.h"
#include "ScriptActionsValue.h"
#include "ScriptMain.h"
#include "ScriptMainListener.h"
#include "ScriptTestKit.h"

namespace {

// An action's record behind its type id, read back through the action factory; the stream must be used up.
std::unique_ptr<CScriptAction> ValueActionReload(std::uint32_t typeId, const std::string& record) {
    FmtBlobWriter stored;
    stored.U32(typeId).Bytes(record);
    // The stream reads the bytes held by stored, so stored has to stay alive, and unchanged, until
    // loading is done.
    CBaseMemoryStreamInput in(stored.Data().data(), std::uint32_t(stored.Size()), false);
    std::uint32_t read = 0;
    auto loaded = CScriptAction::CreateFromStream(in, read);
    EXPECT_EQ(read, typeId);
    // BytesLeft may hold no value; value_or(1) then turns the unknown remainder into a failure
    // instead of passing it as zero.
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "type " << typeId << ": record not read whole";
    return loaded;
}

// Hits reported by figures and buildings, as "figure attacker flag kind:amount extra".
class ValueHitRecorder : public CGdFigureListener, public CGdBuildingListener {
public:
    // Both overloads feed the same log and differ in the leading word alone, so one recorder can
    // watch a figure and a building and still tell their hits apart.
    void OnHit(CGdFigure*, uint32_t attackerId, uint32_t flag, CGdDamageList& damage,
               uint32_t extra) override {
        Log("figure", attackerId, flag, damage, extra);
    }
    void OnHit(CGdBuilding*, uint32_t attackerId, uint32_t flag, CGdDamageList& damage,
               uint32_t extra) override {
        Log("building", attackerId, flag, damage, extra);
    }
    // Kept in order of arrival and never cleared here, so tests look at the count, the front or
    // the back.
    std::vector<std::string> hits;

private:
    // Builds one line per hit, with a "kind:amount" pair for each part of the damage list.
    // Attacker 0, flag 1, one part of kind 1 with amount 0 and extra 0 from a figure give "figure
    // 0 1 1:0 0". Amounts are cut to whole numbers, so a fraction does not show.
    void Log(const char* what, uint32_t attackerId, uint32_t flag, const CGdDamageList& damage,
             uint32_t extra) {
        std::string line = std::string(what) + " " + std::to_string(attackerId) + " " + std::to_string(flag);
        for (const SGdDamage& part : damage)
            line += " " + std::to_string(part.kind) + ":" + std::to_string(int(part.amount));
        hits.push_back(line + " " + std::to_string(extra));
    }
};

// Turns the host's timer and text callbacks into strings such as "start 30", so a test can compare
// content and order in a single check. Stopping a timer has no override here and leaves no entry.
class ValueTimerListener : public CScriptMainListener {
public:
    void StartVisualTimer(uint32_t seconds) override { events.push_back("start " + std::to_string(seconds)); }
    void DisplayVisualText(std::string text) override { events.push_back("text " + text); }
    std::vector<std::string> events;
};

// The combat kit's world (figures, buildings, players without RPG data) with the script host.
class ScriptActionsValueTest : public CombatAtBuildingsTest {
protected:
    // The world comes up before the script host and TearDown goes the other way round, so the host
    // exists only while the world does.
    void SetUp() override {
        CombatAtBuildingsTest::SetUp();
        CScriptMain::Create();
    }
    void TearDown() override {
        CScriptMain::Destroy();
        CombatAtBuildingsTest::TearDown();
    }
    // Dereferences the singleton without a check, so it may be used only between SetUp and
    // TearDown.
    static CScriptMain& Host() { return *CScriptMain::Get(); }
    static CRPGScriptData& Global() { return Host().GetScriptData(); }
    // Looks in the global data alone and gives null for an unknown name. Tests that dereference
    // the result must have made the variable or asserted that it is there.
    static const CRPGScriptVariable* Variable(const std::string& name) { return Global().GetVariable(name); }
    // Registers the tag for the entity's id and hands the same pointer back, so creating and
    // tagging fit in one expression.
    template <class T>
    T* Tag(T* entity, const std::string& tag) {
        Admin().AddTag(tag, entity->GetID());
        return entity;
    }
};

}  // namespace

// Runs one action per row against fresh data. Rows with exists false show that the action makes a
// missing variable, starting from 0, before it applies the operator: 0 + 5 = 5, and switching 0
// gives 1.
TEST_F(ScriptActionsValueTest, ValueModifyAppliesEachOperatorInWrappingArithmetic) {
    struct SCase {
        // When this is false, start is not stored anywhere and only documents the 0 that the
        // action begins with.
        bool exists;
        std::int32_t start;
        std::int32_t value;
        std::uint8_t op;
        std::int32_t result;
    };
    // Results are the low 32 bits of the exact result: INT_MAX + 1 becomes INT_MIN, and 0x10000 *
    // 0x10000 is 2^32, whose low 32 bits are 0. Switch ignores the value and gives 0 for a nonzero
    // start and 1 for zero, so -3 becomes 0 only after a second switch.
    const SCase cases[] = {
        {false, 0, 5, kScriptValueAdd, 5},  // made with 0 first
        {false, 0, 9, kScriptValueSwitch, 1},
        {true, -3, 0, kScriptValueSwitch, 1},
        {true, 2, 0, kScriptValueSwitch, 0},
        {true, 10, 4, kScriptValueSubtract, 6},
        {true, -7, 2, kScriptValueDivide, -3},  // toward zero
        {true, 6, 7, kScriptValueMultiply, 42},
        {true, 6, -9, kScriptValueAssign, -9},
        {true, INT_MAX, 1, kScriptValueAdd, INT_MIN},
        {true, INT_MIN, 1, kScriptValueSubtract, INT_MAX},
        {true, 0x10000, 0x10000, kScriptValueMultiply, 0},
        {true, 12, 0, kScriptValueDivide, 12},             // division by 0 leaves the value
        {true, INT_MIN, -1, kScriptValueDivide, INT_MIN},  // so does the quotient that overflows
        {true, 12, 3, 6, 12},                              // no such operator
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " op " << int(c.op) << " " << c.value);
        // Replaces the whole data set, otherwise "v" from the previous row would still exist and
        // the rows that need it missing would test nothing.
        Host().GetScriptData() = CRPGScriptData();
        if (c.exists) Host().AddIntVariable("v", c.start);
        CScriptActionValueModify("", "v", c.value, c.op).Execute();
        // Asserted, not merely expected, because the next lines dereference the pointer.
        ASSERT_NE(Variable("v"), nullptr);
        EXPECT_EQ(Variable("v")->GetIntegerValue(), c.result);
        EXPECT_EQ(Variable("v")->GetType(), CRPGScriptVariable::TYPE_INTEGER);
    }
    // The constructor records the pair it names.
    EXPECT_EQ(Host().GetRecordedVariables().count({"", "v"}), 1u);
}

// Covers the two ways a modification stays out of sight: a string variable goes on showing its
// text, and a tag without script data behind it stops the action altogether.
TEST_F(ScriptActionsValueTest, ValueModifyOnAStringKeepsItsTextAndAStrangeTagChangesNothing) {
    Host().AddStringVariable("s", "7");
    // The arithmetic works on the integer stored beside the text: 7 + 1 = 8 goes there, while the
    // text stays "7".
    CScriptActionValueModify("", "s", 1, kScriptValueAdd).Execute();
    const CRPGScriptVariable& s = *Variable("s");
    EXPECT_EQ(s.GetType(), CRPGScriptVariable::TYPE_STRING);
    EXPECT_EQ(s.GetStringValue(), "7");
    EXPECT_EQ(s.GetIntegerValue(), 7);  // the reading still comes from the text
    // Compares the whole variable with one built around 8, since GetIntegerValue reads the text
    // and cannot reveal the stored number.
    EXPECT_EQ(s, CRPGScriptVariable("s", CRPGScriptVariable::TYPE_STRING, "7", 8));  // the stored integer

    // A tag naming nothing, or a figure, a building or a player without RPG data: nothing is made or changed.
    Tag(NewFigure(kWarriorUnit), "fig");
    Tag(Building(kKeep, 30.0f, 30.0f, 1), "keep");
    Tag(NewPlayer(1), "pl_Map");
    // A copy on purpose. Global() returns a reference, and holding that would compare the data
    // with itself at the end.
    const CRPGScriptData before = Global();
    // Each tag meets an existing variable, a missing one, a random value and a time stamp, so
    // neither changing nor creating can slip through.
    for (const char* tag : {"pl_Gone", "fig", "keep", "pl_Map"}) {
        CScriptActionValueModify(tag, "s", 5, kScriptValueAssign).Execute();
        CScriptActionValueModify(tag, "new", 5, kScriptValueAssign).Execute();
        // With equal bounds the outcome would be 3 whatever was drawn, so a wrongly applied action
        // is sure to change "s".
        CScriptActionValueRandom(tag, "s", 3, 3).Execute();
        // This constructor takes the name first and the tag second, the reverse of the variable
        // actions above.
        CScriptActionTimeStampSet("t", tag).Execute();
    }
    EXPECT_EQ(Global().GetVariables(), before.GetVariables());
    EXPECT_TRUE(Global().GetTimeStamps().empty());
}

// The first name is both the left operand and the place for the result; the second is only read,
// except by the switch operator, which writes both.
TEST_F(ScriptActionsValueTest, CounterModifyCombinesOrSwapsTwoExistingVariables) {
    using C = CScriptActionCounterModify;
    // Puts 12 and -5 back before each group, because the actions overwrite "a" and a switch
    // overwrites "b" as well.
    const auto reset = [] {
        Host().GetScriptData() = CRPGScriptData();
        Host().AddIntVariable("a", 12);
        Host().AddIntVariable("b", -5);
    };
    // With a = 12 and b = -5: the sum is 7, the difference 12 - (-5) = 17, the quotient -2 (cut
    // toward zero from -2.4) and the product -60. Assign copies -5, and the unknown operator 9
    // leaves 12.
    const std::pair<std::uint8_t, std::int32_t> byOperator[] = {
        {kScriptValueAdd, 7},        {kScriptValueSubtract, 17}, {kScriptValueDivide, -2},
        {kScriptValueMultiply, -60}, {kScriptValueAssign, -5},   {9, 12}};
    for (const auto& [op, a] : byOperator) {
        reset();
        C("", "a", "", "b", op).Execute();
        EXPECT_EQ(Variable("a")->GetIntegerValue(), a) << int(op);
        // The second variable must come through each of these operators untouched.
        EXPECT_EQ(Variable("b")->GetIntegerValue(), -5) << int(op);
    }
    // Switch exchanges; a second tag that no entity carries takes the global data.
    reset();
    // The first tag is empty and the second names no entity, yet both lead to the global data. A
    // tag that does name an entity is treated differently, as the "fig" case below shows.
    C("", "a", "pl_Gone", "b", kScriptValueSwitch).Execute();
    EXPECT_EQ(Variable("a")->GetIntegerValue(), -5);
    EXPECT_EQ(Variable("b")->GetIntegerValue(), 12);
    // Division by 0, a missing variable, a tag on an entity without script data: nothing changes or appears.
    reset();
    Host().AddIntVariable("zero", 0);
    Tag(NewFigure(kWarriorUnit), "fig");
    C("", "a", "", "zero", kScriptValueDivide).Execute();
    C("", "a", "", "missing", kScriptValueAssign).Execute();
    // Unlike ValueModify, this action does not make its target: "missing" has to stay absent even
    // though "b" could supply a value.
    C("", "missing", "", "b", kScriptValueAssign).Execute();
    C("", "a", "fig", "b", kScriptValueAssign).Execute();
    EXPECT_EQ(Variable("a")->GetIntegerValue(), 12);
    EXPECT_EQ(Variable("missing"), nullptr);
    // The name pair of the second operand is recorded even though the action changed nothing when
    // it ran.
    EXPECT_EQ(Host().GetRecordedVariables().count({"fig", "b"}), 1u);
}

// Follows one stamp through set, reset and set again while the clock moves from 40 to 55, so a
// stale step can be told from a fresh one.
TEST_F(ScriptActionsValueTest, TimeStampsRestartAndDisable) {
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    // The stamp takes its time from the trigger manager's step, so the test sets the step itself
    // before each action.
    clock.SetStep(40);
    CScriptActionTimeStampSet("t").Execute();
    // Held by reference, so the checks below see the map as each action leaves it.
    const auto& stamps = Global().GetTimeStamps();
    ASSERT_EQ(stamps.count("t"), 1u);
    EXPECT_EQ(stamps.at("t"), CRPGScriptData::SRPGScriptTimeStamp("t", 40));
    clock.SetStep(55);
    // Run at step 55, yet the stamp must still say 40 afterwards: a reset clears Enabled and does
    // not touch the time.
    CScriptActionTimeStampReset("t").Execute();
    EXPECT_EQ(stamps.at("t").Time, 40u);  // the step stays
    EXPECT_EQ(stamps.at("t").Enabled, 0u);
    // Resetting an unknown name must not create an entry for it.
    CScriptActionTimeStampReset("other").Execute();
    EXPECT_EQ(stamps.count("other"), 0u);
    // Setting a stamp that already exists overwrites it, so the step goes from 40 to 55.
    CScriptActionTimeStampSet("t").Execute();
    EXPECT_EQ(stamps.at("t"), CRPGScriptData::SRPGScriptTimeStamp("t", 55));

    // A version 0 reset record holds the name alone: it works on the global data.
    FmtBlobWriter v0;
    // In order: base version 0, state machine 3, class version 0, then the name, with no tag after
    // it.
    v0.U8(0).U32(3).U8(0).Str("t");
    const auto loaded = ValueActionReload(CScriptActionTimeStampReset::kType, v0.Data());
    ASSERT_NE(loaded, nullptr);
    loaded->Execute();
    EXPECT_EQ(stamps.at("t").Enabled, 0u);
    // Saving always writes the newer layout here: class version 1 and an empty tag behind the
    // name, so an old record does not come back byte for byte.
    EXPECT_EQ(ScriptTestSaved(*loaded), FmtBlobWriter().U8(0).U32(3).U8(1).Str("t").Str("").Data());
}

// Drives one action through figure and building health, mana, an unknown kind, a dead target and a
// missing one. Values are set directly before each run so that each result depends on a single
// action.
TEST_F(ScriptActionsValueTest, HealthAndManaChangeByPercentOfTheMaximum) {
    using H = CScriptActionHealthManaModify;
    ValueHitRecorder hits;
    CGdFigure* figure = Tag(NewFigure(kWarriorUnit), "hero");
    // The figure keeps a pointer to this local recorder and outlives it, so the listener has to be
    // removed before the test returns.
    figure->AddListener(&hits, "test");
    ASSERT_NE(figure->GetAspectHealth(), nullptr);
    CGdAspectAttributesBase& health = *figure->GetAspectHealth();
    // Base 100 and equipment 0 give a maximum of 100, which makes one percent equal to one point
    // in the rows below.
    health.SetBaseValue(100.0f);
    health.SetEquipValue(0.0f);
    ASSERT_EQ(health.GetMaximum(), 100.0f);
    struct SCase {
        std::uint8_t op;
        std::uint32_t percent;
        float start, result;
    };
    // Assign takes 150 percent as it is, but the other two stay in range: 90 - 150 stops at 0 and
    // 50 + 80 = 130 stops at 100. Operator 7 is unknown and leaves 33.
    const SCase cases[] = {{H::Assign, 150, 10, 150},  // not clamped
                           {H::Subtract, 150, 90, 0},
                           {H::Add, 30, 50, 80},
                           {H::Add, 80, 50, 100},
                           {7, 50, 33, 33}};
    for (const SCase& c : cases) {
        health.SetCurrent(c.start);
        H("hero", c.op, c.percent, H::Health).Execute();
        EXPECT_FLOAT_EQ(health.GetCurrent(), c.result) << int(c.op) << " " << c.percent;
    }
    // One hit for each row, the unknown operator included: the report is sent even when the value
    // did not move.
    EXPECT_EQ(hits.hits.size(), std::size(cases));
    // The report carries attacker 0 and a single damage part of amount 0, so it tells listeners of
    // a change without counting as damage.
    EXPECT_EQ(hits.hits.front(), "figure 0 1 1:0 0");

    // Mana tells nobody; another kind does nothing.
    if (CGdAspectAttributesBase* mana = figure->GetAspectMana()) {
        // A maximum of 40 makes 50 percent come to 20, a number that the health maximum of 100
        // could not produce.
        mana->SetBaseValue(40.0f);
        mana->SetCurrent(0.0f);
        H("hero", H::Assign, 50, H::Mana).Execute();
        EXPECT_FLOAT_EQ(mana->GetCurrent(), 20.0f);
    }
    health.SetCurrent(10.0f);
    // Kind 2 is neither health nor mana, so the 10 set just before must survive.
    H("hero", H::Assign, 50, 2).Execute();
    EXPECT_FLOAT_EQ(health.GetCurrent(), 10.0f);
    // The count has not moved since the table ran, which shows that neither the mana change nor
    // the unknown kind was reported.
    EXPECT_EQ(hits.hits.size(), std::size(cases));

    // A dead figure is left alone.
    figure->AddFlags(CGdFigure::FLAG_DEAD);
    H("hero", H::Assign, 50, H::Health).Execute();
    EXPECT_FLOAT_EQ(health.GetCurrent(), 10.0f);
    figure->RemoveListener(&hits);

    // A building's health, with its own hit report; it has no mana to change.
    CGdBuilding* keep = Tag(Building(kKeep, 30.0f, 30.0f, 1), "keep");
    keep->AddListener(&hits, "test");
    CGdAspectAttributesBase& walls = *keep->GetAspectHealth();
    H("keep", H::Assign, 50, H::Health).Execute();
    // Measured against the building's own maximum, so the check does not depend on the number in
    // the building tables.
    EXPECT_FLOAT_EQ(walls.GetCurrent(), walls.GetMaximum() * 0.5f);
    // Uses 10 percent, not 50 again: if the action fell back to health, the value would drop and
    // the next check would catch it.
    H("keep", H::Assign, 10, H::Mana).Execute();
    EXPECT_FLOAT_EQ(walls.GetCurrent(), walls.GetMaximum() * 0.5f);
    EXPECT_EQ(hits.hits.back(), "building 0 1 1:0 0");
    keep->RemoveListener(&hits);
    // A tag that names nothing; the call only has to return without harm.
    H("nobody", H::Assign, 50, H::Health).Execute();
}

// First pins the pure scaling function at its edges, then shows that Execute takes exactly one
// number from the shared generator and only when the variable exists.
TEST_F(ScriptActionsValueTest, ValueRandomScalesOneDrawIntoTheRange) {
    using R = CScriptActionValueRandom;
    EXPECT_EQ(R::Scale(0, 10, 10), 10);
    EXPECT_EQ(R::Scale(65535, 10, 10), 10);
    // The result is rounded to the nearest whole number: 32767 / 65535 lies just below one half
    // and gives 0, while 32768 / 65535 lies just above and gives 1.
    EXPECT_EQ(R::Scale(32767, 0, 1), 0);
    EXPECT_EQ(R::Scale(32768, 0, 1), 1);
    EXPECT_EQ(R::Scale(65535, 0, 100), 100);
    // Bounds are unsigned and the result is the same bits read as signed, so 0xFFFFFFF0 comes back
    // as -16.
    EXPECT_EQ(R::Scale(0, 0xFFFFFFF0u, 0xFFFFFFFFu), std::int32_t(0xFFFFFFF0u));
    // The float step is a hair below 1/65535: the top of the widest range is one short.
    EXPECT_EQ(R::Scale(65535, 0, 0xFFFFFFFFu), std::int32_t(0xFFFFFFFEu));
    // A reversed range wraps as unsigned numbers.
    EXPECT_EQ(R::Scale(65535, 1, 0), std::int32_t(0xFFFFFFFFu));
    // A draw of 0 gives the first bound even when the range is reversed.
    EXPECT_EQ(R::Scale(0, 1, 0), 1);
    // The exact sum is 275353812 − 2.5e-8: double precision rounds it up to the whole number, a 64-bit mantissa
    // keeps it below and floors one lower.
    EXPECT_EQ(R::Scale(20811, 0, 867104514), 275353812);

    // This generator is shared through a singleton, so it is seeded here to make its sequence
    // known.
    CGtRandom& generator = CGdRandomGenerator::GetInstance().GetRandom();
    generator.Seed(7);
    // A global variable that does not exist: nothing drawn, nothing made.
    R("", "r", 0, 100).Execute();
    EXPECT_EQ(Variable("r"), nullptr);
    // A twin with the same seed. If both still give the same readings after the action ran, the
    // action drew nothing.
    CGtRandom expected(7);
    EXPECT_EQ(generator.GetRandom1(), expected.GetRandom1());
    EXPECT_EQ(generator.GetRandom2(), expected.GetRandom2());

    Host().AddStringVariable("r", "text");
    R("", "r", 5, 20).Execute();
    // The twin makes the one draw the action should have made, which yields the expected number.
    // The comparison at the end then shows that the two are level again, so there was no second
    // draw.
    const std::int32_t x = R::Scale(expected.Next(0xFFFF), 5, 20);
    // Only the integer value is set: the type and the text stay.
    EXPECT_EQ(*Variable("r"), CRPGScriptVariable("r", CRPGScriptVariable::TYPE_STRING, "text", x));
    EXPECT_EQ(generator.GetRandom1(), expected.GetRandom1());
}

// These actions need no tagged entity: they act on the host, which passes timer and text on to its
// listeners and keeps loot per unit name.
TEST_F(ScriptActionsValueTest, TimerTextAndLootGoToTheHost) {
    ValueTimerListener listener;
    Host().AddListener(&listener, "test");
    CScriptActionStartVisualTimer(30).Execute();
    EXPECT_TRUE(Host().IsVisualTimerActive());
    CScriptActionStopVisualTimer().Execute();
    EXPECT_FALSE(Host().IsVisualTimerActive());
    CScriptActionDisplayVisualText("Hurry").Execute();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"start 30", "text Hurry"}));
    // The listener is a local object, so the host must let go of it before it is destroyed.
    Host().RemoveListener(&listener);

    // Registered in capitals while the actions below say "guard", so the lookup has to bridge the
    // difference in case.
    Host().AddUnitInformation("GUARD", CScriptMain::SUnitInformation{});
    // Three entries of kind 2 with keys 7 and 9 are added and one is taken away by its keys, which
    // leaves two.
    CScriptActionAddLoot("guard", 7, 2, 9, 3).Execute();
    CScriptActionRemoveLoot("guard", 7, 9, 1).Execute();
    const auto& loot = Host().GetUnitInformationMap().at("GUARD").Loot;
    ASSERT_EQ(loot.size(), 2u);
    EXPECT_EQ(loot[0].Kind, 2);
    EXPECT_EQ(loot[0].Key1, 7u);
    EXPECT_EQ(loot[0].Key2, 9u);
    CScriptActionFigureWeaponsHide("guard", 1).Execute();  // nothing to see
}

// Every class: its record reads back through the factory into the same bytes, feed and description.
TEST(ScriptActionsValueRecordTest, EveryClassRoundTripsAndDescribesItself) {
    // Holds a maker in place of a finished action, because a table row built from an initializer
    // list can be copied but a unique_ptr cannot.
    struct SCase {
        std::function<std::unique_ptr<CScriptAction>()> make;
        const char* text;
    };
    // Descriptions are matched character for character, with spacing, quotes and spelling as the
    // classes print them. An empty player tag drops the Player part where both forms are listed,
    // and the same switch operator reads 'toggle' in ValueModify but 'switch' in CounterModify.
    const SCase cases[] = {
        {[] { return std::make_unique<CScriptActionValueModify>("pl", "v", -4, kScriptValueSubtract); },
         "ValueModify(Player = 'pl', Name = 'v', Operator = 'substract', Value = -4)"},
        {[] { return std::make_unique<CScriptActionValueModify>("", "v", 1, kScriptValueSwitch); },
         "ValueModify(Name = 'v', Operator = 'toggle', Value = 1)"},
        {[] { return std::make_unique<CScriptActionValueModify>("", "v", 1, 8); },
         "ValueModify(Name = 'v', Operator = '', Value = 1)"},
        {[] {
             return std::make_unique<CScriptActionCounterModify>("p1", "a", "p2", "b", kScriptValueSwitch);
         },
         "CounterModify(Player = 'p1', Name = 'a', Variable = 'b', Operator = 'switch')"},
        {[] { return std::make_unique<CScriptActionCounterModify>("", "a", "", "b", 9); },
         "CounterModify(Name = 'a', Variable = 'b', Operator = "},
        {[] { return std::make_unique<CScriptActionTimeStampSet>("t", "pl"); },
         "TimeStampSet( Player = pl, Name = 't')"},
        {[] { return std::make_unique<CScriptActionTimeStampReset>("t", "pl"); },
         "TimeStampReset(Name = 't')"},
        {[] { return std::make_unique<CScriptActionHealthManaModify>("h", 1, 150, 1); },
         "HealthManaModify(Tag = 'h', Operator = 1, Percent = 150, Type = 1)"},
        {[] { return std::make_unique<CScriptActionValueRandom>("", "r", 1, 6); },
         "ValueRandom(Name = 'r', MinValue = 1, MaxValue = 6)"},
        {[] { return std::make_unique<CScriptActionSetQuestState>("pl", "q", 2, 1); },
         "SetQuestState(Player = 'pl', Quest = 'q', State = 2, ActivateSolved = 1)"},
        {[] { return std::make_unique<CScriptActionGiveAvatarXP>("pl", 250); },
         "GiveAvatarXP(Player = 'pl', XP = 250)"},
        {[] { return std::make_unique<CScriptActionPlayerAddMoney>("pl", 40); },
         "PlayerAddMoney(Player = 'pl', Silver = '40)"},
        {[] { return std::make_unique<CScriptActionPlayerSubMoney>("pl", 40); },
         "PlayerSubMoney(Player = 'pl', Silver = '40)"},
        {[] { return std::make_unique<CScriptActionPlayerAddCP>("p1", "p2"); },
         "(Player1 = 'p1', Player2 = 'p2)"},
        {[] { return std::make_unique<CScriptActionPlayerTransferGood>("pl", 4, -3); },
         "PlayerTransferGood(Player = 'pl', Good = '4, Amount = -3)"},
        {[] { return std::make_unique<CScriptActionStringVariableSet>("pl", "n", "x"); },
         "StringVariableSet(Name = 'n', String = 'x')"},
        {[] { return std::make_unique<CScriptActionStartVisualTimer>(90); },
         "StartVisualTimer(Seconds = 90)"},
        {[] { return std::make_unique<CScriptActionStopVisualTimer>(); }, "StopVisualTimer()"},
        {[] { return std::make_unique<CScriptActionAddLoot>("g", 1, 2, 3, 4); }, "AddLoot()"},
        {[] { return std::make_unique<CScriptActionRemoveLoot>("g", 1, 3, 4); }, "RemoveLoot()"},
        {[] { return std::make_unique<CScriptActionFigureWeaponsHide>("g", 5); }, "FigureWeaponsHide()"},
        {[] { return std::make_unique<CScriptActionDisplayVisualText>("Go"); },
         "VisualDisplayText(text = Go)"},
        {[] { return std::make_unique<CScriptActionAddSpellAvatar>("pl", 501); },
         "AddSpellAvatar(Player = 'pl', Spell = 501)"},
        {[] { return std::make_unique<CScriptActionTeamTransferGood>("red", 1, 5); },
         "(Team = 'red', Good = '1, Amount = 5)"},
        {[] { return std::make_unique<CScriptActionTeamGameOver>("red"); }, "(Team = 'red')"},
    };
    for (const SCase& c : cases) {
        const auto action = c.make();
        SCOPED_TRACE(action->GetTypeId());
        // A nonzero id, so that a loader which drops it is noticed.
        action->SetStateMachineId(9);
        EXPECT_EQ(ScriptTestText(*action), c.text);
        // The saved bytes do not include the type id; ValueActionReload puts it in front, as the
        // factory expects.
        const std::string saved = ScriptTestSaved(*action);
        const auto loaded = ValueActionReload(action->GetTypeId(), saved);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTypeId(), action->GetTypeId());
        EXPECT_EQ(loaded->GetStateMachineId(), 9u);
        // Saving the loaded action again compares all stored fields at once, without a getter for
        // each.
        EXPECT_EQ(ScriptTestSaved(*loaded), saved);
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(*action));
        EXPECT_EQ(ScriptTestText(*loaded), c.text);
    }
}

// A round trip cannot notice two fields swapped in both saving and loading, so here the bytes are
// spelled out for the record and for the checksum feed.
TEST(ScriptActionsValueRecordTest, RecordsAndFeedsHoldTheFieldsInTheirOwnOrders) {
    // Start of a feed: type id, then machine id. The saved record starts differently, with a
    // version byte and then the machine id.
    const auto base = [](std::uint32_t typeId) { return FmtBlobWriter().U32(typeId).U32(9); };
    struct SCase {
        std::unique_ptr<CScriptAction> action;
        std::string record;  // after the base record (version 0, machine 9)
        std::string feed;    // after type id and machine id
    };
    // Filled with push_back because the cases own a unique_ptr and so cannot be copied out of an
    // initializer list.
    std::vector<SCase> cases;
    cases.push_back({std::make_unique<CScriptActionCounterModify>("p1", "a", "p2", "b", 3),
                     FmtBlobWriter().U8(0).Str("a").Str("b").U8(3).Str("p1").Str("p2").Data(),
                     FmtBlobWriter().Str("a").Str("b").U8(3).Str("p1").Str("p2").Data()});
    // TimeStampSet feeds a zero byte before its fields.
    cases.push_back({std::make_unique<CScriptActionTimeStampSet>("t", "pl"),
                     FmtBlobWriter().U8(0).Str("t").Str("pl").Data(),
                     FmtBlobWriter().U8(0).Str("t").Str("pl").Data()});
    // The record carries class version 1, and the feed has no version byte at all.
    cases.push_back({std::make_unique<CScriptActionTimeStampReset>("t", "pl"),
                     FmtBlobWriter().U8(1).Str("t").Str("pl").Data(),
                     FmtBlobWriter().Str("t").Str("pl").Data()});
    // The constructor takes the operator before the percentage, but the bytes hold the percentage
    // first. Operator 2 and type 1 differ, so a swap of the two single bytes would show.
    cases.push_back({std::make_unique<CScriptActionHealthManaModify>("h", 2, 150, 1),
                     FmtBlobWriter().U8(0).Str("h").U32(150).U8(2).U8(1).Data(),
                     FmtBlobWriter().Str("h").U32(150).U8(2).U8(1).Data()});
    // The amount is stored before the good, the reverse of the constructor's order.
    cases.push_back({std::make_unique<CScriptActionPlayerTransferGood>("pl", 4, -3),
                     FmtBlobWriter().U8(0).Str("pl").I32(-3).U32(4).Data(),
                     FmtBlobWriter().Str("pl").I32(-3).U32(4).Data()});
    // The player tag comes first in the constructor and last in the bytes.
    cases.push_back({std::make_unique<CScriptActionStringVariableSet>("pl", "n", "x"),
                     FmtBlobWriter().U8(0).Str("n").Str("x").Str("pl").Data(),
                     FmtBlobWriter().Str("n").Str("x").Str("pl").Data()});
    cases.push_back({std::make_unique<CScriptActionAddLoot>("g", 1, 2, 3, 4),
                     FmtBlobWriter().U8(0).Str("g").U32(1).U8(2).U32(3).U32(4).Data(),
                     FmtBlobWriter().Str("g").U32(1).U8(2).U32(3).U32(4).Data()});
    // The state takes one byte while the last argument takes four.
    cases.push_back({std::make_unique<CScriptActionSetQuestState>("pl", "q", 2, 1),
                     FmtBlobWriter().U8(0).Str("pl").Str("q").U8(2).I32(1).Data(),
                     FmtBlobWriter().Str("pl").Str("q").U8(2).I32(1).Data()});
    // An action without fields still saves its class version, but adds nothing to the feed.
    cases.push_back({std::make_unique<CScriptActionStopVisualTimer>(), FmtBlobWriter().U8(0).Data(), ""});
    for (SCase& c : cases) {
        SCOPED_TRACE(c.action->GetTypeId());
        c.action->SetStateMachineId(9);
        // The id set above is the 9 in both expected heads, so it must be set before saving or
        // hashing.
        EXPECT_EQ(ScriptTestSaved(*c.action), FmtBlobWriter().U8(0).U32(9).Data() + c.record);
        EXPECT_EQ(ScriptTestCrc(*c.action), ScriptTestCrcOf(base(c.action->GetTypeId()).Data() + c.feed));
    }
}
