/*
 * Drives the flying path followers through a simulated world and checks their flights, failures
 * and saved records. A test places figures, makes a follower through CGdPathFollowerBase::Create,
 * which already plans or finishes in its constructor, and then calls Update until the result is no
 * longer 0: 1 stands for arrival, 3 for no way. Followers refer to their figure and look at the
 * other figures in the world, so loops that reuse a place release the follower first and then
 * delete the figures. The logger and the trigger manager are singletons, so the log test sets them
 * up before any follower is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BaseStreamTextOutput.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "GdPathFollowerBaseAviatic.h"
#include "GdPathFollowerTestKit.h"
#include "GdTestErrors.h"
#include "GdTriggerManager.h"

namespace {
// Fills in both the reference and the ground position, so a follower can track the entity as well
// as plan to a point. The ground plane is x and z of the world; z becomes the target's Y.
CGdTarget TargetOf(const CGdFigure& figure) {
    CGdTarget target;
    target.Ref = figure.GetRef();
    target.X = figure.GetWorldPosition().x;
    target.Y = figure.GetWorldPosition().z;
    return target;
}

// Copies the console list, so the result stays usable after the logger is cleared or destroyed.
std::vector<std::string> ConsoleLines() {
    std::vector<std::string> lines;
    const CDbgLogger& log = CDbgLogger::GetInstance();
    for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) lines.push_back(log.GetConsoleLine(i));
    return lines;
}
}  // namespace

class FollowerFlytoTest : public PathFollowerTest {
protected:
    // The flying flag is set before any follower sees the figure, because planning starts inside
    // the follower's constructor.
    CGdFigure* Flyer(const CMatVector2& at, float heading = kEast) {
        CGdFigure* figure = Walker(at, heading);
        figure->AddFlags(CGdPathFollowerBase::FIGURE_FLYING);
        return figure;
    }
    // Without a range both ends are 0, which suits the kinds that fly to a point and the melee
    // kind, whose reach comes from the radii. The array lives until Create returns, no longer.
    std::unique_ptr<CGdPathFollowerBase> Make(uint8_t kind, CGdFigure& figure, const CGdTarget& target, float min = 0.0f,
                                              float max = 0.0f) {
        const float range[2] = {min, max};
        return CGdPathFollowerBase::Create(kind, figure, target, range);
    }
    // The cast is to a reference, so a follower of another kind throws std::bad_cast and fails the
    // test instead of handing back a null pointer.
    static CGdPathFollowerFlytoRange& Range(CGdPathFollowerBase& follower) {
        return dynamic_cast<CGdPathFollowerFlytoRange&>(follower);
    }
    // The information lines of module "GD" go to the console list.
    void CaptureLog() {
        Write("logconfig.xml",
              "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
        // Destroyed after the file is written, so that the next GetInstance builds a logger under
        // the new rule. In the other order an existing instance would go on with its old rules.
        CDbgLogger::DestroyTheInstance();
    }
    void TearDown() override {
        // The capturing logger goes before the base fixture does, so its rule and its lines do not
        // reach the next test.
        CDbgLogger::DestroyTheInstance();
        PathFollowerTest::TearDown();
    }
};

// The goal is about 38.05 away (38 east, 2 across) while a leg spans 20, so one leg cannot cover
// it. The test follows the change from leg to leg, which must not show as a stop or a waiting
// figure.
TEST_F(FollowerFlytoTest, AFlightOverTwentyGoesLegByLegWithoutAPause) {
    CGdFigure* figure = Flyer(CMatVector2(3.0f, 20.0f));
    const CMatVector2 goal(41.0f, 22.0f);
    auto flyto = Make(CGdPathFollowerBase::FLYTO, *figure, CGdTarget(goal));
    auto& aviatic = dynamic_cast<CGdPathFollowerFlyto&>(*flyto);
    // The first leg's search ran inside the constructor.
    EXPECT_EQ(flyto->GetState(), CGdPathFollowerBase::STATE_WAIT_LLP);
    EXPECT_FALSE(aviatic.IsLastStep());
    EXPECT_NEAR(Distance(aviatic.GetWayPointHLP(), CMatVector2(3.0f, 20.0f)), 20.0f, 1e-4f);
    // The byte still reads 2 although the search has run: its outcome is taken up by the first
    // Update, after which the loop expects 0.
    EXPECT_EQ(aviatic.GetSearchByte(), 2);

    std::set<std::pair<float, float>> legEnds;
    int result = 0;
    int steps = 0;
    // The bound of 200 turns a flight that never ends into a failed check on result rather than a
    // hang.
    for (; steps < 200 && result == 0; ++steps) {
        result = flyto->Update();
        // Never left waiting for a leg: the next one is planned and flown in the same update.
        if (result == 0) {
            EXPECT_EQ(flyto->GetState(), CGdPathFollowerBase::STATE_MOVING);
            EXPECT_EQ(aviatic.GetSearchByte(), 0);
            EXPECT_EQ(figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_WAITING, 0u);
        }
        // A set keeps each end point once, however many updates a leg lasts, so its size counts
        // the different legs. The update that arrives is included.
        legEnds.insert({aviatic.GetWayPointHLP().x, aviatic.GetWayPointHLP().y});
    }
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(aviatic.IsLastStep());
    // At least three different ends are asked for, although two legs of 20 would span 38.05: the
    // next leg has to be planned before the current end is reached.
    EXPECT_GT(legEnds.size(), 2u);
    EXPECT_LT(Distance(Ground(figure->GetWorldPosition()), goal), 0.25f);
    // Exact equality is meant here: the remaining distance has to be the plain ground distance to
    // the goal, not the length of the route.
    EXPECT_EQ(flyto->GetRemainingDistance(), Distance(Ground(figure->GetWorldPosition()), goal));
}

// 0.2 is inside the arrival distance of 0.25, so no flight is needed and the heading alone
// decides. Facing the target, the follower is finished on construction; facing away, it has to
// turn on the spot first.
TEST_F(FollowerFlytoTest, AFlytoTargetWithinAQuarterIsDroppedOrTurnedTo) {
    struct SCase {
        const char* what;
        float heading;
        bool finished;
        uint32_t state;
    };
    // The target lies 0.2 east.
    const SCase cases[] = {
        {"facing it", kEast, true, CGdPathFollowerBase::STATE_ARRIVED},
        {"facing away", 3.0f * kEast, false, CGdPathFollowerBase::STATE_TURN_TO_TARGET},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGdFigure* figure = Flyer(CMatVector2(10.0f, 10.0f), c.heading);
        auto flyto = Make(CGdPathFollowerBase::FLYTO, *figure, CGdTarget(CMatVector2(10.2f, 10.0f)));
        EXPECT_EQ(flyto->IsFinished(), c.finished);
        EXPECT_EQ(flyto->GetState(), c.state);
        if (!c.finished) {
            int steps = 0;
            EXPECT_EQ(Run(*flyto, 10, &steps), 1);
            // Half a turn must take more than one update, so the figure does not snap round.
            EXPECT_GT(steps, 1);
            EXPECT_NEAR(figure->GetAngle().y, kEast, 1e-4f);
        }
        // The follower holds on to the figure and has to go first. The figure goes too, since the
        // next case starts on the same spot.
        flyto.reset();
        delete figure;
    }
}

// A search without a route must report 3 on every update made here, mark the figure as waiting,
// and write its line a single time under the class name of the kind in use.
TEST_F(FollowerFlytoTest, AFailedFlyingSearchLogsOnceAndGivesNoWay) {
    CaptureLog();
    // The step number is set to a known value because the log line carries it twice, as prefix and
    // as GdStep.
    CGdTriggerManager::GetInstance().SetStep(77);
    struct SCase {
        uint8_t kind;
        const char* name;
    };
    const SCase cases[] = {
        {CGdPathFollowerBase::FLYTO, "CGdPathFollowerFlyto"},
        {CGdPathFollowerBase::FLYTO_RANGE_RANGE, "CGdPathFollowerFlytoRangeRange"},
        {CGdPathFollowerBase::FLYTO_RANGE_OTHER, "CGdPathFollowerFlytoRangeOther"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied per case, so that the count of one below belongs to this kind alone.
        CDbgLogger::GetInstance().ClearConsole();
        // Penned in by standing flyers: no flying route leads out.
        const CMatVector2 at(20.0f, 20.0f);
        CGdFigure* figure = Flyer(at);
        std::vector<CGdFigure*> pen;
        // Eight flyers at steps of 45 degrees on a circle of 1.7 stand 2 × 1.7 × sin(22.5°) = 1.30
        // apart. With radii of 1.2 they overlap, which leaves no gap to slip through.
        for (int i = 0; i < 8; ++i) {
            const float angle = float(i) * 0.7853982f;
            pen.push_back(FigureAt(CMatVector2(at.x + 1.7f * std::cos(angle), at.y + 1.7f * std::sin(angle)), true));
        }
        auto flyto = Make(c.kind, *figure, CGdTarget(CMatVector2(35.0f, 20.0f)), 2.0f, 3.0f);
        // The constructor does not yet reveal the failure; the state is still the waiting one, and
        // the first Update turns it into result 3.
        EXPECT_EQ(flyto->GetState(), CGdPathFollowerBase::STATE_WAIT_LLP);
        EXPECT_EQ(flyto->Update(), 3);
        EXPECT_NE(figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_WAITING, 0u);
        // The second update fails again, yet the console must still hold one line: this is the
        // repeat that could flood the log.
        EXPECT_EQ(flyto->Update(), 3);
        const std::vector<std::string> lines = ConsoleLines();
        // An assertion rather than an expectation, because lines[0] is read next and would be out
        // of bounds on an empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[77] " + std::string(c.name) + ": No LLP Way found! Figure: " +
                                std::to_string(figure->GetID()) + ", GdStep: 77"),
                  std::string::npos)
            << lines[0];
        flyto.reset();
        delete figure;
        for (CGdFigure* standing : pen) delete standing;
    }
}

// The simple kind plans no route: it flies straight at the target and halts in front of ground
// that does not admit it. It does not report that as a failure; Update keeps returning 0, so the
// caller never hears of an end.
TEST_F(FollowerFlytoTest, TheSimpleFlightStopsOverACellThatDoesNotAdmitIt) {
    // A tile is 1.4 wide, so tile 14 covers 19.6 to 21.0 in the other direction and lies across
    // the flight line at 20.
    Block({{10, 14}});  // the cells of tile (10, 14): x 14.0 to 15.4
    CGdFigure* figure = Flyer(CMatVector2(12.0f, 20.0f), 0.0f);
    auto simple = Make(CGdPathFollowerBase::FLYTO_SIMPLE, *figure, CGdTarget(CMatVector2(18.0f, 20.0f)));
    EXPECT_FALSE(simple->IsFinished());
    EXPECT_EQ(simple->GetState(), CGdPathFollowerBase::STATE_NONE);
    float last = 0.0f;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(simple->Update(), 0);
        last = figure->GetWorldPosition().x;
    }
    // Stopped short of the blocked tile's clearance, for good.
    EXPECT_LT(last, 14.0f);
    EXPECT_GT(last, 12.0f);
    // The flight began with heading 0, so it did turn towards the target even though it could not
    // get there.
    EXPECT_NEAR(figure->GetAngle().y, kEast, 1e-5f);

    // Open ground: straight at top speed, then arrival within 0.25.
    CGdFigure* free = Flyer(CMatVector2(12.0f, 30.0f), 0.0f);
    auto open = Make(CGdPathFollowerBase::FLYTO_SIMPLE, *free, CGdTarget(CMatVector2(13.2f, 30.0f)));
    // Half a unit per update from 12.0, with no turning or speeding up beforehand. At 13.0 the
    // target is 0.2 away, less than 0.25, so the third update arrives.
    const float expected[] = {12.5f, 13.0f};
    for (float x : expected) {
        EXPECT_EQ(open->Update(), 0);
        EXPECT_NEAR(free->GetWorldPosition().x, x, 1e-5f);
    }
    EXPECT_EQ(open->Update(), 1);
}

// Each kind starts 34 from its victim, outside every reach in the table, and must end between its
// minimum and its reach. The tolerance of 0.01 covers rounding.
TEST_F(FollowerFlytoTest, RangeKindsFlyIntoRangeFasterAgainstFigures) {
    struct SCase {
        uint8_t kind;
        float min, max;
        float reach;
    };
    // Radii 1.2 + 1.2 + 0.8 for touching.
    const SCase cases[] = {
        {CGdPathFollowerBase::FLYTO_RANGE_MELEE, 0.0f, 0.0f, 3.2f},
        {CGdPathFollowerBase::FLYTO_RANGE_RANGE, 5.0f, 8.0f, 8.0f},
        {CGdPathFollowerBase::FLYTO_RANGE_OTHER, 2.0f, 4.0f, 4.0f},
    };
    float y = 4.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(CGdPathFollowerBase::GetClassName(c.kind));
        // A fresh row for each case, at 14, 24 and 34, keeps the flight lines apart.
        y += 10.0f;
        CGdFigure* victim = FigureAt(CMatVector2(38.0f, y));
        CGdFigure* figure = Flyer(CMatVector2(4.0f, y));
        auto flyto = Make(c.kind, *figure, TargetOf(*victim), c.min, c.max);
        EXPECT_EQ(Range(*flyto).GetTargetEntity(), victim->GetID());
        EXPECT_EQ(Range(*flyto).GetTargetRadius(), 1.2f);
        float fastest = 0.0f;
        int result = 0;
        for (int i = 0; i < 200 && result == 0; ++i) {
            result = flyto->Update();
            // The peak is recorded rather than the last speed, because the figure may have slowed
            // down by the time it arrives.
            fastest = std::max(fastest, figure->GetWalkSpeedCurrent());
        }
        EXPECT_EQ(result, 1);
        const float d = Distance(Ground(figure->GetWorldPosition()), Ground(victim->GetWorldPosition()));
        EXPECT_LE(d, c.reach + 0.01f);
        EXPECT_GE(d, c.min - 0.01f);
        // Walk speed 5: kinds 8 and 9 reach 6 against a figure.
        EXPECT_NEAR(fastest, c.kind == CGdPathFollowerBase::FLYTO_RANGE_OTHER ? 5.0f : 6.0f, 1e-3f);
        flyto.reset();
        delete figure;
        delete victim;
    }
}

namespace {
// The shooter with its fine route within reach.
struct ExposedFlytoRange : CGdPathFollowerFlytoRangeRange {
    using CGdPathFollowerFlytoRangeRange::CGdPathFollowerFlytoRangeRange;
    using CGdPathFollowerFlytoRangeRange::m_WayPointsLLP;
};
}  // namespace

// Compares when two kinds consider their plan outdated. Both followers share one figure and were
// planned for the target at (40, 10). They are not updated while the table runs, so every case is
// measured against that first plan.
TEST_F(FollowerFlytoTest, ARangeFlightReplansWhenItsTargetMovesAway) {
    CGdFigure* victim = FigureAt(CMatVector2(40.0f, 10.0f));
    CGdFigure* figure = Flyer(CMatVector2(4.0f, 10.0f));
    const float span[2] = {0.0f, 10.0f};
    auto other = Make(CGdPathFollowerBase::FLYTO_RANGE_OTHER, *figure, TargetOf(*victim), span[0], span[1]);
    // Built directly instead of through Create, because the test needs the type that exposes the
    // fine waypoints.
    ExposedFlytoRange range(*figure, TargetOf(*victim), span);
    CGdPathFollowerFlytoRange& o = Range(*other);
    struct SCase {
        const char* what;
        CMatVector2 to;
        bool other, range;
    };
    // 36 from the figure, r = 10: a quarter of the way still to go is 6.5.
    const SCase cases[] = {
        {"unmoved", CMatVector2(40.0f, 10.0f), false, false},
        {"a little", CMatVector2(40.0f, 11.0f), false, false},
        {"beyond a quarter", CMatVector2(40.0f, 19.5f), true, true},
        // Inside the range: q is negative, which only the shooter's test takes by its size.
        {"next to the flyer", CMatVector2(5.0f, 10.0f), false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        victim->SetPosition(CMatVector3(c.to.x, 0.0f, c.to.y));
        EXPECT_EQ(o.HasTargetMoved(), c.other);
        EXPECT_EQ(range.HasTargetMoved(), c.range);
    }
    // With one fine waypoint left the shooter plans anew once the target moved at all.
    victim->SetPosition(CMatVector3(40.0f, 0.0f, 10.1f));
    // A move of 0.1 is far below a quarter of the remaining way, so the distance test alone says
    // no. Cutting the route to one waypoint is what changes the answer, and for that follower
    // only.
    EXPECT_FALSE(range.HasTargetMoved());
    range.m_WayPointsLLP.resize(1);
    EXPECT_TRUE(range.HasTargetMoved());
    EXPECT_FALSE(o.HasTargetMoved());

    // Flying on, the follower takes the target's new place as its goal.
    victim->SetPosition(CMatVector3(40.0f, 0.0f, 30.0f));
    other->Update();
    other->Update();
    ExpectPoint(other->GetGoal(), CMatVector2(40.0f, 30.0f));
}

// The melee kind looks for a free place beside its target when it is constructed and gives up
// there and then if none is left. The figure is already marked as waiting before any Update.
TEST_F(FollowerFlytoTest, AMeleeFlightNeedsAFreePlaceAtItsTarget) {
    const CMatVector2 at(30.0f, 20.0f);
    CGdFigure* victim = FigureAt(at, true);
    // The ring lies at 2.4, the sum of two radii, exactly where an attacker would have to be. Its
    // members are about 1.84 apart, less than 2.4, so nobody fits between them.
    for (int i = 0; i < 8; ++i) {
        const float angle = float(i) * 0.7853982f;
        FigureAt(CMatVector2(at.x + 2.4f * std::cos(angle), at.y + 2.4f * std::sin(angle)), true);
    }
    CGdFigure* figure = Flyer(CMatVector2(8.0f, 20.0f));
    auto melee = Make(CGdPathFollowerBase::FLYTO_RANGE_MELEE, *figure, TargetOf(*victim));
    EXPECT_EQ(melee->GetState(), CGdPathFollowerBase::STATE_NO_WAY);
    EXPECT_NE(figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_WAITING, 0u);
    EXPECT_EQ(melee->Update(), 3);
    // The same crowded target with another kind: it does not ask for a place, so it goes on to
    // plan a route.
    auto other = Make(CGdPathFollowerBase::FLYTO_RANGE_OTHER, *figure, TargetOf(*victim));
    EXPECT_EQ(other->GetState(), CGdPathFollowerBase::STATE_WAIT_LLP);
}

// Pins the byte layout of the saved records, the checksum feed and the text dump. After one type
// byte and 117 bytes of base record come the flying level (version, last step), then the level of
// the kind itself.
TEST_F(FollowerFlytoTest, RecordsChecksumsAndDumps) {
    CGdFigure* victim = FigureAt(CMatVector2(30.0f, 20.0f));
    CGdFigure* figure = Flyer(CMatVector2(4.0f, 20.0f));
    auto flyto = Make(CGdPathFollowerBase::FLYTO, *figure, CGdTarget(CMatVector2(30.0f, 30.0f)));
    auto range = Make(CGdPathFollowerBase::FLYTO_RANGE_RANGE, *figure, TargetOf(*victim), 1.0f, 5.0f);
    auto simple = Make(CGdPathFollowerBase::FLYTO_SIMPLE, *figure, CGdTarget(CMatVector2(30.0f, 30.0f)));
    struct SCase {
        CGdPathFollowerBase* follower;
        char kind;
        std::string tail;  // after the base record
        std::string crcTail;
        const char* error;  // of a record whose own version is 2
        size_t versionAt;
    };
    // Four zero bytes, made by the writer because a string literal would end at the first zero.
    const std::string lastStep = FmtBlobWriter().U32(0).Data();
    const SCase cases[] = {
        {flyto.get(), 6, FmtBlobWriter().U8(1).U32(0).U8(1).U8(2).Data(), lastStep + "\x02",
         "CGdPathFollowerFlyto::CGdPathFollowerFlyto - wrong Version", 118 + 5},
        {range.get(), 9,
         FmtBlobWriter().U8(1).U32(0).U8(1).U32(victim->GetID()).F32(1.2f).F32(1.0f).F32(5.0f).U8(2).U8(1).Data(),
         lastStep + FmtBlobWriter().U32(victim->GetID()).F32(1.2f).F32(1.0f).F32(5.0f).U8(2).Data(),
         "CGdPathFollowerFlytoRange::CGdPathFollowerFlytoRange - wrong Version", 118 + 5},
        {simple.get(), 7, FmtBlobWriter().U8(1).U32(0).U8(1).Data(), lastStep, "", 118 + 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.kind));
        CBaseMemoryStreamOutput out;
        c.follower->Save(out);
        std::string bytes = Bytes(out);
        ASSERT_EQ(bytes.size(), 118u + c.tail.size());
        EXPECT_EQ(bytes.front(), c.kind);
        EXPECT_EQ(bytes.substr(118), c.tail);
        CBaseMemoryStreamOutput feed;
        c.follower->Crc(feed);
        const std::string fed = Bytes(feed);
        EXPECT_EQ(fed.front(), c.kind);
        // The feed ends in the same fields as the record but without the version bytes, so a new
        // record version alone does not change a checksum.
        EXPECT_EQ(fed.substr(fed.size() - c.crcTail.size()), c.crcTail);

        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        std::unique_ptr<CGdPathFollowerBase> loaded = CGdPathFollowerBase::CreateFromStream(*figure, in, 2);
        // An unknown remainder counts as 1 here and fails, so the check holds only when the record
        // was read to its very end.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        CBaseMemoryStreamOutput again;
        loaded->Save(again);
        // The pending search is not saved: a loaded follower holds none and plans the leg again.
        std::string expected = bytes;
        // Kind 7 has no search byte in its record, so there is no mode to restore.
        if (c.kind != 7) {
            EXPECT_EQ(loaded->GetMode(), 2u);
            EXPECT_EQ(loaded->GetState(), CGdPathFollowerBase::STATE_REPLAN);
        }
        if (c.kind == 9) {
            EXPECT_EQ(Range(*loaded).GetRange().y, 5.0f);
        }
        std::string changed = bytes;
        // Offset 123 follows the flying level's five bytes (one version, four for the last step)
        // and is the version of the next level.
        changed[c.versionAt] = char(2);
        CBaseMemoryStreamInput wrong(changed.data(), uint32_t(changed.size()), false);
        EXPECT_EQ(ErrorOf([&] { CGdPathFollowerBase::CreateFromStream(*figure, wrong, 2); }), c.error);
    }
    // The flying level's own version byte and the range kind's are not tested.
    for (size_t at : {size_t(118), size_t(118 + 5 + 18)}) {
        CBaseMemoryStreamOutput out;
        range->Save(out);
        std::string bytes = Bytes(out);
        bytes[at] = char(9);
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        EXPECT_NE(CGdPathFollowerBase::CreateFromStream(*figure, in, 2), nullptr);
    }

    CBaseStringTextOutput dump;
    range->DebugDump(dump);
    const std::string& text = dump.GetText();
    const std::string dashes = std::string(89, '-') + "\n";
    // rfind with position 0 can match at the start alone, so this tests the beginning of the text.
    // The checksum that follows varies, which is why the dump is compared in pieces around it.
    EXPECT_EQ(text.rfind("# CGdPathFollowerFlytoRangeRange#\nCrc: ", 0), 0u);
    EXPECT_NE(text.find("Type: \x09\n# CGdPathFollowerFlytoRange#\nCrc: "), std::string::npos);
    EXPECT_NE(text.find("\n# CGdPathFollowerBaseAviatic#\nCrc: "), std::string::npos);
    // The levels close from the base outwards, each printing its own fields before its closing
    // line. No checksum stands in between, so this stretch is compared whole. The mode appears as
    // a raw byte, not as a digit.
    EXPECT_NE(text.find("# \\CGdPathFollowerBase#\n" + dashes + "LastStep: 0\n# \\CGdPathFollowerBaseAviatic#\n" +
                        dashes + "Mode: \x02\nTargetEntity: " + std::to_string(victim->GetID()) +
                        "\nTargetRadius: 1.2\nRange: 1 5\n# \\CGdPathFollowerFlytoRange#\n" + dashes +
                        "# \\CGdPathFollowerFlytoRangeRange#\n" + dashes),
              std::string::npos)
        << text;
    CBaseStringTextOutput flytoDump;
    flyto->DebugDump(flytoDump);
    EXPECT_NE(flytoDump.GetText().find("# \\CGdPathFollowerBaseAviatic#\n" + dashes + "Mode: \x02\n# \\CGdPathFollowerFlyto#\n"),
              std::string::npos);
}
