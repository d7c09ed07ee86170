/*
 * Checks script conditions by the value an update gives, the timing of updates, the text
 * description and the saved record. World tests place tagged figures, buildings and objects,
 * update a condition and compare its value: Once judges a fresh condition after a single update,
 * while ConditionValues keeps one object over several updates so that latches and counters show.
 * Player tests do the same with RPG data and a quest database. Record tests save a condition, load
 * the bytes through the loader tables and compare bytes and checksum. The script host and the
 * trigger clock are shared singletons, torn down after the tests that use them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "FmtResTableRecords.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdBuilding.h"
#include "GdCombatTestKit.h"
#include "GdFigure.h"
#include "GdPlayer.h"
#include "GdPlayerTestKit.h"
#include "GdTriggerManager.h"
#include "GdWorldTestKit.h"
#include "ScriptConditionLoaders.h"
#include "ScriptConditionsRange.h"
#include "ScriptConditionsState.h"
#include "ScriptMain.h"
#include "ScriptTestKit.h"

namespace {

// Loads a bare record, which does not carry its type id, so the caller passes the id in. The range
// table is tried first, then the state table; null comes back when neither gives a condition.
std::unique_ptr<CScriptCondition> ConditionReload(std::uint32_t typeId, const std::string& record) {
    CBaseMemoryStreamInput in(record.data(), std::uint32_t(record.size()), false);
    auto condition = ScriptConditionLoad(ScriptConditionRangeLoaders(), typeId, in);
    if (!condition) {
        // The second table gets its own stream over the same bytes, so it starts at byte zero
        // whatever the first attempt read.
        CBaseMemoryStreamInput again(record.data(), std::uint32_t(record.size()), false);
        condition = ScriptConditionLoad(ScriptConditionStateLoaders(), typeId, again);
        // value_or(1) turns an unknown remainder into a failure too, so the check passes only when
        // the stream reports exactly zero bytes left.
        EXPECT_EQ(again.BytesLeft().value_or(1), 0u) << "type " << typeId << ": record not read whole";
    } else {
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << "type " << typeId << ": record not read whole";
    }
    return condition;
}

// A stored condition: NOT or a class of the two loader tables.
std::unique_ptr<CScriptCondition> ConditionReadStored(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links,
                                                      std::uint32_t& typeId) {
    in >> typeId;
    // The function hands itself to NOT as the reader of the inner condition, so nested conditions
    // are read by recursion with the same choice of classes. The type id goes out by reference as
    // well, so the caller learns which class was stored.
    if (typeId == CScriptConditionNOT::kTypeId) return std::make_unique<CScriptConditionNOT>(in, links, &ConditionReadStored);
    // Both tables read from the same stream here, unlike in ConditionReload. That relies on a
    // table without the id leaving the stream where it was; otherwise the second table would start
    // in the middle of the record.
    for (const auto family : {ScriptConditionRangeLoaders(), ScriptConditionStateLoaders()}) {
        if (auto condition = ScriptConditionLoad(family, typeId, in)) return condition;
    }
    return nullptr;
}

// Updates the condition `times` times and gives its value after each.
std::vector<int> ConditionValues(CScriptCondition& condition, int times) {
    // One object lives through all the updates, so the vector shows state carried from one update
    // to the next. An interval of 3 updated seven times, for example, gives 1, 0, 0, 1, 0, 0, 1.
    std::vector<int> values;
    for (int i = 0; i < times; ++i) {
        condition.Update();
        values.push_back(condition.IsTrue());
    }
    return values;
}

// Figures, buildings and objects of the combat kit's world, tags, teams, a player and the script host.
class ScriptConditionsWorldTest : public CombatAtBuildingsTest {
protected:
    // The world comes up before the script host, and TearDown goes in reverse, so the host exists
    // only while the world does.
    void SetUp() override {
        CombatAtBuildingsTest::SetUp();
        CScriptMain::Create();
    }
    void TearDown() override {
        CScriptMain::Destroy();
        CombatAtBuildingsTest::TearDown();
    }
    template <class T>
    T* Tag(T* entity, const std::string& tag) {
        // The tag is bound to the entity's id, and the entity is returned so that a figure can be
        // created, tagged and kept in one expression.
        Admin().AddTag(tag, entity->GetID());
        return entity;
    }
    // Positions lie on the x/z plane; the second coordinate of a condition, written as Y in its
    // text, is compared with z. The defaults give a warrior of team 1 without an owner; tests that
    // need an avatar pass task 3.
    CGdFigure* FigureAt(float x, float z, uint8_t team = 1, uint32_t owner = 0, uint32_t task = 4,
                        uint32_t unit = kWarriorUnit) {
        CGdFigure* figure = NewFigure(unit, 2, owner, task, team);
        figure->SetPosition(CMatVector3(x, 0.0f, z));
        return figure;
    }
    // Only the flag is set: the figure keeps its position and its tags. A condition that turns
    // false after this call therefore tests for life and not for presence.
    static void Kill(CGdFigure* figure) { figure->AddFlags(CGdFigure::FLAG_DEAD); }
    // Takes a temporary and updates it once, so the result is that of a first evaluation with
    // nothing carried over. Behaviour that spans several updates needs ConditionValues on a named
    // object.
    static int Once(CScriptCondition&& condition) {
        condition.Update();
        return condition.IsTrue();
    }
};

}  // namespace

TEST_F(ScriptConditionsWorldTest, TaggedEntitiesInACircleCountUpToTheRangeAndOnlyWhileAlive) {
    CGdFigure* hero = Tag(FigureAt(10.0f, 0.0f), "hero");
    EXPECT_EQ(Once(CScriptConditionScriptTagInCircleRange("hero", 10.0f, 0.0f, 0.0f)), 1);  // exactly 10
    // The figure stands exactly 10 from the centre, so this pair pins an inclusive comparison: 10
    // <= 10 holds, 10 <= 9.999 does not.
    EXPECT_EQ(Once(CScriptConditionScriptTagInCircleRange("hero", 9.999f, 0.0f, 0.0f)), 0);
    Kill(hero);
    // The range of 20 would easily cover the figure at distance 10, so only its death can make
    // this false.
    EXPECT_EQ(Once(CScriptConditionScriptTagInCircleRange("hero", 20.0f, 0.0f, 0.0f)), 0);

    // A followed target that names nothing keeps the circle false; one that exists moves it.
    Tag(FigureAt(50.0f, 50.0f), "scout");
    CScriptConditionScriptTagInCircleRange follow("scout", "guide", 1.0f);
    EXPECT_EQ(ConditionValues(follow, 1), std::vector<int>{0});
    // The target is looked up again on a later update, so the same condition object turns true.
    // The guide stands 0.5 from the scout, inside the range of 1.
    Tag(FigureAt(50.5f, 50.0f), "guide");
    EXPECT_EQ(ConditionValues(follow, 1), std::vector<int>{1});
    EXPECT_EQ(ScriptTestText(follow), "ScriptTagInCircleRange(Tag = 'scout', TargetTag = 'guide', Range = 1)");

    // A zone circle whose zone does not exist yet is false until it does; then it stays where it was found.
    CScriptConditionScriptTagInCircleRange zone("scout", "zone");
    EXPECT_EQ(ConditionValues(zone, 1), std::vector<int>{0});
    CGdFigure* marker = Tag(FigureAt(50.0f, 50.0f), "zone");
    EXPECT_EQ(ConditionValues(zone, 1), std::vector<int>{1});  // radius 0 from a non-zone, centre on the scout
    // The scout stays at (50, 50) and the radius is 0. If the centre moved with the marker to the
    // origin, the scout would be about 70.7 away and the next value would be 0; it must stay 1.
    marker->SetPosition(CMatVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ConditionValues(zone, 1), std::vector<int>{1});
    EXPECT_EQ(zone.GetFollowTarget(), 0);
}

TEST_F(ScriptConditionsWorldTest, RectanglesCountObjectsOnTheirEdgesButNoOtherKinds) {
    // The argument order differs from the order in the text: the first pair, 10 and 20, comes out
    // as Right and Bottom, the second pair, 0 and 5, as Left and Top.
    CScriptConditionScriptTagInRectRange rect("thing", 10.0f, 20.0f, 0.0f, 5.0f);
    EXPECT_EQ(ScriptTestText(rect),
              "ScriptTagInRectRange(Tag = 'thing', Left = 0.00, Top = 5.00, Right = 10.00, Bottom = 20.00)");
    EXPECT_EQ(ConditionValues(rect, 1), std::vector<int>{0});
    // The entity lies well inside the rectangle at (5, 10) and carries the right tag, so the 0
    // that follows can only come from its category.
    auto* other = Tag(new TestPlaced(CGdEntity::CATEGORY_RESOURCE_OBJECT, CMatVector3(5.0f, 0.0f, 10.0f)), "thing");
    Admin().AddEntity(other);
    EXPECT_EQ(ConditionValues(rect, 1), std::vector<int>{0});
    // Clearing the tag takes the resource object out of the question, so the next results depend
    // on the new object alone.
    Admin().RemoveTag("thing");
    // The point (10, 5) is a corner, on the right and the top edge at once, so both edges are
    // tested as inclusive. The later move to x = 10.01 leaves through the right edge only.
    auto* object = new TestPlaced(CGdEntity::CATEGORY_OBJECT, CMatVector3(10.0f, 0.0f, 5.0f));
    object->alive = false;  // objects have no life test
    Admin().AddEntity(object);
    Tag(object, "thing");
    EXPECT_EQ(ConditionValues(rect, 1), std::vector<int>{1});
    object->SetPosition(CMatVector3(10.01f, 0.0f, 5.0f));
    EXPECT_EQ(ConditionValues(rect, 1), std::vector<int>{0});
}

TEST_F(ScriptConditionsWorldTest, FiguresNearAPointByRaceTeamPlayerAndUnit) {
    EXPECT_EQ(Once(CScriptConditionAnyFigureInCircleRange(5.0f, 40.0f, 40.0f)), 0);
    CGdFigure* corpse = FigureAt(41.0f, 40.0f);
    Kill(corpse);
    EXPECT_EQ(Once(CScriptConditionAnyFigureInCircleRange(5.0f, 40.0f, 40.0f)), 1);  // no life test

    // The corpse is still 1 away from the centre. The race condition skips it although the
    // any-figure condition just counted it, so the two must not share one figure filter.
    EXPECT_EQ(Once(CScriptConditionRaceInCircleRange(kRace, 5.0f, 40.0f, 40.0f)), 0);  // only a dead one
    FigureAt(42.0f, 40.0f);
    EXPECT_EQ(Once(CScriptConditionRaceInCircleRange(kRace, 5.0f, 40.0f, 40.0f)), 1);
    EXPECT_EQ(Once(CScriptConditionRaceInCircleRange(kRace + 1, 5.0f, 40.0f, 40.0f)), 0);
    EXPECT_EQ(Once(CScriptConditionRaceInCircleRange(kRace, 5.0f, "nobody")), 0);

    // Teams by name; the avatar (Task 3) left out when asked; a name no team has is false.
    Admin().GetTeamManager().AddTeam("Blue", {7, 0, 0});
    CGdFigure* avatar = FigureAt(80.0f, 80.0f, 7, 0, 3);
    // The team was added as "Blue" and is asked for as "blue": the lookup ignores case. The avatar
    // counts here because the last argument, ExcludeAvatar, is 0; with 1 the next check finds
    // nobody.
    EXPECT_EQ(Once(CScriptConditionTeamInCircleRange("blue", 3.0f, 80.0f, 80.0f, 0)), 1);
    EXPECT_EQ(Once(CScriptConditionTeamInCircleRange("Blue", 3.0f, 80.0f, 80.0f, 1)), 0);
    FigureAt(81.0f, 80.0f, 7);
    EXPECT_EQ(Once(CScriptConditionTeamInCircleRange("Blue", 3.0f, 80.0f, 80.0f, 1)), 1);
    // A figure of team 0 stands right at the centre of the next check. It would be counted if an
    // unknown team name were resolved to team 0, so the name lookup has to report failure
    // separately.
    FigureAt(60.0f, 60.0f, 0);
    EXPECT_EQ(Once(CScriptConditionTeamInCircleRange("Nobody", 3.0f, 60.0f, 60.0f, 0)), 0);
    Tag(avatar, "av");
    EXPECT_EQ(Once(CScriptConditionTeamInCircleRange("Blue", 3.0f, "av", 0)), 1);

    // Players by the owner of their figures; a centre at (0, 0) is false without asking.
    CGdPlayer* player = Tag(NewPlayer(7), "pl_Blue");
    FigureAt(20.0f, 20.0f, 7, player->GetID());
    // This figure is only 0.5 from the origin, inside the range of 2, so the 0 expected at centre
    // (0, 0) below comes from the centre itself and not from a lack of figures.
    FigureAt(0.5f, 0.0f, 7, player->GetID());
    EXPECT_EQ(Once(CScriptConditionPlayerInCircleRange("pl_Blue", 2.0f, 20.0f, 20.0f, 0)), 1);
    EXPECT_EQ(Once(CScriptConditionPlayerInCircleRange("pl_Blue", 2.0f, 0.0f, 0.0f, 0)), 0);
    EXPECT_EQ(Once(CScriptConditionPlayerInCircleRange("nobody", 2.0f, 20.0f, 20.0f, 0)), 0);

    // Units by type and id (0: any); an empty player name ignores owners, another player's does not.
    FigureAt(100.0f, 20.0f, 1, 0, 4, kWorkerUnit);
    EXPECT_EQ(Once(CScriptConditionUnitInCircleRange(2, 0, 2.0f, 100.0f, 20.0f)), 1);
    EXPECT_EQ(Once(CScriptConditionUnitInCircleRange(2, kWorkerUnit, 2.0f, 100.0f, 20.0f)), 1);
    EXPECT_EQ(Once(CScriptConditionUnitInCircleRange(2, kWarriorUnit, 2.0f, 100.0f, 20.0f)), 0);
    EXPECT_EQ(Once(CScriptConditionUnitInCircleRange(1, 0, 2.0f, 100.0f, 20.0f)), 0);
    // The worker at (100, 20) has owner 0, so naming pl_Blue excludes it, while the same query at
    // (20, 20) finds that player's own figure. A name that matches no player gives 0 and is not
    // treated like the empty name, which would accept any owner.
    EXPECT_EQ(Once(CScriptConditionUnitInCircleRange("pl_Blue", 2, 0, 2.0f, 100.0f, 20.0f)), 0);
    EXPECT_EQ(Once(CScriptConditionUnitInCircleRange("pl_Blue", 2, 0, 2.0f, 20.0f, 20.0f)), 1);
    EXPECT_EQ(Once(CScriptConditionUnitInCircleRange("nobody", 2, 0, 2.0f, 20.0f, 20.0f)), 0);
    EXPECT_EQ(Once(CScriptConditionUnitInCircleRange(2, 0, 2.0f, "nobody")), 0);
}

TEST_F(ScriptConditionsWorldTest, ThePlayersFirstBuildingInTheCircleDecides) {
    CGdPlayer* player = Tag(NewPlayer(1), "pl_Red");
    CGdBuilding* keep = Building(kKeep, 30.0f, 30.0f, 1);
    keep->SetOwner(player->GetID());
    // The checks below expect a keep to match unit type 2 and not 1. Asserting the flag first
    // makes a change in the kit's building data show up here instead of as a wrong condition
    // value.
    ASSERT_NE(keep->GetFlags() & CGdBuilding::FLAG_RTS, 0);
    EXPECT_EQ(Once(CScriptConditionPlayerBuildingInCircleRange("pl_Red", 2, 0, 5.0f, 30.0f, 30.0f)), 1);
    EXPECT_EQ(Once(CScriptConditionPlayerBuildingInCircleRange("pl_Red", 1, 0, 5.0f, 30.0f, 30.0f)), 0);
    EXPECT_EQ(Once(CScriptConditionPlayerBuildingInCircleRange("pl_Red", 2, kKeep + 1, 5.0f, 30.0f, 30.0f)), 0);
    // Without the player the value stays what it was.
    CScriptConditionPlayerBuildingInCircleRange kept("pl_Gone", 2, 0, 5.0f, 30.0f, 30.0f);
    // Presetting 1 separates "left untouched" from "evaluated to false": a condition that wrote 0
    // when the player is not found would fail the next line.
    kept.SetValue(1);
    EXPECT_EQ(ConditionValues(kept, 1), std::vector<int>{1});
    EXPECT_EQ(ScriptTestText(kept), "PlayerBuildingInCircleRange(UnitID = 0, UnitType = 2, X = 30.00, Y = 30.00, "
                                   "Range = 5.00)");
}

TEST(ScriptConditionsIntervalTest, IntervalsAndDueUpdates) {
    CScriptConditionUpdateInterval three(3);
    EXPECT_EQ(ConditionValues(three, 7), (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
    // Steps 0 and 1 behave alike, and the text shows Steps = 1 for both. HasBecomeTrue must be 1
    // after each update even though the value never drops to 0 in between, so a trigger waiting
    // for the change fires every time.
    for (std::uint32_t steps : {0u, 1u}) {
        CScriptConditionUpdateInterval every(steps);
        for (int i = 0; i < 3; ++i) {
            every.Update();
            EXPECT_EQ(every.IsTrue(), 1) << steps;
            EXPECT_EQ(every.HasBecomeTrue(), 1) << steps;
        }
        EXPECT_EQ(ScriptTestText(every), "UpdateInterval(Steps = 1)");
    }
    // A range condition evaluates only on its due updates: in between it keeps its value.
    CScriptConditionAnyFigureInCircleRange any(1.0f, 0.0f, 0.0f);
    any.SetUpdateInterval(2);
    // The preset 1 is already 0 after the first update, which shows that the first update is due
    // and evaluates. After three updates with an interval of 2 the counter stands at 1.
    any.SetValue(1);
    EXPECT_EQ(ConditionValues(any, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(any.GetUpdateCounter(), 1u);
}

TEST_F(ScriptConditionsWorldTest, TaggedUnitsAliveHatingFightingWorkingAndFlying) {
    CGdFigure* a = Tag(FigureAt(1.0f, 1.0f), "a");
    Kill(a);
    EXPECT_EQ(Once(CScriptConditionScriptTagAlive("a")), 0);
    CGdBuilding* keep = Tag(Building(kKeep, 30.0f, 30.0f, 1), "keep");
    EXPECT_EQ(Once(CScriptConditionScriptTagAlive("keep")), 1);
    EXPECT_EQ(Once(CScriptConditionScriptTagAlive("nobody")), 0);

    // A tagged player: 0 while its avatar lives, 1 once it is dead or gone.
    CGdPlayer* player = Tag(NewPlayer(1), "pl_Human");
    CGdFigure* avatar = FigureAt(5.0f, 5.0f, 1, player->GetID(), 3);
    player->SetAvatarFigure(avatar->GetID());
    EXPECT_EQ(Once(CScriptConditionScriptTagAlive("pl_Human")), 0);
    Kill(avatar);
    // The kind of the tagged entity decides the sense of the value: the dead figure "a" gave 0
    // above, while a player whose avatar is dead gives 1.
    EXPECT_EQ(Once(CScriptConditionScriptTagAlive("pl_Human")), 1);
    EXPECT_EQ(Once(CScriptConditionScriptTagAvatarAlive("pl_Human")), 1);
    EXPECT_EQ(Once(CScriptConditionScriptTagAvatarAlive("keep")), 0);  // not a player: reads nothing

    // Hate and fighting are asked of the tagged entities that have the aspects.
    CGdFigure* angry = Tag(FigureAt(8.0f, 8.0f), "angry");
    EXPECT_EQ(Once(CScriptConditionScriptTagHasHate("angry")), 0);
    // The cast result is used directly, so the figure must have a hate aspect. One entry of 5
    // against the keep is enough to turn the condition true.
    dynamic_cast<CGdAspectHate*>(angry->GetAspect(CGdAspect::TYPE_HATE))->ChangeHate(keep->GetRef(), 5.0f);
    EXPECT_EQ(Once(CScriptConditionScriptTagHasHate("angry")), 1);
    CGdAspectCombat& combat = *angry->GetAspectCombat();
    // Of the five states listed, only FIGHT and HOLD count as fighting; being alert or leaving
    // does not. The state is set directly on the aspect, so no real fight is needed.
    const std::pair<std::uint32_t, int> fighting[] = {{CGdAspectCombat::STATE_IDLE, 0},
                                                      {CGdAspectCombat::STATE_ALERT, 0},
                                                      {CGdAspectCombat::STATE_FIGHT, 1},
                                                      {CGdAspectCombat::STATE_HOLD, 1},
                                                      {CGdAspectCombat::STATE_LEAVE, 0}};
    for (const auto& [state, value] : fighting) {
        combat.SetState(state);
        EXPECT_EQ(Once(CScriptConditionScriptTagIsFighting("angry")), value) << state;
    }
    EXPECT_EQ(Once(CScriptConditionScriptTagIsFighting("keep")), 0);  // no combat aspect: skipped

    // Jobs: every tagged figure must pass.
    auto& angryJobs = dynamic_cast<RecordingJobManager&>(angry->GetJobManager());
    angryJobs.running = true;
    angryJobs.current.HasJob = true;
    angryJobs.current.JobType = 1;
    // Job type 1 in the job manager passes as Idle, job type 5 does not. The building tagged
    // "keep" below gives 0 as well: with no figure under the tag, "every figure passes" is not
    // taken as true.
    EXPECT_EQ(Once(CScriptConditionFigureHasJob("angry", CScriptConditionFigureHasJob::Idle)), 1);
    angryJobs.current.JobType = 5;
    EXPECT_EQ(Once(CScriptConditionFigureHasJob("angry", CScriptConditionFigureHasJob::Idle)), 0);
    EXPECT_EQ(Once(CScriptConditionFigureHasJob("keep", CScriptConditionFigureHasJob::Idle)), 0);
    EXPECT_EQ(Once(CScriptConditionFigureIsFlying("angry")), 0);
    // Nothing but this flag changes between the two checks, so it alone decides whether the figure
    // counts as flying.
    angry->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    EXPECT_EQ(Once(CScriptConditionFigureIsFlying("angry")), 1);

    // Workers with a job: amount 0 holds without any.
    EXPECT_EQ(Once(CScriptConditionWorkerHaveJob(0, 0)), 1);
    EXPECT_EQ(Once(CScriptConditionWorkerHaveJob(1, 0)), 0);
}

TEST_F(ScriptConditionsWorldTest, TheHostsSayEndAndTimer) {
    CScriptMain& host = *CScriptMain::Get();
    CScriptConditionCutSceneSayEnded first, second;
    host.SetSayEnded(1);
    // The end of the speech is already flagged, but a delay of 2 holds it back: the first
    // condition stays 0 and must leave the flag in place for its next update.
    host.SetSayDelay(2);
    EXPECT_EQ(ConditionValues(first, 1), std::vector<int>{0});
    host.SetSayDelay(0);
    EXPECT_EQ(ConditionValues(first, 2), (std::vector<int>{1, 1}));  // latched
    // One end of speech satisfies one condition: the first clears the host's flag when it turns
    // true and remembers the result itself, so a condition updated later finds nothing.
    EXPECT_EQ(ConditionValues(second, 1), std::vector<int>{0});     // the flag was taken
    EXPECT_EQ(host.GetSayEnded(), 0u);

    CScriptConditionVisualTimerActive timer;
    EXPECT_EQ(ConditionValues(timer, 1), std::vector<int>{0});
    EXPECT_EQ(ScriptTestText(timer), "VisualTimerActive()");

    CScriptConditionUserQuestionBox box("C", "Q?");
    // The answer is there before the first update, yet the values are 0, then 1. The first update
    // only marks the box as shown and must not wipe the answer; the second one reads it.
    box.SetAnswer(1);
    EXPECT_EQ(ConditionValues(box, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(ScriptTestText(box), "UserQuestionBox(Caption = 'C', Question = 'Q?', Shown = 1, Answer = 1)");

    EXPECT_EQ(Once(CScriptConditionIsGameUnblocked()), 1);
}

TEST(ScriptConditionsDaytimeTest, TheWindowExcludesItsEndsAndNeverWrapsPastMidnight) {
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    // The step at which the clock shows the hour (whole hours are whole steps).
    const auto setHour = [&clock](float hour) {
        // Tries each step of the day and leaves the clock at the first match. Without a match the
        // failure is recorded but the test goes on with the clock at the last step.
        for (std::uint32_t step = 0; step < CGdTriggerManager::kStepsPerDay; ++step) {
            clock.SetStep(step);
            if (clock.GetDayTime() * 24.0f == hour) return;
        }
        ADD_FAILURE() << "no step shows " << hour;
    };
    struct SCase {
        float start, end, hour;
        int value;
    };
    // Window 6 to 18 holds at 12 but at neither end. Window 22 to 4 is false even at 23 and 3,
    // because no hour is both later than 22 and earlier than 4; a night has to be written as two
    // windows.
    const SCase cases[] = {{6, 18, 12, 1}, {6, 18, 6, 0}, {6, 18, 18, 0}, {22, 4, 23, 0}, {22, 4, 3, 0},
                           {22, 4, 12, 0}};
    for (const SCase& c : cases) {
        setHour(c.hour);
        CScriptConditionIsDaytimeBetween window(c.start, c.end);
        EXPECT_EQ(ConditionValues(window, 1), std::vector<int>{c.value}) << c.start << "-" << c.end << " at " << c.hour;
    }
    EXPECT_EQ(ScriptTestText(CScriptConditionIsDaytimeBetween(6.5f, 18)), "IsDaytimeBetween(Start = '6.5, End = 18')");
    // The step set above would otherwise stay in the shared clock and reach tests that run later
    // in the same process.
    CGdTriggerManager::DestroyTheInstance();
}

// Players read with the kit's RPG data, and a database with two quests.
class ScriptConditionsPlayerTest : public ResDatabaseTest {
protected:
    void SetUp() override {
        ResDatabaseTest::SetUp();
        FmtQuest first, second;
        first.id = 7;
        first.tag = "q_first";
        second.id = 8;
        second.tag = "q_second";
        // The quest chunk goes into the game data before Db() is called and the player is read, so
        // the quest tags are known by the time a condition looks them up.
        GameData("base", {ResChunk(9025, 1, {FmtBlob(first), FmtBlob(second)})});
        Db();
        player = world.ReadPlayer(TestPlayerRecord{});
        world.Admin().AddTag("pl_Human", player->GetID());
        data = dynamic_cast<TestRPGData*>(player->GetRPGData());
        // A fatal failure in SetUp keeps the test body from running, so the tests may use data
        // without checking it again.
        ASSERT_NE(data, nullptr);
    }
    static int Once(CScriptCondition&& condition) {
        condition.Update();
        return condition.IsTrue();
    }

    // The two pointers below refer to objects of this world and the fixture does not delete them,
    // so they must not be used beyond its life.
    PlayerWorld world;
    CGdPlayer* player = nullptr;
    TestRPGData* data = nullptr;
};

TEST_F(ScriptConditionsPlayerTest, QuestsAvatarAndSurianOfTheTaggedPlayer) {
    using Q = CScriptConditionQuestState;
    data->quests = {{7, 2}, {8, 0}};
    // With quest 7 at state 2 and quest 8 at state 0, Known accepts the 2 and refuses the 0, while
    // StateSolved, InProgress and None ask for one particular state. A tag that names no quest
    // gives 0 even for None, so it is not mistaken for an unmet quest.
    const struct {
        const char* quest;
        std::uint8_t state;
        int value;
    } cases[] = {{"q_first", Q::Known, 1}, {"q_first", Q::StateSolved, 1}, {"q_first", Q::InProgress, 0},
                 {"q_second", Q::None, 1}, {"q_second", Q::Known, 0},      {"q_unknown", Q::None, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Once(Q("pl_Human", c.quest, c.state)), c.value) << c.quest << " " << int(c.state);
    data->quests.erase(7);
    EXPECT_EQ(Once(Q("pl_Human", "q_first", Q::Known)), 0);  // never met
    EXPECT_EQ(Once(Q("pl_Nobody", "q_second", Q::None)), 0);
    EXPECT_TRUE(boxes.Requests().empty());  // the unknown quest asked nothing of the database

    CScriptConditionAvatarIsFemale female("pl_Human", 1);
    // The same object is updated before and after the data changes, so the avatar's sex has to be
    // read on each update and not remembered from the first.
    EXPECT_EQ(ConditionValues(female, 1), std::vector<int>{0});
    data->female = true;
    EXPECT_EQ(ConditionValues(female, 1), std::vector<int>{1});
    EXPECT_EQ(ScriptTestText(female), "AvatarIsFemale");

    CScriptConditionIsSurianWithAvatar surian;
    EXPECT_EQ(ConditionValues(surian, 1), std::vector<int>{0});
    data->surian = 1;
    EXPECT_EQ(ConditionValues(surian, 1), std::vector<int>{1});
}

TEST(ScriptConditionsTextTest, DescriptionsAsTheScriptsWriteThem) {
    using Make = std::function<std::unique_ptr<CScriptCondition>()>;
    // Factories build each condition only when its turn comes in the loop. Two entries print a
    // number as a character: race 'A' appears as A, and quest state 2 as the single byte \x02, not
    // as the digit.
    const std::pair<Make, std::string> cases[] = {
        {[] { return std::make_unique<CScriptConditionScriptTagInCircleRange>("a", 2.5f, 1.0f, 2.0f); },
         "ScriptTagInCircleRange(Tag = 'a', X = 1.00, Y = 2.00, Range = 2.50)"},
        {[] { return std::make_unique<CScriptConditionAnyFigureInCircleRange>(3.0f, 1.0f, 2.0f); },
         "AnyFigureInCircleRange(X = 1.00, Y = 2.00, Range = 3.00)"},
        {[] { return std::make_unique<CScriptConditionRaceInCircleRange>('A', 3.0f, 1.0f, 2.0f); },
         "RaceInCircleRange(Race = A, X = 1.00, Y = 2.00, Range = 3.00)"},
        {[] { return std::make_unique<CScriptConditionTeamInCircleRange>("T", 3.0f, 1.0f, 2.0f, 1); },
         "TeamInCircleRange(Team = 'T', X = 1.00, Y = 2.00, Range = 3.00, ExcludeAvatar = 1)"},
        {[] { return std::make_unique<CScriptConditionPlayerInCircleRange>("P", 3.0f, 1.0f, 2.0f, 1); },
         "PlayerInCircleRange(Player = 'P', X = 1.00, Y = 2.00, Range = 3.00)"},
        {[] { return std::make_unique<CScriptConditionUnitInCircleRange>(2, 69, 3.0f, 1.0f, 2.0f); },
         "UnitInCircleRange(UnitID = 69, UnitType = 2, X = 1.00, Y = 2.00, Range = 3.00)"},
        {[] { return std::make_unique<CScriptConditionScriptTagAlive>("a"); }, "ScriptTagAlive(Tag = 'a')"},
        {[] { return std::make_unique<CScriptConditionScriptTagAvatarAlive>("a"); }, "(Tag = 'a')"},
        {[] { return std::make_unique<CScriptConditionScriptTagHasHate>("a"); }, "FigureHasHate(Tag = 'a')"},
        {[] { return std::make_unique<CScriptConditionScriptTagIsFighting>("a"); },
         "FigureIsFighting(Tag = 'a')"},
        {[] { return std::make_unique<CScriptConditionFigureHasJob>("a", 0); },
         "FigureHasJob(Tag = 'a', Job = 'Idle')"},
        {[] { return std::make_unique<CScriptConditionFigureHasJob>("a", 1); },
         "FigureHasJob(Tag = 'a', Job = 'unknown')"},
        {[] { return std::make_unique<CScriptConditionCutSceneSayEnded>(); }, "CutSceneSayEnded()"},
        {[] { return std::make_unique<CScriptConditionQuestState>("pl", "q", 2); },
         "QuestState(Player = 'pl', Quest = 'q', State = \x02)"},
        {[] { return std::make_unique<CScriptConditionWorkerHaveJob>(1, 0); }, "WorkerHaveJob"},
        {[] { return std::make_unique<CScriptConditionFigureIsFlying>("a"); }, ""},
        {[] { return std::make_unique<CScriptConditionHeroHasAbility>("a", 94); },
         "(Tag = 'a, Ability = 94')"},
        {[] { return std::make_unique<CScriptConditionIsSurianWithAvatar>(); }, "IsSuranWithAvatar"},
        {[] { return std::make_unique<CScriptConditionIsGameUnblocked>(); }, "IsGameLoadUnblocked"},
    };
    // Texts are compared character for character, including quotes, brackets and the empty one, so
    // any change to a description has to be made here too. The temporary pointer keeps the
    // condition alive until the comparison is done.
    for (const auto& [make, text] : cases) EXPECT_EQ(ScriptTestText(*make()), text);
}

// Every class, and the older versions the loaders read: the record loads under its own id and saves the same
// bytes again (older versions save as the current one); the feed is the record without its version bytes.
TEST(ScriptConditionsRecordTest, RecordsLoadAndSaveTheSameBytes) {
    // The record and the feed of a condition built in code.
    const auto saved = [](std::unique_ptr<CScriptCondition> condition) {
        // Fixed value and mode make the saved state independent of constructor defaults; the mode
        // is checked again after loading. Only the bytes and the checksum outlive the call, not
        // the condition.
        condition->SetValue(1);
        condition->ModeTypeSet(0);
        return std::pair{ScriptTestSaved(*condition), ScriptTestCrc(*condition)};
    };
    // The type ids are written as plain numbers and not taken from the classes, so renumbering a
    // class, which would make existing records load as something else, fails here.
    const std::pair<std::uint32_t, std::pair<std::string, std::uint32_t>> cases[] = {
        {0, saved(std::make_unique<CScriptConditionScriptTagInCircleRange>("a", "t", 2.0f))},
        {1, saved(std::make_unique<CScriptConditionScriptTagInRectRange>("a", 1, 2, 3, 4))},
        {2, saved(std::make_unique<CScriptConditionAnyFigureInCircleRange>(1, 2, 3))},
        {3, saved(std::make_unique<CScriptConditionRaceInCircleRange>(3, 1.0f, "t"))},
        {4, saved(std::make_unique<CScriptConditionTeamInCircleRange>("T", 1.0f, "t", 1))},
        {21, saved(std::make_unique<CScriptConditionPlayerInCircleRange>("P", 1.0f, "t", 1))},
        {22, saved(std::make_unique<CScriptConditionUnitInCircleRange>("P", 2, 69, 1.0f, "t"))},
        {29, saved(std::make_unique<CScriptConditionPlayerBuildingInCircleRange>("P", 2, 120, 1.0f, 2, 3))},
        {45, saved(std::make_unique<CScriptConditionUpdateInterval>(4))},
        {10, saved(std::make_unique<CScriptConditionScriptTagAlive>("a"))},
        {11, saved(std::make_unique<CScriptConditionScriptTagAvatarAlive>("a"))},
        {12, saved(std::make_unique<CScriptConditionFigureHasJob>("a", 1))},
        {13, saved(std::make_unique<CScriptConditionScriptTagHasHate>("a"))},
        {14, saved(std::make_unique<CScriptConditionScriptTagIsFighting>("a"))},
        {19, saved(std::make_unique<CScriptConditionCutSceneSayEnded>())},
        {20, saved(std::make_unique<CScriptConditionQuestState>("pl", "q", 99))},
        {27, saved(std::make_unique<CScriptConditionVisualTimerActive>())},
        {48, saved(std::make_unique<CScriptConditionIsDaytimeBetween>(6, 18))},
        {49, saved(std::make_unique<CScriptConditionAvatarIsFemale>("pl", 1))},
        {51, saved(std::make_unique<CScriptConditionWorkerHaveJob>(2, 1))},
        {60, saved(std::make_unique<CScriptConditionUserQuestionBox>("c", "q"))},
        {63, saved(std::make_unique<CScriptConditionFigureIsFlying>("a"))},
        {64, saved(std::make_unique<CScriptConditionHeroHasAbility>("a", 94))},
        {65, saved(std::make_unique<CScriptConditionIsSurianWithAvatar>())},
        {66, saved(std::make_unique<CScriptConditionIsGameUnblocked>())},
    };
    for (const auto& [typeId, made] : cases) {
        const auto& [record, crc] = made;
        const auto loaded = ConditionReload(typeId, record);
        ASSERT_NE(loaded, nullptr) << typeId;
        EXPECT_EQ(loaded->GetTypeId(), typeId);
        EXPECT_EQ(loaded->GetMode(), 0) << typeId;
        // Saving the loaded object must reproduce the input exactly, which catches a field that is
        // dropped, reordered or resized on one side only. The checksum then confirms that the
        // loaded fields also feed the same values.
        EXPECT_EQ(ScriptTestSaved(*loaded), record) << typeId;
        EXPECT_EQ(ScriptTestCrc(*loaded), crc) << typeId;
    }

    // Older layouts: a script-tag circle of version 0 has no follow flag, a player circle of version 0 no
    // target tag.
    FmtBlobWriter tagV0, playerV0;
    tagV0.U8(1).I32(0).I32(1).I32(0).U8(0).U32(0).U32(0);  // base record v1, delayed record
    // The leading 0 is the version of the class's own part; range 5, centre (1, 2), the tag and
    // the target tag follow. Since this version has no follow flag, the loader has to supply 0.
    tagV0.U8(0).F32(5).F32(1).F32(2).Str("a").Str("t");
    playerV0.U8(1).I32(0).I32(1).I32(0).U8(0).U32(0).U32(0);
    // Same start as the tag circle, but after the player name only one integer follows. With no
    // target tag in the data, the description must fall back to the centre (1, 2).
    playerV0.U8(0).F32(5).F32(1).F32(2).Str("P").I32(1);
    const auto oldTag = ConditionReload(0, tagV0.Data());
    EXPECT_EQ(dynamic_cast<const CScriptConditionScriptTagInCircleRange&>(*oldTag).GetFollowTarget(), 0);
    EXPECT_EQ(ScriptTestText(*oldTag), "ScriptTagInCircleRange(Tag = 'a', TargetTag = 't', Range = 5)");
    const auto oldPlayer = ConditionReload(21, playerV0.Data());
    EXPECT_EQ(ScriptTestText(*oldPlayer), "PlayerInCircleRange(Player = 'P', X = 1.00, Y = 2.00, Range = 5.00)");

    // Inside a composite: NOT over a fresh timer condition is 36 bytes behind the container's type id.
    CScriptConditionNOT notTimer(std::make_unique<CScriptConditionVisualTimerActive>());
    CBaseMemoryStreamOutput stored;
    notTimer.SaveStored(stored, nullptr);
    // Each condition takes 18 bytes: 4 for its type id and 14 for the base record (1 + 4 + 4 + 4 +
    // 1). NOT and timer add no fields of their own, so the two together make 36.
    ASSERT_EQ(stored.GetSize(), 36u);
    CBaseMemoryStreamInput storedIn(stored.GetData(), stored.GetSize(), false);
    std::uint32_t storedType = 0;
    const auto reread = ConditionReadStored(storedIn, nullptr, storedType);
    ASSERT_NE(reread, nullptr);
    // The id left here must be that of the outer NOT; reading the inner timer's id must not
    // overwrite it.
    EXPECT_EQ(storedType, CScriptConditionNOT::kTypeId);
    EXPECT_EQ(ScriptTestText(*reread), "NOT( VisualTimerActive() );");
    EXPECT_EQ(*storedIn.BytesLeft(), 0u);

    // A save game's nesting is bounded: 256 NOTs deep reads, one more is refused before the stack runs out.
    const auto nested = [](int depth) {
        FmtBlobWriter w;
        // Each round writes one NOT, its type id and base record, and the timer after the loop is
        // the innermost condition. Depth 256 therefore gives 257 records of 18 bytes, 4626 in all.
        for (int i = 0; i < depth; ++i) w.U32(CScriptConditionNOT::kTypeId).U8(1).I32(0).I32(1).I32(0).U8(0);
        w.U32(CScriptConditionVisualTimerActive::kTypeId).U8(1).I32(0).I32(1).I32(0).U8(0);
        return w.Data();
    };
    // 256 and 257 pin the limit from both sides. The depth of 100000, about 1.8 MB of well-formed
    // input, shows that the refusal is an exception raised on the way down and not a stack
    // overflow.
    for (const auto& [depth, reads] : {std::pair{256, true}, std::pair{257, false}, std::pair{100000, false}}) {
        const std::string bytes = nested(depth);
        CBaseMemoryStreamInput deep(bytes.data(), std::uint32_t(bytes.size()), false);
        std::uint32_t deepType = 0;
        if (reads)
            EXPECT_NE(CScriptCondition::CreateFromStream(deep, nullptr, deepType), nullptr) << depth;
        else
            EXPECT_THROW(CScriptCondition::CreateFromStream(deep, nullptr, deepType), std::runtime_error) << depth;
    }

    // The feed of a range condition: the delayed feed, then its fields in record order.
    CScriptConditionRaceInCircleRange race(3, 1.0f, 2.0f, 4.0f);
    FmtBlobWriter feed;
    // The constructor's race 3, range 1 and centre (2, 4) come out as the floats 1, 2, 4, then the
    // race as one byte and the empty target tag. The order matters: swapping two fields changes
    // the checksum.
    feed.I32(0).U32(3).I32(1).I32(0).U32(0).U32(0).F32(1).F32(2).F32(4).U8(3).Str("");
    EXPECT_EQ(ScriptTestCrc(race), ScriptTestCrcOf(feed.Data()));
}
