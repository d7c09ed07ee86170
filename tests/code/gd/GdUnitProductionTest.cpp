/*
 * Drives the unit production of buildings in small game worlds and checks what each order does to
 * the queue, the player's gold and counters, and the figures that appear. Tests share one pattern:
 * make a rich player and a building, place orders with ProduceUnit, advance the game with RunTo,
 * then read the results. RunTo takes the step to reach, not a number of steps, so its values rise
 * within a test. The kit's productionJobs and productionPaths steer whether room, resources and
 * valid positions are found, and productionJobs also logs the searches made. The later tests cover
 * the rally point and which aspects a building carries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "BaseStreamTextOutput.h"
#include "GdProductionTestKit.h"

namespace {
const CResUnitID kWarrior(kWarriorUnit, 2);
const CResUnitID kWorker(kWorkerUnit, 2);
const CResUnitID kTitan(kTitanUnit, 2);
const CResUnitID kSpecial(kSpecialUnit, 2);

// The whole line must be equal; a log line that merely contains the text does not count.
bool Logged(const FigureLog& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Compares the unit number alone and takes raw constants such as kWarriorUnit, not a CResUnitID.
// Owners are not looked at, so figures of several players add up.
size_t CountOf(const std::vector<CGdFigure*>& figures, uint32_t unit) {
    return size_t(std::count_if(figures.begin(), figures.end(),
                                [unit](const CGdFigure* f) { return f->GetUnitID().GetNumber() == unit; }));
}

// Returns copies in index order, so the result stays usable when the logger logs more or is
// destroyed.
std::vector<std::string> ConsoleLines() {
    std::vector<std::string> lines;
    const CDbgLogger& log = CDbgLogger::GetInstance();
    for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) lines.push_back(log.GetConsoleLine(i));
    return lines;
}
}  // namespace

// One warrior order costs 100 gold and adds 2 to the queued warrior count, so eleven orders take
// 1100 gold and count as 22.
TEST_F(ProductionTest, QueueHoldsElevenOrdersAndCancellingTheFrontRefundsIt) {
    CGdPlayer* player = RichPlayer();
    CGdBuilding* barracks = Barracks(player->GetID());
    CGdAspectUnitProductionRTS& production = Production(*barracks);
    // Ten orders leave exactly one place free: the next CanProduceUnit must still agree, and after
    // the eleventh order both the query and the order itself must refuse.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(production.ProduceUnit(kWarrior, 0));
    EXPECT_TRUE(production.CanProduceUnit(kWarrior));
    EXPECT_TRUE(production.ProduceUnit(kWarrior, 0));
    EXPECT_FALSE(production.CanProduceUnit(kWarrior));
    EXPECT_FALSE(production.ProduceUnit(kWarrior, 0));
    EXPECT_EQ(production.GetQueueLength(), 11u);
    EXPECT_EQ(Held(*player, kGold), 10000u - 11 * 100);
    EXPECT_EQ(player->GetWarriorCountQueue(), 22);
    // 2500 ms make 25 steps, so a step lasts 100 ms. Only the front order counts down; the ten
    // behind it wait.
    EXPECT_EQ(production.GetRemaining(), 25u);  // 2500 ms
    EXPECT_EQ(production.GetTotal(), 25u);

    RunTo(10);
    EXPECT_EQ(production.GetRemaining(), 15u);
    // The front order has used 10 of its 25 steps and is still refunded in full. The next order
    // moves up and starts with its own 25 steps, not with the 15 that were left.
    production.CancelQueueEntry(0);
    EXPECT_EQ(Held(*player, kGold), 10000u - 10 * 100);
    EXPECT_EQ(player->GetWarriorCountQueue(), 20);
    EXPECT_EQ(production.GetQueueLength(), 10u);
    EXPECT_EQ(production.GetRemaining(), 25u);
    EXPECT_EQ(production.GetTotal(), 25u);
    // Ten orders are left, so index 9 is the last one, which has not begun training.
    production.CancelQueueEntry(9);
    EXPECT_EQ(production.GetQueueLength(), 9u);
    EXPECT_EQ(production.GetRemaining(), 25u) << "cancelling a waiting order leaves the training alone";
    // An index past the end is ignored when cancelling, and reading it gives a default order
    // instead of failing.
    production.CancelQueueEntry(200);
    EXPECT_EQ(production.GetQueueLength(), 9u);
    EXPECT_EQ(production.GetQueueEntry(200), CGdProductionOrder());

    // Deleting the building cancels everything with full refund.
    delete barracks;
    // Nine orders were still queued, so 900 gold comes back on top of the 9100 held. The player
    // outlives the building and can still be asked; barracks must not be used any more.
    EXPECT_EQ(Held(*player, kGold), 10000u);
    EXPECT_EQ(player->GetWarriorCountQueue(), 0);
}

TEST_F(ProductionTest, AnOrderOfNoStepsTrainsOneAndWalksToTheRallyPoint) {
    CGdPlayer* player = RichPlayer();
    CGdBuilding* barracks = Barracks(player->GetID());
    CGdAspectUnitProductionRTS& production = Production(*barracks);
    ASSERT_TRUE(production.ProduceUnit(kSpecial, 0));
    // A training time of zero is raised to one step, so the order still waits for the next step
    // and the figure appears at step 1, not inside ProduceUnit.
    EXPECT_EQ(production.GetRemaining(), 1u);
    EXPECT_EQ(player->GetWarriorCountQueue(), 1);

    RunTo(1);
    EXPECT_EQ(production.GetQueueLength(), 0u);
    EXPECT_EQ(production.GetRemaining(), 0u);
    EXPECT_EQ(player->GetWarriorCountQueue(), 0);
    const std::vector<CGdFigure*> figures = Figures();
    // Has to stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(figures.size(), 1u);
    const CGdFigure& figure = *figures[0];
    EXPECT_EQ(figure.GetUnitID(), kSpecial);
    EXPECT_EQ(figure.GetOwnerID(), player->GetID());
    EXPECT_EQ(figure.GetTask(), uint32_t(CGdFigure::TASK_WARRIOR));
    EXPECT_EQ(figure.GetTeam(), 3);
    // The unit exit is 3 in front of the building, the rally locator 8: first a place next to the exit is
    // sought within 25, then the unit's own place within 50, then its walk target at the rally point.
    EXPECT_EQ(figure.GetWorldPosition().x, 11.0f);
    // The kit's search for a free place answers with a point 1 further along x, which turns the
    // exit at 10, 7 into 11, 7. An x of 10 here would mean the search result was not used.
    EXPECT_EQ(figure.GetWorldPosition().z, 7.0f);
    FigureLog log;
    // The new figure's idle chain aside.
    std::copy_if(productionJobs.log.begin(), productionJobs.log.end(), std::back_inserter(log),
                 [](const std::string& line) { return line != "idle"; });
    const std::vector<std::string> expected = {"free 10 7 within 25 size 2", "free 10 7 within 50 size 2",
                                               "rally 10 2 within 20", "goto 10.000000 2.000000"};
    // Lines logged before the first search for a place are skipped. From there up to the walk
    // order the sequence must match exactly, so an extra search or a changed order of searches
    // fails.
    auto first = std::find(log.begin(), log.end(), expected[0]);
    ASSERT_NE(first, log.end());
    EXPECT_EQ(std::vector<std::string>(first, std::find(first, log.end(), expected[3]) + 1), expected);
}

TEST_F(ProductionTest, PausedFreezesTheCountdown) {
    CGdPlayer* player = RichPlayer();
    CGdAspectUnitProductionRTS& production = Production(*Barracks(player->GetID()));
    ASSERT_TRUE(production.ProduceUnit(kWarrior, 0));
    RunTo(5);
    EXPECT_EQ(production.GetRemaining(), 20u);
    production.SetPaused(1);
    // These 25 steps would have been more than enough for the 20 remaining, so a countdown that
    // ran on while paused would have produced a figure.
    RunTo(30);
    EXPECT_EQ(production.GetRemaining(), 20u);
    EXPECT_TRUE(Figures().empty());
    production.SetPaused(0);
    // Counting resumes from 20 at step 30, not from the step at which the pause began: ten steps
    // later 10 remain, and step 50 finishes the order.
    RunTo(40);
    EXPECT_EQ(production.GetRemaining(), 10u);
    RunTo(50);
    EXPECT_EQ(Figures().size(), 1u);
}

TEST_F(ProductionTest, WithoutRoomNextToTheBuildingTheOrderWaits) {
    CGdPlayer* player = RichPlayer();
    CGdAspectUnitProductionRTS& production = Production(*Barracks(player->GetID()));
    productionJobs.room = false;
    ASSERT_TRUE(production.ProduceUnit(kWarrior, 0));
    RunTo(30);
    EXPECT_EQ(production.GetQueueLength(), 1u);
    // Training would have ended at step 25. Without room the countdown stays at 1 and the order
    // keeps its place and its queued count of 2, so a single step is enough once room appears.
    EXPECT_EQ(production.GetRemaining(), 1u);
    EXPECT_EQ(player->GetWarriorCountQueue(), 2);
    productionJobs.room = true;
    RunTo(31);
    EXPECT_EQ(production.GetQueueLength(), 0u);
    EXPECT_EQ(Figures().size(), 1u);
}

TEST_F(ProductionTest, NewWorkersCollectOnlyWhenToldAndFoundSomething) {
    CGdPlayer* player = RichPlayer();
    IdleWorkers listener;
    player->AddListener(&listener, "idle");
    CGdAspectUnitProductionRTS& production = Production(*Barracks(player->GetID()));

    // Collect kind 0: an idle worker, nobody told, nothing sought.
    ASSERT_TRUE(production.ProduceUnit(kWorker, 0));
    EXPECT_EQ(player->GetWorkerCountQueue(), 1);
    RunTo(10);
    ASSERT_EQ(Figures().size(), 1u);
    EXPECT_EQ(Figures()[0]->GetTask(), uint32_t(CGdFigure::TASK_WORKER));
    EXPECT_EQ(player->GetWorkerCountQueue(), 0);
    EXPECT_TRUE(listener.idle.empty());
    EXPECT_FALSE(Logged(productionJobs.log, "resource 1 within 120"));
    EXPECT_FALSE(Logged(productionJobs.log, "rally 10 2 within 20")) << "workers do not walk to the rally point";

    // A resource of the kind but no delivery building: the player hears of the idle worker.
    ASSERT_TRUE(production.ProduceUnit(kWorker, 1));
    productionJobs.resource = true;
    RunTo(20);
    // The first worker is still there, so the new one is the second figure; its ID is what the
    // listener must have received.
    ASSERT_EQ(Figures().size(), 2u);
    EXPECT_TRUE(Logged(productionJobs.log, "resource 1 within 120"));
    EXPECT_EQ(listener.idle, std::vector<uint32_t>{Figures()[1]->GetID()});
    // The listener is a local of this test, so it is taken off the player before it goes out of
    // scope.
    player->RemoveListener(&listener);
}

TEST_F(ProductionTest, InactiveComputerClansGetModeFactorWarriorsButOneWorker) {
    SetGameLogic(2, 3);
    InactiveClans clans;
    IGdAiRules::Set(&clans);
    CGdPlayer* computer = RichPlayer(CGdPlayerBase::kComputerPlayerType);
    CGdAspectUnitProductionRTS& production = Production(*Barracks(computer->GetID()));
    ASSERT_TRUE(production.ProduceUnit(kWarrior, 0));
    ASSERT_TRUE(production.ProduceUnit(kWorker, 0));
    // The orders train one after the other: 25 steps for the warrior, which leaves 10 for the
    // worker.
    RunTo(35);
    const std::vector<CGdFigure*> figures = Figures();
    EXPECT_EQ(CountOf(figures, kWarriorUnit), 3u);
    EXPECT_EQ(CountOf(figures, kWorkerUnit), 1u);

    // A human player in the same game gets one of each.
    CGdPlayer* human = RichPlayer();
    CGdBuilding* barracks = CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kBarracks, false, 1, human->GetID(),
                                           true, 4);
    ASSERT_TRUE(Production(*barracks).ProduceUnit(kWarrior, 0));
    RunTo(70);
    // Figures() covers both players: the computer's 3 warriors plus 1 for the human.
    EXPECT_EQ(CountOf(Figures(), kWarriorUnit), 4u);
}

TEST_F(ProductionTest, TitansAndTheSpecialUnitAreCappedAcrossBuildings) {
    CGdPlayer* player = RichPlayer();
    CGdAspectUnitProductionRTS& first = Production(*Barracks(player->GetID()));
    CGdBuilding* second = CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kBarracks, false, 1, player->GetID(),
                                         true, 3);
    CGdAspectUnitProductionRTS& other = Production(*second);

    ASSERT_TRUE(first.ProduceUnit(kTitan, 0));
    EXPECT_FALSE(other.CanProduceUnit(kTitan)) << "a titan is queued elsewhere";
    // Cancelling also gives up the claim on the titan, so the other building may order one again
    // at once.
    first.CancelQueueEntry(0);
    EXPECT_TRUE(other.CanProduceUnit(kTitan));
    player->SetTitanActive(1);
    EXPECT_FALSE(other.CanProduceUnit(kTitan));

    // Two alive and one queued make three: a fourth is refused, also by the other building.
    player->AddSpecialUnitCount(2);
    ASSERT_TRUE(first.ProduceUnit(kSpecial, 0));
    EXPECT_FALSE(first.CanProduceUnit(kSpecial));
    EXPECT_FALSE(other.CanProduceUnit(kSpecial));
    first.CancelQueueEntry(0);
    EXPECT_TRUE(other.CanProduceUnit(kSpecial));
    player->AddSpecialUnitCount(1);
    EXPECT_FALSE(other.CanProduceUnit(kSpecial)) << "three alive";
}

TEST_F(ProductionTest, WorkersCostMoreTheMoreWorkersThePlayerHas) {
    CGdPlayer* player = RichPlayer();
    player->SetWorkerLimit(30);
    player->AddWorkerCount(20);  // multiplier 1.5: a worker costs 75
    CGdAspectUnitProductionRTS& production = Production(*Barracks(player->GetID()));
    player->SetGood(kGold, 74);
    EXPECT_FALSE(production.CanProduceUnit(kWorker));
    player->SetGood(kGold, 75);
    ASSERT_TRUE(production.ProduceUnit(kWorker, 0));
    EXPECT_EQ(Held(*player, kGold), 0u);
    production.CancelQueueEntry(0);
    EXPECT_EQ(Held(*player, kGold), 75u);

    // Limits: workers by the worker limit, warriors by the effective warrior limit.
    player->SetWorkerLimit(20);
    EXPECT_FALSE(production.CanProduceUnit(kWorker));
    // The 75 gold left would not pay for a warrior at 100. With the purse filled, the answers
    // below depend on the warrior limit alone.
    player->SetGood(kGold, 10000);
    player->AddWarriorCount(28);
    EXPECT_TRUE(production.CanProduceUnit(kWarrior)) << "28 + 2 is the cap of 30";
    player->AddWarriorCount(1);
    EXPECT_FALSE(production.CanProduceUnit(kWarrior));
}

TEST_F(ProductionTest, OrdersWithoutRoomAtTheirTurnAreCancelledWithRefund) {
    CGdPlayer* player = RichPlayer();
    CGdAspectUnitProductionRTS& production = Production(*Barracks(player->GetID()));
    ASSERT_TRUE(production.ProduceUnit(kWarrior, 0));
    ASSERT_TRUE(production.ProduceUnit(kWarrior, 0));
    player->AddWarriorCount(27);  // the first fits (27 + 2 <= 30 counts no queue), its spawn leaves 29
    // Both things happen by step 25: the first warrior appears, and the next order is checked as
    // it moves up. 29 + 2 = 31 is over the cap of 30, so its 100 gold and its queued count of 2
    // are given back.
    RunTo(25);
    EXPECT_EQ(CountOf(Figures(), kWarriorUnit), 1u);
    EXPECT_EQ(production.GetQueueLength(), 0u) << "the second no longer fits and is cancelled";
    EXPECT_EQ(Held(*player, kGold), 10000u - 100);
    EXPECT_EQ(player->GetWarriorCountQueue(), 0);
}

TEST_F(ProductionTest, LosingTheLastRequiredBuildingCancelsOrdersNeedingIt) {
    CGdPlayer* player = RichPlayer();
    CGdAspectUnitProductionRTS& production = Production(*Barracks(player->GetID()));
    const CResUnitID needsSmithy(kNeedsSmithyUnit, 2);
    EXPECT_FALSE(production.CanProduceUnit(needsSmithy));
    auto smithy = [&](float x) {
        return CreateBuilding(CMatVector3(x, 0.0f, 30.0f), 0.0f, kSmithy, false, 1, player->GetID(), true, 3);
    };
    CGdBuilding* one = smithy(30.0f);
    CGdBuilding* two = smithy(50.0f);
    ASSERT_TRUE(production.ProduceUnit(kWarrior, 0));
    ASSERT_TRUE(production.ProduceUnit(needsSmithy, 0));
    ASSERT_TRUE(production.ProduceUnit(kWarrior, 0));
    delete one;
    EXPECT_EQ(production.GetQueueLength(), 3u) << "another smithy stands";
    delete two;
    // The order in the middle is taken out and the two warriors keep their sequence. Only their
    // 200 gold stays spent, so the removed order was refunded.
    EXPECT_EQ(production.GetQueue(), (std::vector<CResUnitID>{kWarrior, kWarrior}));
    EXPECT_EQ(Held(*player, kGold), 10000u - 200);
    EXPECT_EQ(production.GetRemaining(), 25u) << "the front order keeps training";
}

TEST_F(ProductionTest, SpawnPositionFallsBackToAFreePlaceAroundTheBuilding) {
    CGdPlayer* player = RichPlayer();
    CGdAspectUnitProductionRTS& production = Production(*Barracks(player->GetID()));
    const CMatVector3 exit = production.GetSpawnPosition();
    EXPECT_EQ(exit.x, 10.0f);
    EXPECT_EQ(exit.z, 7.0f);
    // From here on the exit at 10, 7 is not accepted as a position on the path map. The search
    // then starts from the building's own place at 10, 10, as the last log line shows.
    productionPaths.offMapX = 5.0f;
    const CMatVector3 fallback = production.GetSpawnPosition();
    EXPECT_EQ(fallback.x, 11.0f);
    EXPECT_EQ(fallback.y, 0.0f);
    EXPECT_EQ(fallback.z, 10.0f);
    EXPECT_EQ(productionJobs.log.back(), "free 10 10 within 25 size 0");
}

TEST_F(ProductionTest, RallyPointOffThePathMapMovesWithTwoLogLines) {
    // The information lines of the module go to the console list.
    Write("logconfig.xml", "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
    // Drops the logger that may already exist, so that the next use creates one under the
    // configuration just written.
    CDbgLogger::DestroyTheInstance();
    struct Restore {
        ~Restore() { CDbgLogger::DestroyTheInstance(); }
    } restore;
    // The guard above runs on every way out of the test, also when an ASSERT returns early, so
    // later tests do not inherit this logger.
    CGdPlayer* player = RichPlayer();
    CGdBuilding* barracks = Barracks(player->GetID());
    CGdAspectRallyPoint& rally = Rally(*barracks);
    EXPECT_EQ(rally.GetPosition().x, 10.0f);
    EXPECT_EQ(rally.GetPosition().z, 2.0f);
    EXPECT_TRUE(ConsoleLines().empty()) << "a valid point is left alone without a word";
    EXPECT_TRUE(CGdAspectUnitProductionBase::CheckRallyPoint(*barracks));

    productionPaths.offMapX = 5.0f;
    // The result is false although the point has been repaired: it tells that the position was not
    // valid when checked.
    EXPECT_FALSE(barracks->CheckLocators());
    EXPECT_EQ(rally.GetPosition().x, 11.0f);
    EXPECT_EQ(rally.GetPosition().z, 2.0f);
    const std::vector<std::string> lines = ConsoleLines();
    // The first line carries the old position, x 10, and the second the new one, x 11. The second
    // number in both is the height 0, not the z of 2. The texts are matched letter for letter.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[0] CGdAspectUnitProductionBase::CheckRallyPoint: position not valid! getting new one... "
                            "(New x, y: 10.00, 0.00)"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("[0] CGdAspectUnitProductionBase::CheckRallyPoint: new psoition set to: (New x, y: "
                            "11.00, 0.00)"),
              std::string::npos)
        << lines[1];
}

TEST_F(ProductionTest, RallyDumpWritesValuesAndBitPatterns) {
    CGdPlayer* player = RichPlayer();
    CGdAspectRallyPoint& rally = Rally(*Barracks(player->GetID()));
    // The two values are x and z; y stays 0. The dump shows them as numbers and then as the
    // integers with the same bits: 1.0 is 1065353216 and 2.0 is 1073741824.
    rally.SetPosition(1.0f, 2.0f);
    CBaseStringTextOutput out;
    rally.DebugDump(out);
    const std::string dump = out.GetText();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the dump begins with the header.
    EXPECT_EQ(dump.rfind("# CGdAspectRallyPoint #\n", 0), 0u);
    EXPECT_NE(dump.find("RallyPoint x, y, z: 1, 0, 2\nRallyPoint x, y, z: 1065353216, 0, 1073741824\n"
                        "# \\CGdAspectRallyPoint #\n"),
              std::string::npos)
        << dump;
}

TEST_F(ProductionTest, NewBuildingsGetProductionOnlyWhenFinished) {
    CGdPlayer* player = RichPlayer();
    CGdBuilding* site = Barracks(player->GetID(), false);
    EXPECT_FALSE(site->HasAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
    EXPECT_TRUE(site->HasAspect(CGdAspect::TYPE_RALLY_POINT));
    EXPECT_TRUE(site->HasAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
    EXPECT_TRUE(site->HasAspect(CGdAspect::TYPE_UNIT_UPGRADE));
    // Completing the site adds the production aspect to the same building object; the other three
    // were there from the start.
    site->CompleteConstruction({});
    EXPECT_TRUE(site->HasAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS));
    CGdBuilding* smithy =
        CreateBuilding(CMatVector3(30.0f, 0.0f, 30.0f), 0.0f, kSmithy, false, 1, player->GetID(), true, 3);
    // This smithy is finished and still has none of the four, so they depend on the kind of
    // building and not just on completion.
    for (int32_t type : {CGdAspect::TYPE_UNIT_PRODUCTION_RTS, CGdAspect::TYPE_RALLY_POINT,
                         CGdAspect::TYPE_BUILDING_UPGRADE, CGdAspect::TYPE_UNIT_UPGRADE}) {
        EXPECT_FALSE(smithy->HasAspect(type)) << type;
    }
}
