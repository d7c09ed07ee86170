#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "GdPathMachines.h"
#include "GdPathManager.h"
#include "GdWorldTestKit.h"
#include "PathScheduler.h"
#include "PathTestKit.h"

namespace {
float Distance(const CMatVector2& a, const CMatVector2& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

class PathSearchTest : public BuiltPathManagerTest {
protected:
    // A winding way: a wall on every third tile row, open at its east end, then at its west end, and so on.
    void MakeSerpentine(uint16_t tiles) {
        std::vector<std::pair<int, int>> walls;
        for (int y = 2, n = 0; y < tiles; y += 3, ++n)
            for (int x = 0; x < tiles; ++x)
                if (n % 2 == 0 ? x < tiles - 1 : x > 0) walls.push_back({x, y});
        Make(tiles, tiles, walls);
    }
    // World point at the centre of fine cell (x, y).
    static CMatVector2 Cell(float x, float y) { return CMatVector2(x * 0.7f, y * 0.7f); }
    const CPathRect* RectAt(const CMatVector2& world) const {
        return paths->GetRectWorld().GetRectAt(CGdPathManager::ToGrid(world));
    }
    // The rectangles an unlimited search from a to b passes.
    std::deque<CPathRect*> RectPath(const CMatVector2& a, const CMatVector2& b) {
        CGdPathMachineRect machine(CGdPathGoalRect(paths->GetRectMap(), CGdPathManager::ToGrid(a),
                                                   CGdPathManager::ToGrid(b), 1, 0, nullptr),
                                   paths->GetRectMap());
        machine.Step();
        lastCost = machine.GetTotalCost();
        return machine.GetPath();
    }

    WorldGameData game;
    uint32_t lastCost = 0;
};
}  // namespace

TEST_F(PathSearchTest, PathLengthsAreStraightOverOneOrTwoRectanglesAndBendAtCrossingsBeyond) {
    // A wall of tiles at x = 8 from the top down to row 10: the way round passes below it.
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < 11; ++y) wall.push_back({8, y});
    Make(16, 16, wall);
    const CMatVector2 a = Cell(2, 2), b = Cell(3, 3);
    ASSERT_EQ(RectPath(a, b).size(), 1u);
    EXPECT_FLOAT_EQ(paths->GetPathLength(a, b, 0), Distance(a, b));

    // Two touching rectangles: the one crossing is replaced by the target.
    const CMatVector2 c = Cell(2, 2);
    CMatVector2 d;
    bool found = false;
    for (int x = 3; x < 16 && !found; ++x) {
        d = Cell(float(x), 2);
        found = RectPath(c, d).size() == 2;
    }
    ASSERT_TRUE(found);
    EXPECT_FLOAT_EQ(paths->GetPathLength(c, d, 0), Distance(c, d));

    // Round the wall: from the start to the first crossing, then straight on to the target.
    const CMatVector2 from = Cell(4, 4), to = Cell(28, 4);
    const std::deque<CPathRect*> rects = RectPath(from, to);
    ASSERT_GE(rects.size(), 3u);
    std::vector<CMatVector2> crossings;
    paths->BuildWaypoints(from, std::vector<CPathRect*>(rects.begin(), rects.end()), crossings, to, false);
    ASSERT_EQ(crossings.size(), rects.size() - 1);
    // The last crossing gives way to the target.
    std::vector<CMatVector2> corners{from};
    corners.insert(corners.end(), crossings.begin(), crossings.end() - 1);
    corners.push_back(to);
    float expected = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) expected += Distance(corners[i - 1], corners[i]);
    EXPECT_NEAR(paths->GetPathLength(from, to, 0), expected, 1e-3f);
    EXPECT_GT(paths->GetPathLength(from, to, 0), Distance(from, to) + 1.0f);
}

TEST_F(PathSearchTest, NoPathGivesTheFallbackAndOnlyCostlySearchesAreCached) {
    MakeSerpentine(64);
    const CMatVector2 a = Cell(0.5f, 0.5f), b = Cell(0.5f, 126.5f);
    ASSERT_FALSE(RectPath(a, b).empty());
    const uint32_t cost = lastCost;
    ASSERT_GT(cost, 300u) << "the way must be long enough to be cached";
    auto& cache = paths->GetPathLengthCache();
    const std::pair<const CPathRect*, const CPathRect*> forward(RectAt(a), RectAt(b)), backward(RectAt(b), RectAt(a));

    // A limit stops the search: 299 units are not kept, 300 are, found or not.
    EXPECT_EQ(paths->GetPathLength(a, b, 299), CGdPathManager::kNoPathLength);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(paths->GetPathLength(a, b, 300), CGdPathManager::kNoPathLength);
    ASSERT_EQ(cache.count(forward), 1u);
    EXPECT_EQ(cache.count(backward), 0u);
    // The cached answer stands, whatever the limit now.
    EXPECT_EQ(paths->GetPathLength(a, b, 0), CGdPathManager::kNoPathLength);
    cache.clear();
    const float length = paths->GetPathLength(a, b, 0);
    EXPECT_LT(length, CGdPathManager::kNoPathLength);
    EXPECT_GE(length, Distance(a, b));
    EXPECT_EQ(cache.at(forward), length);
    EXPECT_EQ(cache.count(backward), 0u);

    // A blocked end has no sector: the fallback, nothing searched or kept.
    cache.clear();
    CMatVector2 blocked;
    blocked = Cell(2.5f, 4.5f);
    ASSERT_EQ(paths->GetSectorAt(blocked), nullptr);
    EXPECT_EQ(paths->GetPathLength(blocked, a, 0), CGdPathManager::kNoPathLength);
    EXPECT_EQ(paths->GetPathLength(a, blocked, 0), CGdPathManager::kNoPathLength);
    EXPECT_TRUE(cache.empty());
}

TEST_F(PathSearchTest, RangeLengthsEndWithinTheRangeAndAreZeroWithoutAWay) {
    std::vector<std::pair<int, int>> wall;
    for (int y = 0; y < 16; ++y) wall.push_back({8, y});
    Make(16, 16, wall);
    const CMatVector2 from = Cell(2, 4);
    // On the same side: the straight distance.
    EXPECT_FLOAT_EQ(paths->GetPathLengthRange(from, Cell(10, 4), CMatVector2(1.0f, 3.0f)),
                    Distance(from, Cell(10, 4)));
    // Across the wall there is no way.
    EXPECT_EQ(paths->GetPathLengthRange(from, Cell(28, 4), CMatVector2(1.0f, 3.0f)), 0.0f);
    EXPECT_TRUE(paths->GetPathLengthCache().empty());
}

TEST_F(PathSearchTest, FollowerMachinesAreScheduledOrRunAtOnceAndBlockingRestartsThem) {
    Make(16, 16);
    game.Admin().SetState(CGdIdAdministration::STATE_READY);
    CGdPathScheduler& scheduler = paths->GetScheduler();
    scheduler.Update();
    auto rect = paths->CreateRectMachine(1.0f, 1.0f, 20.0f, 20.0f, 1, nullptr);
    EXPECT_TRUE(rect->IsSucceeded());  // a short search finishes in its first slice
    ASSERT_EQ(scheduler.GetDoneList().size(), 1u);
    auto range = paths->CreateRectRangeMachine(1.0f, 1.0f, 20.0f, 20.0f, 0.0f, 0.0f, 1, nullptr);
    EXPECT_EQ(range->GetGoal().RangeMax, 1.0f);
    EXPECT_EQ(scheduler.GetDoneList().size(), 2u);
    uint32_t budget = 0, used = 0;
    paths->GetSearchBudgetUsage(budget, used);
    EXPECT_EQ(budget, 10000u);
    EXPECT_EQ(used, rect->GetTotalCost() + range->GetTotalCost());

    auto walk = paths->CreateWalkToLLPMachine(nullptr, 1.0f, 1.0f, 5.0f, 1.0f, 1, 0.6f, 750);
    EXPECT_TRUE(walk->IsSucceeded());
    EXPECT_EQ(walk->GetPath().back(), walk->GetGoal().GoalCell);
    auto within = paths->CreateRangeLLPMachine(nullptr, 1.0f, 1.0f, 8.0f, 1.0f, 2.0f, 6.0f, nullptr, 1, 0.6f, 0.0f, 750);
    EXPECT_TRUE(within->IsSucceeded());
    auto fly = paths->CreateAviaticGotoLLPMachine(nullptr, 1.0f, 1.0f, 5.0f, 5.0f, 0.6f, 750);
    EXPECT_TRUE(fly->IsSucceeded());
    auto flyRange =
        paths->CreateAviaticRangeLLPMachine(nullptr, 1.0f, 1.0f, 9.0f, 1.0f, 2.0f, 6.0f, nullptr, 0.6f, 0.0f, 750);
    EXPECT_TRUE(flyRange->IsSucceeded());
    EXPECT_EQ(scheduler.GetDoneList().size(), 2u);  // grid searches are never scheduled

    // A blocking change in the running game requeues the finished coarse searches.
    const CGeoMesh box = CellBoxMesh(2, 2);
    TestPlaced& entity = game.NewPlaced(1, CMatVector3(7.0f, 0.0f, 7.0f), 0.0f);
    paths->SetEntityBlocking(entity, box, false);
    EXPECT_TRUE(scheduler.GetDoneList().empty());
    ASSERT_EQ(scheduler.GetRunQueue().size(), 2u);
    scheduler.Update();
    EXPECT_TRUE(rect->IsSucceeded());
    EXPECT_EQ(scheduler.GetDoneList().size(), 2u);
    paths->RemoveEntityBlocking(entity, box);
    rect.reset();
    range.reset();
    EXPECT_TRUE(scheduler.GetRunQueue().empty());
    EXPECT_TRUE(scheduler.GetDoneList().empty());
}

TEST_F(PathSearchTest, ManyScheduledSearchesKeepTheStepBudgetAndFinishInOrder) {
    MakeSerpentine(32);
    CGdPathScheduler& scheduler = paths->GetScheduler();
    std::vector<std::unique_ptr<CGdPathMachineRect>> machines;
    struct OrderListener : CPathMachineBaseListener {
        std::vector<const CPathMachineBase*>* order = nullptr;
        void OnMachineFinished(CPathMachineBase* m) override { order->push_back(m); }
    };
    std::vector<const CPathMachineBase*> order;
    OrderListener listener;
    listener.order = &order;
    // Nothing is left before the first step: every machine queues.
    for (int i = 0; i < 200; ++i) {
        machines.push_back(paths->CreateRectMachine(0.3f, 0.3f, 0.3f, 42.0f, 1, nullptr));
        machines.back()->AddListener(&listener, "test");
    }
    ASSERT_EQ(scheduler.GetRunQueue().size(), 200u);
    int steps = 0;
    while (!scheduler.GetRunQueue().empty() && steps < 1000) {
        std::vector<uint32_t> before;
        for (auto& m : machines) before.push_back(m->GetTotalCost());
        scheduler.Update();
        uint32_t spent = 0;
        for (size_t i = 0; i < machines.size(); ++i) {
            const uint32_t call = machines[i]->GetTotalCost() - before[i];
            spent += call;
        }
        // Budget plus at most one group's overshoot of one node each.
        EXPECT_LE(spent, 10000u + 10u);
        EXPECT_EQ(int32_t(10000 - spent), scheduler.GetBudgetLeft());
        ++steps;
    }
    ASSERT_TRUE(scheduler.GetRunQueue().empty());
    EXPECT_GT(steps, 1);
    ASSERT_EQ(order.size(), 200u);
    // Equal searches served first come first served finish in the order they were added.
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], machines[i].get()) << i;
        EXPECT_TRUE(machines[i]->IsSucceeded());
    }
    for (auto& m : machines) m->RemoveListener(&listener);
}
