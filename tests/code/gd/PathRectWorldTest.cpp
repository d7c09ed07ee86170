#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "GeoRasterizer.h"
#include "PathTestKit.h"

namespace {
const std::vector<SRectBounds>& Expected4x4() {
    static const std::vector<SRectBounds> r = {{0, 0, 4, 3}, {0, 3, 1, 4}, {1, 3, 4, 4}};
    return r;
}
}  // namespace

// A long rectangle beside a row of small ones holds more links than fit inline: they move to the heap and
// keep the order they were added in through removals, and each carries its neighbour's centre and class.
TEST(PathRect, LinksKeepTheirOrderBeyondTheInlineOnesAndThroughRemovals) {
    CPathRect wide(0, 0, 64, 1, 3, 0);
    std::vector<std::unique_ptr<CPathRect>> row;
    for (uint16_t i = 0; i < 20; ++i)
        row.push_back(std::make_unique<CPathRect>(3 * i, 1, 3 * i + 3, 4, 1 + 2 * (i % 2), i + 1));
    for (const auto& r : row) wide.AddNeighbour(r.get());
    wide.AddNeighbour(row[4].get());  // listed already
    const auto order = [&wide] {
        std::vector<int> out;
        for (const SPathRectLink& link : wide.GetLinks()) {
            const CPathRect& r = *link.rect;
            EXPECT_EQ(link.centreX, (r.x0 + r.x1) / 2);
            EXPECT_EQ(link.centreY, (r.y0 + r.y1) / 2);
            EXPECT_EQ(link.cls, r.GetClass());
            out.push_back(int(r.GetSequence()) - 1);
        }
        return out;
    };
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[size_t(i)] = i;
    EXPECT_EQ(order(), expected);
    for (int gone : {19, 0, 9, 8}) {
        wide.RemoveNeighbour(row[size_t(gone)].get());
        expected.erase(std::find(expected.begin(), expected.end(), gone));
    }
    wide.RemoveNeighbour(row[0].get());  // not listed
    wide.AddNeighbour(row[0].get());
    expected.push_back(0);
    EXPECT_EQ(order(), expected);
    std::vector<CPathRect*> listed(wide.GetNeighbours().begin(), wide.GetNeighbours().end());
    ASSERT_EQ(listed.size(), 17u);
    EXPECT_EQ(listed.back(), row[0].get());

    CPathRect few(0, 0, 1, 1, 1, 99);  // inline only
    few.AddNeighbour(&wide);
    few.AddNeighbour(row[1].get());
    few.RemoveNeighbour(&wide);
    ASSERT_EQ(few.GetNeighbours().size(), 1u);
    EXPECT_EQ(few.GetNeighbours()[0], row[1].get());
}

TEST(PathRectWorld, BuildAllRectsCutsSquaresThenWidensOrLengthens) {
    {
        PathWorldFixture f(4, 4);
        f.world->BuildAllRects();
        EXPECT_EQ(f.Bounds(), Expected4x4());
    }
    {
        PathWorldFixture f(3, 3);
        f.world->BuildAllRects();
        f.world->RebuildAllSectors();
        EXPECT_EQ(f.Bounds(), (std::vector<SRectBounds>{{0, 0, 2, 2}, {2, 0, 3, 1}, {2, 1, 3, 3}, {0, 2, 1, 3},
                                                        {1, 2, 2, 3}}));
        ExpectRectMapConsistent(f);
        EXPECT_EQ(f.world->GetSectorManager().GetSectors().size(), 1u);
    }
    {
        PathWorldFixture f(64, 64);
        f.world->BuildAllRects();
        const std::vector<SRectBounds> bounds = f.Bounds();
        ASSERT_GE(bounds.size(), 2u);
        EXPECT_EQ(bounds[0], (SRectBounds{0, 0, 32, 32}));
        EXPECT_EQ(bounds[1], (SRectBounds{32, 0, 63, 33}));
        f.world->RebuildAllSectors();
        ExpectRectMapConsistent(f);
    }
    {
        // A column that qualifies at an x with (x AND 2k) = 0 ends the widening untaken.
        PathWorldFixture f(6, 6);
        f.grid.Set(3, 3, 0);
        f.world->BuildAllRects();
        const std::vector<SRectBounds> bounds = f.Bounds();
        ASSERT_GE(bounds.size(), 2u);
        EXPECT_EQ(bounds[0], (SRectBounds{0, 0, 2, 2}));
        EXPECT_EQ(bounds[1], (SRectBounds{2, 0, 6, 3}));
    }
}

TEST(PathRectWorld, RectanglesIndexAndSectorsStayConsistentOnAssortedGrids) {
    struct SCase {
        uint16_t w, h;
        int blockedPercent;
    };
    for (const SCase c : {SCase{3, 3, 0}, SCase{4, 4, 0}, SCase{20, 6, 15}, SCase{6, 40, 25}, SCase{64, 64, 0},
                          SCase{100, 38, 10}, SCase{130, 70, 30}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<std::pair<int, int>> tiles;
        std::mt19937 random(c.w * 1000u + c.h);
        for (int y = 0; y < c.h / 2; ++y)
            for (int x = 0; x < c.w / 2; ++x)
                if (int(random() % 100) < c.blockedPercent) tiles.push_back({x, y});
        PathWorldFixture f(c.w, c.h, tiles);
        ExpectLabelsConsistent(f.grid);
        f.world->BuildAllRects();
        f.world->RebuildAllSectors();
        ExpectRectMapConsistent(f);
        f.world->RebuildAll();
        ExpectRectMapConsistent(f);
    }
}

// The owner table of a new world is not filled on creation: a world built where another one stood (its
// memory reused) cuts the same rectangles and sectors as the first build of the same map.
TEST(PathRectWorld, AWorldBuiltWhereAnotherStoodCutsTheSameRectanglesAndSectors) {
    auto tiles = [](uint32_t seed, int percent) {
        std::vector<std::pair<int, int>> blocked;
        std::mt19937 random(seed);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (int(random() % 100) < percent) blocked.push_back({x, y});
        return blocked;
    };
    auto build = [](const std::vector<std::pair<int, int>>& blocked) {
        auto f = std::make_unique<PathWorldFixture>(128, 128, blocked);
        f->world->RebuildAll();
        return f;
    };
    const auto map = tiles(3, 20);
    std::vector<SRectBounds> bounds;
    size_t sectors = 0;
    {
        const auto f = build(map);
        bounds = f->Bounds();
        sectors = f->world->GetSectorManager().GetSectors().size();
    }
    for (uint32_t other : {4u, 5u}) {
        build(tiles(other, 35)).reset();
        const auto f = build(map);
        EXPECT_EQ(f->Bounds(), bounds);
        EXPECT_EQ(f->world->GetSectorManager().GetSectors().size(), sectors);
        ExpectRectMapConsistent(*f);
    }
}

TEST(PathRectWorld, BlockedTilesGiveBlockedCellsRingedByBesideCells) {
    PathWorldFixture f(8, 6, {{1, 1}});
    EXPECT_EQ(f.Classes(),
              "33333333\n"
              "31111333\n"
              "31001333\n"
              "31001333\n"
              "31111333\n"
              "33333333\n");
}

TEST(PathRectWorld, PointLookupsClampAtTheFarEdgeAndTreatSectorlessPointsAlike) {
    PathWorldFixture f(8, 8, {{2, 2}});
    f.world->BuildAllRects();
    f.world->RebuildAllSectors();
    const CPathRect* lastColumn = f.world->GetRectAt(CMatVector2(7.5f, 0.5f));
    ASSERT_NE(lastColumn, nullptr);
    EXPECT_EQ(f.world->GetRectAt(CMatVector2(8.0f, 0.5f)), lastColumn);
    EXPECT_EQ(f.world->GetRectAt(CMatVector2(500.0f, 0.5f)), lastColumn);
    EXPECT_EQ(f.SectorAt(8.0f, 0.5f), lastColumn->GetSector());
    // The view has no upper limiting.
    CPathRectWorldMap view(f.world->GetIndex());
    EXPECT_EQ(view.GetRectAt(CMatVector2(7.5f, 0.5f)), lastColumn);
    EXPECT_EQ(view.GetRectAt(CMatVector2(8.0f, 0.5f)), nullptr);

    EXPECT_EQ(f.SectorAt(4.5f, 4.5f), nullptr);  // blocked tile (2, 2)
    EXPECT_EQ(f.SectorAt(5.5f, 5.5f), nullptr);
    EXPECT_TRUE(f.world->IsSameSector(CMatVector2(4.5f, 4.5f), CMatVector2(5.5f, 5.5f)));
    EXPECT_FALSE(f.world->IsSameSector(CMatVector2(4.5f, 4.5f), CMatVector2(0.5f, 0.5f)));
    EXPECT_TRUE(f.world->IsSameSector(CMatVector2(0.5f, 0.5f), CMatVector2(7.5f, 7.5f)));
    EXPECT_EQ(f.world->GetRectAt(CMatVector2(-3.0f, 0.5f)), nullptr);
}

TEST(PathRectWorld, AWallSplitsASectorIntoFreshOnesAndItsRemovalMergesThemIntoTheLarger) {
    // 24 × 16 cells; a wall across column 8..9 cuts the map into a smaller west and a larger east part.
    PathWorldFixture f(24, 16);
    f.world->ApplyQueuedBlockers(false);
    CPathSector* before = f.SectorAt(1.5f, 1.5f);
    ASSERT_NE(before, nullptr);
    const uint32_t oldNumber = before->GetNumber();

    const CGeoMesh wall = CellBoxMesh(2, 16);
    f.world->AddBlocker(FakeEntity(1), AtCell(8, 0), wall, false, true);
    ExpectLabelsConsistent(f.grid);
    ExpectRectMapConsistent(f);
    CPathSector* west = f.SectorAt(1.5f, 1.5f);
    CPathSector* east = f.SectorAt(20.5f, 1.5f);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_NE(west, east);
    EXPECT_NE(west->GetNumber(), oldNumber);
    EXPECT_NE(east->GetNumber(), oldNumber);
    EXPECT_LT(west->GetMembers().size(), east->GetMembers().size());
    const uint32_t eastNumber = east->GetNumber();

    f.world->RemoveBlocker(FakeEntity(1), AtCell(8, 0), wall, true);
    ExpectLabelsConsistent(f.grid);
    ExpectRectMapConsistent(f);
    EXPECT_EQ(f.SectorAt(1.5f, 1.5f), f.SectorAt(20.5f, 1.5f));
    EXPECT_EQ(f.SectorAt(1.5f, 1.5f)->GetNumber(), eastNumber);
    EXPECT_EQ(f.world->GetBlockers().GetCount(), 0u);
}

TEST(PathRectWorld, NoSplitKeepsOneSectorAcrossACuttingWall) {
    PathWorldFixture f(24, 16);
    f.world->ApplyQueuedBlockers(false);
    f.world->AddBlocker(FakeEntity(1), AtCell(8, 0), CellBoxMesh(2, 16), true, true);
    EXPECT_EQ(f.grid.Get(8, 5), 0);
    EXPECT_NE(f.SectorAt(1.5f, 1.5f), nullptr);
    EXPECT_EQ(f.SectorAt(1.5f, 1.5f), f.SectorAt(20.5f, 1.5f));
}

TEST(PathRectWorld, WithoutLocalRebuildOnlyTheGridChanges) {
    PathWorldFixture f(24, 16);
    f.world->ApplyQueuedBlockers(false);
    const std::vector<SRectBounds> bounds = f.Bounds();
    CPathSector* sector = f.SectorAt(1.5f, 1.5f);
    const CGeoMesh wall = CellBoxMesh(2, 16);
    f.world->AddBlocker(FakeEntity(1), AtCell(8, 0), wall, false, false);
    EXPECT_EQ(f.grid.Get(8, 5), 0);
    EXPECT_EQ(f.grid.Get(7, 5), 1);
    ExpectLabelsConsistent(f.grid);
    EXPECT_EQ(f.Bounds(), bounds);
    EXPECT_EQ(f.SectorAt(1.5f, 1.5f), sector);
    EXPECT_EQ(f.SectorAt(20.5f, 1.5f), sector);
    // A full rebuild then sees the wall.
    f.world->RebuildAll();
    ExpectRectMapConsistent(f);
    EXPECT_NE(f.SectorAt(1.5f, 1.5f), f.SectorAt(20.5f, 1.5f));
}

TEST(PathRectWorld, RemovingOneOfTwoOverlappingBlockersKeepsTheSharedCells) {
    PathWorldFixture f(20, 20);
    f.world->ApplyQueuedBlockers(false);
    const CGeoMesh box = CellBoxMesh(4, 4);
    f.world->AddBlocker(FakeEntity(1), AtCell(4, 4), box, false, true);
    f.world->AddBlocker(FakeEntity(2), AtCell(6, 6), box, false, true);
    f.world->RemoveBlocker(FakeEntity(1), AtCell(4, 4), box, true);
    EXPECT_EQ(f.grid.Get(6, 6), 0);
    EXPECT_EQ(f.grid.Get(7, 7), 0);
    EXPECT_EQ(f.grid.Get(5, 5), 1);
    EXPECT_EQ(f.grid.Get(4, 4), 3);
    ExpectLabelsConsistent(f.grid);
    ExpectRectMapConsistent(f);
    EXPECT_EQ(f.world->GetBlockers().GetCount(), 1u);
    // Removing for an entity without blockers changes no blocker and keeps the map right.
    f.world->RemoveBlocker(FakeEntity(3), AtCell(6, 6), box, true);
    EXPECT_EQ(f.world->GetBlockers().GetCount(), 1u);
    EXPECT_EQ(f.grid.Get(6, 6), 0);
    ExpectRectMapConsistent(f);
}

TEST(PathRectWorld, ChangesAtTheGridBorderKeepTheLabelsRight) {
    // Blockers touching every side and corner, added and removed with and without local rebuilds.
    PathWorldFixture f(16, 12, {{0, 5}});
    f.world->ApplyQueuedBlockers(false);
    const CGeoMesh box = CellBoxMesh(2, 2);
    const std::vector<std::pair<float, float>> places = {{0, 0}, {14, 0}, {0, 10}, {14, 10}, {7, 0}, {0, 5},
                                                         {14, 5}, {7, 10}, {-1, 4}, {15, 3}};
    int n = 0;
    for (auto [x, y] : places) {
        f.world->AddBlocker(FakeEntity(n), AtCell(x, y), box, false, n % 2 == 0);
        ExpectLabelsConsistent(f.grid);
        ++n;
    }
    f.world->RebuildAll();
    ExpectRectMapConsistent(f);
    n = 0;
    for (auto [x, y] : places) {
        f.world->RemoveBlocker(FakeEntity(n), AtCell(x, y), box, true);
        ExpectLabelsConsistent(f.grid);
        ++n;
    }
    ExpectRectMapConsistent(f);
    EXPECT_EQ(f.grid.Get(0, 0), 3);
    EXPECT_EQ(f.grid.Get(15, 11), 3);
}

TEST(PathRectWorld, QueuedShapesWaitUntilAppliedAndUnqueueDropsTheEntitysFirst) {
    PathWorldFixture f(20, 20);
    const CGeoMesh a = CellBoxMesh(2, 2), b = CellBoxMesh(3, 3);
    f.world->QueueBlocker(FakeEntity(1), AtCell(2, 2), a);
    f.world->QueueBlocker(FakeEntity(2), AtCell(10, 10), a);
    f.world->QueueBlocker(FakeEntity(1), AtCell(14, 2), b);
    EXPECT_EQ(f.grid.Get(2, 2), 3);
    f.world->UnqueueBlocker(FakeEntity(1));
    ASSERT_EQ(f.world->GetQueue().size(), 2u);
    EXPECT_EQ(f.world->GetQueue()[0].entity, FakeEntity(2));
    EXPECT_EQ(f.world->GetQueue()[1].shape, &b);

    // Applied one by one over existing rectangles, the shapes give the same grid.
    PathWorldFixture g(20, 20);
    g.world->ApplyQueuedBlockers(false);
    for (const CPathBlockerRequest& r : f.world->GetQueue()) g.world->QueueBlocker(r.entity, r.transform, *r.shape);
    f.world->ApplyQueuedBlockers(false);
    g.world->ApplyQueuedBlockers(true);
    EXPECT_TRUE(f.world->GetQueue().empty());
    for (PathWorldFixture* w : {&f, &g}) {
        EXPECT_EQ(w->grid.Get(2, 2), 3);
        EXPECT_EQ(w->grid.Get(10, 10), 0);
        EXPECT_EQ(w->grid.Get(16, 4), 0);
        EXPECT_EQ(w->world->GetBlockers().GetCount(), 2u);
        ExpectRectMapConsistent(*w);
    }
    EXPECT_EQ(f.Classes(), g.Classes());
    // Applying again with rectangles present replaces them instead of overlapping them.
    f.world->ApplyQueuedBlockers(false);
    ExpectRectMapConsistent(f);
}

TEST(PathRectWorld, ShapeTestsDilateByThreeCellsAndFootprintsShiftTheirSpans) {
    PathWorldFixture f(30, 30);
    f.world->ApplyQueuedBlockers(false);
    f.world->AddBlocker(FakeEntity(1), AtCell(10, 10), CellBoxMesh(2, 2), false, true);
    const CGeoMesh shape = CellBoxMesh(3, 3);
    struct SCase {
        float x, y;
        bool plain, withMargin;
    };
    for (const SCase c : {SCase{14, 10, true, false}, SCase{15, 10, true, true}, SCase{9, 9, false, false},
                          SCase{4, 4, true, true}, SCase{2, 20, true, false}, SCase{3, 20, true, true},
                          SCase{27, 27, true, false}, SCase{28, 5, true, false}, SCase{14, 14, true, false},
                          SCase{15, 15, true, true}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(f.world->IsShapeFree(AtCell(c.x, c.y), shape, false), c.plain);
        EXPECT_EQ(f.world->IsShapeFree(AtCell(c.x, c.y), shape, true), c.withMargin);
    }
    // The rasteriser clips at the grid's edge: a shape wholly beyond it covers no cell and is free.
    EXPECT_TRUE(f.world->IsShapeFree(AtCell(100, 100), shape, false));
    EXPECT_TRUE(f.world->IsShapeFree(AtCell(100, 100), shape, true));

    const std::vector<SGeoSpan> spans = {{0, 0, 2}, {1, 0, 2}};
    EXPECT_TRUE(f.world->IsFootprintFree({}, 500, 500));
    EXPECT_TRUE(f.world->IsFootprintFree(spans, 8, 8));
    EXPECT_FALSE(f.world->IsFootprintFree(spans, 9, 9));
    EXPECT_FALSE(f.world->IsFootprintFree(spans, 29, 0));
    EXPECT_TRUE(f.world->IsFootprintFree(spans, 27, 28));
    EXPECT_FALSE(f.world->IsFootprintFree(spans, -1, 0));
    EXPECT_EQ(f.world->GetClassAtCell(10, 10), 0);
    EXPECT_EQ(f.world->GetClassAtCell(9, 9), 1);
    EXPECT_EQ(f.world->GetClassAt(CMatVector2(9.9f, 9.9f)), 1);
    EXPECT_EQ(f.world->GetClassAt(CMatVector2(-0.5f, 3.0f)), 0);
    EXPECT_EQ(f.world->GetClassAtCell(uint32_t(-1), 3), 0);
    EXPECT_FALSE(f.world->IsInside(CMatVector2(30.0f, 1.0f)));
    EXPECT_TRUE(f.world->IsInside(CMatVector2(29.9f, 1.0f)));
}

TEST(PathRectWorld, RefreshRegionFromTheBlockGridAloneClearsShapesAndOtherwiseRedrawsThem) {
    PathWorldFixture f(20, 20);
    f.world->ApplyQueuedBlockers(false);
    const CGeoMesh big = CellBoxMesh(3, 3), small = CellBoxMesh(1, 1);
    f.world->AddBlocker(FakeEntity(1), AtCell(8, 8), big, false, false);
    const std::string withShape = f.Classes();
    const std::vector<SRectBounds> bounds = f.Bounds();
    f.block.Set(0, 0, true);
    f.world->RefreshRegion(SPathTileRegion{0, 0, 6, 6}, true);
    EXPECT_EQ(f.grid.Get(9, 9), 3);
    EXPECT_EQ(f.grid.Get(0, 0), 0);
    EXPECT_EQ(f.grid.Get(2, 2), 1);
    ExpectLabelsConsistent(f.grid);
    f.world->RefreshRegion(SPathTileRegion{0, 0, 6, 6}, false);
    EXPECT_EQ(f.grid.Get(9, 9), 0);
    f.block.Set(0, 0, false);
    f.world->RefreshRegion(SPathTileRegion{0, 0, 0, 0}, false);
    EXPECT_EQ(f.Classes(), withShape);
    EXPECT_EQ(f.Bounds(), bounds);  // never touches rectangles
    // A shape starting in the second cell of the region's last tile column is drawn again too.
    f.world->AddBlocker(FakeEntity(2), AtCell(13, 1), small, false, false);
    f.world->RefreshRegion(SPathTileRegion{5, 0, 6, 1}, false);
    EXPECT_EQ(f.grid.Get(13, 1), 0);
}

TEST(PathRectWorld, AShapeThatCutsNothingKeepsTheSectorWholeUnderTheNextNumber) {
    PathWorldFixture f(24, 16);
    f.world->ApplyQueuedBlockers(false);
    const CPathSector* sector = f.SectorAt(1.5f, 1.5f);
    const uint32_t number = sector->GetNumber();
    const CGeoMesh box = CellBoxMesh(3, 3);
    // The dissolved sector is flooded again from its first rectangle: one sector, the next number, and no
    // number spent on the new rectangles.
    f.world->AddBlocker(FakeEntity(1), AtCell(10, 6), box, false, true);
    ExpectRectMapConsistent(f);
    EXPECT_EQ(f.world->GetSectorManager().GetSectors().size(), 1u);
    EXPECT_EQ(f.SectorAt(1.5f, 1.5f)->GetNumber(), number + 1);
    // A wall cuts it in two: the two floods take the two numbers after it.
    f.world->AddBlocker(FakeEntity(2), AtCell(0, 8), CellBoxMesh(24, 1), false, true);
    ExpectRectMapConsistent(f);
    ASSERT_EQ(f.world->GetSectorManager().GetSectors().size(), 2u);
    const uint32_t north = f.SectorAt(1.5f, 1.5f)->GetNumber(), south = f.SectorAt(1.5f, 14.5f)->GetNumber();
    EXPECT_EQ(std::min(north, south), number + 2);
    EXPECT_EQ(std::max(north, south), number + 3);
    // A shape across the border of two sectors dissolves both; they stay apart.
    f.world->AddBlocker(FakeEntity(3), AtCell(4, 7), box, false, true);
    ExpectRectMapConsistent(f);
    EXPECT_EQ(f.world->GetSectorManager().GetSectors().size(), 2u);
    EXPECT_NE(f.SectorAt(1.5f, 1.5f), f.SectorAt(1.5f, 14.5f));
}

namespace {
// FNV-1a over everything the searches read of a rectangle world: the classes of the fine grid, the
// rectangles in creation order with their class, sector and links in their order, the index's listing, and
// the sectors in their list with their members in member order. Sequence and sector numbers are taken
// relative to the first ones, so that the digest does not depend on what the process built before.
class CWorldDigest {
public:
    explicit CWorldDigest(const PathWorldFixture& f) {
        const std::vector<CPathRect*> rects = f.Rects();
        const uint64_t firstSequence = rects.empty() ? 0 : rects.front()->GetSequence();
        uint32_t firstSector = ~0u;
        for (const CPathSector* s : f.world->GetSectorManager().GetSectors())
            firstSector = std::min(firstSector, s->GetNumber());
        auto seq = [&](const CPathRect* r) { return r->GetSequence() - firstSequence; };
        for (uint32_t y = 0; y < f.grid.GetHeight(); ++y)
            for (uint32_t x = 0; x < f.grid.GetWidth(); ++x) Add(f.grid.Get(x, y));
        for (const CPathRect* r : rects) {
            Add(r->x0), Add(r->y0), Add(r->x1), Add(r->y1), Add(r->GetClass());
            Add(r->GetSector() ? r->GetSector()->GetNumber() - firstSector : ~0u);
            Add(r->GetNeighbours().size());
            for (const CPathRect* n : r->GetNeighbours()) Add(seq(n));
        }
        std::vector<CPathRect*> listed;
        f.world->GetIndex().CollectAll(listed);
        for (const CPathRect* r : listed) Add(seq(r));
        for (const CPathSector* s : f.world->GetSectorManager().GetSectors()) {
            Add(s->GetNumber() - firstSector);
            Add(s->GetMembers().size());
            for (const CPathRect* r : s->GetMembers()) Add(seq(r));
        }
        rectCount = rects.size();
        sectorCount = f.world->GetSectorManager().GetSectors().size();
    }
    uint64_t hash = 1469598103934665603ull;
    size_t rectCount = 0, sectorCount = 0;

private:
    void Add(uint64_t value) {
        for (int i = 0; i < 8; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
};

// The blocked tiles of a 512 × 512 map: round patches of several sizes, walls with gaps, and scattered
// single tiles, from a fixed seed.
std::vector<std::pair<int, int>> BlockedMap512() {
    std::mt19937 random(512);
    std::vector<uint8_t> blocked(512 * 512, 0);
    for (int patch = 0; patch < 400; ++patch) {
        const int cx = int(random() % 512), cy = int(random() % 512), radius = 1 + int(random() % 12);
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < 512 && y < 512 &&
                    (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    blocked[size_t(y) * 512 + size_t(x)] = 1;
    }
    for (int wall = 0; wall < 12; ++wall) {
        const int at = 20 + int(random() % 470), from = int(random() % 256),
                  to = from + 100 + int(random() % 150);
        for (int k = from; k < std::min(to, 512); ++k)
            if (k % 37 != 0)
                blocked[wall % 2 ? size_t(k) * 512 + size_t(at) : size_t(at) * 512 + size_t(k)] = 1;
    }
    for (int single = 0; single < 3000; ++single) blocked[random() % (512 * 512)] = 1;
    std::vector<std::pair<int, int>> tiles;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (blocked[size_t(y) * 512 + size_t(x)]) tiles.push_back({x, y});
    return tiles;
}
}  // namespace

// The rectangles, links, index order and sectors of a 512 × 512 map with blocked areas are those the
// first build of the rectangle world cut (its digest), after the whole build and after local rebuilds
// around shapes added and removed; speeding the build up must not change any of them.
TEST(PathRectWorld, ALargeBlockedMapCutsTheRectanglesAndSectorsOfTheFirstBuild) {
    PathWorldFixture f(1024, 1024, BlockedMap512());
    const CGeoMesh shape = CellBoxMesh(9, 5);
    for (int k = 0; k < 6; ++k)
        f.world->QueueBlocker(FakeEntity(k), AtCell(100.0f + 130.0f * k, 40.0f + 150.0f * k), shape);
    f.world->ApplyQueuedBlockers(false);
    const CWorldDigest built(f);
    f.world->AddBlocker(FakeEntity(10), AtCell(500, 501), CellBoxMesh(40, 3), false, true);
    f.world->AddBlocker(FakeEntity(11), AtCell(17, 900), CellBoxMesh(6, 60), true, true);
    f.world->RemoveBlocker(FakeEntity(2), AtCell(360, 340), shape, true);
    const CWorldDigest changed(f);
    EXPECT_EQ(built.rectCount, 78793u);
    EXPECT_EQ(built.sectorCount, 12u);
    EXPECT_EQ(built.hash, 4570613486334358917ull);
    EXPECT_EQ(changed.rectCount, 78908u);
    EXPECT_EQ(changed.sectorCount, 12u);
    EXPECT_EQ(changed.hash, 7510509956839534685ull);
}
