/*
 * Checks the followers that walk a figure into a range around another figure: where they stop,
 * when they turn, when they give up, when they plan again and what they save. A test places
 * figures, makes a follower through CGdPathFollowerBase::Create and reads the state the
 * constructor left: finished, turning, no way, or waiting for its route. Run or Update then
 * carries it on, with 1 for arrival and 3 for no way. Several tests move the target or ask for
 * neighbours without any Update, so that a single decision can be looked at alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdEntityRef.h"
#include "GdPathFollowerGotoRange.h"
#include "GdPathFollowerTestKit.h"
#include "GdTestErrors.h"

namespace {
// Carries the reference and the position at the time of the call. The position does not follow
// later moves of the figure; world z is the ground plane's Y.
CGdTarget GotoRangeTargetOf(const CGdFigure& figure) {
    CGdTarget target;
    target.Ref = figure.GetRef();
    target.X = figure.GetWorldPosition().x;
    target.Y = figure.GetWorldPosition().z;
    return target;
}
}  // namespace

class FollowerGotoRangeTest : public PathFollowerTest {
protected:
    // The base fixture comes first, then the registration, and both are complete before a test
    // body makes its first follower.
    void SetUp() override {
        PathFollowerTest::SetUp();
        RegisterBuiltGoto();
    }
    // Both ends of the range must be given, since here they decide whether a figure starts in
    // range. The order in the array is minimum, then maximum.
    std::unique_ptr<CGdPathFollowerBase> Make(uint8_t kind, CGdFigure& figure, const CGdTarget& target, float min,
                                              float max) {
        const float range[2] = {min, max};
        return CGdPathFollowerBase::Create(kind, figure, target, range);
    }
    // A reference cast throws std::bad_cast for a follower of another family, so a wrong kind
    // cannot go unnoticed.
    static CGdPathFollowerGotoRange& Range(CGdPathFollowerBase& follower) {
        return dynamic_cast<CGdPathFollowerGotoRange&>(follower);
    }
    // Standing figures all round the point, touching each other.
    void Surround(const CMatVector2& at, float distance, int count) {
        for (int i = 0; i < count; ++i) {
            // Divides the full circle evenly: with a count of 8, i = 2 gives 1.5708, a quarter
            // turn, and the last figure stops one step short of the first.
            const float angle = float(i) * 6.2831855f / float(count);
            FigureAt(CMatVector2(at.x + distance * std::cos(angle), at.y + distance * std::sin(angle)));
        }
    }
};

// Every kind starts 26 from its target with a heading that does not point at it, so it has to
// plan, walk and turn. The end distance must lie between the minimum and the reach, give or take
// 0.01.
TEST_F(FollowerGotoRangeTest, EachKindWalksIntoItsRangeAndFacesTheTarget) {
    struct SCase {
        uint8_t kind;
        float min, max;
        float reach;  // the greatest distance it may end at
    };
    // Melee and Resource touch (radii 1.2 + 1.2, margin 0.8); the others stop at the far end of their range.
    const SCase cases[] = {
        {CGdPathFollowerBase::GOTO_RANGE_MELEE, 0.0f, 0.0f, 3.2f},
        {CGdPathFollowerBase::GOTO_RANGE_RESOURCE, 0.0f, 0.0f, 3.2f},
        {CGdPathFollowerBase::GOTO_RANGE_RANGE, 6.0f, 9.0f, 9.0f},
        {CGdPathFollowerBase::GOTO_RANGE_OTHER, 3.0f, 5.0f, 5.0f},
    };
    float y = 4.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(CGdPathFollowerBase::GetClassName(c.kind));
        // Rows at 12, 20, 28 and 36 keep the walks apart from each other.
        y += 8.0f;
        CGdFigure* victim = FigureAt(CMatVector2(32.0f, y));
        CGdFigure* figure = Walker(CMatVector2(6.0f, y), 0.0f);
        auto follower = Make(c.kind, *figure, GotoRangeTargetOf(*victim), c.min, c.max);
        EXPECT_EQ(Range(*follower).GetTargetEntity(), victim->GetID());
        EXPECT_EQ(Range(*follower).GetTargetRadius(), victim->GetCollisionRadius());
        EXPECT_EQ(follower->GetState(), CGdPathFollowerBase::STATE_WAIT_HLP);
        EXPECT_EQ(Range(*follower).GetSearchMode(), 1);
        EXPECT_EQ(Run(*follower, 300), 1);
        const float d = Distance(Ground(figure->GetWorldPosition()), Ground(victim->GetWorldPosition()));
        EXPECT_LE(d, c.reach + 0.01f);
        EXPECT_GE(d, c.min - 0.01f);
        // Turned to the target before it counts as arrived.
        const CMatVector2 facing = CGdPathFollowerBase::DirectionOfHeading(figure->GetAngle().y);
        // A component of 0.9 along x allows a heading up to about 26 degrees off the line to the
        // target.
        EXPECT_GT(facing.x, 0.9f);
        // The follower refers to the figure, so it is released before the figure is deleted.
        follower.reset();
        delete figure;
        delete victim;
    }
}

// A start inside the range needs no route. The first figure is 3 away within 2 to 4 and faces its
// target, so it is done on construction; the second has the distance but not the heading.
TEST_F(FollowerGotoRangeTest, AFigureAlreadyInRangeTurnsOrIsDone) {
    CGdFigure* victim = FigureAt(CMatVector2(20.0f, 20.0f));
    CGdFigure* facing = Walker(CMatVector2(17.0f, 20.0f), kEast);
    auto done = Make(CGdPathFollowerBase::GOTO_RANGE_OTHER, *facing, GotoRangeTargetOf(*victim), 2.0f, 4.0f);
    EXPECT_TRUE(done->IsFinished());
    EXPECT_EQ(done->GetState(), CGdPathFollowerBase::STATE_ARRIVED);
    // Equal ends: the first test allows the radii + 1.0, here 3.4.
    CGdFigure* away = Walker(CMatVector2(20.0f, 23.39f), kEast);
    auto turning = Make(CGdPathFollowerBase::GOTO_RANGE_MELEE, *away, GotoRangeTargetOf(*victim), 0.0f, 0.0f);
    EXPECT_FALSE(turning->IsFinished());
    EXPECT_EQ(turning->GetState(), CGdPathFollowerBase::STATE_TURN_TO_TARGET);
    // Mode 0: no route search was asked for, since turning needs none.
    EXPECT_EQ(Range(*turning).GetSearchMode(), 0);
    EXPECT_EQ(Run(*turning, 10), 1);

    // The chain drops a follower that starts done.
    facing->GetJobManager().SetJobChain(std::make_unique<HoldingChain>(*facing));
    const float range[2] = {2.0f, 4.0f};
    CGdJobChain* chain = facing->GetJobManager().GetCurrentJobChain();
    // False with no follower left behind tells the caller that there is nothing to walk, so the
    // job can go on at once.
    EXPECT_FALSE(
        chain->CreatePathFollower(GotoRangeTargetOf(*victim), range, CGdPathFollowerBase::GOTO_RANGE_OTHER));
    EXPECT_EQ(chain->GetPathFollower(), nullptr);
}

// A shooter given a maximum shorter than body contact could never get into range. The constructor
// therefore raises it to the two radii plus 0.5: 1.0 becomes 2.9, while 7.0 stays. The minimum is
// left as given.
TEST_F(FollowerGotoRangeTest, TheShootersMaximumIsNeverBelowContactPlusHalf) {
    CGdFigure* victim = FigureAt(CMatVector2(30.0f, 20.0f));
    struct SCase {
        float max;
        float expected;
    };
    // Radii 1.2 + 1.2 + 0.5.
    const SCase cases[] = {{1.0f, 2.9f}, {2.9f, 2.9f}, {7.0f, 7.0f}};
    for (const SCase& c : cases) {
        CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
        auto follower =
            Make(CGdPathFollowerBase::GOTO_RANGE_RANGE, *figure, GotoRangeTargetOf(*victim), 0.5f, c.max);
        EXPECT_FLOAT_EQ(Range(*follower).GetRange().y, c.expected) << c.max;
        EXPECT_EQ(Range(*follower).GetRange().x, 0.5f);
    }
    // The first in-range test still used the given maximum: 2.95 away is out of (0.5, 1.0), so it walks.
    CGdFigure* near = Walker(CMatVector2(32.95f, 20.0f), kEast);
    auto follower =
        Make(CGdPathFollowerBase::GOTO_RANGE_RANGE, *near, GotoRangeTargetOf(*victim), 0.5f, 1.0f);
    EXPECT_EQ(follower->GetState(), CGdPathFollowerBase::STATE_WAIT_HLP);
}

// The melee kind needs a free place beside its target and fails in the constructor when there is
// none, with the figure already marked as waiting. Update then repeats the failure as 3.
TEST_F(FollowerGotoRangeTest, AMeleeWalkAtASurroundedTargetEndsWithNoWay) {
    const CMatVector2 at(30.0f, 20.0f);
    CGdFigure* victim = FigureAt(at);
    // 2.4 is the sum of two radii, so the ring occupies the contact distance itself. Eight figures
    // there are about 1.84 apart, closer than the 2.4 a further one would need.
    Surround(at, 2.4f, 8);
    CGdFigure* figure = Walker(CMatVector2(8.0f, 20.0f));
    auto follower =
        Make(CGdPathFollowerBase::GOTO_RANGE_MELEE, *figure, GotoRangeTargetOf(*victim), 0.0f, 0.0f);
    EXPECT_EQ(follower->GetState(), CGdPathFollowerBase::STATE_NO_WAY);
    EXPECT_NE(figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_WAITING, 0u);
    EXPECT_EQ(follower->Update(), 3);
    // The other kinds do not ask for a place around the target.
    auto other = Make(CGdPathFollowerBase::GOTO_RANGE_OTHER, *figure, GotoRangeTargetOf(*victim), 0.0f, 0.0f);
    EXPECT_EQ(other->GetState(), CGdPathFollowerBase::STATE_WAIT_HLP);
}

// The follower is never updated here, so its goal stays where it was planned and each case changes
// nothing but the target's place.
TEST_F(FollowerGotoRangeTest, ADriftOfAQuarterOfTheRemainingWayAsksForANewPlan) {
    const CMatVector2 from(1.5f, 15.0f);
    CGdFigure* figure = Walker(from);
    CGdFigure* victim = FigureAt(CMatVector2(43.5f, 15.0f));
    auto follower =
        Make(CGdPathFollowerBase::GOTO_RANGE_OTHER, *figure, GotoRangeTargetOf(*victim), 0.0f, 2.0f);
    CGdPathFollowerGotoRange& range = Range(*follower);
    struct SCase {
        const char* what;
        float distance;  // from the figure to the target's new place
        float drift;     // from the planned goal to the target's new place
        bool replan;
    };
    // |42 − 2| × 0.25 = 10; near the range g stays at or below 0.5.
    const SCase cases[] = {
        {"short of a quarter", 42.0f, 9.9f, false},
        {"a quarter", 42.0f, 10.1f, true},
        {"within 2 of the range", 4.0f, 38.0f, false},
        {"unmoved", 42.0f, 0.0f, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The goal stays at (43.5, 15); put the target at the two distances by triangle.
        const CMatVector2 goal = range.GetGoal();
        const float g = Distance(from, goal);
        // Law of cosines: x is the target's offset along the line from figure to goal, y the
        // offset across it. For distance 42, drift 9.9 and g = 42, x = (1764 − 98.01 + 1764) / 84
        // = 40.83 and y = 9.83. This works with plain x and y because figure and goal share the
        // same second coordinate.
        const float x = (c.distance * c.distance - c.drift * c.drift + g * g) / (2.0f * g);
        // For the unmoved target x equals the distance and the difference is 0; rounding could
        // push it just below, and the square root would give NaN.
        const float y = std::sqrt(std::max(0.0f, c.distance * c.distance - x * x));
        victim->SetPosition(CMatVector3(from.x + x, 0.0f, from.y + y));
        EXPECT_EQ(range.IsReplanNeeded(), c.replan);
    }
}

// The record is taken right after construction, while the route is still being waited for, so the
// saved mode is 1.
TEST_F(FollowerGotoRangeTest, RecordsAndTheirVersions) {
    CGdFigure* victim = FigureAt(CMatVector2(30.0f, 20.0f));
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
    auto follower =
        Make(CGdPathFollowerBase::GOTO_RANGE_MELEE, *figure, GotoRangeTargetOf(*victim), 0.0f, 0.0f);
    CBaseMemoryStreamOutput out;
    follower->Save(out);
    std::string bytes = Bytes(out);
    // One type byte, 117 of base record, then 19: version 1, entity 4, radius 4, range 8, mode 1
    // and the melee kind's own version 1.
    ASSERT_EQ(bytes.size(), 1u + 117u + 19u);
    EXPECT_EQ(bytes.front(), char(3));
    EXPECT_EQ(bytes.substr(118), FmtBlobWriter().U8(1).U32(victim->GetID()).F32(1.2f).F32(0.0f).F32(0.0f).U8(1)
                                     .U8(1).Data());

    CBaseMemoryStreamOutput feed;
    follower->Crc(feed);
    const std::string fed = Bytes(feed);
    EXPECT_EQ(fed.front(), char(3));
    // 17 is 19 less the two version bytes, which do not enter the checksum.
    EXPECT_EQ(fed.substr(fed.size() - 17), FmtBlobWriter().U32(victim->GetID()).F32(1.2f).F32(0.0f).F32(0.0f).U8(1)
                                               .Data());
    CBaseStringTextOutput dump;
    follower->DebugDump(dump);
    const std::string& text = dump.GetText();
    EXPECT_EQ(text.rfind("# CGdPathFollowerGotoRangeMelee#\nCrc: ", 0), 0u);
    EXPECT_NE(text.find("Type: \x03\n# CGdPathFollowerGotoRange#\nCrc: "), std::string::npos);
    // The radius prints as 1.2 and the range as two numbers, but the mode as a raw byte.
    EXPECT_NE(text.find("# \\CGdPathFollowerBase#\n" + std::string(89, '-') + "\nMode: \x01\nTargetEntity: " +
                        std::to_string(victim->GetID()) + "\nTargetRadius: 1.2\nRange: 0 0\n# \\CGdPathFollowerGotoRange#\n"),
              std::string::npos);
    EXPECT_NE(text.find(std::string(89, '-') + "\n# \\CGdPathFollowerGotoRangeMelee#\n"), std::string::npos);

    // Loaded: the search request is dropped and the walk is planned again; it still reaches the target.
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    std::unique_ptr<CGdPathFollowerBase> loaded = CGdPathFollowerBase::CreateFromStream(*figure, in, 2);
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    // The saved mode 1 survives loading, but the state asks for a new plan, because the request
    // behind it is gone. The walk below settles both and leaves mode 0.
    EXPECT_EQ(loaded->GetState(), CGdPathFollowerBase::STATE_REPLAN);
    EXPECT_EQ(loaded->GetMode(), 1u);
    EXPECT_EQ(Range(*loaded).GetTargetEntity(), victim->GetID());
    EXPECT_EQ(Run(*loaded, 300), 1);
    EXPECT_EQ(loaded->GetMode(), 0u);

    struct SCase {
        size_t at;
        char value;
        const char* error;
    };
    // The last byte is the melee kind's own version, which loading does not test; byte 118 is the
    // range level's version, where 2 is refused by name.
    const SCase cases[] = {
        {bytes.size() - 1, char(7), ""},
        {118, char(2), "CGdPathFollowerGotoRange::CGdPathFollowerGotoRange - wrong Version"},
    };
    for (const SCase& c : cases) {
        // A fresh copy per case, so that exactly one byte differs from the valid record.
        std::string changed = bytes;
        changed[c.at] = c.value;
        CBaseMemoryStreamInput data(changed.data(), uint32_t(changed.size()), false);
        EXPECT_EQ(ErrorOf([&] { CGdPathFollowerBase::CreateFromStream(*figure, data, 2); }), c.error);
    }
}

// An attacker has to close in on its victim, so avoiding it like any other figure would keep it
// away. The melee kind leaves the victim out of its neighbours; the other kind lists it.
TEST_F(FollowerGotoRangeTest, AMeleeAttackerDoesNotSteerAroundItsVictim) {
    CGdFigure* victim = FigureAt(CMatVector2(20.0f, 20.0f));
    CGdFigure* bystander = FigureAt(CMatVector2(20.0f, 23.0f));
    // The victim is 4 away, beyond the 3.4 that would count as in range, so the followers start
    // with a walk. The bystander is 5 away.
    CGdFigure* figure = Walker(CMatVector2(16.0f, 20.0f));
    struct SCase {
        uint8_t kind;
        bool victimListed;
    };
    const SCase cases[] = {{CGdPathFollowerBase::GOTO_RANGE_MELEE, false}, {CGdPathFollowerBase::GOTO_RANGE_OTHER, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(CGdPathFollowerBase::GetClassName(c.kind));
        auto follower = Make(c.kind, *figure, GotoRangeTargetOf(*victim), 0.0f, 0.0f);
        follower->CollectNeighbours();
        bool victimSeen = false;
        bool bystanderSeen = false;
        for (const CGdPathFollowerBase::SNeighbour& n : follower->GetNeighbours()) {
            victimSeen = victimSeen || n.Figure == victim;
            bystanderSeen = bystanderSeen || n.Figure == bystander;
        }
        EXPECT_EQ(victimSeen, c.victimListed);
        // Expected for both kinds: without it, an empty neighbour list would pass for a left-out
        // victim.
        EXPECT_TRUE(bystanderSeen);
    }
}
