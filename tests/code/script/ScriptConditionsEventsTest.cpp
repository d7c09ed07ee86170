/*
 * Checks two families of conditions. Dialog conditions are driven by events: each waits at the id
 * administration until a player carries its tag, then listens to that player and holds a matching
 * event until IsTrue reads it. Tutorial conditions are polled: Update asks the interface set at
 * the script host and keeps the answer. For both, saved records, checksum feeds and descriptions
 * are compared, and a condition loaded from the bytes must save the same record again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdFigure.h"
#include "GdFigureTestKit.h"
#include "GdPlayer.h"
#include "ScriptConditionsDialog.h"
#include "ScriptConditionsTutorial.h"
#include "ScriptLuaConvert.h"
#include "ScriptMain.h"
#include "ScriptMainListener.h"
#include "ScriptTestKit.h"
#include "ScriptTestTutorial.h"

namespace {

// Notes the host's DialogStarted events as "speaker/npc".
class EventsDialogStartedRecorder : public CScriptMainListener {
public:
    void DialogStarted(const std::string& speakerTag, const std::string& npcTag) override {
        started.push_back(speakerTag + "/" + npcTag);
    }
    std::vector<std::string> started;
};

// Records the arguments of the queries whose arguments are not plain numbers.
class EventsRecordingTutorial : public ScriptTestTutorial {
public:
    int32_t TutorialRallyPointInRange(const std::string& playerTag, uint8_t buildingType, const CMatVector3& position,
                                      float range) override {
        // The byte goes in as an int, so 2 is noted as a number and the whole call can be compared
        // as one text.
        queries.push_back(ScriptTestCall("RallyPoint", playerTag, int(buildingType), position.x, position.y,
                                         position.z, range));
        return 1;
    }
    int32_t TutorialSpellMemorized(const std::string& playerTag, uint8_t first, uint8_t second) override {
        queries.push_back(ScriptTestCall("SpellMemorized", playerTag, int(first), int(second)));
        return answer;
    }
    std::vector<std::string> queries;
    // Read by the spell query alone; the rally point query answers 1 whatever this holds.
    int32_t answer = 1;
};

// The figure kit's world with a human player (not yet tagged) and the script host.
class EventsConditionsTest : public FigureTest {
protected:
    // The world comes first and the host second. TearDown undoes them in the opposite order, so
    // the host does not outlive the world it was made in.
    void SetUp() override {
        FigureTest::SetUp();
        CScriptMain::Create();
        CScriptMain::Get()->AddListener(&recorder, "EventsDialogStartedRecorder");
    }
    void TearDown() override {
        CScriptMain::Destroy();
        FigureTest::TearDown();
    }
    // The dialog tag sent here is "any", while the tests wait for "talk" and still match: an
    // answer is recognised by its id, not by its tag.
    static void Answer(CGdPlayer& player, std::uint32_t answer) {
        player.GetPlayerListeners().Notify(
            [&](CGdPlayerListener& listener) { listener.OnDialogSelected(&player, "any", answer); });
    }
    // The speaker tag is fixed; the NPC tag is the part the conditions compare.
    static void Start(CGdPlayer& player, const std::string& npc) {
        player.GetPlayerListeners().Notify(
            [&](CGdPlayerListener& listener) { listener.OnDialogStarted(&player, "pl_Human", npc); });
    }
    static void Stop(CGdPlayer& player, const std::string& npc) {
        player.GetPlayerListeners().Notify(
            [&](CGdPlayerListener& listener) { listener.OnDialogStopped(&player, "pl_Human", npc); });
    }
    // The values of `reads` IsTrue calls.
    static std::vector<int> Reads(CScriptCondition& condition, int reads) {
        std::vector<int> values;
        // Reading uses the event up, so the order of the values matters: {1, 0} means that one
        // event was held and the first read took it.
        for (int i = 0; i < reads; ++i) values.push_back(condition.IsTrue());
        return values;
    }

    // Members are destroyed after TearDown, so the host is gone before the listener registered
    // with it.
    EventsDialogStartedRecorder recorder;
};

}  // namespace

TEST_F(EventsConditionsTest, AnAnswerLatchesOnceUntilRead) {
    // No player exists yet, so the condition registers with the id administration and waits for
    // the tag.
    CScriptConditionDialogSelected selected("pl_Human", "talk", 3);
    EXPECT_TRUE(selected.IsWaiting());
    EXPECT_TRUE(Admin().HasListener(&selected));
    CGdPlayer* player = NewPlayer(1);
    Admin().AddTag("PL_HUMAN", player->GetID());  // differs in case: still waiting
    EXPECT_TRUE(selected.IsWaiting());
    // The exact tag moves the condition over to the player and ends its registration with the
    // administration.
    Admin().AddTag("pl_Human", player->GetID());
    EXPECT_FALSE(selected.IsWaiting());
    EXPECT_FALSE(Admin().HasListener(&selected));

    Answer(*player, 2);
    EXPECT_EQ(Reads(selected, 1), std::vector<int>{0});
    Answer(*player, 3);
    selected.Update();  // does nothing
    // HasBecomeTrue only looks; the event is still there for the read that follows.
    EXPECT_EQ(selected.HasBecomeTrue(), 1);
    EXPECT_EQ(Reads(selected, 2), (std::vector<int>{1, 0}));
    Answer(*player, 3);
    Answer(*player, 3);
    EXPECT_EQ(Reads(selected, 2), (std::vector<int>{1, 0}));  // two events, one read

    // Answer ids above 9999 never match.
    CScriptConditionDialogSelected tooLarge("pl_Human", "talk", 10000);
    EXPECT_EQ(tooLarge.GetAnswerId(), 0xFFFFFFFFu);
    // The id 10000 was replaced by 0xFFFFFFFF, yet an answer with that very number must not match
    // either, so comparing for equality is not enough.
    Answer(*player, 10000);
    Answer(*player, 0xFFFFFFFFu);
    EXPECT_EQ(Reads(tooLarge, 1), std::vector<int>{0});
    // The constructor puts the dialog tag into upper case and leaves the player tag as given.
    EXPECT_EQ(ScriptTestText(CScriptConditionDialogSelected("pl_Human", "talk", 3)),
              "DialogSelected(Player = 'pl_Human', Tag = 'TALK', AnswerID = 3)");
}

TEST_F(EventsConditionsTest, MadeWhileThePlayerExistsItListensAtOnce) {
    CGdPlayer* player = NewPlayer(1);
    Admin().AddTag("pl_Human", player->GetID());
    // The constructor finds the tagged player and listens there directly, without going through
    // the administration.
    CScriptConditionDialogStopped stopped("pl_Human", "guard");
    EXPECT_FALSE(stopped.IsWaiting());
    EXPECT_FALSE(Admin().HasListener(&stopped));
    // NPC tags match without regard to case: the event says "Guard", the condition was made with
    // "guard".
    Stop(*player, "Guard");
    EXPECT_EQ(Reads(stopped, 2), (std::vector<int>{1, 0}));
    Stop(*player, "Other");
    EXPECT_EQ(Reads(stopped, 1), std::vector<int>{0});
}

TEST_F(EventsConditionsTest, AStartSendsTheHostEventAndAGonePlayerIsAwaitedAgain) {
    CScriptConditionDialogStarted started("pl_Human", "guard");
    EXPECT_EQ(started.GetDialogTag(), "GUARD");
    CGdPlayer* first = NewPlayer(1);
    Admin().AddTag("pl_Human", first->GetID());
    Start(*first, "Guard");
    // The host event carries the NPC tag as the player sent it, not the upper-case form the
    // condition holds.
    EXPECT_EQ(recorder.started, std::vector<std::string>{"pl_Human/Guard"});
    EXPECT_EQ(Reads(started, 2), (std::vector<int>{1, 0}));
    Start(*first, "Smith");
    EXPECT_EQ(recorder.started.size(), 1u);

    // The player goes: the condition waits for the tag and then listens to the new player.
    Admin().RemoveEntity(first);
    delete first;
    EXPECT_TRUE(started.IsWaiting());
    EXPECT_TRUE(Admin().HasListener(&started));
    CGdPlayer* second = NewPlayer(1);
    Admin().AddTag("pl_Human", second->GetID());
    EXPECT_FALSE(started.IsWaiting());
    Start(*second, "GUARD");
    EXPECT_EQ(Reads(started, 1), std::vector<int>{1});
}

TEST_F(EventsConditionsTest, DestroyedConditionsLeaveNoRegistrationBehind) {
    CGdPlayer* player = NewPlayer(1);
    // Taken while the object lives; after that the pointer is only handed to HasListener to be
    // looked up, as its target is gone.
    const CGdIdAdministrationListener* gone = nullptr;
    {
        CScriptConditionDialogSelected waiting("pl_Human", "talk", 1);
        gone = &waiting;
        ASSERT_TRUE(Admin().HasListener(gone));
    }
    EXPECT_FALSE(Admin().HasListener(gone));
    Admin().AddTag("pl_Human", player->GetID());
    {
        CScriptConditionDialogSelected listening("pl_Human", "talk", 1);
        // The player has its tag by now, so this condition sits in the player's list instead, and
        // its destructor has to remove it from there.
        ASSERT_EQ(player->GetPlayerListeners().Size(), 1u);
    }
    EXPECT_TRUE(player->GetPlayerListeners().IsEmpty());

    // Loaded while a save game's registration with the id administration was pending: it does not know it
    // waits, and still takes the registration away with it.
    CScriptConditionDialogStopped saved("pl_Other", "guard");
    CBaseMemoryStreamOutput out;
    saved.SaveStored(out, nullptr);
    {
        CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), false);
        std::uint32_t typeId = 0;
        auto loaded = CScriptCondition::CreateFromStream(in, nullptr, typeId);
        auto& dialog = dynamic_cast<CScriptConditionDialogStopped&>(*loaded);
        // Loading alone neither registers the condition nor marks it as waiting.
        EXPECT_FALSE(dialog.IsWaiting());
        EXPECT_FALSE(Admin().HasListener(&dialog));
        // The registration comes from outside and IsWaiting stays false, so a destructor that
        // relied on that flag would leave a dangling listener behind.
        Admin().AddListener(&dialog, "Load");  // what the load context restores
        gone = &dialog;
        loaded.reset();
    }
    EXPECT_FALSE(Admin().HasListener(gone));
    EXPECT_TRUE(Admin().HasListener(&saved));
}

TEST_F(EventsConditionsTest, ALoadedConditionConnectsToAPlayerThatCarriesTheTagAlready) {
    CGdPlayer* player = NewPlayer(1);
    Admin().AddTag("pl_Human", player->GetID());
    CScriptConditionDialogSelected saved("pl_Human", "talk", 4);
    CBaseMemoryStreamOutput out;
    saved.SaveStored(out, nullptr);
    CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), false);
    std::uint32_t typeId = 0;
    auto loaded = CScriptCondition::CreateFromStream(in, nullptr, typeId);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ScriptTestSaved(*loaded), ScriptTestSaved(saved));
    EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(saved));
    // Connecting must happen once: if the second update registered again, the player's list would
    // hold three entries.
    loaded->Update();
    loaded->Update();
    EXPECT_EQ(player->GetPlayerListeners().Size(), 2u);  // the original and the loaded one, once each
    Answer(*player, 4);
    EXPECT_EQ(Reads(*loaded, 1), std::vector<int>{1});
}

TEST_F(EventsConditionsTest, DialogRecordsAndFeeds) {
    CScriptConditionDialogSelected selected("pl", "talk", 3);
    selected.SetValue(1);
    FmtBlobWriter record, feed;
    // The record is the base record, a version byte, the answer id, the player tag and the
    // upper-case dialog tag. The feed has the type id in second place and no version bytes.
    record.U8(1).I32(1).I32(1).I32(0).U8(0).U32(3).Str("pl").Str("TALK");
    feed.I32(1).U32(30).I32(1).I32(0).U32(3).Str("pl").Str("TALK");
    EXPECT_EQ(ScriptTestSaved(selected), record.Data());
    EXPECT_EQ(ScriptTestCrc(selected), ScriptTestCrcOf(feed.Data()));
    // Started and stopped: no answer id; a loaded dialog tag is used as read.
    for (const std::uint32_t typeId : {31u, 32u}) {
        FmtBlobWriter stored;
        stored.U32(typeId).U8(1).I32(0).I32(1).I32(0).U8(0).Str("pl").Str("guard");
        const std::string bytes = stored.Data();
        CBaseMemoryStreamInput in(bytes.data(), std::uint32_t(bytes.size()), false);
        std::uint32_t read = 0;
        const auto loaded = CScriptCondition::CreateFromStream(in, nullptr, read);
        ASSERT_NE(loaded, nullptr) << typeId;
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        // The tag "guard" stays in lower case, since only the constructor changes it; that is also
        // why the record can be saved back byte for byte.
        EXPECT_EQ(ScriptTestText(*loaded), std::string(typeId == 31 ? "DialogStarted" : "DialogStopped") +
                                               "(Player = 'pl', Tag = 'guard')");
        // ScriptTestSaved gives the record without its type id, so the four bytes of the id are
        // cut off.
        EXPECT_EQ(ScriptTestSaved(*loaded), bytes.substr(4));
    }
}

TEST_F(EventsConditionsTest, TutorialConditionsFollowTheInterfaceAndAreFalseWithoutOne) {
    // The position in this list matters: index 16, used further down, has to remain the spell
    // condition.
    std::vector<std::unique_ptr<CScriptCondition>> all;
    all.push_back(std::make_unique<CScriptConditionTutorialFigureSelected>("a"));
    all.push_back(std::make_unique<CScriptConditionTutorialGroupContainsUnits>(1, 2, 3));
    all.push_back(std::make_unique<CScriptConditionTutorialUnitAmountSelected>(2));
    all.push_back(std::make_unique<CScriptConditionTutorialEquipmentDialogVisible>(1));
    all.push_back(std::make_unique<CScriptConditionTutorialQuestbookDialogVisible>(1));
    // ScriptLuaToWord keeps 16 bits: 70000 - 65536 = 4464.
    all.push_back(std::make_unique<CScriptConditionTutorialAvatarHasMinLevel>("pl", ScriptLuaToWord(70000)));
    all.push_back(std::make_unique<CScriptConditionTutorialAvatarHasSkill>("pl", 4));
    all.push_back(std::make_unique<CScriptConditionTutorialAvatarHasItemEquipped>("pl", 5));
    all.push_back(std::make_unique<CScriptConditionTutorialAvatarIsCastingSpell>("pl", 6));
    all.push_back(std::make_unique<CScriptConditionTutorialFigureIsFollowing>("f", "t"));
    all.push_back(std::make_unique<CScriptConditionTutorialRallyPointInRange>("pl", 2, 1.0f, 2.0f, 3.0f, 4.5f));
    all.push_back(std::make_unique<CScriptConditionTutorialIsTextOnScreen>(7));
    all.push_back(std::make_unique<CScriptConditionTutorialIsTextFinished>(7));
    all.push_back(std::make_unique<CScriptConditionTutorialIsLootDialogVisible>());
    all.push_back(std::make_unique<CScriptConditionTutorialIsCameraActive>(8));
    all.push_back(std::make_unique<CScriptConditionTutorialInventoryPageSelected>(2));
    all.push_back(std::make_unique<CScriptConditionTutorialSpellMemorized>("pl", 1, 2));
    all.push_back(std::make_unique<CScriptConditionTutorialGetSkillPointsLeft>("pl", 1, 0));
    all.push_back(std::make_unique<CScriptConditionTutorialGetBuildingTypeSelected>(120));
    all.push_back(std::make_unique<CScriptConditionTutorialGetBuildHouseMouseToolActive>(3));
    all.push_back(std::make_unique<CScriptConditionTutorialStateSet>("s"));
    ASSERT_EQ(all.size(), 21u);
    // No tutorial is set yet. Updates have to cope with that and give 0, in the second round as in
    // the first.
    for (int i = 0; i < 2; ++i) {
        for (const auto& condition : all) {
            condition->Update();
            EXPECT_EQ(condition->IsTrue(), 0) << condition->GetTypeId();
        }
    }

    // The host is given the address of this local object, so SetTutorial(nullptr) has to take it
    // back before the test ends.
    EventsRecordingTutorial tutorial;
    CScriptMain::Get()->SetTutorial(&tutorial);
    for (const auto& condition : all) {
        condition->Update();
        // The level query answers the level it was given: 70000 keeps its low 16 bits.
        EXPECT_EQ(condition->IsTrue(), condition->GetTypeId() == 39 ? 4464 : 1) << condition->GetTypeId();
    }
    // One entry for each query, although IsTrue was read after Update: the question is asked in
    // Update and the read returns the kept answer.
    EXPECT_EQ(tutorial.queries,
              (std::vector<std::string>{"RallyPoint(pl,2,1,2,3,4.5)", "SpellMemorized(pl,1,2)"}));

    // Members from 50 on keep their previous value: an edge on every true update. The others track it.
    for (const auto& condition : all) {
        condition->Update();
        // The round before left each value non-zero. Below 50 it moves to the previous value, so
        // there is no new edge; from 50 on the previous value stays 0 and HasBecomeTrue answers 1
        // again.
        const bool keepsPrevious = condition->GetTypeId() >= 50;
        EXPECT_EQ(condition->HasBecomeTrue(), keepsPrevious ? 1 : 0) << condition->GetTypeId();
    }
    tutorial.answer = 0;
    // The value has to fall back to 0 with the answer; unlike a dialog event, a true result is not
    // held until it is read.
    all[16]->Update();
    EXPECT_EQ(all[16]->IsTrue(), 0);

    // The skill points (5) against the minimum.
    for (const auto& [minimum, value] : {std::pair{5u, 1}, {6u, 0}}) {
        // Having exactly the minimum is enough: 5 points against 5 give 1, against 6 they give 0.
        CScriptConditionTutorialGetSkillPointsLeft points("pl", 1, minimum);
        points.Update();
        EXPECT_EQ(points.IsTrue(), value) << minimum;
    }
    CScriptMain::Get()->SetTutorial(nullptr);
}

// Needs no fixture: the conditions are built, described, saved and loaded but not updated, so
// neither host nor player is involved.
TEST(EventsTutorialRecordTest, RecordsLoadThroughTheFactoryWithTheirDescriptions) {
    using Make = std::function<std::unique_ptr<CScriptCondition>()>;
    // Each row pairs a maker with the exact text. Group, dialog and building type are letters here
    // because the description prints those bytes as characters. The rally point text gives the
    // range with two decimals and leaves the position out, and some types write just their name,
    // whatever their arguments.
    const std::pair<Make, std::string> cases[] = {
        {[] { return std::make_unique<CScriptConditionTutorialFigureSelected>("a"); },
         "TutorialFigureSelected(Tag = 'a')"},
        {[] { return std::make_unique<CScriptConditionTutorialGroupContainsUnits>('B', 2, 3); },
         "TutorialGroupContainsUnits(Group = 'B, Unit = 2, Amount = 3')"},
        {[] { return std::make_unique<CScriptConditionTutorialUnitAmountSelected>(2); },
         "TutorialUnitAmountSelected(Amount = '2')"},
        {[] { return std::make_unique<CScriptConditionTutorialEquipmentDialogVisible>('E'); },
         "TutorialEquipmentDialogVisible(Dialog = 'E')"},
        {[] { return std::make_unique<CScriptConditionTutorialQuestbookDialogVisible>('Q'); },
         "TutorialQuestbookDialogVisible(Dialog = 'Q')"},
        {[] { return std::make_unique<CScriptConditionTutorialAvatarHasMinLevel>("pl", ScriptLuaToWord(70000)); },
         "TutorialAvatarHasMinLevel(Player = 'pl, Level = 4464')"},
        {[] { return std::make_unique<CScriptConditionTutorialAvatarHasSkill>("pl", 4); },
         "AvatarHasSkill(Player = 'pl, Skill = 4')"},
        {[] { return std::make_unique<CScriptConditionTutorialAvatarHasItemEquipped>("pl", 5); },
         "AvatarHasItemEquipped(Player = 'pl, Item = 5')"},
        {[] { return std::make_unique<CScriptConditionTutorialAvatarIsCastingSpell>("pl", 6); },
         "AvatarIsCastingSpell(Player = 'pl, Spell = 6')"},
        {[] { return std::make_unique<CScriptConditionTutorialFigureIsFollowing>("f", "t"); },
         "FigureIsFollowing(Follower = 'f, Target = t')"},
        {[] { return std::make_unique<CScriptConditionTutorialRallyPointInRange>("pl", 'R', 1.0f, 2.0f, 3.0f, 4.5f); },
         "RallyPointInRange(Player = 'pl, BuildingType = R, Range = 4.50')"},
        {[] { return std::make_unique<CScriptConditionTutorialIsTextOnScreen>(7); },
         "TutorialIsTextOnScreen(Id = '7')"},
        {[] { return std::make_unique<CScriptConditionTutorialIsTextFinished>(7); },
         "TutorialIsTextFinished(Id = '7')"},
        {[] { return std::make_unique<CScriptConditionTutorialIsLootDialogVisible>(); }, "TutorialIsLootDialogVisible"},
        {[] { return std::make_unique<CScriptConditionTutorialIsCameraActive>(8); }, "TutorialIsCameraActive"},
        {[] { return std::make_unique<CScriptConditionTutorialInventoryPageSelected>(2); },
         "TutorialInventoryPageSelected"},
        {[] { return std::make_unique<CScriptConditionTutorialSpellMemorized>("pl", 1, 2); }, "TutorialSpellMemorized"},
        {[] { return std::make_unique<CScriptConditionTutorialGetSkillPointsLeft>("pl", 1, 5); },
         "TutorialGetSkillPointsLeft"},
        {[] { return std::make_unique<CScriptConditionTutorialGetBuildingTypeSelected>(120); },
         "TutorialGetBuildingTypeSelected"},
        {[] { return std::make_unique<CScriptConditionTutorialGetBuildHouseMouseToolActive>(3); },
         "TutorialGetBuildHouseMouseToolActive"},
        {[] { return std::make_unique<CScriptConditionTutorialStateSet>("s"); }, "TutorialStateSet"},
    };
    for (const auto& [make, text] : cases) {
        const auto condition = make();
        // Differs from the default 0, so a load that lost the value would show in both the record
        // and the checksum.
        condition->SetValue(1);
        EXPECT_EQ(ScriptTestText(*condition), text);
        CBaseMemoryStreamOutput out;
        condition->SaveStored(out, nullptr);
        CBaseMemoryStreamInput in(out.GetData(), out.GetSize(), false);
        std::uint32_t typeId = 0;
        // Going through the factory instead of a constructor also checks that it knows the type;
        // one it does not build would show as null.
        const auto loaded = CScriptCondition::CreateFromStream(in, nullptr, typeId);
        ASSERT_NE(loaded, nullptr) << text;  // type 44 included
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << text;
        EXPECT_EQ(ScriptTestSaved(*loaded), ScriptTestSaved(*condition)) << text;
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrc(*condition)) << text;
    }

    // Field order of the records that do not follow the constructor's.
    FmtBlobWriter spell, points, rally;
    // The spell and skill point records put their first number before the player tag and the
    // second one after it. The rally point record has the tag first, then the building type, and
    // position and range as 32-bit floats.
    spell.U8(1).I32(0).I32(1).I32(0).U8(0).U8(1).Str("pl").U8(2);
    points.U8(1).I32(0).I32(1).I32(0).U8(0).U8(1).Str("pl").U32(5);
    rally.U8(1).I32(0).I32(1).I32(0).U8(0).Str("pl").U8(2).F32(1).F32(2).F32(3).F32(4.5f);
    EXPECT_EQ(ScriptTestSaved(CScriptConditionTutorialSpellMemorized("pl", 1, 2)), spell.Data());
    EXPECT_EQ(ScriptTestSaved(CScriptConditionTutorialGetSkillPointsLeft("pl", 1, 5)), points.Data());
    EXPECT_EQ(ScriptTestSaved(CScriptConditionTutorialRallyPointInRange("pl", 2, 1, 2, 3, 4.5f)), rally.Data());
    FmtBlobWriter level;
    // The level enters the feed as 16 bits, after the value 0, type id 39, mode 1, previous value
    // 0 and the player tag.
    level.I32(0).U32(39).I32(1).I32(0).Str("pl").U16(4464);
    EXPECT_EQ(ScriptTestCrc(CScriptConditionTutorialAvatarHasMinLevel("pl", ScriptLuaToWord(70000))), ScriptTestCrcOf(level.Data()));
}
