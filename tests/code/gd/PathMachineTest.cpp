/*
 * Checks the record storage of the path searches, the recycled memory under it, and the machines
 * that search on top of it. The storage tests seed or relax records with integer keys and read
 * back the pop order, the record positions and the table size. The machine tests put a goal over a
 * small grid or rectangle world, step the machine to its end or in budgeted calls, and compare
 * success, path and total cost. Recycled blocks outlive the storage that used them, so the memory
 * tests give back what they take. The last test sends many rectangle searches through the
 * scheduler and reduces their results to one number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GdPathMachines.h"
#include "PathScheduler.h"
#include "PathStorageMemory.h"
#include "PathTestKit.h"
#include "TestPathMaps.h"

namespace {
// A world point whose grid point lies well inside cell (x, y), nearest to that cell's own corner.
CMatVector2 CellPoint(int x, int y) {
    // Cell 3 gives 2.8 * 0.7 = 1.96, a fifth of a cell short of 3 * 0.7 = 2.1, so rounding cannot
    // tip the point over a cell border.
    return CMatVector2((float(x) - 0.2f) * 0.7f, (float(y) - 0.2f) * 0.7f);
}

// An open fine grid of width × height cells with the listed cells blocked, and the walking view over it.
struct MachineGridFixture {
    MachineGridFixture(uint32_t width, uint32_t height, const std::vector<std::pair<int, int>>& blocked = {})
        : grid(width, height), walk(0.7f, 1, grid), fly(1, 0.7f, grid) {
        // The cells are blocked after both views were built, so the walled tests count on the
        // walking view seeing later changes to the grid.
        for (auto [x, y] : blocked) grid.Set(uint32_t(x), uint32_t(y), CGdPathLLPGrid::kBlocked);
    }
    // A limit of 0 leaves the total cost unlimited; any other value ends the search as failed once
    // the total reaches it.
    CGdPathMachineWalkToLLP Walker(CGdGridVector2 from, CGdGridVector2 to, uint32_t limit = 0) const {
        return CGdPathMachineWalkToLLP(
            CGdPathGoalWalkToLLP(walk, nullptr, CellPoint(from.x, from.y), CellPoint(to.x, to.y), 1, 0.6f, limit),
            walk);
    }
    // Must stay declared before the two views: members are built in declaration order, and both
    // views take the grid in their constructors.
    CGdPathLLPGrid grid;
    CGdPathLLPMap walk;
    CGdPathAviaticLLPMap fly;
};

// Counts the calls of a machine it is added to. It has to outlive that machine, because the
// machine's destruction is reported too; the tests therefore declare it first.
struct CountingListener : CPathMachineBaseListener {
    void OnMachineFinished(CPathMachineBase*) override { ++finished; }
    void OnMachineDestroyed(CPathMachineBase*) override { ++destroyed; }
    int finished = 0;
    int destroyed = 0;
};

struct IntHash : std::hash<int> {
    static constexpr size_t kInitialBuckets = 8;
    static constexpr float kMaxLoad = 1.0f;
};
using IntStorage = CPathStorageDefault<int, IntHash>;

// Leaves every field but key, parent and cost at its default, so the heap order the tests expect
// comes from f alone.
SPathNodeRecord<int> Rec(int key, float f, int parent = 0) {
    SPathNodeRecord<int> r;
    r.key = key;
    r.parent = parent;
    r.cost = f;
    return r;
}

// Empties the heap only; the records themselves stay in the storage. The keys are joined without a
// separator, so the callers use single digits to keep the order readable.
std::string PopAll(IntStorage& s) {
    std::string order;
    while (!s.IsHeapEmpty()) order += std::to_string(s.Pop()->key);
    return order;
}
}  // namespace

TEST(PathStorage, EqualEntriesNeverPassTheirParentAndTheRightChildWinsOnPop) {
    IntStorage s;
    // Seeded in rising order, nothing moves up: 1 is on top, 2 and 3 are its left and right
    // children, and 4 hangs under 2.
    s.Seed(Rec(1, 1.0f));
    s.Seed(Rec(2, 2.0f));
    s.Seed(Rec(3, 2.0f));
    s.Seed(Rec(4, 5.0f));
    // After 1 leaves, the hole takes the right one of the equal children 2 and 3.
    EXPECT_EQ(PopAll(s), "1324");

    s.Clear();
    s.Seed(Rec(7, 1.0f));
    s.Seed(Rec(8, 1.0f));
    // An entry moves up only past a strictly larger parent, so 8 stays below 7 and equal entries
    // leave in the order they were seeded.
    EXPECT_EQ(PopAll(s), "78");
}

TEST(PathStorage, RelaxReplacesOnlyStrictlyBetterRecordsAndReopensClosedOnes) {
    IntStorage s;
    s.Seed(Rec(1, 4.0f));
    s.Seed(Rec(2, 6.0f));
    s.Relax(Rec(2, 6.0f, 9));  // equal: kept
    EXPECT_EQ(s.Find(2)->parent, 0);
    s.Relax(Rec(2, 3.0f, 9));  // better while open: moves up past 1
    EXPECT_EQ(s.Find(2)->parent, 9);
    EXPECT_EQ(s.Pop()->key, 2);
    // Record 1 is the only one left on the heap. Its pointer is kept to show that reopening works
    // on this same record.
    SPathNodeRecord<int>* closed = s.Pop();
    closed->state = SPathNodeRecord<int>::STATE_CLOSED;
    EXPECT_TRUE(s.IsHeapEmpty());
    // 1.0 beats the 4.0 the record was closed with, so it is opened again and put back on the
    // heap. No second record is made, which is why the count below is still 2.
    s.Relax(Rec(1, 1.0f, 5));
    EXPECT_EQ(closed->state, SPathNodeRecord<int>::STATE_OPEN);
    EXPECT_EQ(closed->parent, 5);
    ASSERT_FALSE(s.IsHeapEmpty());
    EXPECT_EQ(s.Pop(), closed);
    EXPECT_EQ(s.GetRecords().size(), 2u);
}

TEST(PathStorage, ExtractPathRunsFromTheStartAndTheHashTablesStartAtTheirSizes) {
    IntStorage s;
    // The start is its own parent. The path is found by following parents back from 7 to 6 to 5
    // and is delivered in the opposite direction.
    s.Seed(Rec(5, 0.0f, 5));
    s.Relax(Rec(6, 1.0f, 5));
    s.Relax(Rec(7, 2.0f, 6));
    std::deque<int> path;
    s.ExtractPath(5, 7, path);
    EXPECT_EQ(path, (std::deque<int>{5, 6, 7}));
    EXPECT_GE(CPathRectStorage().GetBucketCount(), 1024u);
    EXPECT_GE(CPathCellStorage().GetBucketCount(), 128u);
    // The first coordinate goes into the upper bits and the second into the lower 16: 3 * 65536 +
    // 5 = 196613.
    EXPECT_EQ(CGdPathCellNodeHash()(CGdGridVector2{3, 5}), size_t((3u << 16) + 5u));
}

TEST(PathStorage, TheTableGrowsKeepingEveryRecordAndClearKeepsItsSize) {
    IntStorage s;
    const size_t first = s.GetBucketCount();
    constexpr int kCount = 1000;
    // The costs run through 0 to 100 in scattered order with many ties, so the heap is reordered
    // while the table grows. The parent i marks which record a key must lead to.
    for (int i = 0; i < kCount; ++i) s.Relax(Rec(i * 7919, float((i * 37) % 101), i));
    // For 1000 records this asks for at least 1334 buckets, since 1334 * 3 = 4002.
    EXPECT_GE(s.GetBucketCount() * 3, size_t(kCount) * 4);  // at most three quarters full
    ASSERT_EQ(s.GetRecords().size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        const SPathNodeRecord<int>* r = s.Find(i * 7919);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->parent, i);
        EXPECT_EQ(&s.GetRecords()[size_t(i)], r);  // numbered in the order first reached
    }
    // 7 is no multiple of 7919, so it was not added; the search for it has to stop at a free slot.
    EXPECT_EQ(s.Find(7), nullptr);
    float last = -1.0f;
    // Growing must not disturb the heap either: the totals still come out in rising order.
    while (!s.IsHeapEmpty()) {
        const float f = s.Pop()->Total();
        EXPECT_GE(f, last);
        last = f;
    }
    const size_t grown = s.GetBucketCount();
    EXPECT_GT(grown, first);
    s.Clear();
    EXPECT_EQ(s.GetBucketCount(), grown);
    EXPECT_EQ(s.Find(0), nullptr);
    EXPECT_TRUE(s.GetRecords().empty());
    // Key 0 was in the table before Clear. It must now become the first record again and not lead
    // to its old place.
    s.Seed(Rec(0, 1.0f));
    EXPECT_EQ(s.Find(0), &s.GetRecords()[0]);
}

TEST(PathStorage, MemoryGivenBackIsTakenAgainForTheSameSize) {
    void* a = PathStorageMemory::Take(4096);
    PathStorageMemory::Give(a, 4096);
    void* b = PathStorageMemory::Take(8192);  // another size: not that block
    EXPECT_NE(b, a);
    // The block given back last for a size is the first one taken, so this is a even if earlier
    // tests left other blocks of that size.
    EXPECT_EQ(PathStorageMemory::Take(4096), a);
    PathStorageMemory::Give(a, 4096);
    PathStorageMemory::Give(b, 8192);
    // Null is accepted as well, so a caller without a block need not test for it.
    PathStorageMemory::Give(nullptr, 64);
}

TEST(PathStorage, ATableHandedOnUnclearedKnowsNoneOfItsFormerRecords) {
    // The second storage takes the tables the first grew through (last given back, first taken), with the
    // first one's slots still in them; the keys overlap half.
    constexpr int kCount = 700;
    IntStorage first;
    for (int i = 0; i < kCount; ++i) first.Relax(Rec(i * 31, float(i % 13), i));
    const size_t grown = first.GetBucketCount();
    first.Release();
    EXPECT_TRUE(first.GetRecords().empty());
    // A released storage must still answer lookups, although it has handed its table back.
    EXPECT_EQ(first.Find(31), nullptr);
    IntStorage second;
    for (int round = 0; round < 3; ++round) {  // again after each Clear: the stamp rises, the table stays
        // Indices 350 to 699 were also used by the first storage, while 700 to 1049 are new. The
        // negative parent tells a fresh record from a stale one, which carried +i.
        for (int i = kCount / 2; i < kCount + kCount / 2; ++i) second.Relax(Rec(i * 31, float(i % 7), -i));
        EXPECT_EQ(second.GetBucketCount(), grown);
        ASSERT_EQ(second.GetRecords().size(), size_t(kCount));
        // Indices 0 to 349 exist only in the leftover slots, so finding one would mean that an old
        // stamp was taken for a current one.
        for (int i = 0; i < kCount + kCount / 2; ++i) {
            const SPathNodeRecord<int>* r = second.Find(i * 31);
            if (i < kCount / 2) {
                EXPECT_EQ(r, nullptr) << i;
            } else {
                ASSERT_NE(r, nullptr) << i;
                EXPECT_EQ(r->parent, -i);
            }
        }
        size_t popped = 0;
        for (float last = -1.0f; !second.IsHeapEmpty(); ++popped) {
            const float f = second.Pop()->Total();
            EXPECT_GE(f, last);
            last = f;
        }
        EXPECT_EQ(popped, size_t(kCount));
        second.Clear();
        // Index 700 was stored in this very round, so only the raised stamp can hide it.
        EXPECT_EQ(second.Find(kCount * 31), nullptr);
    }
}

TEST(PathStorage, ATableWhoseStampRanOutComesBackCleared) {
    constexpr size_t kBytes = 4096;
    const PathStorageMemory::STable table = PathStorageMemory::TakeTable(kBytes);
    // The pattern shows later whether the block came back untouched or cleared.
    std::memset(table.memory, 0xAB, kBytes);
    PathStorageMemory::GiveTable(table.memory, kBytes, 77);
    PathStorageMemory::STable again = PathStorageMemory::TakeTable(kBytes);
    ASSERT_EQ(again.memory, table.memory);
    EXPECT_EQ(again.stamp, 77u);  // handed on as it was
    EXPECT_EQ(static_cast<const unsigned char*>(again.memory)[kBytes - 1], 0xAB);
    // A stamp beyond the maximum cannot be raised further. Counting from 0 again over the old
    // slots would make some of them look current, so the block has to be zeroed first.
    PathStorageMemory::GiveTable(again.memory, kBytes, PathStorageMemory::kMaxStamp + 1);
    again = PathStorageMemory::TakeTable(kBytes);
    ASSERT_EQ(again.memory, table.memory);
    EXPECT_EQ(again.stamp, 0u);
    const auto* bytes = static_cast<const unsigned char*>(again.memory);
    EXPECT_TRUE(std::all_of(bytes, bytes + kBytes, [](unsigned char b) { return b == 0; }));
    // The block goes back zeroed and with stamp 0, so the pattern written above cannot reach a
    // storage that takes it later.
    PathStorageMemory::GiveTable(again.memory, kBytes, 0);
}

TEST(PathMachine, StartOnTheTargetSucceedsWithOneNodeAndNoCost) {
    MachineGridFixture f(8, 8);
    CountingListener listener;
    CGdPathMachineWalkToLLP machine = f.Walker({3, 3}, {3, 3});
    machine.AddListener(&listener, "test");
    machine.Step();
    EXPECT_TRUE(machine.IsFinished());
    EXPECT_TRUE(machine.IsSucceeded());
    EXPECT_EQ(machine.GetPath(), (std::deque<CGdGridVector2>{{3, 3}}));
    // Cost counts expanded nodes; the target is recognised before the start is expanded.
    EXPECT_EQ(machine.GetTotalCost(), 0u);
    EXPECT_EQ(listener.finished, 1);
}

TEST(PathMachine, PerCallBudgetSuspendsAndResumesWhereItStopped) {
    // A wall with its opening at the top makes the search spread.
    std::vector<std::pair<int, int>> wall;
    // The wall covers rows 2 to 9 of 10, which leaves rows 0 and 1 open.
    for (int y = 2; y < 10; ++y) wall.push_back({18, y});
    MachineGridFixture f(40, 10, wall);
    CGdPathMachineWalkToLLP whole = f.Walker({1, 5}, {35, 5});
    whole.Step();
    ASSERT_TRUE(whole.IsSucceeded());
    const uint32_t total = whole.GetTotalCost();
    ASSERT_EQ(total, 57u);

    CGdPathMachineWalkToLLP machine = f.Walker({1, 5}, {35, 5});
    // Budget 0: seeded, nothing expanded, every time.
    for (int i = 0; i < 2; ++i) {
        machine.StepWithBudget(0);
        EXPECT_TRUE(machine.IsSuspended());
        EXPECT_FALSE(machine.IsFinished());
        EXPECT_EQ(machine.GetTotalCost(), 0u);
        EXPECT_EQ(machine.GetStorage().GetHeapSize(), 4u);  // the four start cells
    }
    uint32_t calls = 0;
    while (!machine.IsFinished()) {
        machine.StepWithBudget(50);
        EXPECT_LE(machine.GetLastCallCost(), 50u);
        ++calls;
    }
    EXPECT_TRUE(machine.IsSucceeded());
    EXPECT_EQ(machine.GetTotalCost(), total);
    // With a total of 57 this is 106 / 50 = 2 calls, one of 50 and one of 7. A total of 100 would
    // need 3, because a call that has just used up its budget suspends and leaves the finish to
    // the next one.
    EXPECT_EQ(calls, (total + 49) / 50 + (total % 50 == 0 ? 1 : 0));
    EXPECT_EQ(machine.GetPath(), whole.GetPath());
    EXPECT_EQ(machine.GetPath().front(), (CGdGridVector2{1, 5}));
    EXPECT_EQ(machine.GetPath().back(), (CGdGridVector2{35, 5}));
}

TEST(PathMachine, TheCallBudgetIsTestedBeforeTheTotalLimit) {
    MachineGridFixture f(40, 10);
    CountingListener listener;
    CGdPathMachineWalkToLLP machine = f.Walker({1, 5}, {35, 5}, 5);
    machine.AddListener(&listener, "test");
    // Budget and total limit are both reached at cost 5. The budget is looked at first, so the
    // machine is suspended and not yet failed.
    machine.StepWithBudget(5);
    EXPECT_TRUE(machine.IsSuspended());
    EXPECT_EQ(machine.GetTotalCost(), 5u);
    EXPECT_EQ(listener.finished, 0);
    // This call has budget left and meets the total limit before expanding anything, so the cost
    // stays at 5 and the search ends without a path.
    machine.Step();
    EXPECT_TRUE(machine.IsFinished());
    EXPECT_FALSE(machine.IsSucceeded());
    EXPECT_TRUE(machine.GetPath().empty());
    EXPECT_EQ(machine.GetTotalCost(), 5u);
    EXPECT_EQ(listener.finished, 1);
}

TEST(PathMachine, RestartSearchesAfreshAndKeepsTheTotalCost) {
    MachineGridFixture f(30, 10);
    CGdPathMachineWalkToLLP machine = f.Walker({1, 5}, {20, 5});
    machine.StepWithBudget(10);
    ASSERT_TRUE(machine.IsSuspended());
    machine.Restart();
    EXPECT_TRUE(machine.IsSuspended());  // only requested
    machine.StepWithBudget(1000);
    ASSERT_TRUE(machine.IsSucceeded());
    CGdPathMachineWalkToLLP fresh = f.Walker({1, 5}, {20, 5});
    fresh.Step();
    // The 10 spent before the restart stay in the total, while the search itself starts from
    // nothing and costs as much as a fresh one.
    EXPECT_EQ(machine.GetTotalCost(), 10u + fresh.GetTotalCost());
    EXPECT_EQ(machine.GetPath(), fresh.GetPath());
    // A finished machine restarted searches again and fills its path anew.
    machine.Restart();
    machine.Step();
    EXPECT_TRUE(machine.IsSucceeded());
    EXPECT_EQ(machine.GetPath(), fresh.GetPath());
    EXPECT_EQ(machine.GetTotalCost(), 10u + 2 * fresh.GetTotalCost());
}

TEST(PathMachine, AWalledOffTargetExhaustsTheOpenListAndListenersHearTheEnd) {
    // A wall across the grid at x = 10.
    std::vector<std::pair<int, int>> wall;
    // The wall fills all 8 rows, so there is no way round it.
    for (int y = 0; y < 8; ++y) wall.push_back({10, y});
    MachineGridFixture f(20, 8, wall);
    CountingListener listener;
    {
        CGdPathMachineWalkToLLP machine = f.Walker({2, 4}, {15, 4});
        machine.AddListener(&listener, "a");
        machine.AddListener(&listener, "b");
        // Added twice and removed once, the listener stays registered once, so the end and the
        // destruction are each counted once.
        machine.RemoveListener(&listener);
        machine.Step();
        EXPECT_TRUE(machine.IsFinished());
        EXPECT_FALSE(machine.IsSucceeded());
        // Every cell left of the wall is reached; weighted estimates make some close twice.
        EXPECT_EQ(machine.GetStorage().GetRecords().size(), 80u);
        EXPECT_EQ(machine.GetTotalCost(), 88u);
        EXPECT_EQ(listener.finished, 1);
    }
    EXPECT_EQ(listener.destroyed, 1);
}

TEST(PathMachine, RectangleSearchesFollowNeighbourLinksAndRespectTheClass) {
    // Blocked tile column 4 except tile row 3: the way leads through a gap of class-1 cells.
    std::vector<std::pair<int, int>> tiles;
    // A tile is two cells wide, so the wall takes cell columns 8 and 9, and the gap is cell rows 6
    // and 7. Each of these rows touches a wall tile, which makes it class 1.
    for (int y = 0; y < 8; ++y)
        if (y != 3) tiles.push_back({4, y});
    PathWorldFixture f(16, 16, tiles);
    // The rectangles come first, because the sectors are formed from them.
    f.world->BuildAllRects();
    f.world->RebuildAllSectors();
    const CPathRectWorldMap view(f.world->GetIndex());
    const CMatVector2 from(2.5f, 2.5f), to(13.5f, 2.5f);
    CGdPathMachineRect machine(CGdPathGoalRect(view, from, to, 1, 0, nullptr), view);
    machine.Step();
    ASSERT_TRUE(machine.IsSucceeded());
    const auto& path = machine.GetPath();
    EXPECT_EQ(path.front(), view.GetRectAt(from));
    EXPECT_EQ(path.back(), view.GetRectAt(to));
    for (size_t i = 1; i < path.size(); ++i) {
        // Consecutive rectangles must be linked, so the path cannot jump across the wall.
        const auto& n = path[i - 1]->GetNeighbours();
        EXPECT_NE(std::find(n.begin(), n.end(), path[i]), n.end());
    }
    // The gap row next to the wall is class 1 only: class 3 finds no way.
    CGdPathMachineRect wide(CGdPathGoalRect(view, from, to, 3, 0, nullptr), view);
    wide.Step();
    EXPECT_TRUE(wide.IsFinished());
    EXPECT_FALSE(wide.IsSucceeded());
    // A start outside every rectangle ends at once.
    CGdPathMachineRect nowhere(CGdPathGoalRect(view, CMatVector2(9.0f, 3.0f), to, 1, 0, nullptr), view);
    // The point (9, 3) lies in the blocked tile (4, 1), so there is no rectangle to seed and
    // nothing is expanded.
    nowhere.Step();
    EXPECT_TRUE(nowhere.IsFinished());
    EXPECT_FALSE(nowhere.IsSucceeded());
    EXPECT_EQ(nowhere.GetTotalCost(), 0u);
}

// Every coarse search a scheduler runs on the generated maps, reduced to one number per map: success,
// total cost and each rectangle of each path; then again after blocking shapes were taken away and the
// rectangles around them cut anew. Pinned so that speed work on the searches keeps their paths.
TEST(PathMachine, ScheduledRectangleSearchesFindTheSamePathsAsBefore) {
    struct SCase {
        ETestPathMap kind;
        uint64_t fingerprint;
        uint64_t afterChanges;
    };
    for (const SCase c : {SCase{ETestPathMap::Cluttered, 4679406505886673868ull, 4775723889500606448ull},
                          SCase{ETestPathMap::Corridors, 13527246402220829501ull, 690217351890760969ull}}) {
        SCOPED_TRACE(int(c.kind));
        constexpr uint32_t kTiles = 96;
        const STestPathMap map = MakeTestPathMap(c.kind, kTiles);
        CGdPathManager& paths = CGdPathManager::Create(kTiles, kTiles, map.block);
        for (const STestPathShape& shape : map.shapes)
            paths.GetRectWorld().QueueBlocker(nullptr, shape.transform, map.meshes[shape.mesh]);
        paths.ApplyPendingBlocking(0);
        // One generator with a fixed seed serves both rounds, so the second round's points depend
        // on how many the first one drew. Changing the 300 below changes both pinned numbers.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> coordinate(1.0f, float(kTiles) * 1.4f - 1.0f);
        const auto searchAll = [&](int count) {
            std::vector<std::unique_ptr<CGdPathMachineRect>> plain;
            std::vector<std::unique_ptr<CGdPathMachineRectRange>> ranged;
            paths.GetScheduler().Update();
            for (int i = 0; i < count; ++i) {
                // Each coordinate is drawn in its own declarator, which fixes the order of the
                // draws. Drawn inside the call's argument list, their order would be unspecified.
                const float x0 = coordinate(random), z0 = coordinate(random), x1 = coordinate(random),
                            z1 = coordinate(random);
                const uint8_t cls = i % 3 == 0 ? 3 : 1;
                // Every fourth search is a ranged one and every third uses class 3, so both kinds
                // run with both classes. A round of 300 has 75 ranged and 225 plain searches.
                if (i % 4 == 0)
                    ranged.push_back(paths.CreateRectRangeMachine(x0, z0, x1, z1, 2.0f, 6.0f, cls, nullptr));
                else
                    plain.push_back(paths.CreateRectMachine(x0, z0, x1, z1, cls, nullptr));
            }
            while (!paths.GetScheduler().GetRunQueue().empty()) paths.GetScheduler().Update();
            uint64_t hash = 1469598103934665603ull;
            // Exclusive or, then multiply, wrapping at 64 bits: the result depends on the order of
            // the values, so the same rectangles in another order give another number.
            const auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
            const auto add = [&mix](const auto& machine) {
                mix(machine.IsSucceeded());
                mix(machine.GetTotalCost());
                // Each corner coordinate gets 16 bits, which is ample for this map. Corners are
                // used and not pointers, since those differ from run to run.
                for (const CPathRect* r : machine.GetPath())
                    mix(uint64_t(r->x0) | uint64_t(r->y0) << 16 | uint64_t(r->x1) << 32 |
                        uint64_t(r->y1) << 48);
            };
            size_t succeeded = 0;
            // The plain searches are mixed in before the ranged ones, whatever order they were
            // created in; the pinned numbers depend on this.
            for (const auto& m : plain) {
                add(*m);
                succeeded += m->IsSucceeded();
            }
            for (const auto& m : ranged) add(*m);
            // Guards against a fingerprint made mostly of failures: of 225 plain searches more
            // than 56 must succeed.
            EXPECT_GT(succeeded, plain.size() / 4);  // many ends lie on blocked cells
            return hash;
        };
        EXPECT_EQ(searchAll(300), c.fingerprint);
        // Links are dropped from and added to the rectangles that stay.
        for (size_t i = 0; i < map.shapes.size(); i += 3) {
            const STestPathShape& shape = map.shapes[i];
            paths.GetRectWorld().RemoveBlocker(nullptr, shape.transform, map.meshes[shape.mesh], true);
        }
        paths.GetRectWorld().ProcessPending();
        EXPECT_EQ(searchAll(200), c.afterChanges);
        // The next map creates its own manager. The machines are gone by now, as their owners are
        // local to searchAll, and paths must not be used after this.
        CGdPathManager::Destroy();
    }
}
