#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "MatVector2.h"

class CGdBitGrid;
class CGdEntityPositioned;
class CGdPathLLPGrid;
class CGdPathLLPMap;
class CGdPathAviaticLLPMap;
class CGdPathWaypointBuilder;
class CGeoMesh;
class CPathRect;
class CPathRectWorld;
class CPathRectWorldMap;
class CPathSector;
struct CMatMatrix43;
struct CMatVector3;
struct SGdPathFootprint;
struct SPathTileRegion;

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
    // Lengths between rectangles; emptied whenever blocking or rectangles change.
    PathLengthCache& GetPathLengthCache() { return m_PathLengthCache; }

private:
    CGdPathManager(uint16_t width, uint16_t height, const CGdBitGrid& blockBits);
    uint32_t BlockingState() const;
    // Asks the searches to start again on the changed map (once the scheduler exists).
    void RestartSearches() {}

    uint32_t m_SearchBudget = kSearchBudget;
    PathLengthCache m_PathLengthCache;
    std::unique_ptr<CGdPathLLPGrid> m_Grid;
    std::unique_ptr<CPathRectWorld> m_RectWorld;
    std::unique_ptr<CPathRectWorldMap> m_RectMap;
    std::unique_ptr<CGdPathLLPMap> m_LLPMap;
    std::unique_ptr<CGdPathAviaticLLPMap> m_AviaticLLPMap;
    std::unique_ptr<CGdPathWaypointBuilder> m_WaypointBuilder;
};
