/*
 * Checks the move orders of CGdCommands on a small walkable map: which target points the check
 * accepts, and what the executors do to a figure's job chains and its hold flag. Each test places
 * figures through the walk kit, calls the static commands with figure IDs, and reads the outcome
 * back from the figure or from the INFO lines of the log. The log checks depend on the config that
 * SetUp writes before it drops the logger.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbgLogger.h"
#include "GdCommands.h"
#include "GdLogLines.h"
#include "GdWalkTestKit.h"

namespace {
class GotoCommandTest : public WalkWorldTest {
protected:
    void SetUp() override {
        WalkWorldTest::SetUp();
        // The information lines of the module go to the console list.
        Write("logconfig.xml",
              "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
        // Dropped only after the config is written, so a logger that already existed cannot carry
        // on with earlier rules.
        CDbgLogger::DestroyTheInstance();
    }
    void TearDown() override {
        WalkWorldTest::TearDown();
        CDbgLogger::DestroyTheInstance();
    }
    // Gives the type of the chain at the back of the queue, or 0 for an empty queue. A new order
    // shows up here at once, while FrontType shows it only after a step.
    static uint32_t LastType(const CGdFigure& figure) {
        const CGdJobManager& jobs = figure.GetJobManager();
        return jobs.GetJobChainCount() ? jobs.GetJobChain(jobs.GetJobChainCount() - 1)->GetType() : 0;
    }
    // A wall across the whole map at tile row 30 parts it into two sectors.
    void SplitMap() {
        std::vector<std::pair<int, int>> wall;
        for (int x = 0; x < kWalkTiles; ++x) wall.push_back({x, 30});
        Block(wall);
    }
};
}  // namespace

TEST_F(GotoCommandTest, TheCheckScansWayPointsInOrderAndAnOutsidePointEndsIt) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 10.0f));
    const uint32_t id = figure->GetID();
    // The map's valid range excludes its upper edge: x = 89.6 is already outside, just as x = -1
    // is.
    const CMatVector2 self(10.0f, 10.0f), inside(20.0f, 12.0f), outside(-1.0f, 5.0f), beyond(89.6f, 5.0f);
    struct SCase {
        const char* name;
        std::vector<CMatVector2> points;
        bool want;
    };
    const SCase cases[] = {
        {"a point on the figure does not count", {self}, false},
        {"on the figure, then a reachable point", {self, inside}, true},
        {"an outside point ends the scan", {self, outside, inside}, false},
        {"the world's far edge is outside", {beyond, inside}, false},
        {"no points", {}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CGdCommands::CheckCmdGoto(id, c.points, 0, 0, 0), c.want);
    }
    figure->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_FALSE(CGdCommands::CheckCmdGoto(id, {inside}, 0, 0, 0));
    // None of the refusals above writes an INFO line; the refusal for a different sector in the
    // next test does.
    EXPECT_TRUE(GdLogLines("INFO").empty());
}

TEST_F(GotoCommandTest, AWalkerCannotBeSentToAnotherSectorButAFlyerCan) {
    SplitMap();
    CGdFigure* walker = Walker(CMatVector2(10.0f, 10.0f));
    CGdFigure* flyer = FigureAt(CMatVector2(12.0f, 10.0f), true);
    const CMatVector2 across(10.0f, 80.0f), near(20.0f, 12.0f);

    EXPECT_FALSE(CGdCommands::CheckCmdGoto(walker->GetID(), {across}, 0, 1, 0));
    // The 1 after ScriptWalk is the fourth argument of the call above.
    const std::string line = "[0] CGdCommands::CheckCmdGoto: cannot walk to different sector (Entity: " +
                             std::to_string(walker->GetID()) +
                             " Owner 0 / Source: 10.00, 10.00 / Target: 10.00, 80.00 / ScriptWalk 1)";
    EXPECT_EQ(GdLogLines("INFO"), (std::vector<std::string>{line}));
    // The scan goes on after a refused sector; quiet keeps the log clean; the skip flag lets it pass.
    EXPECT_TRUE(CGdCommands::CheckCmdGoto(walker->GetID(), {across, near}, 1, 0, 0));
    EXPECT_TRUE(CGdCommands::CheckCmdGoto(walker->GetID(), {across}, 1, 0, 1));
    EXPECT_TRUE(CGdCommands::CheckCmdGoto(flyer->GetID(), {across}, 0, 0, 0));
    EXPECT_EQ(GdLogLines("INFO").size(), 1u);
}

TEST_F(GotoCommandTest, ExecutorsStopTheFigureAndQueueTheirChain) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 10.0f));
    const uint32_t id = figure->GetID();
    figure->AddFlags(0x2);  // holding position: a stop ends it

    // A target outside the map, here x = -5, is dropped before the stop: the figure keeps its
    // single chain and the hold flag stays set.
    CGdCommands::DoCmdGotoPoint(id, CMatVector2(-5.0f, 10.0f), 2, 1, 0, CMatVector2(0.0f, 0.0f), 0);
    EXPECT_EQ(figure->GetJobManager().GetJobChainCount(), 1u);
    EXPECT_NE(figure->GetFigureFlags() & 0x2u, 0u);

    CGdCommands::DoCmdGotoPoint(id, CMatVector2(30.0f, 10.0f), 2, 1, 0, CMatVector2(0.0f, 3.0f), 0);
    EXPECT_EQ(LastType(*figure), CGdJobChain::CHAIN_GOTO);
    EXPECT_EQ(figure->GetFigureFlags() & 0x2u, 0u);
    // The order waits behind the chain that was there before; one step brings it to the front.
    Step();
    EXPECT_EQ(FrontType(*figure), CGdJobChain::CHAIN_GOTO);

    // Idle only for the owning player; then hold position sets the flag after the stop.
    CGdCommands::DoCmdIdle(7, id);
    EXPECT_EQ(LastType(*figure), CGdJobChain::CHAIN_GOTO);
    CGdCommands::DoCmdIdle(0, id);
    EXPECT_EQ(LastType(*figure), CGdJobChain::CHAIN_IDLE);
    CGdCommands::DoCmdHoldPosition(id, 0);
    EXPECT_NE(figure->GetFigureFlags() & 0x2u, 0u);
    EXPECT_EQ(LastType(*figure), CGdJobChain::CHAIN_IDLE);

    // A figure that never takes orders keeps what it has.
    CGdFigure* pet = CGdFigure::CreateAndRegister(CMatVector3(20.0f, 0.0f, 20.0f), 0, Unit(kWarriorUnit, 2),
                                                  CGdFigure::TASK_PET, 1, 0);
    // The refusal comes before the flag is touched, so bit 0x2 stays clear.
    CGdCommands::DoCmdHoldPosition(pet->GetID(), 0);
    EXPECT_EQ(pet->GetFigureFlags() & 0x2u, 0u);
}
