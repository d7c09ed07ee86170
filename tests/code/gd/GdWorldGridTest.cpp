/*
 * Checks how edits to the cells of a world reach what depends on them: merged blocking, height
 * fields, flying heights, placed entities, water, grass, and the messages to listeners and the
 * path manager. A world test builds a fixture and either calls the world directly or takes a
 * CGdWorldGrid from GetGridAccess, edits through it and passes it to Commit, which sends the
 * collected rectangle on. The recorders only append, so a step that is compared with a complete
 * record must be preceded by clearing it. The last two tests exercise the bit grid and the
 * two-dimensional array alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "EdBitGrid.h"
#include "GdGrass.h"
#include "GdWaterRegistry.h"
#include "GdWorldGrid.h"
#include "GdWorldTestKit.h"
#include "GeoHeightField.h"
#include "GeoMesh.h"
#include "TplArray2D.h"

namespace {
using Blocking = RecordingPathManager::SBlocking;

// Turns notifications into lines of text, so that one string comparison checks kind, arguments and
// order together. Rectangles are written as x0,z0,x1,z1.
class RecordingGridListener : public CGdWorldListener {
public:
    void OnGridChanged(CGdWorld*, const SGdCellRect& rect, uint32_t typesChanged) override {
        log.push_back("grid " + std::to_string(rect.x0) + "," + std::to_string(rect.z0) + "," +
                      std::to_string(rect.x1) + "," + std::to_string(rect.z1) + " types " +
                      std::to_string(typesChanged));
    }
    void OnWorldFlagsChanged(CGdWorld*, uint32_t column, uint32_t row, uint32_t set, uint8_t bits) override {
        log.push_back("flags " + std::to_string(column) + "," + std::to_string(row) + " set " +
                      std::to_string(set) + " bits " + std::to_string(bits));
    }
    WorldLog log;
};

// A world of 64 × 64 cells with a recording listener and texture slot 5 blocking.
struct WorldGridFixture {
    // The world exists before the state is set, and the record of blocking is cleared last so that
    // a test starts without the calls made during set-up. The listener's log is not cleared: tests
    // look at its last line or clear it themselves.
    explicit WorldGridFixture(uint32_t state = CGdIdAdministration::STATE_READY)
        : world(game.NewWorld(64, 64)) {
        game.Admin().SetState(state);
        world.AddListener(&listener, "test");
        world.SetTerrainTexture(5, {"cliff", 1});
        game.paths.blocking.clear();
    }
    // All cells go through one access and one commit, so they share one rectangle: cells (3, 4)
    // and (5, 4) give 3,4,6,5, which also spans the untouched cell (4, 4).
    void Paint(std::initializer_list<CMatVector2> cells, uint8_t type) {
        CGdWorldGrid grid;
        world.GetGridAccess(grid);
        for (const CMatVector2& cell : cells) grid.SetType(cell, type);
        world.Commit(grid);
    }
    // Declared first: the world tells its listeners of its end when the game data go.
    RecordingGridListener listener;
    // Must stand before the world reference, because members are initialised in declaration order
    // and the reference binds to a world this object creates.
    WorldGameData game;
    CGdWorld& world;
};

// A flat quad at height 0, made of two triangles that share the diagonal from the first to the
// third corner.
CGeoMesh Square(float x0, float z0, float x1, float z1) {
    CGeoMesh mesh;
    mesh.GetVertices() = {{x0, 0, z0, 1}, {x1, 0, z0, 1}, {x1, 0, z1, 1}, {x0, 0, z1, 1}};
    mesh.GetIndices() = {0, 1, 2, 0, 2, 3};
    return mesh;
}
}  // namespace

TEST(GdWorldGrid, PaintedTypesBlockAfterCommit) {
    WorldGridFixture f;
    // The point (3.7, 4.2) is truncated to the cell (3, 4). The cell between the two painted ones
    // lies inside the rectangle but must stay free.
    f.Paint({{3.7f, 4.2f}, {5, 4}}, 5);
    EXPECT_TRUE(f.world.GetBlockMerged().Get(3, 4));
    EXPECT_TRUE(f.world.GetBlockMerged().Get(5, 4));
    EXPECT_FALSE(f.world.GetBlockMerged().Get(4, 4));
    // The dirty rectangle goes to the path manager as it is, its exclusive ends included.
    EXPECT_EQ(f.game.paths.blocking, (std::vector<Blocking>{{{3, 4, 6, 5}, 0}}));
    EXPECT_EQ(f.listener.log.back(), "grid 3,4,6,5 types 1");

    f.game.paths.blocking.clear();
    f.Paint({{3, 4}, {5, 4}}, 0);
    EXPECT_FALSE(f.world.GetBlockMerged().Get(3, 4));
    // The second value is 0 whether a commit blocks cells or frees them. The calls that set flags
    // on a single cell pass 1 when it becomes blocked.
    EXPECT_EQ(f.game.paths.blocking, (std::vector<Blocking>{{{3, 4, 6, 5}, 0}}));

    // Nothing changes blocking: the path manager hears nothing; the edge cell's rectangle stays on the grid.
    f.game.paths.blocking.clear();
    f.Paint({{7, 7}}, 2);
    EXPECT_TRUE(f.game.paths.blocking.empty());
    // The exclusive end would be 64, one past the last cell. It is held at 63, so start and end of
    // the rectangle coincide.
    f.Paint({{63, 63}}, 5);
    EXPECT_EQ(f.game.paths.blocking, (std::vector<Blocking>{{{63, 63, 63, 63}, 0}}));
}

TEST(GdWorldGrid, HeightCommitsRebuildThePyramidAndPlaceEntitiesAgain) {
    for (uint32_t state :
         {uint32_t(CGdIdAdministration::STATE_READY), uint32_t(CGdIdAdministration::STATE_EDITOR)}) {
        SCOPED_TRACE(state);
        WorldGridFixture f(state);
        WorldLog placed;
        // World positions are cells times 1.4. The first entity stands at grid point (20, 20),
        // inside the edited rectangle, and the second at (50, 50), far outside it, so the commit
        // must place the first one alone.
        TestPlaced& near = f.game.NewPlaced(CGdEntity::CATEGORY_FIGURE, {20 * 1.4f, 0, 20 * 1.4f});
        TestPlaced& far = f.game.NewPlaced(CGdEntity::CATEGORY_FIGURE, {50 * 1.4f, 0, 50 * 1.4f});
        near.log = &placed;
        far.log = &placed;

        CGdWorldGrid grid;
        f.world.GetGridAccess(grid);
        grid.SetHeight({20, 20}, 30.0f);
        // Column 21.9 is truncated to 21, and the exclusive ends then make the rectangle
        // 20,20,22,21.
        grid.SetHeight({21.9f, 20}, 30.0f);
        EXPECT_EQ(grid.GetRect(), (SGdCellRect{20, 20, 22, 21}));
        f.world.Commit(grid);
        EXPECT_EQ(f.world.GetHeightField().GetMaxHeight(), 30.0f);
        EXPECT_EQ(placed, (WorldLog{"place " + std::to_string(near.GetID())}));
        EXPECT_EQ(f.listener.log.back(), "grid 20,20,22,21 types 0");
        EXPECT_TRUE(f.game.paths.blocking.empty());
        // Outside the editor the flying heights follow up to 10 cells around the rectangle.
        const bool follows = state != CGdIdAdministration::STATE_EDITOR;
        const CGeoHeightField& flying = f.world.GetAviaticHeightField();
        // Ten cells around 20,20,22,21 reach up to the exclusive ends 32 and 31. Sample (31, 30)
        // is therefore the last one recomputed, while column 32 and row 31 keep their 0. In the
        // editor state the whole flying field keeps it.
        EXPECT_EQ(flying.GetSample(20, 20) > 0.0f, follows);
        EXPECT_EQ(flying.GetSample(31, 30) > 0.0f, follows);
        EXPECT_EQ(flying.GetSample(32, 20), 0.0f);
        EXPECT_EQ(flying.GetSample(20, 31), 0.0f);
    }
}

TEST(GdWorldGrid, TypesAndHeightsInOneCommitAreBothBroughtUpToDate) {
    WorldGridFixture f(CGdIdAdministration::STATE_EDITOR);
    WorldLog placed;
    TestPlaced& entity = f.game.NewPlaced(CGdEntity::CATEGORY_FIGURE, {10 * 1.4f, 0, 10 * 1.4f});
    entity.log = &placed;
    CGdWorldGrid grid;
    f.world.GetGridAccess(grid);
    grid.SetType({10, 10}, 5);
    grid.SetHeight({10, 10}, 12.0f);
    f.world.Commit(grid);
    EXPECT_TRUE(f.world.GetBlockMerged().Get(10, 10));
    EXPECT_EQ(f.world.GetHeightField().GetMaxHeight(), 12.0f);
    // The commit carries two kinds of change, yet the entity is placed once, not once for the type
    // and again for the height.
    EXPECT_EQ(placed.size(), 1u);
    EXPECT_EQ(f.listener.log.back(), "grid 10,10,11,11 types 1");
}

TEST(GdWorldGrid, FlagsAndWaterCellsKeepBlockingInStep) {
    WorldGridFixture f;
    CGdWorld& w = f.world;
    w.SetWorldFlags({4, 5}, CGdWorld::FLAG_BLOCK);
    EXPECT_TRUE(w.GetBlockMerged().Get(4, 5));
    EXPECT_EQ(f.listener.log.back(), "flags 4,5 set 1 bits 4");
    // A change of flags on one cell passes that cell as both start and end, unlike a commit, whose
    // ends are exclusive. The 1 says that the cell became blocked; clearing the flag sends the
    // same rectangle with 0.
    EXPECT_EQ(f.game.paths.blocking.back(), (Blocking{{4, 5, 4, 5}, 1}));

    w.ClearWorldFlags({4, 5}, CGdWorld::FLAG_BLOCK);
    EXPECT_FALSE(w.GetBlockMerged().Get(4, 5));
    EXPECT_EQ(f.listener.log.back(), "flags 4,5 set 0 bits 4");
    EXPECT_EQ(f.game.paths.blocking.back(), (Blocking{{4, 5, 4, 5}, 0}));

    // A cell blocked by its type stays blocked when the painted block goes.
    f.Paint({{6, 6}}, 5);
    w.SetWorldFlags({6, 6}, CGdWorld::FLAG_BLOCK);
    // Cleared after the flag is set, so that the record judges the clearing alone. The merged bit
    // does not change there, and without a change nothing is sent.
    f.game.paths.blocking.clear();
    w.ClearWorldFlags({6, 6}, CGdWorld::FLAG_BLOCK);
    EXPECT_TRUE(w.GetBlockMerged().Get(6, 6));
    EXPECT_TRUE(f.game.paths.blocking.empty());

    // Water alone neither blocks nor tells the listeners; clearing it clears the cell's water id.
    f.listener.log.clear();
    // The id is put in by hand because there must be something for ClearWorldFlags to reset below.
    w.GetWaterRegistry().SetCell(8, 8, 9);
    w.SetWorldFlags({8, 8}, CGdWorld::FLAG_WATER);
    EXPECT_FALSE(w.GetBlockMerged().Get(8, 8));
    EXPECT_TRUE(f.listener.log.empty());
    w.ClearWorldFlags({8, 8}, CGdWorld::FLAG_WATER);
    EXPECT_EQ(w.GetWaterRegistry().GetCell(8, 8), 0);

    // Deep water blocks, shallow water does not; the surface level goes to the cell's four corners.
    f.game.paths.blocking.clear();
    // The third argument chooses the depth: 0 gives deep water and 1, further down, shallow water.
    // The last argument is the id stored in the water registry.
    w.SetWaterCell({10, 11}, 2.5f, 0, 33);
    EXPECT_EQ(w.GetWorldFlags().Get(10, 11), CGdWorld::FLAG_WATER | CGdWorld::FLAG_DEEP_WATER);
    EXPECT_TRUE(w.GetBlockMerged().Get(10, 11));
    EXPECT_EQ(f.game.paths.blocking, (std::vector<Blocking>{{{10, 11, 11, 12}, 1}}));
    // The corners of cell (10, 11) are the samples in columns 10 and 11 and rows 11 and 12.
    for (auto [c, r] : {std::pair{10u, 11u}, {11u, 11u}, {10u, 12u}, {11u, 12u}}) {
        EXPECT_EQ(w.GetWaterLevel().GetSample(c, r), 2.5f);
    }
    EXPECT_EQ(w.GetWaterRegistry().GetCell(10, 11), 33);
    w.SetWaterCell({12, 11}, 2.5f, 1, 33);
    EXPECT_EQ(w.GetWorldFlags().Get(12, 11), CGdWorld::FLAG_WATER);
    EXPECT_FALSE(w.GetBlockMerged().Get(12, 11));
    // The last cell's rectangle stays on the grid; its corners wrap.
    f.game.paths.blocking.clear();
    // The far corner of this cell would be sample (64, 64). It wraps to (0, 0), which is why the
    // level is looked up there.
    w.SetWaterCell({63, 63}, 1.0f, 0, 2);
    EXPECT_EQ(f.game.paths.blocking, (std::vector<Blocking>{{{63, 63, 63, 63}, 1}}));
    EXPECT_EQ(w.GetWaterLevel().GetSample(0, 0), 1.0f);

    // Recomputing the merged grid tells the path manager of the whole map.
    w.RecomputeBlockMerged();
    EXPECT_TRUE(w.GetBlockMerged().Get(6, 6));
    EXPECT_TRUE(w.GetBlockMerged().Get(10, 11));
    EXPECT_FALSE(w.GetBlockMerged().Get(4, 5));
    EXPECT_EQ(f.game.paths.blocking.back(), (Blocking{{0, 0, 63, 63}, 0}));
}

TEST(GdWorldGrid, PointsOutsideTheGridChangeNothing) {
    WorldGridFixture f;
    CGdWorld& w = f.world;
    // These are copies, not references, so they still hold the old state when they are compared
    // after the loop.
    const CGdByteGrid flags = w.GetWorldFlags(), types = w.GetTypes();
    const CGdBitGrid stencil = w.GetGrass().GetStencil();
    // Converting NaN or 1e12 to an integer type too small for it is undefined in C++, so the range
    // has to be tested on the float before any conversion to a cell index.
    for (const CMatVector2& outside : {CMatVector2(-1, 0), CMatVector2(64, 3), CMatVector2(3, 64),
                                       CMatVector2(1e12f, 0), CMatVector2(std::nanf(""), 2)}) {
        w.SetWorldFlags(outside, CGdWorld::FLAG_BLOCK);
        w.ClearWorldFlags(outside, CGdWorld::FLAG_WATER);
        w.SetWaterCell(outside, 1.0f, 0, 4);
        CGdWorldGrid grid;
        w.GetGridAccess(grid);
        grid.SetType(outside, 5);
        grid.SetGrassBit(outside, 0);
        grid.SetGrassValue(outside, 0, 9);
        grid.SetGrassValue({1, 1}, 3, 9);  // no fourth layer
        // A refused edit does not widen the rectangle. It stays as constructed, and the commit
        // that follows has nothing to tell the path manager.
        EXPECT_EQ(grid.GetRect(), SGdCellRect{});
        w.Commit(grid);
    }
    EXPECT_EQ(w.GetWorldFlags(), flags);
    EXPECT_EQ(w.GetTypes(), types);
    EXPECT_EQ(w.GetGrass().GetStencil(), stencil);
    EXPECT_TRUE(f.game.paths.blocking.empty());
    // Height accesses wrap like the height field.
    CGdWorldGrid grid;
    w.GetGridAccess(grid);
    // With 64 samples in each direction, column -1 becomes 63 and row 65 becomes 1. The value is
    // in the field before any commit, because the access writes heights straight through.
    grid.SetHeight({-1, 65}, 3.0f);
    EXPECT_EQ(w.GetHeightField().GetSample(63, 1), 3.0f);
}

TEST(GdWorldGrid, FlyingHeightsRiseNearHighGround) {
    WorldGridFixture f;
    CGdWorld& w = f.world;
    CGdWorldGrid grid;
    w.GetGridAccess(grid);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) grid.SetHeight({float(c), float(r)}, 0.1f);
    // One peak of 10 on ground of 0.1. The queries below differ in their distance from it: 5
    // cells, 11 cells, and an offset of 2 columns and 1 row.
    grid.SetHeight({35, 30}, 10.0f);
    // Computed in double: 0.1 + (1.25 − 5 · 0.20408162 · 0.5) · 9.9.
    const double weight = 1.25 - 5.0 * double(0.20408162f) * 0.5;
    const float expected = float(double(0.1f) + weight * (double(10.0f) - double(0.1f)));
    // The same steps in float give another value.
    volatile float k = 0.20408162f, step = 5.0f * k, half = step * 0.5f, w32 = 1.25f - half,
                   rise = 10.0f - 0.1f;
    volatile float scaled = w32 * rise, in32 = 0.1f + scaled;
    ASSERT_NE(float(in32), expected);
    EXPECT_EQ(w.ComputeAviaticHeight({30, 30}), expected);
    // Eleven cells away the high ground does not count; within 2.45 cells it counts in full.
    EXPECT_EQ(w.ComputeAviaticHeight({24, 30}), 0.1f);
    EXPECT_EQ(w.ComputeAviaticHeight({37, 31}), 10.0f);

    // Over water the surface counts instead of the ground.
    w.SetWaterCell({12, 12}, 6.0f, 1, 1);
    EXPECT_EQ(w.ComputeAviaticHeight({12, 12}), 6.0f);

    // Every grid point but the last row and column.
    w.RecalcAviatic();
    EXPECT_EQ(w.GetAviaticHeightField().GetSample(62, 62), 0.1f);
    EXPECT_EQ(w.GetAviaticHeightField().GetSample(35, 30), 10.0f);
    EXPECT_EQ(w.GetAviaticHeightField().GetSample(63, 30), 0.0f);
    EXPECT_EQ(w.GetAviaticHeightField().GetSample(30, 63), 0.0f);
}

TEST(GdWorldGrid, OffsetHeightsMovesBothFieldsWithinLimits) {
    for (bool keepZero : {false, true}) {
        WorldGridFixture f(CGdIdAdministration::STATE_EDITOR);
        CGdWorldGrid grid;
        f.world.GetGridAccess(grid);
        grid.SetHeight({1, 1}, 5.0f);
        grid.SetHeight({2, 1}, 98.0f);
        // Adds 4 and keeps the result between -10 and 100, so 98 becomes 100 and not 102. With
        // keepZero set, samples that are exactly 0 stay 0; otherwise they become 4.
        grid.OffsetHeights(4.0f, -10.0f, 100.0f, keepZero);
        EXPECT_EQ(grid.GetRect(), (SGdCellRect{0, 0, 64, 64}));
        EXPECT_EQ(grid.GetHeightsChanged(), 1u);
        const CGeoHeightField& heights = f.world.GetHeightField();
        const CGeoHeightField& flying = f.world.GetAviaticHeightField();
        EXPECT_EQ(heights.GetSample(1, 1), 9.0f);
        // In the editor state setting a height does not raise the flying field, so this 9 is the
        // ground's new height of 5 + 4 and not the old flying height plus 4.
        EXPECT_EQ(flying.GetSample(1, 1), 9.0f);
        EXPECT_EQ(heights.GetSample(2, 1), 100.0f);
        EXPECT_EQ(heights.GetSample(5, 5), keepZero ? 0.0f : 4.0f);
        EXPECT_EQ(flying.GetSample(5, 5), keepZero ? 0.0f : 4.0f);
        f.world.Commit(grid);
    }
}

TEST(GdWorldGrid, FootprintsFailOnWaterAndClearTheGrass) {
    WorldGridFixture f(CGdIdAdministration::STATE_EDITOR);
    CGdWorld& w = f.world;
    // A footprint over cells 10 to 13 in both directions (world units 14 to 19.6).
    CMatMatrix43 at;
    at.t = {14.0f, 0, 14.0f};
    // Shifted by 14, the square runs from 14.1 to 19.5 units. Divided by 1.4 that is 10.07 to
    // 13.93, which touches cells 10 to 13.
    const CGeoMesh square = Square(0.1f, 0.1f, 5.5f, 5.5f);
    EXPECT_TRUE(w.IsAreaFree(at, square));
    // Spans are unrolled into a set of cells, so the comparison does not depend on their order or
    // on how a row is divided.
    std::set<std::pair<int, int>> covered, expectedCells;
    for (const SGeoSpan& span : w.GetRasterizer().GetSpans()) {
        for (int i = 0; i < span.count; ++i) covered.insert({span.first + i, span.row});
    }
    for (int r = 10; r < 14; ++r)
        for (int c = 10; c < 14; ++c) expectedCells.insert({c, r});
    EXPECT_EQ(covered, expectedCells);

    // This is shallow water, which does not block a cell, yet it makes the area unusable for a
    // footprint.
    w.SetWaterCell({13, 12}, 1.0f, 1, 1);
    EXPECT_FALSE(w.IsAreaFree(at, square));
    at.t = {-100.0f, 0, 14.0f};
    EXPECT_TRUE(w.IsAreaFree(at, square));  // nothing covered

    // Building footprints use cells of 0.7 units: half a world cell per footprint cell.
    CGeoRasterizer footprint;
    footprint.SetViewport(0, 0, 200, 200);
    footprint.SetFillRule(CGeoRasterizer::kFillTouchedCells);
    // Maps mesh units one to one onto footprint cells: x times 0.01 minus 1 lies in the range -1
    // to 1, and the viewport of 200 stretches that back to x. The z coordinate takes the place of
    // y and gives the row.
    CMatMatrix44 toCells;
    toCells.m[0][0] = 0.01f;
    toCells.m[1][1] = 0.0f;
    toCells.m[2][1] = 0.01f;
    toCells.m[2][2] = 0.0f;
    toCells.m[3][0] = -1.0f;
    toCells.m[3][1] = -1.0f;
    footprint.SetMatrix(1, toCells);
    footprint.DrawIndexedTriangles(square);
    EXPECT_TRUE(w.IsFootprintFree(footprint, 0.0f, 0.0f));
    // Half of the offset (26, 24) is the world cell (13, 12), the one that was given water.
    EXPECT_FALSE(w.IsFootprintFree(footprint, 26.0f, 24.0f));
    EXPECT_FALSE(w.IsAreaClear(footprint, 0.0f, 200.0f, 1.4f));  // off the grid

    f.listener.log.clear();
    w.ClearGrassUnderFootprint(footprint, 20.0f, 20.0f);
    // Each footprint span maps to world cells by ceil((offset + x) · 0.5), its count by ceil(count · 0.5).
    std::set<std::pair<int, int>> cleared;
    for (const SGeoSpan& span : footprint.GetSpans()) {
        // Footprint row 0 gives world row 10, and row 1 gives 10.5 rounded up to 11. A span of 6
        // cells starting at 0 becomes 3 world cells, 10 to 12.
        const int row = int(std::ceil((20.0 + span.row) * 0.5)),
                  first = int(std::ceil((20.0 + span.first) * 0.5));
        for (int i = 0; i < int(std::ceil(span.count * 0.5)); ++i) cleared.insert({first + i, row});
    }
    ASSERT_FALSE(cleared.empty());
    const CGdBitGrid& stencil = w.GetGrass().GetStencil();
    // Starts inverted, so the first cleared cell sets all four bounds. The upper ones are
    // exclusive, like those of the rectangle in the log.
    int x0 = 64, z0 = 64, x1 = 0, z1 = 0;
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 64; ++c) {
            const bool gone = cleared.count({c, r}) != 0;
            EXPECT_EQ(stencil.Get(c, r), !gone) << c << "," << r;
            if (!gone) continue;
            x0 = std::min(x0, c), z0 = std::min(z0, r), x1 = std::max(x1, c + 1), z1 = std::max(z1, r + 1);
        }
    }
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(z0, 10);
    EXPECT_EQ(f.listener.log, (WorldLog{"grid " + std::to_string(x0) + "," + std::to_string(z0) + "," +
                                        std::to_string(x1) + "," + std::to_string(z1) + " types 0"}));
}

TEST(GdWorldGrid, HasBlockBitsTestsTheTruncatedCellAndRefusesCellsOutside) {
    WorldGridFixture f;
    CGdWorld& w = f.world;
    w.SetWorldFlags({3, 2}, CGdWorld::FLAG_BLOCK | CGdWorld::FLAG_WATER_BLOCK);
    struct Case {
        CMatVector2 point;
        uint32_t mask;
        bool expected;
    } cases[] = {
        {{3.9f, 2.2f}, CGdWorld::FLAG_BLOCK, true},        // the cell (3, 2)
        {{3.9f, 2.2f}, CGdWorld::FLAG_WATER_BLOCK, true},
        {{3.9f, 2.2f}, CGdWorld::FLAG_WATER, false},
        {{3.9f, 2.2f}, 0x100u | CGdWorld::FLAG_WATER, false},  // bits above the byte test nothing
        {{4.0f, 2.2f}, 0xFFu, false},
        {{3.0f, 1.99f}, 0xFFu, false},
    };
    for (const Case& c : cases) EXPECT_EQ(w.HasBlockBits(c.point, c.mask), c.expected) << c.point.x << "," << c.point.y;
    EXPECT_TRUE(f.game.boxes.Requests().empty());

    // Rows and columns outside the grid are reported (a negative value as a large unsigned one) and answer
    // false; the column before the first would otherwise read the end of the previous row.
    w.SetWorldFlags({63, 1}, CGdWorld::FLAG_BLOCK);
    // A row outside the grid is reported by its Y alone, a column outside together with its row.
    struct Outside {
        CMatVector2 point;
        const char* message;
    } outside[] = {
        {{1, 64}, "Array indices are out of range! Y: 64"},
        {{1, -1}, "Array indices are out of range! Y: 4294967295"},
        {{-1, 2}, "Array indices are out of range! X:4294967295, Y:2"},
        {{64, 1}, "Array indices are out of range! X:64, Y:1"},
    };
    for (const Outside& o : outside) {
        f.game.boxes.Clear();
        EXPECT_FALSE(w.HasBlockBits(o.point, 0xFFu));
        ASSERT_EQ(f.game.boxes.Requests().size(), 1u);
        EXPECT_NE(f.game.boxes.Requests()[0].text.find(o.message), std::string::npos) << f.game.boxes.Requests()[0].text;
    }
}

TEST(EdBitGrid, IsTheWorldBitGridUnderTheEditorsName) {
    CEdBitGrid grid(33, 3);
    // 33 columns need two words of 32 bits, so the three rows take six words. Row 1 begins at word
    // 2, and its column 32 is the lowest bit of word 3.
    EXPECT_EQ(grid.GetWordsPerRow(), 2u);
    EXPECT_EQ(grid.GetWords().size(), 6u);
    grid.SetBit(32, 1, 1);
    EXPECT_TRUE(grid.GetBit(32, 1));
    EXPECT_EQ(grid.GetWords(), (std::vector<uint32_t>{0, 0, 0, 1, 0, 0}));  // bit 0 of word 3
    // Any value other than 0 sets the bit, as the 7 shows. Column 31 is the highest bit of word 2,
    // so the two bits lie on either side of a word boundary.
    grid.SetBit(31, 1, 7);
    EXPECT_EQ(grid.GetWords()[2], 0x80000000u);
    grid.SetBit(32, 1, 0);
    EXPECT_FALSE(grid.GetBit(32, 1));
    EXPECT_EQ(grid.GetWords(), (std::vector<uint32_t>{0, 0, 0x80000000u, 0, 0, 0}));

    CGdBitGrid world(33, 3);
    world.Set(32, 1, true);
    world.Set(31, 1, true);
    const CEdBitGrid same(world);
    EXPECT_TRUE(same.GetBit(32, 1));
    grid.SetBit(32, 1, 1);
    EXPECT_EQ(static_cast<const CGdBitGrid&>(grid), world);
}

TEST(TplArray2D, FillsRowByRow) {
    const TplArray2D<unsigned char> bytes(3, 2, 7);
    EXPECT_EQ(bytes.GetData(), std::vector<unsigned char>(6, 7));
    // Rows lie one after another: column 2 of row 1 is element 1 * 3 + 2 = 5. An array of width 0
    // holds no elements but keeps the height it was given.
    EXPECT_EQ(&bytes.At(2, 1), &bytes.GetData()[5]);
    const TplArray2D<float> empty(0, 5, 1.5f);
    EXPECT_TRUE(empty.GetData().empty());
    EXPECT_EQ(empty.GetHeight(), 5u);
}
