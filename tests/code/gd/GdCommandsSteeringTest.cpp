/*
 * Checks direct steering from its geometry up to the player commands. The first tests compare the
 * wall line table and the cell walk with hand-made lines and finely sampled segments, without a
 * world. The others place a hero owned by a player of team 1 and send it absolute target points
 * with a heading, then look at where it lands, how it is turned and whether the player counts as
 * out of step. That desync state links the two commands: a step that falls too far short sets it,
 * further steps are then ignored, and switching steering on clears it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "FmtBlobWriter.h"
#include "GdAspectCombat.h"
#include "GdAspectDialog.h"
#include "GdAspectMerchant.h"
#include "GdCommands.h"
#include "GdCommandsSteering.h"
#include "GdJobChainIdle.h"
#include "GdJobVisuals.h"
#include "GdJobsFreeze.h"
#include "GdWalkTestKit.h"
#include "LogCmdReceiver.h"

namespace {
using Wall = SGdSteeringWall;
// Offsets within a cell of 0.7: a is half a cell, p and m about a sixth of one, and d the
// component of a unit vector at 45 degrees. p and m differ in their last digit on purpose, because
// the table is compared bit by bit.
constexpr float a = 0.35f, p = 0.11666668f, m = -0.11666666f, d = 0.70710677f;
// Each wall is a point on the line followed by its normal, which points back to the free side: N
// lies at positive z, so its normal is (0, -1).
const Wall kN{-a, p, 0, -1}, kS{-a, m, 0, 1}, kNE{-a, p, -d, -d}, kES{-a, m, -d, d}, kSW{m, a, d, d},
    kWN{m, -a, d, -d}, kDiagNE{p, a, -d, -d};

// Stands in for the visuals to switch free steering on; effects are dropped.
class FreeSteering : public IGdJobVisuals {
public:
    void PlayEffect(const CGdEntityRef&, const CGdEntityRef&, const std::string&) override {}
    uint32_t GetFreeSteering() const override { return 1; }
};

// Keeps the switch values in the order heard, so a missing, doubled or swapped notice shows up.
class SteeringEars : public CGdFigureListener {
public:
    void OnSteering(CGdFigure*, uint32_t on) override { heard.push_back(on); }
    std::vector<uint32_t> heard;
};

// The cells a segment crosses, found by sampling it finely.
std::vector<std::pair<int32_t, int32_t>> SampledCells(const CMatVector2& s, const CMatVector2& e) {
    // Only neighbouring repeats are dropped, so a cell entered twice would be listed twice. The
    // cast truncates, which equals rounding down only for positive coordinates. The longest
    // segment tested is about 5.4 long, so samples lie under 0.0003 apart.
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (int i = 0; i <= 20000; ++i) {
        const double f = i / 20000.0;
        const std::pair<int32_t, int32_t> cell(int32_t((s.x + (e.x - s.x) * f) / 0.7),
                                               int32_t((s.y + (e.y - s.y) * f) / 0.7));
        if (cells.empty() || cells.back() != cell) cells.push_back(cell);
    }
    return cells;
}
}  // namespace

TEST(SteeringWallTable, PatternsGiveTheirLinesInOrderAndMarkTheRest) {
    // The pattern has one bit per neighbour: bit 0 is N, bit 1 NE, bit 2 E and bit 4 S. So 0x05 is
    // N with E, and 0x11 is N with S.
    const struct {
        uint8_t pattern;
        std::vector<Wall> lines;
    } cases[] = {
        {0x00, {}},
        {0x05, {kNE}},                    // N + E: the corner alone
        {0x11, {kN, kS}},                 // N and S: two straight lines
        {0x03, {kN}},                     // N beside NE: no diagonal
        {0x02, {kDiagNE}},                // NE alone
        {0xFF, {kNE, kES, kSW, kWN}},     // all eight: the four corners
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.pattern));
        const TGdSteeringWalls& slots = GdSteeringWallTable()[c.pattern];
        // All slots are compared, not just the used ones: those after the last line must hold the
        // marker in all four fields, or a reader would take leftovers for walls.
        for (size_t i = 0; i < slots.size(); ++i) {
            const Wall want = i < c.lines.size() ? c.lines[i]
                                                 : Wall{kSteeringNoWall, kSteeringNoWall, kSteeringNoWall,
                                                        kSteeringNoWall};
            // Points are compared by their bits, so a value one rounding step off fails. Normals
            // are compared by value, where 0 and -0 are equal.
            EXPECT_EQ(std::bit_cast<uint32_t>(slots[i].PointX), std::bit_cast<uint32_t>(want.PointX)) << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(slots[i].PointZ), std::bit_cast<uint32_t>(want.PointZ)) << i;
            EXPECT_EQ(slots[i].NormalX, want.NormalX) << i;
            EXPECT_EQ(slots[i].NormalZ, want.NormalZ) << i;
        }
    }
    // The marker is the smallest normal float, not zero, so a test against zero would not
    // recognise an empty slot.
    EXPECT_EQ(std::bit_cast<uint32_t>(kSteeringNoWall), 0x00800000u);
}

TEST(SteeringCellWalk, VisitsEveryCrossedCellOnceFromStartToEnd) {
    const std::pair<CMatVector2, CMatVector2> segments[] = {
        {{10.1f, 10.2f}, {13.9f, 12.3f}},  // shallow diagonal
        {{10.1f, 10.2f}, {11.0f, 15.5f}},  // steep diagonal
        {{14.3f, 12.9f}, {10.2f, 10.1f}},  // backwards on both axes
        {{10.1f, 10.2f}, {10.1f, 13.0f}},  // no x component
        {{10.1f, 10.2f}, {10.3f, 10.4f}},  // inside one cell
    };
    for (const auto& [s, e] : segments) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y << " -> " << e.x << "," << e.y);
        std::vector<std::pair<int32_t, int32_t>> visited;
        // Returning true lets the walk go on.
        GdSteeringCellWalk(s, e, [&](int32_t x, int32_t z) {
            visited.emplace_back(x, z);
            return true;
        });
        // Comparing whole lists checks the order from start to end too, which the backwards
        // segment depends on.
        EXPECT_EQ(visited, SampledCells(s, e));
        EXPECT_EQ(std::set(visited.begin(), visited.end()).size(), visited.size());
    }
    int calls = 0;
    // The callback returns true for the first cell and false for the second. The segment crosses x
    // cells 14 to 19, so without the early stop there would be at least six calls.
    GdSteeringCellWalk({10.1f, 10.2f}, {13.9f, 12.3f}, [&](int32_t, int32_t) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

class SteeringTest : public WalkWorldTest {
protected:
    void SetUp() override {
        WalkWorldTest::SetUp();
        CGdTeamManager& teams = Admin().GetTeamManager();
        // Team 1 gets the name "B" and team 2 the name "C"; the hero's side is 1, and 2 serves as
        // the hostile one.
        for (uint8_t team : {1, 2}) teams.AddTeam(std::string(1, char('A' + team)), {team, 0, 0});
        player = NewPlayer(1);
        hero = Steered(CMatVector2(30.0f, 30.0f));
    }
    void TearDown() override {
        // A test may have installed visuals that lived on its own stack and are gone by now, so
        // the pointer is cleared before the base class tears the world down.
        IGdJobVisuals::Set(nullptr);
        WalkWorldTest::TearDown();
    }
    // The owner matters: steering commands ignore a figure that belongs to no player.
    CGdFigure* Steered(const CMatVector2& at) {
        CGdFigure* figure = Walker(at);
        figure->SetOwner(player->GetID(), 1);
        return figure;
    }
    CMatVector2 At(const CGdFigure& figure) const { return Ground(figure.GetWorldPosition()); }
    // The point is the absolute place to reach, not an offset from the hero.
    void Move(const CMatVector2& point, float heading = 0.5f) { CGdCommands::DoCmdWASDMove(hero->GetID(), point, heading); }

    CGdPlayer* player = nullptr;
    CGdFigure* hero = nullptr;
};

TEST_F(SteeringTest, AStepEndingTwoAwayPutsTheOwnerOutOfStepUntilSteeringIsSwitchedOn) {
    // A step across the world margin is refused: the figure stays at x 3 and only turns.
    hero->SetPosition(CMatVector3(3.0f, 0.0f, 30.0f));
    // The figure stays 1.99 short of its target, just under the limit of 2.0, so the step counts
    // as answered and the heading is taken.
    Move(CMatVector2(1.01f, 30.0f), 0.25f);
    EXPECT_EQ(player->GetWASDDesync(), 0);
    ExpectPoint(At(*hero), CMatVector2(3.0f, 30.0f));
    EXPECT_FLOAT_EQ(hero->GetAngle().y, 0.25f);

    Move(CMatVector2(1.0f, 30.0f), 0.75f);  // exactly 2.0 short
    EXPECT_EQ(player->GetWASDDesync(), 1);
    EXPECT_FLOAT_EQ(hero->GetAngle().y, 0.25f);

    // Out of step: a good step changes nothing, not even the heading.
    Move(CMatVector2(3.5f, 30.0f), 1.0f);
    ExpectPoint(At(*hero), CMatVector2(3.0f, 30.0f));
    EXPECT_FLOAT_EQ(hero->GetAngle().y, 0.25f);

    // Switching on is what brings the owner back into step; the very step refused above then goes
    // through.
    CGdCommands::DoCmdWASDMode(hero->GetID(), 1);
    EXPECT_EQ(player->GetWASDDesync(), 0);
    Move(CMatVector2(3.5f, 30.0f), 1.0f);
    ExpectPoint(At(*hero), CMatVector2(3.5f, 30.0f));
    EXPECT_FLOAT_EQ(hero->GetAngle().y, 1.0f);

    // Unknown figures and figures without a human owner are left alone.
    CGdFigure* stray = Walker(CMatVector2(40.0f, 40.0f));
    CGdCommands::DoCmdWASDMove(stray->GetID(), CMatVector2(41.0f, 40.0f), 1.0f);
    ExpectPoint(At(*stray), CMatVector2(40.0f, 40.0f));
    // Nothing can be read back for an unknown id; the calls only have to return.
    CGdCommands::DoCmdWASDMove(99999, CMatVector2(41.0f, 40.0f), 1.0f);
    CGdCommands::DoCmdWASDMode(99999, 1);
}

TEST_F(SteeringTest, SwitchingOnIdlesTheFigureHardAndBothSwitchesAreHeard) {
    SteeringEars ears;
    hero->AddListener(&ears, "steering ears");
    Send(*hero, {CMatVector2(40.0f, 30.0f)});
    Step();
    ASSERT_EQ(FrontType(*hero), CGdJobChain::CHAIN_GOTO);
    CGdAspectCombat* combat = hero->GetAspectCombat();
    ASSERT_NE(combat, nullptr);

    // Switching on replaces the running goto, it does not queue behind it: a single idle chain is
    // left.
    CGdCommands::DoCmdWASDMode(hero->GetID(), 1);
    EXPECT_EQ(FrontType(*hero), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(hero->GetJobManager().GetJobChainCount(), 1u);
    EXPECT_EQ(combat->GetSteering(), 1u);

    Send(*hero, {CMatVector2(40.0f, 30.0f)});
    ASSERT_EQ(FrontType(*hero), CGdJobChain::CHAIN_GOTO);
    CGdCommands::DoCmdWASDMode(hero->GetID(), 0);
    EXPECT_EQ(FrontType(*hero), CGdJobChain::CHAIN_GOTO);  // switching off leaves the chains alone
    EXPECT_EQ(combat->GetSteering(), 0u);
    EXPECT_EQ(ears.heard, (std::vector<uint32_t>{1, 0}));
    // The listener lives on this stack while the hero lasts until teardown, so it must be taken
    // off before the test returns.
    hero->RemoveListener(&ears);
}

TEST_F(SteeringTest, AWallStopsAHeadOnStepAndTurnsAnAngledOneAlongIt) {
    // A long wall of tiles at row 30 (z 42 to 43.4).
    std::vector<std::pair<int, int>> wall;
    for (int x = 5; x < 60; ++x) wall.emplace_back(x, 30);
    Block(wall);
    const uint8_t radiusType = hero->GetRadiusType();
    // Climbs from row 40 while the next cell still has room for the hero's radius type, ending on
    // the last row it may stand in. Column 43 begins at x 30.1, where the hero starts. The wall
    // begins at cell row 60 (z 42), so the loop must end.
    int32_t row = 40;
    while (paths->GetLLPCellValueAt(43, uint32_t(row + 1)) >= radiusType) ++row;
    const float line = float(row) * 0.7f + 0.11666668f;  // the N line of the last free row

    const struct {
        const char* what;
        CMatVector2 movement;
    } cases[] = {{"head on", {0.0f, 1.4f}}, {"at an angle", {1.0f, 1.2f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CMatVector2 start(30.1f, line - 0.5f);
        hero->SetPosition(CMatVector3(start.x, 0.0f, start.y));
        // Filled with values no case yields, so an output left unwritten cannot pass.
        CMatVector2 out(9.0f, 9.0f);
        ASSERT_EQ(CGdCommands::SlideSteeringMove(*hero, start, c.movement, out, false), 1);
        // The mover halts 0.01 before the line, measured along its path, so only the z share of
        // that gap counts. Head on the share is 1 and the gap 0.01; for (1.0, 1.2) it is 1.2 /
        // 1.562 = 0.768, a gap of about 0.0077.
        const float uz = c.movement.y / std::hypot(c.movement.x, c.movement.y);
        // Up to the line, then the rest along it: all of the x component is kept.
        ExpectPoint(CMatVector2(start.x + out.x, start.y + out.y),
                    CMatVector2(start.x + c.movement.x, line - 0.01f * uz));
    }
    // Through the steering command the figure lands there.
    const CMatVector2 start(30.1f, line - 0.5f);
    hero->SetPosition(CMatVector3(start.x, 0.0f, start.y));
    // The target lies 0.7 beyond the line, so the figure falls short by about 0.71; that is below
    // 2.0 and leaves the owner in step.
    Move(CMatVector2(start.x + 1.0f, start.y + 1.2f), 0.3f);
    EXPECT_EQ(player->GetWASDDesync(), 0);
    EXPECT_NEAR(At(*hero).x, start.x + 1.0f, 1e-4f);
    EXPECT_LT(At(*hero).y, line);
}

TEST_F(SteeringTest, AFriendStepsAsideBehindTheMoverOthersBlock) {
    // Each case changes one thing about an otherwise friendly idle figure, so the outcome can be
    // put down to that change.
    const struct {
        const char* what;
        void (*prepare)(CGdFigure& blocker);
        bool stepsAside;
    } cases[] = {
        {"friend", [](CGdFigure&) {}, true},
        {"friend with a disabled dialog",
         [](CGdFigure& b) { (new CGdAspectDialog(b, 300))->Disable(); }, true},
        {"hostile", [](CGdFigure& b) { b.SetTeam(2); }, false},
        {"merchant", [](CGdFigure& b) { new CGdAspectMerchant(b); }, false},
        {"enabled dialog", [](CGdFigure& b) { new CGdAspectDialog(b, 300); }, false},
        {"unswappable", [](CGdFigure& b) { b.AddFlags(0x8000); }, false},
        {"not idle", [](CGdFigure& b) { b.ClearFlags(0x1000); }, false},
    };
    float z = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier blockers stay in the world, so each case gets its own lane, 8 further on: z runs
        // from 18 to 66.
        z += 8.0f;
        // The blocker stands 2.6 ahead and the step is 2.0 long, so the hero would end 0.6 from
        // it, inside the blocker's circle.
        const CMatVector2 start(20.0f, z), blockerAt(22.6f, z);
        hero->SetPosition(CMatVector3(start.x, 0.0f, start.y));
        CGdFigure* blocker = Walker(blockerAt);
        // Set before prepare runs, because the "not idle" case works by clearing this very flag.
        blocker->AddFlags(0x1000);
        c.prepare(*blocker);
        Move(CMatVector2(22.0f, z));
        EXPECT_EQ(player->GetWASDDesync(), 0);
        if (c.stepsAside) {
            ExpectPoint(At(*hero), CMatVector2(22.0f, z));
            EXPECT_LT(At(*blocker).x, start.x);  // behind the mover
            // No step of the world has run, so the friend has been put behind the mover at once
            // and not walked there. It keeps its own radius plus 0.3 from the mover's start; the
            // 1e-4 allows for rounding.
            EXPECT_GE(std::hypot(At(*blocker).x - start.x, At(*blocker).y - start.y),
                      blocker->GetCollisionRadius() + 0.3f - 1e-4f);
            ASSERT_NE(GotoChain(*blocker), nullptr);
        } else {
            ExpectPoint(At(*blocker), blockerAt);
            EXPECT_NEAR(At(*hero).y, z, 1e-4f);
            // The hero stops where the two circles touch. The check on z before this shows that it
            // did not slide round the blocker.
            EXPECT_NEAR(blockerAt.x - At(*hero).x, hero->GetCollisionRadius() + blocker->GetCollisionRadius(), 1e-3f);
            EXPECT_NE(FrontType(*blocker), CGdJobChain::CHAIN_GOTO);
        }
    }
}

TEST_F(SteeringTest, AFrozenFigureIsNotMovedAndFreeSteeringLandsExactly) {
    Block({{30, 30}});
    hero->GetJobManager().SetJobChain(std::make_unique<CGdJobChainFreeze>(*hero, 100));
    Move(CMatVector2(31.0f, 30.0f), 0.4f);
    ExpectPoint(At(*hero), CMatVector2(30.0f, 30.0f));  // turned only
    EXPECT_FLOAT_EQ(hero->GetAngle().y, 0.4f);

    FreeSteering free;
    IGdJobVisuals::Set(&free);
    const CMatVector2 blocked(42.3f, 42.5f);  // inside the blocked tile
    // Makes sure the cell really is too narrow for the hero; otherwise landing there would prove
    // nothing about free steering.
    ASSERT_LT(paths->GetLLPCellValue(blocked), hero->GetCurrentRadiusType());
    // The freeze has to go first, since a frozen figure would only turn.
    hero->GetJobManager().SetJobChain(std::make_unique<CGdJobChainIdle>(*hero));
    hero->SetPosition(CMatVector3(41.0f, 0.0f, 42.5f));
    Move(blocked, 0.6f);
    // Exact equality is meant: the target is taken over as it is, with no sliding and no gap to a
    // wall.
    EXPECT_EQ(At(*hero).x, blocked.x);
    EXPECT_EQ(At(*hero).y, blocked.y);
    EXPECT_FLOAT_EQ(hero->GetAngle().y, 0.6f);
}

TEST_F(SteeringTest, TheDispatcherSteersThroughTheSystemsExecutors) {
    CLogCmdReceiver receiver(main.get());
    // Sends one command as bytes and checks that its parameters were read to the end.
    const auto dispatch = [&](uint32_t id, const FmtBlobWriter& params) {
        const std::string bytes = params.Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        receiver.DispatchCommand(id, in);
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << id;
    };
    Send(*hero, {CMatVector2(40.0f, 30.0f)});
    // Set by hand so that the switch has something to clear. The order of the two commands
    // matters, as a move sent while out of step would be ignored.
    player->SetWASDDesync(1);
    dispatch(4048, FmtBlobWriter().U32(hero->GetID()).U32(1));
    EXPECT_EQ(player->GetWASDDesync(), 0);
    EXPECT_EQ(FrontType(*hero), CGdJobChain::CHAIN_IDLE);
    // The parameters are figure, x, z and heading, while 4048 takes the figure and the switch
    // value.
    dispatch(4046, FmtBlobWriter().U32(hero->GetID()).F32(31.0f).F32(30.5f).F32(1.25f));
    ExpectPoint(At(*hero), CMatVector2(31.0f, 30.5f));
    EXPECT_FLOAT_EQ(hero->GetAngle().y, 1.25f);
}

TEST_F(SteeringTest, AMoverOverlappingABlockerIsPushedOutAndGoesNoFurther) {
    CGdFigure* blocker = Walker(CMatVector2(32.0f, 30.0f), kEast, 0.0f, 2);
    const CMatVector2 start(30.0f, 30.0f);
    CMatVector2 out;
    ASSERT_EQ(CGdCommands::SlideSteeringMove(*hero, start, CMatVector2(0.5f, 0.0f), out, true), 1);
    // The overlap is the two radii less the distance of 2.0, plus a gap of 0.01. Radii adding up
    // to 2.2, say, would give a push of 0.21. The asked 0.5 is dropped and not added, so the
    // result is the push alone, away from the blocker.
    const float push = blocker->GetCollisionRadius() + hero->GetCylinderRadius() - 2.0f + 0.01f;
    ExpectPoint(out, CMatVector2(-push, 0.0f));
    ExpectPoint(At(*blocker), CMatVector2(32.0f, 30.0f));
}
