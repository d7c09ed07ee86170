/*
 * Runs the path manager from blocked tiles to finished queries: the fine grid with two cells per
 * tile side, the rectangles and sectors made from it, entity blocking that depends on the game
 * state, and the waypoints laid across rectangle borders. Fixture tests start with Make, which
 * creates the manager, and need ApplyPendingBlocking before sectors and rectangles exist. The
 * length cache serves as a witness: FillCache plants an entry and CacheEmpty tells whether a
 * change discarded it. Tests that go through IGdPathManager first clear the installed service,
 * because the game fixture puts a double there.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

#include "GdPathFootprint.h"
#include "GdPathManager.h"
#include "GdPathWaypointBuilder.h"
#include "GdWorldTestKit.h"
#include "PathTestKit.h"
#include "TestPathMaps.h"

namespace {
// A path manager for a world of width × height tiles, with a place for its test entities.
class PathManagerTest : public ::testing::Test {
protected:
    // Sizes are in tiles, so the fine grid is twice as wide and high. The block bits stay in the
    // fixture so that a test can change them after the manager exists.
    void Make(uint16_t width, uint16_t height, const std::vector<std::pair<int, int>>& blockedTiles = {}) {
        block = CGdBitGrid(width, height);
        for (auto [x, y] : blockedTiles) block.Set(uint32_t(x), uint32_t(y), true);
        paths = &CGdPathManager::Create(width, height, block);
    }
    // Runs before the fixture's members are destroyed, so the manager goes while block and game
    // still exist.
    void TearDown() override { CGdPathManager::Destroy(); }

    // World point at the centre of fine cell (x, y).
    static CMatVector2 Cell(float x, float y) { return CMatVector2(x * 0.7f, y * 0.7f); }
    // Null for a blocked cell, and for every cell until the rectangles have been built.
    CPathSector* SectorAtCell(float x, float y) const { return paths->GetSectorAt(Cell(x, y)); }
    void FillCache() {
        // Only the presence of an entry matters, so a pair of null pointers serves as the key.
        paths->GetPathLengthCache()[{nullptr, nullptr}] = 1.0f;
    }
    bool CacheEmpty() { return paths->GetPathLengthCache().empty(); }
    // A placed entity whose origin stands on the corner of fine cell (x, y).
    TestPlaced& Entity(float x, float y, float heading = 0.0f) {
        // Grid y becomes world z; the middle component is the height, which takes no part in the
        // fine grid.
        return game.NewPlaced(1, CMatVector3(x * 0.7f, 0.0f, y * 0.7f), heading);
    }

    WorldGameData game;
    CGdBitGrid block;
    CGdPathManager* paths = nullptr;
};

// Returns a plain pointer that keep owns; the unique_ptr keeps the address fixed while the vector
// grows.
CPathRect* NewRect(std::vector<std::unique_ptr<CPathRect>>& keep, int x0, int y0, int x1, int y1) {
    keep.push_back(std::make_unique<CPathRect>(uint16_t(x0), uint16_t(y0), uint16_t(x1), uint16_t(y1), 3, 0));
    return keep.back().get();
}
}  // namespace

TEST(GdPathManager, GetInstanceWithoutOneReportsTheAssertionAndThrows) {
    // Has to exist before the failing call so that the assertion's message box is recorded.
    TestMessageBoxRecorder boxes;
    // Removes an instance that an earlier test might have left, since the instance is shared by
    // the whole process.
    CGdPathManager::Destroy();
    EXPECT_FALSE(CGdPathManager::HasInstance());
    EXPECT_THROW(CGdPathManager::GetInstance(), std::logic_error);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find("code/gd/gdpathmanager\n[211]"), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("PathManager needs to be created first !!"), std::string::npos);
    // Through the interface too, which the world uses.
    EXPECT_THROW(IGdPathManager::Get().GetPathRect(1.0f, 1.0f), std::logic_error);
}

// Tile (2, 1) covers fine cells x 4 to 5 and y 2 to 3. Those hold 0, the cells touching them,
// corners included, hold 1, and open ground farther away holds 3.
TEST_F(PathManagerTest, CreateCopiesTheBlockBitsAndTheGridViewsReadThem) {
    Make(8, 6, {{2, 1}});
    ASSERT_EQ(&CGdPathManager::GetInstance(), paths);
    const CGdPathLLPGrid& grid = paths->GetGrid();
    EXPECT_EQ(grid.GetWidth(), 16u);
    EXPECT_EQ(grid.GetHeight(), 12u);
    struct SCase {
        uint32_t x, y;
        uint8_t value;
    };
    // (3, 1) and (6, 4) touch the block only at its corners and still get 1. The last three cases
    // lie outside the 16 × 12 grid, the final one through the wrap of -1 to the largest unsigned
    // value, and read 0 like blocked cells.
    for (const SCase c : {SCase{4, 2, 0}, SCase{5, 3, 0}, SCase{3, 1, 1}, SCase{6, 4, 1}, SCase{7, 4, 3},
                          SCase{0, 0, 3}, SCase{15, 11, 3}, SCase{16, 0, 0}, SCase{0, 12, 0},
                          SCase{uint32_t(-1), 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(paths->GetLLPCellValueAt(c.x, c.y), c.value);
        if (c.x < 16 && c.y < 12) {
            // Cell(x, y) maps to grid point x + 0.5, and the next line uses x + 0.9; both must
            // round down to column x.
            EXPECT_EQ(paths->GetLLPCellValue(Cell(float(c.x), float(c.y))), c.value);
            EXPECT_EQ(paths->GetLLPCellValueAtGrid(CMatVector2(float(c.x) + 0.9f, float(c.y))), c.value);
        }
    }
    // Plain truncation would turn -0.5 into column 0, which holds 3. The answer 0 shows that
    // negative points count as outside; the world point -1.0 below, at grid x of about -0.93,
    // checks the same.
    EXPECT_EQ(paths->GetLLPCellValueAtGrid(CMatVector2(-0.5f, 0.0f)), 0);
    EXPECT_EQ(paths->GetLLPCellValue(CMatVector2(-1.0f, 0.0f)), 0);

    for (int view = 0; view < 2; ++view) {
        // Both views must apply the same rule, so the checks run once for each. Passable means
        // that the class asked for is 1 to 3 and no higher than the cell's value.
        auto passable = [&](int x, int y, uint8_t cls) {
            const CGdGridVector2 from{0, 0}, to{x, y};
            return view == 0 ? paths->GetLLPMap().IsPassable(from, to, cls, 0)
                             : paths->GetAviaticLLPMap().IsPassable(from, to, cls, 0);
        };
        EXPECT_TRUE(passable(0, 0, 3));
        // Class 0 is refused even on open ground, and 4 exceeds the highest cell value.
        EXPECT_FALSE(passable(0, 0, 0));
        EXPECT_FALSE(passable(0, 0, 4));
        EXPECT_TRUE(passable(3, 1, 1));
        EXPECT_FALSE(passable(3, 1, 2));
        EXPECT_FALSE(passable(4, 2, 1));
        EXPECT_FALSE(passable(-1, 0, 1));
        EXPECT_FALSE(passable(16, 0, 1));
    }
    EXPECT_EQ(paths->GetLLPMap().GetCellSize(), 0.7f);
    EXPECT_EQ(paths->GetAviaticLLPMap().GetStep(), 1);
    // Starting values that differ from the expected ones prove that the call writes both outputs.
    uint32_t budget = 0, used = 7;
    paths->GetSearchBudgetUsage(budget, used);
    EXPECT_EQ(budget, 10000u);
    EXPECT_EQ(used, 10000u);  // nothing is left until the first step hands out the budget
    // Rectangles only come with ApplyPendingBlocking.
    EXPECT_EQ(SectorAtCell(0, 0), nullptr);
    EXPECT_EQ(paths->GetPathRect(0.1f, 0.1f), nullptr);
}

// The 2 × 2 shape covers the cell given and the next one on each axis. At 15 it touches blocked
// cell 16 and fails either way; at 12 it is free by itself, but its margin comes too close to the
// block. At 1 no block is near, so the margin fails at the map's edge.
TEST_F(PathManagerTest, TheServiceAsksThePathMapWhetherAShapeIsFree) {
    Make(16, 16, {{8, 8}});  // fine cells 16 and 17 on both axes are blocked
    const CGeoMesh shape = CellBoxMesh(2, 2);
    IGdPathManager::Set(nullptr);  // the path manager's own service, not the fixture's double
    IGdPathManager& service = IGdPathManager::Get();
    struct SCase {
        float at;
        bool plain, withMargin;
    };
    for (const SCase c : {SCase{4, true, true}, SCase{12, true, false}, SCase{15, false, false},
                          SCase{1, true, false}}) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(service.IsShapeFree(AtCell(c.at, c.at), shape, false), c.plain);
        EXPECT_EQ(service.IsShapeFree(AtCell(c.at, c.at), shape, true), c.withMargin);
    }
    IGdPathManager::Set(&game.paths);
}

// Tile column 4 is fine columns 8 and 9, blocked over all 12 rows, so no way leads around the wall
// and each side becomes a sector of its own.
TEST_F(PathManagerTest, SectorsAndRectanglesUnderWorldPoints) {
    // A wall of blocked tiles along tile column 4 parts the map.
    Make(10, 6, {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}});
    // Planted first so that the next check shows ApplyPendingBlocking discarding cached lengths.
    FillCache();
    paths->ApplyPendingBlocking(0);
    EXPECT_TRUE(CacheEmpty());
    CPathSector* west = SectorAtCell(1, 1);
    CPathSector* east = SectorAtCell(15, 1);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    EXPECT_NE(west, east);
    // The grid form takes coordinates that already include the half cell: (1.5, 1.5) is the same
    // place as Cell(1, 1).
    EXPECT_EQ(paths->GetSectorAtGrid(CMatVector2(1.5f, 1.5f)), west);
    EXPECT_EQ(SectorAtCell(8, 3), nullptr);  // blocked
    // Blocked points have no sector, and two missing sectors compare as equal. Callers cannot read
    // true as proof that a path exists.
    EXPECT_TRUE(paths->IsSameSector(Cell(8, 3), Cell(9, 10)));
    EXPECT_FALSE(paths->IsSameSector(Cell(8, 3), Cell(1, 1)));
    EXPECT_FALSE(paths->IsSameSector(Cell(1, 1), Cell(15, 1)));
    EXPECT_TRUE(paths->IsSameSector(Cell(1, 1), Cell(5, 11)));
    // The 3D form reads x and z and ignores the heights 99 and -5: the points fall on cells (1, 1)
    // and (5, 11), both west of the wall.
    EXPECT_TRUE(paths->IsSameSector(CMatVector3(0.7f, 99.0f, 0.7f), CMatVector3(3.5f, -5.0f, 7.7f)));
    EXPECT_FALSE(paths->IsSameSector(CMatVector3(0.7f, 0.0f, 0.7f), CMatVector3(10.5f, 0.0f, 0.7f)));

    const CPathRect* rect = paths->GetPathRect(0.7f, 0.7f);
    ASSERT_NE(rect, nullptr);
    EXPECT_TRUE(rect->Contains(1, 1));
    EXPECT_EQ(paths->GetPathRect(8 * 0.7f, 3 * 0.7f), nullptr);  // blocked
    // -0.4 / 0.7 + 0.5 is about -0.07, just below column 0. The low side gives null, whereas a
    // point past the far edge is moved onto the last column.
    EXPECT_EQ(paths->GetPathRect(-0.4f, 0.7f), nullptr);        // below the grid
    const CPathRect* last = paths->GetPathRect(19 * 0.7f, 0.7f);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(paths->GetPathRect(100.0f, 0.7f), last);  // limited to the last column
    IGdPathManager::Set(nullptr);
    EXPECT_EQ(IGdPathManager::Get().GetPathRect(0.7f, 0.7f), rect);
}

// SetBlocking updates cell values and their surrounding labels, but rectangles, sectors and cached
// lengths stay as they were until RebuildAll.
TEST_F(PathManagerTest, TerrainChangesThroughTheWorldInterfaceRefreshTheGridOnly) {
    Make(10, 10);
    paths->ApplyPendingBlocking(0);
    // Bounds are copied by value, so the later comparison does not depend on the rectangle objects
    // staying the same.
    const std::vector<SRectBounds> before = [&] {
        std::vector<SRectBounds> b;
        std::vector<CPathRect*> rects;
        paths->GetRectWorld().GetIndex().CollectAll(rects);
        for (const CPathRect* r : rects) b.push_back({r->x0, r->y0, r->x1, r->y1});
        return b;
    }();
    FillCache();
    IGdPathManager::Set(nullptr);
    // The bits are set before the calls because BLOCKING_RECOMPUTE names no value itself; tile (9,
    // 9) can only come out blocked through its bit.
    block.Set(3, 3, true);
    block.Set(9, 9, true);
    // The cell rectangle is in tiles with both ends included, so 3 to 3 is one tile, fine cells 6
    // and 7.
    IGdPathManager::Get().SetBlocking(SGdCellRect{3, 3, 3, 3}, IGdPathManager::BLOCKING_BLOCKED);
    IGdPathManager::Get().SetBlocking(SGdCellRect{9, 9, 9, 9}, IGdPathManager::BLOCKING_RECOMPUTE);
    EXPECT_EQ(paths->GetLLPCellValueAt(6, 6), 0);
    EXPECT_EQ(paths->GetLLPCellValueAt(7, 7), 0);
    EXPECT_EQ(paths->GetLLPCellValueAt(8, 8), 1);
    EXPECT_EQ(paths->GetLLPCellValueAt(19, 19), 0);
    EXPECT_EQ(paths->GetLLPCellValueAt(17, 17), 1);
    ExpectLabelsConsistent(paths->GetGrid());
    std::vector<CPathRect*> rects;
    paths->GetRectWorld().GetIndex().CollectAll(rects);
    ASSERT_EQ(rects.size(), before.size());
    for (size_t i = 0; i < rects.size(); ++i) EXPECT_EQ((SRectBounds{rects[i]->x0, rects[i]->y0, rects[i]->x1, rects[i]->y1}), before[i]);
    EXPECT_FALSE(CacheEmpty());
    paths->RebuildAll();
    EXPECT_TRUE(CacheEmpty());
    // The cell was already blocked in the grid; only after the rebuild does the rectangle lookup
    // agree.
    EXPECT_EQ(paths->GetPathRect(6 * 0.7f, 6 * 0.7f), nullptr);
}

// In STATE_READY a change to an entity's blocking reaches the grid, the rectangles and the sectors
// in the same call, with no ApplyPendingBlocking after it.
TEST_F(PathManagerTest, EntityBlockingInTheRunningGameRebuildsAtOnce) {
    Make(12, 8);
    paths->ApplyPendingBlocking(0);
    game.Admin().SetState(CGdIdAdministration::STATE_READY);
    // The fine grid is 24 × 16, so a wall 2 cells wide and 16 high at column 10 closes it from
    // edge to edge.
    const CGeoMesh wall = CellBoxMesh(2, 16);
    TestPlaced& entity = Entity(10, 0);
    FillCache();
    paths->SetEntityBlocking(entity, wall, false);
    EXPECT_TRUE(CacheEmpty());
    EXPECT_EQ(paths->GetLLPCellValueAt(10, 5), 0);
    EXPECT_NE(SectorAtCell(1, 1), SectorAtCell(20, 1));
    FillCache();
    paths->RemoveEntityBlocking(entity, wall);
    EXPECT_TRUE(CacheEmpty());
    EXPECT_EQ(paths->GetLLPCellValueAt(10, 5), 3);
    // Taking the wall away must join the two sides into one sector again and leave no blocker
    // recorded.
    EXPECT_EQ(SectorAtCell(1, 1), SectorAtCell(20, 1));
    EXPECT_EQ(paths->GetRectWorld().GetBlockers().GetCount(), 0u);
}

// In STATE_EDITOR the grid follows an entity at once while sectors and rectangles wait for
// RebuildAll. Sector answers are therefore out of date between an edit and the rebuild.
TEST_F(PathManagerTest, EntityBlockingInTheEditorChangesTheGridAndLeavesTheRectangles) {
    Make(12, 8);
    paths->ApplyPendingBlocking(0);
    game.Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    CPathSector* sector = SectorAtCell(1, 1);
    const CGeoMesh wall = CellBoxMesh(2, 16);
    TestPlaced& entity = Entity(10, 0);
    paths->SetEntityBlocking(entity, wall, false);
    EXPECT_EQ(paths->GetLLPCellValueAt(10, 5), 0);
    // The wall already blocks column 10 in the grid, yet both sides still share the old sector.
    EXPECT_EQ(SectorAtCell(1, 1), sector);
    EXPECT_EQ(SectorAtCell(20, 1), sector);
    // The rectangles are brought up to date by a full rebuild.
    paths->RebuildAll();
    EXPECT_NE(SectorAtCell(1, 1), SectorAtCell(20, 1));
    paths->RemoveEntityBlockingAt(entity, wall, entity.GetTransform());
    EXPECT_EQ(paths->GetLLPCellValueAt(10, 5), 3);
    // Removal lags in the same way: the cells are open again, but the sectors stay parted because
    // no rebuild followed.
    EXPECT_NE(SectorAtCell(1, 1), SectorAtCell(20, 1));
}

// In STATE_LOADING_MAP setting, removing and moving only edit a queue, and the grid stays
// untouched until ApplyPendingBlocking works through it. The queue keeps request order and does
// not merge requests of one entity.
TEST_F(PathManagerTest, WhileLoadingShapesAreQueuedUntilApplied) {
    Make(12, 8);
    game.Admin().SetState(CGdIdAdministration::STATE_LOADING_MAP);
    const CGeoMesh box = CellBoxMesh(2, 2);
    TestPlaced& a = Entity(2, 2);
    TestPlaced& b = Entity(8, 8);
    FillCache();
    paths->SetEntityBlocking(a, box, true);
    // Cached lengths are dropped as soon as a request is queued, before the grid changes.
    EXPECT_TRUE(CacheEmpty());
    paths->SetEntityBlocking(b, box, false);
    paths->SetEntityBlocking(a, box, false);
    EXPECT_EQ(paths->GetLLPCellValueAt(2, 2), 3);
    // The requests stand in the order a, b, a; the second one for a is not folded into the first.
    ASSERT_EQ(paths->GetRectWorld().GetQueue().size(), 3u);
    // Removing drops the entity's first request; moving queues it anew at the current transform.
    paths->RemoveEntityBlocking(a, box);
    ASSERT_EQ(paths->GetRectWorld().GetQueue().size(), 2u);
    EXPECT_EQ(paths->GetRectWorld().GetQueue()[0].entity, &b);
    // A copy of the transform taken before the move, because MoveEntityBlocking needs the old
    // place and the entity itself then reports only the new one.
    const CMatMatrix43 old = b.GetTransform();
    b.SetPosition(CMatVector3(14 * 0.7f, 0.0f, 4 * 0.7f));
    FillCache();
    paths->MoveEntityBlocking(b, box, old, false);
    EXPECT_TRUE(CacheEmpty());
    ASSERT_EQ(paths->GetRectWorld().GetQueue().size(), 2u);
    // The queue was b, a. Moving b drops its old request and adds one at the end, so a now leads.
    EXPECT_EQ(paths->GetRectWorld().GetQueue()[0].entity, &a);
    EXPECT_EQ(paths->GetRectWorld().GetQueue()[1].entity, &b);
    game.Admin().SetState(CGdIdAdministration::STATE_READY);
    paths->ApplyPendingBlocking(0);
    EXPECT_TRUE(paths->GetRectWorld().GetQueue().empty());
    EXPECT_EQ(paths->GetLLPCellValueAt(2, 2), 0);
    // The first place of b was never written to the grid, because its request left the queue
    // before it was applied.
    EXPECT_EQ(paths->GetLLPCellValueAt(8, 8), 3);
    EXPECT_EQ(paths->GetLLPCellValueAt(14, 4), 0);
    EXPECT_NE(SectorAtCell(1, 1), nullptr);
    EXPECT_EQ(SectorAtCell(2.5f, 2.5f), nullptr);

    // Removing at a transform while loading acts as in the running game.
    game.Admin().SetState(CGdIdAdministration::STATE_LOADING_SAVEGAME);
    // No queue step is involved here: the cells of a open and a sector covers them right after the
    // call, without ApplyPendingBlocking.
    paths->RemoveEntityBlockingAt(a, box, a.GetTransform());
    EXPECT_EQ(paths->GetLLPCellValueAt(2, 2), 3);
    EXPECT_NE(SectorAtCell(2.5f, 2.5f), nullptr);
}

// A move that changes only the height leaves blockers and cells alone but still drops cached
// lengths. A turn or a ground move replaces the old blocker, so the blocker count stays 1
// throughout.
TEST_F(PathManagerTest, MovingReplacesTheBlockingOnlyForAGroundMoveOrATurn) {
    Make(12, 12);
    paths->ApplyPendingBlocking(0);
    game.Admin().SetState(CGdIdAdministration::STATE_READY);
    const CGeoMesh box = CellBoxMesh(4, 1);
    TestPlaced& entity = Entity(8, 8);
    paths->SetEntityBlocking(entity, box, false);
    EXPECT_EQ(paths->GetLLPCellValueAt(11, 8), 0);
    // The cell values become one string of digits, so a single comparison covers the entire grid.
    const std::string before = [&] {
        std::string s;
        for (uint8_t v : paths->GetGrid().GetCells()) s += char('0' + v);
        return s;
    }();

    // Refreshed before each change of the entity, since the move compares this transform with the
    // current one.
    CMatMatrix43 old = entity.GetTransform();
    entity.SetPosition(CMatVector3(8 * 0.7f, 3.0f, 8 * 0.7f));  // height only
    FillCache();
    paths->MoveEntityBlocking(entity, box, old, false);
    EXPECT_TRUE(CacheEmpty());
    std::string after;
    for (uint8_t v : paths->GetGrid().GetCells()) after += char('0' + v);
    EXPECT_EQ(after, before);
    EXPECT_EQ(paths->GetRectWorld().GetBlockers().GetCount(), 1u);

    old = entity.GetTransform();
    // The 4 × 1 bar lay along row 8 over columns 8 to 11; turned, it runs along y and frees column
    // 11.
    entity.SetAngle(1.5707964f);  // a quarter turn alone
    paths->MoveEntityBlocking(entity, box, old, false);
    EXPECT_EQ(paths->GetRectWorld().GetBlockers().GetCount(), 1u);
    EXPECT_EQ(paths->GetLLPCellValueAt(11, 8), 3);
    // No tile is blocked here, so the zeros are exactly the bar's 4 cells; a trace of the old
    // position would raise the count.
    EXPECT_EQ(std::count(paths->GetGrid().GetCells().begin(), paths->GetGrid().GetCells().end(), 0), 4);
    ExpectLabelsConsistent(paths->GetGrid());

    // Turns back and moves in one step, so the old cells must be cleared with the old heading. The
    // bar then covers columns 2 to 5 of row 16, which takes in cell (4, 16).
    old = entity.GetTransform();
    entity.SetAngle(0.0f);
    entity.SetPosition(CMatVector3(2 * 0.7f, 0.0f, 16 * 0.7f));
    paths->MoveEntityBlocking(entity, box, old, false);
    EXPECT_EQ(paths->GetRectWorld().GetBlockers().GetCount(), 1u);
    ExpectLabelsConsistent(paths->GetGrid());
    EXPECT_EQ(paths->GetLLPCellValueAt(4, 16), 0);
    EXPECT_EQ(paths->GetLLPCellValueAt(8, 8), 3);
}

// Tile (5, 5) blocks fine cells 10 and 11 on both axes. The shape at 6 covers 6 and 7 and fails
// only with its margin, at 4 it is far enough away even with it, and at 9 it covers cell 10
// itself.
TEST_F(PathManagerTest, ShapeAndFootprintTestsUseTheFineGrid) {
    Make(10, 10, {{5, 5}});
    const CGeoMesh shape = CellBoxMesh(2, 2);
    EXPECT_TRUE(paths->IsShapeFree(AtCell(6, 6), shape, false));
    EXPECT_FALSE(paths->IsShapeFree(AtCell(6, 6), shape, true));
    EXPECT_TRUE(paths->IsShapeFree(AtCell(4, 4), shape, true));
    EXPECT_FALSE(paths->IsShapeFree(AtCell(9, 9), shape, false));
    SGdPathFootprint footprint;
    // Raster 0 is the plain outline and raster 1 the one with margin; the flag of IsFootprintFree
    // picks between them. From column 7 in row 10 the short run ends before blocked column 10 (7 +
    // 2 = 9), while the longer one passes over it (7 + 4 = 11).
    footprint.rasters[0] = {{0, 0, 2}};
    footprint.rasters[1] = {{0, 0, 4}};
    footprint.offsetX = 7;
    footprint.offsetY = 10;
    EXPECT_TRUE(paths->IsFootprintFree(footprint, false));
    EXPECT_FALSE(paths->IsFootprintFree(footprint, true));
}

// Each case crosses one shared border. The waypoint lies on that border and keeps the start's
// coordinate along it where the border allows; otherwise it moves to the nearer end of the border,
// drawn in by a quarter unit.
TEST(GdPathWaypointBuilder, CrossingsFollowTheBorderCasesInOrder) {
    std::vector<std::unique_ptr<CPathRect>> keep;
    struct SCase {
        const char* name;
        // Bounds in cells as x0, y0, x1, y1.
        std::array<int, 4> a, b;
        CMatVector2 fromCell;  // grid point the path starts from
        CMatVector2 expected;
    };
    // Distance in world units that a waypoint keeps from the end of a border, so it does not sit
    // on a rectangle's corner.
    const float h = 0.25f;
    // First case traced: the rectangles share x 0 to 2 at y = 4. The start's x of 3 lies beyond 2,
    // so the crossing is at 2 × 0.7 - 0.25 = 1.15 and 4 × 0.7 = 2.8. In the second, x = 1 lies
    // within the border and is kept as 0.7.
    const std::vector<SCase> cases = {
        {"same x0, beyond x1", {0, 0, 4, 4}, {0, 4, 2, 8}, {3, 1}, {2 * 0.7f - h, 4 * 0.7f}},
        {"same x0, within", {0, 0, 4, 4}, {0, 4, 2, 8}, {1, 1}, {1 * 0.7f, 4 * 0.7f}},
        {"same x1, before x0", {0, 0, 4, 4}, {2, 4, 4, 8}, {1, 1}, {2 * 0.7f + h, 4 * 0.7f}},
        {"wider below, beyond", {0, 4, 8, 8}, {2, 0, 5, 4}, {6, 6}, {5 * 0.7f - h, 4 * 0.7f}},
        {"wider below, before", {0, 4, 8, 8}, {2, 0, 5, 4}, {1, 6}, {2 * 0.7f + h, 4 * 0.7f}},
        {"wider below, within", {0, 4, 8, 8}, {2, 0, 5, 4}, {3, 6}, {3 * 0.7f, 4 * 0.7f}},
        {"narrower above", {2, 0, 4, 4}, {3, 4, 8, 8}, {2, 2}, {3 * 0.7f + h, 4 * 0.7f}},
        {"same y0, beyond y1", {0, 0, 4, 4}, {4, 0, 8, 2}, {1, 3}, {4 * 0.7f, 2 * 0.7f - h}},
        {"same y1, before y0", {0, 0, 4, 4}, {4, 2, 8, 4}, {1, 1}, {4 * 0.7f, 2 * 0.7f + h}},
        {"lower y0, beyond", {0, 0, 4, 8}, {4, 2, 8, 5}, {1, 6}, {4 * 0.7f, 5 * 0.7f - h}},
        {"lower y0, before", {0, 0, 4, 8}, {4, 2, 8, 5}, {1, 1}, {4 * 0.7f, 2 * 0.7f + h}},
        {"higher y0, to the left", {4, 3, 8, 6}, {0, 0, 4, 5}, {6, 5.5f}, {4 * 0.7f, 5 * 0.7f - h}},
        {"higher y0, within", {4, 3, 8, 6}, {0, 0, 4, 5}, {6, 4}, {4 * 0.7f, 4 * 0.7f}},
    };
    CGdPathWaypointBuilder builder;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPathRect* a = NewRect(keep, c.a[0], c.a[1], c.a[2], c.a[3]);
        CPathRect* b = NewRect(keep, c.b[0], c.b[1], c.b[2], c.b[3]);
        // The world point whose grid point is fromCell.
        const CMatVector2 from((c.fromCell.x - 0.5f) * 0.7f, (c.fromCell.y - 0.5f) * 0.7f);
        // The stale point must be gone afterwards: Build replaces the contents of out instead of
        // adding to them.
        std::vector<CMatVector2> out{{9, 9}};
        builder.Build(from, {a, b}, out, CMatVector2(50, 50), false);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].x, c.expected.x, 1e-4f);
        EXPECT_NEAR(out[0].y, c.expected.y, 1e-4f);
    }
}

// With several borders, each crossing is worked out from the previous waypoint and not from the
// start. The last argument asks for the target as final point, and it is left out when the last
// crossing already equals it.
TEST(GdPathWaypointBuilder, EachCrossingStartsFromTheLastAndTheTargetIsNeverEmittedTwice) {
    std::vector<std::unique_ptr<CPathRect>> keep;
    CPathRect* a = NewRect(keep, 0, 0, 4, 4);
    CPathRect* b = NewRect(keep, 0, 4, 4, 8);
    CPathRect* c = NewRect(keep, 4, 6, 8, 8);
    CGdPathWaypointBuilder builder;
    std::vector<CMatVector2> out;
    const CMatVector2 from(1.4f, 1.4f);
    // a → b crosses at y = 4 with x from the start; b → c is vertical at x = 4 with y = 4 from the
    // crossing, which lies before c.y0 = 6.
    builder.Build(from, {a, b, c}, out, CMatVector2(5.0f, 5.0f), false);
    ASSERT_EQ(out.size(), 2u);
    // The kept coordinate is the grid value times 0.7: 1.4 becomes grid point 2.5 and so 1.75,
    // half a cell more than the world value it came from.
    EXPECT_NEAR(out[0].x, CGdPathManager::ToGrid(from).x * 0.7f, 1e-5f);
    EXPECT_NEAR(out[0].y, 2.8f, 1e-5f);
    EXPECT_NEAR(out[1].x, 2.8f, 1e-5f);
    EXPECT_NEAR(out[1].y, 6 * 0.7f + 0.25f, 1e-5f);

    // Has to be a copy: the next Build rewrites out while it still reads the target.
    const CMatVector2 target = out[1];
    builder.Build(from, {a, b, c}, out, target, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], target);
    // A path within one rectangle crosses no border, so it yields the target alone when asked for
    // and nothing otherwise.
    builder.Build(from, {a}, out, target, true);
    EXPECT_EQ(out, std::vector<CMatVector2>{target});
    builder.Build(from, {a}, out, target, false);
    EXPECT_TRUE(out.empty());
}

// IsLineFree wants every cell on the line to reach the class and to lie in the given sector. Tile
// row 9, blocked across the full width, is fine rows 18 and 19 and parts the map in two; the
// single tile offers an obstacle and a class 1 ring within the first part.
TEST_F(PathManagerTest, StraightLinesNeedOneSectorTheClassAndNoGap) {
    // Tile (5, 2) blocked: its cells (10..11, 4..5) are 0, ringed by class 1.
    Make(12, 12, {{5, 2}, {0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}, {8, 9}, {9, 9},
                  {10, 9}, {11, 9}});
    paths->ApplyPendingBlocking(0);
    CPathSector* south = SectorAtCell(2, 2);
    ASSERT_NE(south, nullptr);
    struct SCase {
        const char* name;
        CMatVector2 from, to;
        uint8_t minClass;
        bool sectorOfStart;
        bool free;
    };
    // Row 3 runs along the ring of the blocked tile, whose cells hold 1, so the same line passes
    // for class 1 and fails for class 3. The last case is open ground and fails only because the
    // sector handed in belongs to the far side of row 9.
    const std::vector<SCase> cases = {
        {"open ground", Cell(2, 2), Cell(20, 2), 3, true, true},
        {"diagonal", Cell(1, 10), Cell(6, 15), 3, true, true},
        {"one point", Cell(3, 3), Cell(3, 3), 3, true, true},
        {"through the gap", Cell(2, 4.5f), Cell(20, 4.5f), 1, true, false},
        {"beside it, class 1 allowed", Cell(2, 3), Cell(20, 3), 1, true, true},
        {"beside it, class 3 asked", Cell(2, 3), Cell(20, 3), 3, true, false},
        {"into the other sector", Cell(2, 2), Cell(2, 22), 1, true, false},
        {"wrong sector asked", Cell(2, 2), Cell(20, 2), 1, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CPathSector* sector = c.sectorOfStart ? paths->GetSectorAt(c.from) : SectorAtCell(2, 22);
        EXPECT_EQ(paths->IsLineFree(c.from, c.to, c.minClass, sector), c.free);
    }
}

// Pins the number of rectangles each generated map is split into. A change in how blockers cut or
// merge rectangles shows up here even when every path query still gives a sensible answer.
TEST(GdPathManager, GeneratedMapsGiveFixedRectangleAndSectorCounts) {
    struct SCase {
        ETestPathMap kind;
        size_t rects, sectors;
    };
    for (const SCase c : {SCase{ETestPathMap::Open, 99, 1}, SCase{ETestPathMap::Cluttered, 4565, 1},
                          SCase{ETestPathMap::Corridors, 839, 1}, SCase{ETestPathMap::Gap, 293, 1},
                          SCase{ETestPathMap::Split, 292, 2}}) {
        SCOPED_TRACE(int(c.kind));
        const STestPathMap map = MakeTestPathMap(c.kind, 64);
        CGdPathManager& paths = CGdPathManager::Create(64, 64, map.block);
        // Shapes go straight into the queue with no entity behind them, so the game state plays no
        // part and a single ApplyPendingBlocking cuts them all.
        for (const STestPathShape& shape : map.shapes)
            paths.GetRectWorld().QueueBlocker(nullptr, shape.transform, map.meshes[shape.mesh]);
        paths.ApplyPendingBlocking(0);
        EXPECT_EQ(paths.GetRectWorld().GetIndex().GetCount(), c.rects);
        // Only the Split map must fall into two sectors; the Gap map, with one rectangle more,
        // stays connected.
        EXPECT_EQ(paths.GetRectWorld().GetSectorManager().GetSectors().size(), c.sectors);
        ExpectLabelsConsistent(paths.GetGrid());
        // This test has no fixture to clean up after it, so each round destroys its manager while
        // the map it was made from still exists.
        CGdPathManager::Destroy();
    }
}
