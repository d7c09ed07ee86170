/*
 * Tests how a path follower is saved, loaded and checksummed, how it chooses and prunes waypoints,
 * how it turns, and how two figures swap places. Most tests put a figure on the map, build a
 * TestWalker for it, write the route or state straight into the walker's fields and call a single
 * step, so that no route search has to run first. The record tests share At, SaveOf, Input and
 * OldRecord, while the swap tests share a mover and a blocker set up in the fixture. Coarse
 * waypoints are plain positions; fine ones also carry their grid cell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectDialog.h"
#include "GdAspectMerchant.h"
#include "GdIdAdministration.h"
#include "GdPathFollowerSwap.h"
#include "GdPathFollowerTestKit.h"
#include "GdPathLLPGrid.h"
#include "GdTeamManager.h"
#include "GdTestErrors.h"

namespace {
using Point = CGdPathFollowerBase::SLLPWayPoint;

// Goes through the follower's own conversion, so the grid cell is filled in along with the
// position and whole waypoints can be compared.
Point At(float x, float y) {
    return CGdPathFollowerBase::LLPWayPointAt(CMatVector2(x, y));
}

std::string SaveOf(const CGdPathFollowerBase& follower) {
    CBaseMemoryStreamOutput out;
    follower.Save(out);
    return Bytes(out);
}

CBaseMemoryStreamInput Input(const std::string& bytes) {
    return CBaseMemoryStreamInput(bytes.data(), uint32_t(bytes.size()), false);
}

// A base record of an older layout: every field the version has, with recognisable values.
std::string OldRecord(uint8_t version) {
    FmtBlobWriter w;
    w.U8(version).U8(3);
    // Version 7 brought the state before swapping. Records without it load with 11 there, which is
    // why 2 is written: the two outcomes can be told apart.
    if (version >= 7) w.U8(2);
    w.U32(0).U32(1).U32(0).U32(1);
    // The squirm count, 0 when the record is too old to have it. The swap flag of version 3
    // follows it.
    if (version >= 6) w.U8(2);
    if (version >= 3) w.U32(1);
    if (version >= 5) w.U32(1);
    // Problem counter 6, then the blocking mark and the id 77 of the blocking figure.
    w.U32(6).U32(1).U32(77).F32(1.2f).U8(2);
    w.F32(1.0f).F32(2.0f).F32(3.0f).F32(4.0f).F32(5.0f);
    // Version 5 alone has no target, so this cannot be a plain "from version n on" test like the
    // others.
    if (version != 5) {
        // Versions 2 and 3 have two extra words ahead of the target. The loader has to step over
        // them: if it did not, 0xDEAD would be read as the target's category instead of 8.
        if (version == 2 || version == 3) w.U32(0xDEAD).U32(0xBEEF);
        w.U32(8).U32(0).U32(0).F32(4.0f).F32(5.0f);
    }
    // Version 8 added the waypoints being headed for: the coarse one at (6, 7), then the fine one
    // at (8, 9) with its grid cell (11, 13).
    if (version >= 8) w.F32(6.0f).F32(7.0f).F32(8.0f).F32(9.0f).U32(11).U32(13);
    // Both waypoint lists are written as a count and then their points: one coarse point here, and
    // a bare 0 below for the empty fine list.
    w.U32(1).F32(4.0f).F32(5.0f);
    w.U32(0);
    return w.Data();
}
}  // namespace

class FollowerBaseTest : public PathFollowerTest {};

TEST_F(FollowerBaseTest, RecordRoundTripsByteForByteAndPendingStatesComeBackAsReplans) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
    TestWalker walker(*figure, CGdTarget(CMatVector2(30.0f, 20.0f)));
    walker.m_WayPointsHLP = {CMatVector2(15.0f, 20.0f), CMatVector2(30.0f, 20.0f)};
    walker.m_WayPointsLLP = {At(10.0f, 20.0f), At(11.0f, 20.0f), At(12.0f, 20.5f)};
    walker.m_WayPointHLP = CMatVector2(15.0f, 20.0f);
    // Derives the fine waypoint to aim at from the list set above, so it must come after that list
    // is filled.
    walker.SelectLLPWaypoint();
    walker.m_ProblemCounter = 6;
    walker.m_SquirmCount = 2;
    walker.m_StartPosition = CMatVector3(10.0f, 1.5f, 20.0f);
    const std::string saved = SaveOf(walker);
    // One byte for the kind, 117 for the base record including the two list counts, 8 for a coarse
    // point (two floats) and 16 for a fine one (two floats and two grid numbers): 1 + 117 + 16 +
    // 48 = 182.
    ASSERT_EQ(saved.size(), 1u + 117u + 8u * 2u + 16u * 3u);

    // Byte 0 is the kind, byte 1 the version and byte 2 the state, so patching byte 2 gives a
    // record saved in another state. States 0, 1 and 8 load as a replan, while 3, 7 and 9 load
    // unchanged. The walker was saved in state 3, so only that pass can be compared with the
    // untouched bytes.
    for (uint8_t state : {0, 1, 3, 7, 8, 9}) {
        std::string bytes = saved;
        bytes[2] = char(state);
        CBaseMemoryStreamInput in = Input(bytes);
        std::unique_ptr<CGdPathFollowerBase> loaded = CGdPathFollowerBase::CreateFromStream(*figure, in, 2);
        // A stream that cannot tell its remaining length yields 1 here and fails the check,
        // instead of passing as fully read.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        const bool pending = state == 0 || state == 1 || state == 8;
        EXPECT_EQ(loaded->GetState(), pending ? uint8_t(CGdPathFollowerBase::STATE_REPLAN) : state) << int(state);
        if (state == 3) { EXPECT_EQ(SaveOf(*loaded), saved); }
    }

    // Versions 1 to 8 can be loaded; 0 and 9 are the nearest values on either side of that range.
    for (uint8_t version : {0, 9}) {
        std::string bytes = saved;
        bytes[1] = char(version);
        CBaseMemoryStreamInput in = Input(bytes);
        EXPECT_EQ(ErrorOf([&] { CGdPathFollowerBase::CreateFromStream(*figure, in, 2); }),
                  "CGdPathFollowerBase::CGdPathFollowerBase - wrong Version");
    }
}

TEST_F(FollowerBaseTest, OlderRecordsLoadWithTheFieldsTheirVersionHas) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
    for (uint8_t version = 1; version <= 8; ++version) {
        SCOPED_TRACE(int(version));
        const std::string bytes = OldRecord(version);
        CBaseMemoryStreamInput in = Input(bytes);
        // This constructor reads the base record alone, without the leading kind byte that
        // CreateFromStream expects, so the version is the first byte.
        TestWalker loaded(*figure, in);
        // Nothing may be left over: a field read for the wrong version would shift what follows it
        // and leave bytes behind or run short.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        EXPECT_EQ(loaded.GetState(), 3u);
        EXPECT_EQ(loaded.GetStateBeforeSwapping(), version >= 7 ? 2u : 11u);
        EXPECT_EQ(loaded.GetSquirmCount(), version >= 6 ? 2 : 0);
        EXPECT_EQ(loaded.IsSwap(), version >= 3);
        EXPECT_EQ(loaded.GetProblemCounter(), 6);
        EXPECT_EQ(loaded.GetBlockingFigureID(), 77u);
        // Version 5 has no target: it stays empty.
        const CGdTarget& target = loaded.GetTarget();
        EXPECT_EQ(target.Ref.Category, version == 5 ? 0u : 8u);
        EXPECT_EQ(target.X, version == 5 ? 0.0f : 4.0f);
        EXPECT_EQ(loaded.GetWayPointHLP(), version >= 8 ? CMatVector2(6.0f, 7.0f) : CMatVector2());
        EXPECT_EQ(loaded.GetWayPointLLP().GridY, version >= 8 ? 13u : 0u);
        ASSERT_EQ(loaded.GetWayPointsHLP().size(), 1u);
        EXPECT_EQ(loaded.GetWayPointsHLP()[0], CMatVector2(4.0f, 5.0f));
    }
}

TEST_F(FollowerBaseTest, ChecksumFeedsTheKindThenTheBaseWithTheFigureAndTheDumpShowsTheKindsChecksum) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
    CGdPathFollowerSwap swap(*figure, CGdTarget(CMatVector2(12.0f, 20.0f)));
    CBaseMemoryStreamOutput feed;
    // Crc writes into whatever output it is given. A memory stream shows the bytes themselves, and
    // the checksum object further down receives the same feed.
    swap.Crc(feed);
    const std::string bytes = Bytes(feed);
    // The feed differs from the saved record, which takes 118 bytes without waypoints. It also
    // holds the id of the figure, at bytes 40 to 43, so equal followers of two figures give
    // different checksums.
    ASSERT_EQ(bytes.size(), 121u);
    EXPECT_EQ(bytes[0], char(11));
    EXPECT_EQ(bytes.substr(40, 4), FmtBlobWriter().U32(figure->GetID()).Data());

    CBaseChecksum32 crc;
    swap.Crc(crc);
    const std::string sum = std::to_string(crc.GetRegister());
    CBaseStringTextOutput dump;
    swap.DebugDump(dump);
    const std::string& text = dump.GetText();
    // The same sum stands in both headings: the base part prints the checksum of the complete
    // follower, kind included, and not one of its own fields alone. The kind is written as a raw
    // character, hence \x0b for 11.
    const std::string head = "# CGdPathFollowerSwap#\nCrc: " + sum + "\nType: \x0b\n# CGdPathFollowerBase#\nCrc: " +
                             sum + "\nState: 11\nState before Swapping: 11\nMode: 0\nTurn: 0\nFinished : 0\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\nFigureID: " + std::to_string(figure->GetID()) + "\n"), std::string::npos);
    EXPECT_NE(text.find("\nGoal X: 12 Y: 20\n"), std::string::npos);
    EXPECT_NE(text.find("\nSize WayPointsLLP: 0\n# \\CGdPathFollowerBase#\n" + std::string(89, '-') + "\n"),
              std::string::npos);
    const std::string tail = "# \\CGdPathFollowerSwap#\n" + std::string(89, '-') + "\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(FollowerBaseTest, TheLookAheadAimsUpToTenUnitsAlongTheFineRouteAndStopsWhereItTurnsBack) {
    struct SCase {
        const char* what;
        std::vector<Point> route;
        CMatVector2 aim;
    };
    // In the straight case the points lie 2 apart and the aim is 18, which is 8 units along; the
    // point at 20, a full 10 units along, is no longer taken. In the last case the route returns
    // from 13 to 12.5, so the aim stays at 13 although the later points are also within ten units.
    const SCase cases[] = {
        {"no waypoint: the goal", {}, CMatVector2(30.0f, 20.0f)},
        {"two waypoints: the last", {At(10, 20), At(12, 21)}, CMatVector2(12, 21)},
        {"straight: ten units ahead", {At(10, 20), At(12, 20), At(14, 20), At(16, 20), At(18, 20), At(20, 20),
                                       At(22, 20), At(24, 20)}, CMatVector2(18, 20)},
        {"a turn back", {At(10, 20), At(11, 20), At(12, 20), At(13, 20), At(12.5f, 20), At(11, 20)},
         CMatVector2(13, 20)},
    };
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestWalker walker(*figure, CGdTarget(CMatVector2(30.0f, 20.0f)));
        walker.m_WayPointsLLP.assign(c.route.begin(), c.route.end());
        walker.SelectLLPWaypoint();
        ExpectPoint(walker.GetWayPointLLP().WorldPos, c.aim);
    }
}

TEST_F(FollowerBaseTest, PruningDropsPassedWaypoints) {
    CGdFigure* figure = Walker(CMatVector2(12.0f, 20.0f));
    TestWalker walker(*figure, CGdTarget(CMatVector2(30.0f, 20.0f)));
    walker.m_WayPointsLLP = {At(10, 20), At(11, 20), At(12, 20), At(13, 20)};
    // The figure stands on waypoint 2, at distance 0 from it and 2 from waypoint 0, so 10 and 11
    // are dropped and 12 comes to the front.
    walker.PruneLLPWaypoints();  // nearer to waypoint 2 than to waypoint 0 + 0.35: drop until two are left
    ASSERT_EQ(walker.GetWayPointsLLP().size(), 2u);
    ExpectPoint(walker.GetWayPointsLLP().front().WorldPos, CMatVector2(12, 20));
    walker.PruneLLPWaypoints();
    ASSERT_EQ(walker.GetWayPointsLLP().size(), 1u);

    // The figure at (12, 20) is 1 unit from the third point, so one point goes. Adding (40, 40)
    // below makes that the third point, about 34 units away, and the list stays as it is.
    walker.m_WayPointsHLP = {CMatVector2(5, 20), CMatVector2(30, 20), CMatVector2(13, 20)};
    walker.PruneHLPWaypoints();  // within 3.0 of point 2
    EXPECT_EQ(walker.GetWayPointsHLP().size(), 2u);
    walker.m_WayPointsHLP.push_back(CMatVector2(40, 40));
    walker.PruneHLPWaypoints();  // farther than 3.0 from point 2: kept
    EXPECT_EQ(walker.GetWayPointsHLP().size(), 3u);
}

TEST_F(FollowerBaseTest, CoarseLegsEndAtMostTwentyUnitsAlongTheRoute) {
    struct SCase {
        const char* what;
        std::vector<CMatVector2> route;
        CMatVector2 end;
        size_t left;
    };
    // The figure starts at (5, 10). In the last case 5 units lead to (10, 10) and 10 more to (20,
    // 10), so the remaining 5 end at (20, 15) on the way to (20, 30). The two points behind that
    // end stay in the list for the next leg. With a first point 35 units off, the leg stops at 5 +
    // 20 = 25 and no point is used up.
    const SCase cases[] = {
        {"no point: the goal", {}, CMatVector2(40.0f, 10.0f), 0},
        {"one point: taken, list emptied", {CMatVector2(20, 10)}, CMatVector2(20, 10), 0},
        {"first point farther than 20", {CMatVector2(40, 10), CMatVector2(40, 30)}, CMatVector2(25, 10), 2},
        {"points within 20", {CMatVector2(10, 10), CMatVector2(15, 10), CMatVector2(20, 10)}, CMatVector2(20, 10), 0},
        {"the 20 units end inside a segment",
         {CMatVector2(10, 10), CMatVector2(20, 10), CMatVector2(20, 30), CMatVector2(30, 30)},
         CMatVector2(20, 15), 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGdFigure* figure = Walker(CMatVector2(5.0f, 10.0f));
        TestWalker walker(*figure, CGdTarget(CMatVector2(40.0f, 10.0f)));
        walker.m_WayPointsHLP.assign(c.route.begin(), c.route.end());
        walker.SelectHLPWaypoint();
        ExpectPoint(walker.GetWayPointHLP(), c.end);
        EXPECT_EQ(walker.GetWayPointsHLP().size(), c.left);
        delete figure;
    }
}

TEST_F(FollowerBaseTest, FineRoutesStartAtTheFigureAndMayEndAtTheLegEnd) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
    TestWalker walker(*figure, CGdTarget(CMatVector2(30.0f, 20.0f)));
    walker.m_WayPointHLP = CMatVector2(12.0f, 21.0f);
    // With true, the leg end is appended after the cells: figure position, two cells and leg end
    // make four points.
    walker.SetLLPPath({CGdGridVector2{15, 29}, CGdGridVector2{16, 30}}, true);
    const auto& route = walker.GetWayPointsLLP();
    ASSERT_EQ(route.size(), 4u);
    EXPECT_EQ(route[0], At(10.0f, 20.0f));
    // A grid cell is 0.7 units wide, so cell (15, 29) lies at (10.5, 20.3).
    ExpectPoint(route[1].WorldPos, CMatVector2(15 * 0.7f, 29 * 0.7f));
    EXPECT_EQ(route[2].GridX, 16u);
    EXPECT_EQ(route[3], At(12.0f, 21.0f));
    // The way back multiplies by 1 / 0.7 and rounds to the nearest cell: 12 gives 17.14, and with
    // 0.5 added it is cut to 17.
    EXPECT_EQ(route[3].GridX, uint32_t(12.0f * 1.4285715f + 0.5f));
}

TEST_F(FollowerBaseTest, TurningTakesTheShorterArcAcrossZeroAndStopsOnTheHeading) {
    struct SCase {
        float from, to;  // headings
        float after;
        bool faced;
    };
    // Rotation 4: at most 0.4 a step.
    const SCase cases[] = {
        {0.1f, 5.8f, 6.2831855f - 0.3f, false},         // back across 0
        {6.0f, 0.3f, 6.0f + 0.4f - 6.2831855f, false},  // forward across 2π
        {6.0f, 0.1f, 0.1f, true},  // within one step's turn across the wrap
        {1.0f, 1.3f, 1.3f, true},
        {1.0f, 3.0f, 1.4f, false},
    };
    for (const SCase& c : cases) {
        CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f), c.from);
        TestWalker walker(*figure, CGdTarget(CMatVector2(30.0f, 20.0f)));
        EXPECT_EQ(walker.TurnTowards(CGdPathFollowerBase::DirectionOfHeading(c.to)), c.faced) << c.from << "→" << c.to;
        EXPECT_NEAR(figure->GetAngle().y, c.after, 1e-4f) << c.from << "→" << c.to;
        EXPECT_TRUE(walker.TurnTowards(CMatVector2()));  // no direction counts as faced
        delete figure;
    }
}

TEST_F(FollowerBaseTest, TurningToTheTargetEndsWhenFacedAndOnTheTargetItself) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f), kEast);
    // The target lies almost straight behind. At y = 20 both arcs would be equally long; y = 21
    // makes the one with the rising angle shorter, and the last check relies on this.
    TestWalker behind(*figure, CGdTarget(CMatVector2(5.0f, 21.0f)));
    EXPECT_EQ(behind.UpdateTurnToTarget(), CGdPathFollowerBase::STATE_TURN_TO_TARGET);
    EXPECT_NE(figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_TURNING, 0u);
    // A target at the figure's own position gives no direction to turn to, so it counts as faced
    // at once. The angle therefore still shows just the 0.4 from the walker before.
    TestWalker onIt(*figure, CGdTarget(CMatVector2(10.0f, 20.0f)));
    EXPECT_EQ(onIt.UpdateTurnToTarget(), CGdPathFollowerBase::STATE_ARRIVED);
    EXPECT_NEAR(figure->GetAngle().y, kEast + 0.4f, 1e-5f);
}

// --- swapping places ---

class FollowerSwapTest : public PathFollowerTest {
protected:
    void SetUp() override {
        PathFollowerTest::SetUp();
        CGdTeamManager& teams = Admin().GetTeamManager();
        // Team 2 is needed by the hostile case. The teams are added before the first pair of
        // figures is placed.
        for (uint8_t team : {1, 2}) teams.AddTeam(std::string(1, char('A' + team)), {team, 0, 0});
        Pair(20.0f);
    }
    // A mover at (10, y) walking east and an idle blocker at (12, y) facing it.
    void Pair(float y) {
        mover = Walker(CMatVector2(10.0f, y), kEast, 0.0f);
        walker = FollowerOf(*mover, CMatVector2(20.0f, y));
        blocker = Walker(CMatVector2(12.0f, y), 3.0f * kEast);
        // Makes the blocker a valid partner. Without this flag, or the one for walking, the swap
        // is refused.
        blocker->AddFlags(CGdPathFollowerBase::FIGURE_IDLE_JOB);
    }
    // The mover found the blocker in its way.
    bool Try() {
        walker->m_FigureBlocking = 1;
        walker->m_BlockingFigureID = blocker->GetID();
        return walker->TrySwapWithBlocker();
    }

    // These point to the pair placed last. Another call of Pair replaces them but leaves the
    // earlier figures standing, so it needs a row of its own.
    CGdFigure* mover = nullptr;
    CGdFigure* blocker = nullptr;
    TestWalker* walker = nullptr;
};

TEST_F(FollowerSwapTest, WorldPositionsExchangeInOneStepWhileTheVisualsGlide) {
    TestWalker* other = FollowerOf(*blocker, CMatVector2(12.0f, 20.0f));
    // Differs from the mover's state on purpose, so the checks show that each follower remembers
    // its own state and returns to it.
    other->SetState(CGdPathFollowerBase::STATE_ARRIVED);
    blocker->SetCurrentRadiusType(1);
    walker->m_Squirm = 1;
    ASSERT_TRUE(Try());
    ExpectPoint(Ground(mover->GetWorldPosition()), CMatVector2(12.0f, 20.0f));
    ExpectPoint(Ground(blocker->GetWorldPosition()), CMatVector2(10.0f, 20.0f));
    // Only the world position has jumped; the visible one still stands at the old place and
    // catches up during the updates below.
    ExpectPoint(Ground(mover->GetVisPosition()), CMatVector2(10.0f, 20.0f));
    EXPECT_EQ(other->GetState(), CGdPathFollowerBase::STATE_SWAPPING);
    EXPECT_EQ(other->GetStateBeforeSwapping(), CGdPathFollowerBase::STATE_ARRIVED);
    EXPECT_EQ(mover->GetCurrentRadiusType(), 1);  // lowered to the smaller of the two
    EXPECT_FALSE(walker->IsSquirm());
    EXPECT_EQ(walker->GetStateBeforeSwapping(), CGdPathFollowerBase::STATE_MOVING);

    // The attempt was called directly and not from within an update, so the test puts the mover's
    // follower into the swapping state itself. Its earlier state has already been checked by then.
    walker->SetState(CGdPathFollowerBase::STATE_SWAPPING);
    int steps = 0;
    float last = 10.0f;
    // The cap of 50 turns a glide that does not end into a failed check instead of an endless
    // loop.
    while (walker->GetState() == CGdPathFollowerBase::STATE_SWAPPING && steps < 50) {
        walker->Update();
        other->Update();
        ++steps;
        // Checked only while the glide lasts: the update that ends it already goes on in the
        // moving state.
        if (walker->GetState() == CGdPathFollowerBase::STATE_SWAPPING) {
            EXPECT_GT(mover->GetVisPosition().x, last);
            last = mover->GetVisPosition().x;
        }
    }
    EXPECT_GT(steps, 2);
    // Back to moving in the step the glide ended, and on its way from the new place.
    EXPECT_EQ(walker->GetState(), CGdPathFollowerBase::STATE_MOVING);
    EXPECT_GE(mover->GetWorldPosition().x, 12.0f);
    ExpectPoint(Ground(mover->GetVisPosition()), Ground(mover->GetWorldPosition()));
    ExpectPoint(Ground(blocker->GetVisPosition()), CMatVector2(10.0f, 20.0f));
    EXPECT_EQ(other->GetState(), CGdPathFollowerBase::STATE_ARRIVED);
}

TEST_F(FollowerSwapTest, RefusedBlockersAreNotSwappedWith) {
    struct SCase {
        const char* what;
        void (*prepare)(CGdFigure& blocker, TestWalker& other);
    };
    // The blocker from Pair would be accepted, so each entry spoils just one condition. The
    // lambdas capture nothing, which lets them convert to the plain function pointer in SCase.
    const SCase cases[] = {
        {"merchant", [](CGdFigure& b, TestWalker&) { new CGdAspectMerchant(b); }},
        {"enabled dialog", [](CGdFigure& b, TestWalker&) { new CGdAspectDialog(b, 300); }},
        {"unswappable", [](CGdFigure& b, TestWalker&) { b.AddFlags(CGdPathFollowerBase::FIGURE_UNSWAPPABLE); }},
        {"hostile", [](CGdFigure& b, TestWalker&) { b.SetTeam(2); }},
        {"moving", [](CGdFigure& b, TestWalker&) { b.SetWalkSpeed(1.0f, false); }},
        {"neither idle nor walking", [](CGdFigure& b, TestWalker&) { b.ClearFlags(CGdPathFollowerBase::FIGURE_IDLE_JOB); }},
        {"walking, facing the same way",
         [](CGdFigure& b, TestWalker&) {
             // Trades the idle flag for the walking one, so that the heading, now the same as the
             // mover's, decides.
             b.ClearFlags(CGdPathFollowerBase::FIGURE_IDLE_JOB);
             b.AddFlags(CGdPathFollowerBase::FIGURE_GOTO_JOB);
             b.SetAngle(kEast);
         }},
        {"walking, turning to its target",
         [](CGdFigure& b, TestWalker& other) {
             // This blocker walks and still faces the mover, which is accepted at the end of the
             // test; only its follower's state rules it out.
             b.ClearFlags(CGdPathFollowerBase::FIGURE_IDLE_JOB);
             b.AddFlags(CGdPathFollowerBase::FIGURE_GOTO_JOB);
             other.SetState(CGdPathFollowerBase::STATE_TURN_TO_TARGET);
         }},
    };
    // The cases use rows 6, 10 and so on up to 34, and the final pair row 4. None of them meets
    // the pair that SetUp left on row 20.
    float y = 2.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        y += 4.0f;
        Pair(y);
        TestWalker* other = FollowerOf(*blocker, CMatVector2(12.0f, y));
        c.prepare(*blocker, *other);
        EXPECT_FALSE(Try());
        // A refusal must leave no trace: no swap mark and no shifted position, so the mover can go
        // on looking for another way.
        EXPECT_FALSE(walker->IsSwap());
        ExpectPoint(Ground(mover->GetWorldPosition()), CMatVector2(10.0f, y));
    }
    // A blocker walking and facing the mover is swapped with.
    Pair(4.0f);
    FollowerOf(*blocker, CMatVector2(12.0f, 4.0f));
    blocker->ClearFlags(CGdPathFollowerBase::FIGURE_IDLE_JOB);
    blocker->AddFlags(CGdPathFollowerBase::FIGURE_GOTO_JOB);
    EXPECT_TRUE(Try());
}

TEST_F(FollowerSwapTest, ABlockerWithoutAFollowerGetsTheSwapChainOnceOneIsRegistered) {
    EXPECT_FALSE(Try());  // nothing changes until the walk chain exists
    ExpectPoint(Ground(mover->GetWorldPosition()), CMatVector2(10.0f, 20.0f));
    EXPECT_EQ(blocker->GetJobManager().GetCurrentJobChain(), nullptr);

    CMatVector2 handed;
    // The maker is called with the blocker and the place it has to glide to, which is where the
    // mover stood: (10, 20). The chain it returns must already hold a follower, as the blocker has
    // none of its own.
    CGdPathFollowerBase::RegisterSwapChainMaker([&](CGdFigure& figure, const CMatVector2& position) {
        handed = position;
        auto chain = std::make_unique<HoldingChain>(figure);
        chain->CreatePathFollower(CGdTarget(position), nullptr, CGdPathFollowerBase::SWAP);
        return chain;
    });
    ASSERT_TRUE(Try());
    ExpectPoint(handed, CMatVector2(10.0f, 20.0f));
    ExpectPoint(Ground(blocker->GetWorldPosition()), CMatVector2(10.0f, 20.0f));
    CGdJobChain* chain = blocker->GetJobManager().GetCurrentJobChain();
    ASSERT_NE(chain, nullptr);
    CGdPathFollowerBase* glide = chain->GetPathFollower();
    // Asking for SWAP must have produced the follower kind that only glides; it ends up in the
    // blocker's current job chain.
    ASSERT_NE(dynamic_cast<CGdPathFollowerSwap*>(glide), nullptr);
    // Update returns 0 while the glide is under way, and another result ends the loop. The world
    // position was already exchanged above, so only the visible one is left to check.
    int steps = 0;
    while (glide->Update() == 0 && steps < 50) ++steps;
    ExpectPoint(Ground(blocker->GetVisPosition()), CMatVector2(10.0f, 20.0f));
}

TEST_F(FollowerBaseTest, TheMovingStateFailsOnABlockedGoalAndReplansWhenTheLegEndIsCutOff) {
    // Tile row 15 blocked: the north part (y > 21.7) is another sector.
    std::vector<std::pair<int, int>> wall;
    for (int x = 0; x < kTiles; ++x) wall.push_back({x, 15});
    // A single blocked tile apart from the wall; the goal (7.35, 7.35) of the first case lies on
    // it.
    wall.push_back({5, 5});
    Block(wall);
    CGdFigure* figure = Walker(CMatVector2(10.0f, 10.0f));
    struct SCase {
        const char* what;
        CMatVector2 goal, legEnd;
        int32_t result;
        uint32_t state;
        int restarts;
    };
    // The figure starts south of the wall. A blocked goal ends the walk with result 3. A leg end
    // beyond the wall, at y = 30, only asks for a new plan: one restart, result 0 and still
    // moving. At y = 18 the leg end is on the figure's side and no restart happens.
    const SCase cases[] = {
        {"goal on a blocked cell", CMatVector2(7.35f, 7.35f), CMatVector2(7.35f, 7.35f), 3,
         CGdPathFollowerBase::STATE_NO_WAY, 0},
        {"leg end in another sector", CMatVector2(10.0f, 30.0f), CMatVector2(10.0f, 30.0f), 0,
         CGdPathFollowerBase::STATE_MOVING, 1},
        {"leg end reachable", CMatVector2(10.0f, 18.0f), CMatVector2(10.0f, 18.0f), 0,
         CGdPathFollowerBase::STATE_MOVING, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestWalker walker(*figure, CGdTarget(c.goal));
        // Set by hand in place of a coarse route, so that goal and leg end can be tested
        // separately.
        walker.m_WayPointHLP = c.legEnd;
        // Set beforehand so that the last check proves the update clears it, on failure as well.
        figure->AddFlags(CGdPathFollowerBase::FIGURE_TURNING);
        EXPECT_EQ(walker.Update(), c.result);
        EXPECT_EQ(walker.GetState(), c.state);
        EXPECT_EQ(walker.restarts, c.restarts);
        EXPECT_EQ(figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_TURNING, 0u);
    }
}

TEST_F(FollowerBaseTest, AFigureOnABlockedCellIsPutOnTheNearestFreeOne) {
    Block({{10, 10}});
    CGdFigure* figure = Walker(CMatVector2(14.35f, 14.35f));
    TestWalker walker(*figure, CGdTarget(CMatVector2(30.0f, 30.0f)));
    EXPECT_TRUE(walker.EnsureFigureOnFreeCell());
    const CMatVector3& at = figure->GetWorldPosition();
    // A cell's value is the largest radius type it admits, so it has to reach that of the figure;
    // merely not being blocked would not be enough for a wide one.
    EXPECT_GE(paths->GetLLPCellValue(CMatVector2(at.x, at.z)), walker.GetRadiusType());
    EXPECT_LT(Distance(Ground(at), CMatVector2(14.35f, 14.35f)), 10.0f);
    // A plain position target must admit the figure; an entity target always passes.
    TestWalker blocked(*figure, CGdTarget(CMatVector2(14.35f, 14.35f)));
    EXPECT_FALSE(blocked.IsTargetCellFree());
    CGdTarget entity;
    // Fills the target with a reference to the figure itself, which makes it an entity target.
    figure->FillTarget(entity);
    TestWalker onEntity(*figure, entity);
    EXPECT_TRUE(onEntity.IsTargetCellFree());
}
