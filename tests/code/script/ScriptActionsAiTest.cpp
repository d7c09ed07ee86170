/*
 * Tests the script actions that steer an AI clan, from their stored form to the calls they make.
 * The fixture registers a clan service whose single clan logs every request, and tags one clan
 * entity and one figure for the actions to look up. Executing an action resolves its clan tag,
 * asks the service for the clan and makes one call on it, which the log then shows. The storage
 * tests run the same actions through save, reload, checksum and description. ScriptAiEveryClass
 * supplies the shared list, and its order matters to the execution test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdFigureTestKit.h"
#include "GdScriptAiClans.h"
#include "GdTagTestKit.h"
#include "ScriptActionLoaders.h"
#include "ScriptActionsAi.h"
#include "ScriptStateMachine.h"
#include "ScriptTestKit.h"

namespace {

using Log = std::vector<std::string>;

// A clan that writes down what it is asked.
class CScriptAiRecordingClan : public IGdAiClan {
public:
    void Activate() override { log.push_back("Activate()"); }
    void Deactivate() override { log.push_back("Deactivate()"); }
    void FullTechTree() override { log.push_back("FullTechTree()"); }
    void AddToTechTree(std::uint32_t building, std::uint32_t count) override {
        log.push_back(ScriptTestCall("AddToTechTree", building, count));
    }
    std::string GetName() const override { return "Orcs"; }
    void SetParameter(std::uint32_t parameter, std::uint32_t value, std::uint32_t flag) override {
        // The value arrives unsigned and is logged as signed, so a level of -1 appears as "-1" and
        // not as 4294967295.
        log.push_back(ScriptTestCall("SetParameter", parameter, std::int32_t(value), flag));
    }
    std::uint32_t AddEnemy(std::uint32_t category, std::uint32_t sub, std::uint32_t id) override {
        log.push_back(ScriptTestCall("AddEnemy", category, sub, id));
        return 1;
    }
    std::uint32_t RemoveEnemy(std::uint32_t category, std::uint32_t sub, std::uint32_t id) override {
        log.push_back(ScriptTestCall("RemoveEnemy", category, sub, id));
        return 1;
    }
    void ClearEnemies() override { log.push_back("ClearEnemies()"); }
    Log log;
};

class CScriptAiClans : public IGdScriptAiClans {
public:
    // Answers for one tag only and hands out a pointer to its own member, which stays valid as
    // long as this object lives.
    IGdAiClan* FindClan(const std::string& tag) override { return tag == "pl_Orcs" ? &clan : nullptr; }
    CScriptAiRecordingClan clan;
};

// A clan entity tagged "pl_Orcs" and a figure tagged "orc"; the clan service answers for the clan's tag.
class ScriptActionsAiTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        // The service is registered globally but lives in the fixture, so TearDown has to take it
        // out again.
        IGdScriptAiClans::Set(&clans);
        auto* clanEntity = new TagTestEntity(CGdEntity::CATEGORY_CLAN);
        Admin().AddEntity(clanEntity);
        Admin().AddTag("pl_Orcs", clanEntity->GetID());
        orc = NewFigure(kWarriorUnit);
        Admin().AddTag("orc", orc->GetID());
        // Drops any request made during set-up, so the tests count only the boxes they cause
        // themselves.
        boxes.Clear();
    }
    void TearDown() override {
        // Undoes the set-up in reverse: the entities go while the clan service is still
        // registered, then the service is unset before the fixture and its clans member are
        // destroyed.
        Admin().Clear();
        IGdScriptAiClans::Set(nullptr);
        FigureTest::TearDown();
    }

    CScriptAiClans clans;
    CGdFigure* orc = nullptr;
};

// Rebuilds an action through the loader table of the AI player actions, so a class missing from
// that table fails the round trip too.
std::unique_ptr<CScriptAction> ScriptAiReload(std::uint32_t typeId, const std::string& record) {
    return ScriptTestReload(ScriptActionAiPlayerLoaders(), typeId, record);
}

// Creates one action of each class under test. EachActionAsksTheClanOnceAndPassesTheValueUnchanged
// pairs this list with its expected calls by index, so a new class needs an entry at the same
// position in both.
std::vector<std::unique_ptr<CScriptAction>> ScriptAiEveryClass() {
    std::vector<std::unique_ptr<CScriptAction>> all;
    all.push_back(std::make_unique<CScriptActionActivateClan>("pl_Orcs"));
    all.push_back(std::make_unique<CScriptActionAiDeActivateClan>("pl_Orcs"));
    all.push_back(std::make_unique<CScriptActionAiClearEnemyList>("pl_Orcs"));
    all.push_back(std::make_unique<CScriptActionAiFullTechtree>("pl_Orcs"));
    all.push_back(std::make_unique<CScriptActionAiAddEnemy>("pl_Orcs", "orc"));
    all.push_back(std::make_unique<CScriptActionAiRemoveEnemy>("pl_Orcs", "orc"));
    all.push_back(std::make_unique<CScriptActionAiAddToTechtree>("pl_Orcs", 120, 3));
    all.push_back(std::make_unique<CScriptActionAiSetClanParameterGeneric>("pl_Orcs", 5, 2));
    all.push_back(std::make_unique<CScriptActionAiSetClanParameterAttackFrequency>("pl_Orcs", 10));
    all.push_back(std::make_unique<CScriptActionAiSetClanParameterTroupsize>("pl_Orcs", 11));
    all.push_back(std::make_unique<CScriptActionAiSetClanParameterMilitaryOffensive>("pl_Orcs", 12));
    all.push_back(std::make_unique<CScriptActionAiSetClanParameterConstructionOffensive>("pl_Orcs", 13));
    // A negative value checks that the sign survives saving as well as the unsigned parameter of
    // SetParameter.
    all.push_back(std::make_unique<CScriptActionAiSetClanParameterLevel>("pl_Orcs", -1));
    return all;
}

}  // namespace

TEST_F(ScriptActionsAiTest, EveryClassRoundTripsAndReadsAnyClassVersionAsZero) {
    for (const auto& action : ScriptAiEveryClass()) {
        SCOPED_TRACE(action->GetTypeId());
        // A machine id other than zero makes a lost or shifted base field visible in the
        // comparison.
        action->SetStateMachineId(7);
        const std::string saved = ScriptTestSaved(*action);
        // The base record takes one version byte and four bytes of machine id, offsets 0 to 4, so
        // the class version sits at offset 5.
        ASSERT_EQ(saved[5], '\0');  // the class version, behind the base's version and machine id
        const auto loaded = ScriptAiReload(action->GetTypeId(), saved);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTypeId(), action->GetTypeId());
        EXPECT_EQ(ScriptTestSaved(*loaded), saved);
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(*action));
        EXPECT_EQ(ScriptTestText(*loaded), ScriptTestText(*action));
        // Another version byte reads the same fields, and the action saves version 0 again.
        std::string newer = saved;
        // Only the class version changes. The reloaded action must match the original bytes, which
        // shows that the 3 is neither interpreted nor kept.
        newer[5] = '\x03';
        EXPECT_EQ(ScriptTestSaved(*ScriptAiReload(action->GetTypeId(), newer)), saved);
    }
}

TEST_F(ScriptActionsAiTest, TheTransitionWritesTheTypeIdAndTheRecordOfTheTechTreeEntry) {
    CScriptTransition transition("t", 7, 1, 2, 0);
    // The action is given no machine id here. The 7 expected in its record is the one the
    // transition was constructed with.
    transition.AddAction(std::make_unique<CScriptActionAiAddToTechtree>("c", 1, 2));
    CBaseMemoryStreamOutput out;
    transition.Save(out, nullptr);
    const std::string saved(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    // In order: type id 98, the base record with version 0 and machine id 7, the class version 0,
    // then the tag and the two numbers. The type id stands in front of the record because a loader
    // has to choose the class before it can read the rest.
    const std::string expected = FmtBlobWriter().U32(98).U8(0).U32(7).U8(0).Str("c").I32(1).I32(2).Data();
    // Searches for the bytes instead of comparing the whole output, so the transition's own fields
    // may stand around them.
    EXPECT_NE(saved.find(expected), std::string::npos);
}

TEST_F(ScriptActionsAiTest, DescriptionsAndFeedsFollowTheFields) {
    const auto words = &ScriptTestFeedHead;
    struct SCase {
        // The unique_ptr makes a case movable but not copyable, so the loop below has to take each
        // one by reference.
        std::unique_ptr<CScriptAction> action;
        const char* text;
        std::string feed;
    };
    // The text is the type name followed by the fields in brackets, so an id without a name leaves
    // just the brackets. Quoting differs between classes: the tech tree entry puts its numbers in
    // quotes, the clan parameters do not. Each feed holds the same fields behind the common head,
    // with numbers as signed 32-bit values.
    SCase cases[] = {
        {std::make_unique<CScriptActionActivateClan>("pl_Orcs"), "ActivateClan(Player = 'pl_Orcs')",
         words(18).Str("pl_Orcs").Data()},
        // Ids 96 to 98 have no type name.
        {std::make_unique<CScriptActionAiDeActivateClan>("pl_Orcs"), "(Player = 'pl_Orcs')",
         words(96).Str("pl_Orcs").Data()},
        {std::make_unique<CScriptActionAiFullTechtree>("c"), "(Player = 'c')", words(97).Str("c").Data()},
        {std::make_unique<CScriptActionAiAddToTechtree>("c", 120, -3),
         "(Player = 'c', Type = '120', Upgrade = '-3')", words(98).Str("c").I32(120).I32(-3).Data()},
        {std::make_unique<CScriptActionAiClearEnemyList>("c"), "AiClearEnemyList(Player = 'c')",
         words(64).Str("c").Data()},
        {std::make_unique<CScriptActionAiRemoveEnemy>("c", "e"), "AiRemoveEnemy(Player = 'c', Enemy = 'e')",
         words(65).Str("c").Str("e").Data()},
        {std::make_unique<CScriptActionAiAddEnemy>("c", "e"), "AiAddEnemy(Player = 'c', Enemy = 'e')",
         words(66).Str("c").Str("e").Data()},
        {std::make_unique<CScriptActionAiSetClanParameterGeneric>("c", 5, -2),
         "AiClanParameterGeneric(Player = 'c', Parametertype = 5, Value = -2)",
         words(67).Str("c").I32(5).I32(-2).Data()},
        {std::make_unique<CScriptActionAiSetClanParameterAttackFrequency>("c", 1),
         "AiClanParameterAttackFrequency(Player = 'c', Value = 1)", words(68).Str("c").I32(1).Data()},
        {std::make_unique<CScriptActionAiSetClanParameterTroupsize>("c", 2),
         "AiClanParameterTroupsize(Player = 'c', Value = 2)", words(69).Str("c").I32(2).Data()},
        {std::make_unique<CScriptActionAiSetClanParameterMilitaryOffensive>("c", 3),
         "AiClanParameterMilitaryOffensive(Player = 'c', Value = 3)", words(70).Str("c").I32(3).Data()},
        {std::make_unique<CScriptActionAiSetClanParameterConstructionOffensive>("c", 4),
         "AiClanParameterConstructionOffensive(Player = 'c', Value = 4)", words(71).Str("c").I32(4).Data()},
        {std::make_unique<CScriptActionAiSetClanParameterLevel>("c", -1),
         "AiClanParameterLevel(Player = 'c', Value = -1)", words(72).Str("c").I32(-1).Data()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScriptTestText(*c.action), c.text);
        EXPECT_EQ(ScriptTestCrc(*c.action), ScriptTestCrcOf(c.feed));
    }
}

TEST_F(ScriptActionsAiTest, EachActionAsksTheClanOnceAndPassesTheValueUnchanged) {
    // What the clan should receive for the tag "orc": category 1, sub 0 and the figure's id. The
    // action resolves the tag itself, so the clan never sees the name.
    const std::string orcRef = "1,0," + std::to_string(orc->GetID());
    const auto actions = ScriptAiEveryClass();
    // The generic action passes on its own parameter number, 5, while the five specific ones have
    // fixed numbers: attack frequency 0, troop size 1, military 2, construction 3 and level 4. The
    // flag is 1 in all six calls.
    const Log expected = {
        "Activate()",
        "Deactivate()",
        "ClearEnemies()",
        "FullTechTree()",
        "AddEnemy(" + orcRef + ")",
        "RemoveEnemy(" + orcRef + ")",
        "AddToTechTree(120,3)",
        "SetParameter(5,2,1)",
        "SetParameter(0,10,1)",
        "SetParameter(1,11,1)",
        "SetParameter(2,12,1)",
        "SetParameter(3,13,1)",
        "SetParameter(4,-1,1)",
    };
    // Stops the test on a mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(actions.size(), expected.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // With the log emptied before each action, comparing it with a one-entry log proves that
        // exactly one call was made.
        clans.clan.log.clear();
        actions[i]->Execute();
        EXPECT_EQ(clans.clan.log, Log{expected[i]}) << actions[i]->GetTypeId();
    }
    // Executing again asks again: the action keeps nothing.
    clans.clan.log.clear();
    actions[0]->Execute();
    EXPECT_EQ(clans.clan.log, Log{"Activate()"});
    EXPECT_TRUE(boxes.Requests().empty());

    // An enemy tag that names nothing is ignored without a report.
    clans.clan.log.clear();
    // The clan tag is valid here, so the missing enemy alone is what keeps the call from being
    // made.
    CScriptActionAiAddEnemy("pl_Orcs", "nobody").Execute();
    CScriptActionAiRemoveEnemy("pl_Orcs", "nobody").Execute();
    EXPECT_TRUE(clans.clan.log.empty());
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ScriptActionsAiTest, ATagThatNamesNoClanIsReportedAndChangesNothing) {
    struct SCase {
        const char* tag;
        const char* report;
    };
    // Two different failures: "orc" names an entity that is a figure and not a clan, while
    // "nobody" names nothing. Each has its own report text.
    for (const SCase& c :
         {SCase{"orc", "NPC Tag orc not clan"}, SCase{"nobody", "NPC Tag nobody not valid"}}) {
        SCOPED_TRACE(c.tag);
        boxes.Clear();
        CScriptActionAiSetClanParameterLevel(c.tag, 2).Execute();
        // The enemy tag is valid, so the report must be about the clan tag.
        CScriptActionAiAddEnemy(c.tag, "orc").Execute();
        CScriptActionAiFullTechtree(c.tag).Execute();
        EXPECT_TRUE(clans.clan.log.empty());
        // One box for each of the three actions. The boxes are cleared per case, so the first case
        // does not add to the second.
        ASSERT_EQ(boxes.Requests().size(), 3u);
        for (const auto& box : boxes.Requests()) {
            EXPECT_EQ(box.title, "Critical Error");
            EXPECT_NE(box.text.find(c.report), std::string::npos) << box.text;
            EXPECT_NE(box.text.find("GdCommandsScript"), std::string::npos);
        }
    }
}
