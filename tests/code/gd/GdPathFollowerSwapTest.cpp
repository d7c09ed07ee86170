/*
 * Checks the swap and step-aside followers, which need no scheduled route and are driven by Update
 * alone. The swap kind closes the gap between a figure's visual and world position after the world
 * position has jumped. The step-aside kind reads its target as a direction and moves the figure
 * until it no longer crowds a standing one. Both answer 0 to go on and 1 when done, and a step
 * aside that cannot be made answers 3.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GdPathFollowerSwap.h"
#include "GdPathFollowerTestKit.h"

class FollowerKindsTest : public PathFollowerTest {};

TEST_F(FollowerKindsTest, TheSwapFollowerGlidesTheVisualPositionAndSnapsOnto) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
    // Only the world position jumps; the visual one stays at 10.0, which leaves a gap of 1.0 to
    // glide across.
    figure->SetWorldPosition(CMatVector3(11.0f, 0.0f, 20.0f));
    std::unique_ptr<CGdPathFollowerBase> swap =
        CGdPathFollowerBase::Create(CGdPathFollowerBase::SWAP, *figure, CGdTarget(CMatVector2(11.0f, 20.0f)), nullptr);
    // Both flags are set by hand so that the check at the end shows the follower clearing them.
    figure->AddFlags(CGdPathFollowerBase::FIGURE_WAITING | CGdPathFollowerBase::FIGURE_TURNING);
    std::vector<int32_t> results;
    float last = 10.0f;
    while (results.size() < 30 && (results.empty() || results.back() == 0)) {
        results.push_back(swap->Update());
        EXPECT_EQ(swap->GetRemainingDistance(), 0.0f);
        EXPECT_GT(figure->GetVisPosition().x, last);
        last = figure->GetVisPosition().x;
        // While the follower answers 0 the gap is still at least 0.25. Once it is smaller, the
        // position snaps to exactly 11.0, hence the exact comparison below.
        if (results.back() == 0) { EXPECT_LT(last, 11.0f - 0.25f + 1e-5f); }
    }
    EXPECT_GE(results.size(), 3u);
    EXPECT_EQ(results.back(), 1);
    EXPECT_EQ(figure->GetVisPosition().x, 11.0f);
    EXPECT_EQ(figure->GetFigureFlags() & (CGdPathFollowerBase::FIGURE_WAITING | CGdPathFollowerBase::FIGURE_TURNING),
              0u);
    EXPECT_NEAR(figure->GetAngle().y, kEast, 1e-5f);
}

TEST_F(FollowerKindsTest, TheStepAsideFollowerStepsUntilClearAndFailsOnTheMarginANarrowCellOrACollision) {
    // Blocked tile (10, 10): fine cells 20-21, the narrow ring around it at cells 19 and 22.
    Block({{10, 10}});
    struct SCase {
        const char* what;
        CMatVector2 at, direction;
        std::vector<CMatVector2> standing, walking;
        int32_t result;
        bool moved;
    };
    // A step is 0.5. In the narrow case it leads from x 12.8 to 13.3, inside cell 19 (12.95 to
    // 13.65). In the last case it would leave 1.6 to the other figure: a walking figure does not
    // count as crowding, but it can still be collided with.
    const SCase cases[] = {
        {"clear after one step", CMatVector2(30.0f, 30.0f), CMatVector2(5.0f, 0.0f), {}, {}, 1, true},
        {"still crowding a standing figure", CMatVector2(30.0f, 30.0f), CMatVector2(0.0f, 1.0f),
         {CMatVector2(28.0f, 30.0f)}, {}, 0, true},
        {"walking figures are passing by", CMatVector2(30.0f, 30.0f), CMatVector2(0.0f, 1.0f), {},
         {CMatVector2(28.0f, 30.0f)}, 1, true},
        {"the world margin", CMatVector2(1.5f, 30.0f), CMatVector2(-1.0f, 0.0f), {}, {}, 3, false},
        {"a narrow cell", CMatVector2(12.8f, 14.35f), CMatVector2(1.0f, 0.0f), {}, {}, 3, false},
        {"a collision", CMatVector2(30.0f, 30.0f), CMatVector2(1.0f, 0.0f), {}, {CMatVector2(32.1f, 30.0f)}, 3, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGdFigure* figure = Walker(c.at, 0.0f, 5.0f);
        std::vector<CGdFigure*> others;
        for (const CMatVector2& p : c.standing) others.push_back(FigureAt(p));
        for (const CMatVector2& p : c.walking) {
            others.push_back(FigureAt(p));
            // This flag alone makes a figure count as walking; without it the same spot gives 0
            // instead of 1.
            others.back()->AddFlags(CGdPathFollowerBase::FIGURE_GOTO_JOB);
        }
        std::unique_ptr<CGdPathFollowerBase> aside =
            CGdPathFollowerBase::Create(CGdPathFollowerBase::STEP_ASIDE, *figure, CGdTarget(c.direction), nullptr);
        EXPECT_EQ(aside->Update(), c.result);
        EXPECT_EQ(aside->GetRemainingDistance(), 0.0f);
        // A refused step leaves the figure marked as waiting; a step that was made does not.
        EXPECT_EQ((figure->GetFigureFlags() & CGdPathFollowerBase::FIGURE_WAITING) != 0, c.result == 3);
        // One walking step at top speed (0.5), whatever the length of the direction.
        const float moved = Distance(Ground(figure->GetWorldPosition()), c.at);
        EXPECT_NEAR(moved, c.moved ? 0.5f : 0.0f, 1e-5f);
        delete figure;
        // Several cases share the spot (30, 30), so everything placed there has to go before the
        // next one.
        for (CGdFigure* other : others) delete other;
    }
}

TEST_F(FollowerKindsTest, BothKindsSaveTheBaseRecordAndTheirVersionAndLoadBack) {
    CGdFigure* figure = Walker(CMatVector2(10.0f, 20.0f));
    for (uint8_t kind : {CGdPathFollowerBase::SWAP, CGdPathFollowerBase::STEP_ASIDE}) {
        std::unique_ptr<CGdPathFollowerBase> follower =
            CGdPathFollowerBase::Create(kind, *figure, CGdTarget(CMatVector2(3.0f, 4.0f)), nullptr);
        CBaseMemoryStreamOutput out;
        follower->Save(out);
        const std::string bytes = Bytes(out);
        ASSERT_EQ(bytes.size(), 1u + 117u + 1u);
        EXPECT_EQ(bytes.front(), char(kind));
        EXPECT_EQ(bytes.back(), char(1));
        std::string other = bytes;
        // The loaded follower writes its own version again, so saving it gives back the original
        // bytes with 1 at the end, not the 7.
        other.back() = char(7);  // the kind's version is not tested
        CBaseMemoryStreamInput in(other.data(), uint32_t(other.size()), false);
        std::unique_ptr<CGdPathFollowerBase> loaded = CGdPathFollowerBase::CreateFromStream(*figure, in, 2);
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        CBaseMemoryStreamOutput again;
        loaded->Save(again);
        EXPECT_EQ(Bytes(again), bytes);
        EXPECT_EQ(std::string(CGdPathFollowerBase::GetClassName(kind)),
                  kind == CGdPathFollowerBase::SWAP ? "CGdPathFollowerSwap" : "CGdPathFollowerStepAside");
    }
}
