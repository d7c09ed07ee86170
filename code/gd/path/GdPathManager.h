#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "GdPathMachinesFwd.h"
#include "MatVector2.h"

class CGdBitGrid;
class CGdEntityPositioned;
class CGdFigure;
class CGdPathLLPGrid;
class CGdPathLLPMap;
class CGdPathAviaticLLPMap;
class CGdPathWaypointBuilder;
class CGdPathScheduler;
class IAiPathData;
class CGeoMesh;
class CPathRect;
class CPathRectWorld;
class CPathRectWorldMap;
class CPathSector;
struct CMatMatrix43;
struct CMatVector3;
struct SGdPathFootprint;
struct SPathTileRegion;

// What one free-position search asks of a candidate point.
struct SGdFreePositionParams {
    uint8_t SizeClass = 0;                // the cell class a walker needs
    float Step = 0.0f;                    // ring spacing
    float Radius = 0.0f;                  // the searcher's radius, also the figure query's
    const CPathSector* Sector = nullptr;  // required sector of a walker; null: any sector
    uint32_t Layer = 0;                   // 1 flying, 0 walking
};

// The editor's pathing reports: sector number (-1 for a cell without one) to lists of fine cells, each
// cell a grid point (column, row).
using TGdSectorCellLists = std::map<int32_t, std::vector<std::vector<CMatVector2>>>;

// The path finding of a world, one instance created and destroyed with the world: the fine grid of
// clearance classes (2 × 2 cells per terrain tile, 0.7 world units a cell), the rectangle world with its
// sectors and registered blocking shapes, the search views over them, the path-length cache and the
// waypoint builder. Positions are world points on the map plane (x, z as a CMatVector2) unless a name says
// grid; a world coordinate c is grid coordinate c × 1.4285715 + 0.5 in single precision.
//
// Entity blocking follows the id administration's state: in a running game (7) every change rebuilds the
// touched rectangles; in the editor (8) only the fine grid and the registered shapes change; while a map
// or save game is created or loaded shapes are queued until ApplyPendingBlocking. Single-threaded.
class CGdPathManager {
public:
    static constexpr float kWorldToGrid = 1.4285715f;
    static constexpr uint32_t kSearchBudget = 10000;
    using PathLengthCache = std::map<std::pair<const CPathRect*, const CPathRect*>, float>;

    // Builds the instance for a world of width × height tiles over its block grid (not owned; it must
    // outlive the instance), replacing any previous one. No rectangles exist until ApplyPendingBlocking.
    static CGdPathManager& Create(uint16_t width, uint16_t height, const CGdBitGrid& blockBits);
    static void Destroy();
    // Without an instance reports the failed assertion "PathManager needs to be created first !!" and then
    // throws std::logic_error with that text.
    static CGdPathManager& GetInstance();
    static bool HasInstance();
    // Makes `instance` (may be null) the instance and returns the one before (CGdWorldAside).
    static std::unique_ptr<CGdPathManager> Exchange(std::unique_ptr<CGdPathManager> instance);

    ~CGdPathManager();
    CGdPathManager(const CGdPathManager&) = delete;
    CGdPathManager& operator=(const CGdPathManager&) = delete;

    static CMatVector2 ToGrid(const CMatVector2& world);

    // --- queries ---
    uint8_t GetLLPCellValue(const CMatVector2& pos) const;
    uint8_t GetLLPCellValueAtGrid(const CMatVector2& gridPoint) const;
    uint8_t GetLLPCellValueAt(uint32_t x, uint32_t y) const;
    // The sector of the one rectangle under the point; null on blocked cells.
    CPathSector* GetSectorAt(const CMatVector2& pos) const;
    CPathSector* GetSectorAtGrid(const CMatVector2& gridPoint) const;
    // Same sector, or both without one.
    bool IsSameSector(const CMatVector2& a, const CMatVector2& b) const;
    bool IsSameSector(const CMatVector3& a, const CMatVector3& b) const;
    // The rectangle under the ground position (x, z); null below the grid and on blocked cells.
    CPathRect* GetPathRect(float x, float z) const;
    bool IsShapeFree(const CMatMatrix43& transform, const CGeoMesh& shape, bool withMargin);
    bool IsFootprintFree(const SGdPathFootprint& placement, bool useSecondRaster) const;
    // The per-step budget of the coarse searches and the part spent this step.
    void GetSearchBudgetUsage(uint32_t& budget, uint32_t& used) const;
    // Whether the straight line lies on rectangles of the sector and at least minClass without a gap.
    bool IsLineFree(const CMatVector2& from, const CMatVector2& to, uint8_t minClass,
                    const CPathSector* sector) const;
    void BuildWaypoints(const CMatVector2& from, const std::vector<CPathRect*>& path,
                        std::vector<CMatVector2>& out, const CMatVector2& to, bool appendTarget) const;

    // --- path lengths and searches (GdPathManagerSearch.cpp) ---
    static constexpr float kNoPathLength = 100000.0f;
    static constexpr uint32_t kCachedSearchCost = 300;
    // The length of the coarse path (kNoPathLength when none or when either point has no sector); limit is
    // the search's total cost limit (0: none). Searches that cost at least 300 units are cached by (start
    // rectangle, target rectangle).
    float GetPathLength(const CMatVector2& from, const CMatVector2& to, uint32_t limit);
    float GetPathLengthBetween(const CGdEntityPositioned& a, const CGdEntityPositioned& b, uint32_t limit);
    // The length of the coarse path to within range (minimum, maximum) of the target; 0 when none. Not cached.
    float GetPathLengthRange(const CMatVector2& from, const CMatVector2& to, const CMatVector2& range);
    // The computer player's route priced by its influence maps, as waypoints ending in the target; empty
    // when there is none.
    void FindAiPath(const CMatVector2& from, const CMatVector2& to, std::vector<CMatVector2>& waypoints,
                    const IAiPathData& aiData);

    // Machines for path followers, owned by the caller (which must destroy them before the manager). The
    // rectangle machines are scheduled; the grid machines have run their first step.
    // Positions are world x and z; radii and ranges world units; figure and targetEntity may be null.
    std::unique_ptr<CGdPathMachineRect> CreateRectMachine(float fromX, float fromZ, float toX, float toZ,
                                                          uint8_t minClass, const CGdFigure* figure);
    std::unique_ptr<CGdPathMachineRectRange> CreateRectRangeMachine(float fromX, float fromZ, float toX, float toZ,
                                                                    float rangeMin, float rangeMax, uint8_t minClass,
                                                                    const CGdFigure* figure);
    std::unique_ptr<CGdPathMachineWalkToLLP> CreateWalkToLLPMachine(const CGdFigure* figure, float startX,
                                                                    float startZ, float targetX, float targetZ,
                                                                    uint8_t minClass, float ownRadius,
                                                                    uint32_t totalLimit);
    std::unique_ptr<CGdPathMachineRangeLLP> CreateRangeLLPMachine(const CGdFigure* figure, float startX, float startZ,
                                                                  float targetX, float targetZ, float rangeMin,
                                                                  float rangeMax,
                                                                  const CGdEntityPositioned* targetEntity,
                                                                  uint8_t minClass, float ownRadius,
                                                                  float targetRadius, uint32_t totalLimit);
    std::unique_ptr<CGdPathMachineAviaticGotoLLP> CreateAviaticGotoLLPMachine(const CGdFigure* figure, float startX,
                                                                              float startZ, float targetX,
                                                                              float targetZ, float ownRadius,
                                                                              uint32_t totalLimit);
    std::unique_ptr<CGdPathMachineAviaticRangeLLP> CreateAviaticRangeLLPMachine(
        const CGdFigure* figure, float startX, float startZ, float targetX, float targetZ, float rangeMin,
        float rangeMax, const CGdEntityPositioned* targetEntity, float ownRadius, float targetRadius,
        uint32_t totalLimit);

    // --- free positions and figure tests (GdPathManagerFigures.cpp) ---
    // Whether d = |from − to| is within range (min, max); equal bounds mean touching: d ≤ radiusA + radiusB
    // + 0.8 with meleeMargin, else + 1.0.
    static bool IsInRange(const CMatVector2& from, const CMatVector2& to, const CMatVector2& range, float radiusA,
                          float radiusB, bool meleeMargin);
    // radiusA + radiusB + margin − |a − b| when positive, else 0.
    static float CircleOverlapDepth(const CMatVector2& a, const CMatVector2& b, float radiusA, float radiusB,
                                    float margin);
    // The grid neighbour in direction 0 (+x) … 7 counter-clockwise in grid terms; other directions leave
    // out untouched.
    static void PathGridNeighbour(int32_t direction, const CMatVector2& point, CMatVector2& out);
    // The in-grid 8-neighbours of the cell with the cell's own class.
    uint32_t CountSameClassNeighbours(uint32_t x, uint32_t y) const;
    // Whether the point passes the free-position test (world margin, sector and class for walkers, no
    // overlapping figure of the layer when checkFigures); a passing point is written to out.
    bool IsPositionFree(const CMatVector2& candidate, CMatVector2& out, const SGdFreePositionParams& params,
                        bool checkFigures) const;
    // The same with `except` (may be null) not counted as an obstacle.
    bool IsPositionFreeExcept(const CMatVector2& candidate, CMatVector2& out, const SGdFreePositionParams& params,
                              bool checkFigures, const CGdFigure* except) const;
    // The first passing point on rings k × step + 0.3 (k = 1 … max(1, ⌊distance.max / step⌋)) around the
    // centre. False without trying any when params.Step is not positive.
    bool FindFreePositionOnRings(const CMatVector2& centre, CMatVector2& out, const CMatVector2& distance,
                                 const SGdFreePositionParams& params, bool checkFigures,
                                 const CGdFigure* except = nullptr) const;
    // A free point at the figure's collision radius + distance from the target, tried at 32 angles from
    // +x with the figure's current size class. out is set to (0, 0) first; false when none passes.
    bool FindRangePosition(const CGdFigure& figure, const CMatVector2& target, float distance,
                           CMatVector2& out) const;
    // Distance along the movement from pos to the first living figure of the figure's layer it would
    // touch (3.4028235e38 for none, 1.1754944e-38 when it already overlaps one); hit gets that figure.
    float FindFirstFigureHit(const CGdFigure& figure, const CMatVector2& pos, const CMatVector2& movement,
                             CGdFigure*& hit) const;
    // Whether another living figure of the layer overlaps the figure's circle of sizeClass's radius at pos.
    bool IsFigureOverlapping(const CGdFigure& figure, const CMatVector2& pos, uint8_t sizeClass) const;

    // --- editor reports (GdPathManagerReports.cpp) ---
    // Appends the ids of the walking figures whose cell class is below their normal size class; true when
    // there are none.
    bool FindFiguresInBlockedCells(std::vector<uint32_t>& out) const;
    // Both reports start empty.
    // One-cell corridors of class-3 cells that end in a tip, by sector of the tip; true when any.
    bool FindDeadEnds(TGdSectorCellLists& report) const;
    // Rebuilds all rectangles, then lists the sectors whose class-3 cells form more than one 8-connected
    // isle; true when any.
    bool FindSectorIsles(TGdSectorCellLists& report);

    // --- blocking ---
    // shape must outlive its registration (it comes from the entity's database record). Each of the four
    // empties the path-length cache.
    void SetEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape, bool noSplit);
    void RemoveEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape);
    void RemoveEntityBlockingAt(const CGdEntityPositioned& entity, const CGeoMesh& shape,
                                const CMatMatrix43& transform);
    void MoveEntityBlocking(const CGdEntityPositioned& entity, const CGeoMesh& shape,
                            const CMatMatrix43& oldTransform, bool noSplit);
    // Terrain block bits of the tile region (inclusive) changed; rectangles stay as they are.
    void RefreshRegion(const SPathTileRegion& region, bool blockGridOnly);
    // Applies the queued shapes and builds rectangles and sectors (locally per shape when non-zero).
    void ApplyPendingBlocking(int32_t rebuildLocally);
    // Rebuilds every rectangle and sector (the editor's pathing check).
    void RebuildAll();

    CGdPathLLPGrid& GetGrid() { return *m_Grid; }
    const CGdPathLLPGrid& GetGrid() const { return *m_Grid; }
    CPathRectWorld& GetRectWorld() { return *m_RectWorld; }
    const CPathRectWorld& GetRectWorld() const { return *m_RectWorld; }
    const CPathRectWorldMap& GetRectMap() const { return *m_RectMap; }
    const CGdPathLLPMap& GetLLPMap() const { return *m_LLPMap; }
    const CGdPathAviaticLLPMap& GetAviaticLLPMap() const { return *m_AviaticLLPMap; }
    CGdPathScheduler& GetScheduler() { return *m_Scheduler; }
    // Lengths between rectangles; emptied whenever blocking or rectangles change.
    PathLengthCache& GetPathLengthCache() { return m_PathLengthCache; }

private:
    CGdPathManager(uint16_t width, uint16_t height, const CGdBitGrid& blockBits);
    uint32_t BlockingState() const;
    // |from − w0| + … + |wn − to| over the rectangle path's crossings, the last crossing replaced by to.
    float RectPathLength(const CMatVector2& from, const std::deque<CPathRect*>& rects, const CMatVector2& to) const;
    // The scheduled searches start again on the changed map.
    void RestartSearches();

    uint32_t m_SearchBudget = kSearchBudget;
    PathLengthCache m_PathLengthCache;
    std::unique_ptr<CGdPathLLPGrid> m_Grid;
    std::unique_ptr<CGdPathScheduler> m_Scheduler;
    std::unique_ptr<CPathRectWorld> m_RectWorld;
    std::unique_ptr<CPathRectWorldMap> m_RectMap;
    std::unique_ptr<CGdPathLLPMap> m_LLPMap;
    std::unique_ptr<CGdPathAviaticLLPMap> m_AviaticLLPMap;
    std::unique_ptr<CGdPathWaypointBuilder> m_WaypointBuilder;
};
