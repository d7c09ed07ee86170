#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "BaseRawStorage.h"
#include "PathBlocker.h"
#include "PathRectIndex.h"

class CGdBitGrid;
class CGdEntityPositioned;
class CGdPathLLPGrid;
class CGeoMesh;
class CGeoRasterizer;
class CPathRect;
class CPathSector;
class CPathSectorManager;
struct CMatVector2;
struct SGeoSpan;

// A tile rectangle, both corners inclusive.
struct SPathTileRegion {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The coarse path map of a world: the free cells of the fine grid cut into rectangles of one clearance
// class, linked with the rectangles they touch and grouped into sectors; and the registered blocking
// shapes of entities, which it draws into the fine grid. It performs every change of the fine grid: fills
// it from the world's block grid (one bit per tile of two by two cells), rasterises shapes, and re-labels
// clearance classes around every change (a free cell is 3, or 1 beside a blocked cell).
//
// Boxes (CGeoAABox) are in fine cells with x and z the grid's axes. Points (CMatVector2) are grid-space
// cells as floats (x, y). The block grid and the fine grid are not owned and must outlive this; the meshes
// of registered shapes must outlive their registration. Never reports errors: cells outside the grid read
// as class 0 and are skipped when written.
class CPathRectWorld {
public:
    // width × height fine cells; blockGrid (width / 2 × height / 2 tiles) may be null (nothing blocked).
    // Fills the fine grid from the block grid; builds no rectangles.
    CPathRectWorld(uint16_t width, uint16_t height, const CGdBitGrid* blockGrid, CGdPathLLPGrid& grid);
    ~CPathRectWorld();
    CPathRectWorld(const CPathRectWorld&) = delete;
    CPathRectWorld& operator=(const CPathRectWorld&) = delete;

    // --- rectangles and sectors ---
    // Cuts rectangles over the whole grid; only while none exists. Leaves them pending for sectors.
    void BuildAllRects();
    // Replaces the rectangles overlapping the box (and the free cells of the box) with new ones. With
    // collectSectors the sectors of the replaced rectangles are dissolved and their other members re-flooded
    // by the next ProcessPending; without it the new rectangles only join or merge sectors.
    void RebuildRegion(const CGeoAABox& box, bool collectSectors);
    // Deletes every rectangle and sector and builds them anew.
    void RebuildAll();
    void ProcessPending();
    void RebuildAllSectors();
    // The one rectangle holding the cell under the point (x limited to width − 0.1, y to height − 0.1,
    // then truncated); null when none or more than one does.
    CPathRect* GetRectAt(const CMatVector2& point) const;
    CPathSector* GetSectorAt(const CMatVector2& point) const;
    // Same sector, or both without one.
    bool IsSameSector(const CMatVector2& p, const CMatVector2& q) const;

    // --- blocking shapes ---
    void QueueBlocker(const CGdEntityPositioned* entity, const CMatMatrix43& transform, const CGeoMesh& shape);
    // Removes the first queued request of the entity.
    void UnqueueBlocker(const CGdEntityPositioned* entity);
    // Adds every queued shape; with rebuildLocally off the rectangles are then cut once over the whole
    // grid (any existing ones are replaced); sectors are assigned at the end.
    void ApplyQueuedBlockers(bool rebuildLocally);
    void AddBlocker(const CGdEntityPositioned* entity, const CMatMatrix43& transform, const CGeoMesh& shape,
                    bool noSplit, bool rebuildLocally);
    // Removes every blocker of the entity met by the shape's box at the transform; the blockers it shared
    // cells with are drawn again.
    void RemoveBlocker(const CGdEntityPositioned* entity, const CMatMatrix43& transform, const CGeoMesh& shape,
                       bool rebuildLocally);
    // Refreshes the cells of the tile region from the block grid and (unless blockGridOnly) the registered
    // shapes; never touches rectangles.
    void RefreshRegion(const SPathTileRegion& region, bool blockGridOnly);
    // Every cell the placed shape covers (grown by 3 cells with withMargin) is in the grid and not blocked.
    bool IsShapeFree(const CMatMatrix43& transform, const CGeoMesh& shape, bool withMargin);
    // Every cell (first + dx + k, row + dy) of the spans is in the grid and not blocked.
    bool IsFootprintFree(const std::vector<SGeoSpan>& spans, int32_t dx, int32_t dy) const;
    uint8_t GetClassAt(const CMatVector2& point) const;
    uint8_t GetClassAtCell(uint32_t x, uint32_t y) const;
    bool IsInside(const CMatVector2& point) const;

    // The box of a shape placed by a transform, in fine cells (x and z floored and ceiled, y 0 to 1).
    static CGeoAABox ShapeBox(const CMatMatrix43& transform, const CGeoMesh& shape);

    uint16_t GetWidth() const { return m_Width; }
    uint16_t GetHeight() const { return m_Height; }
    const CPathRectIndex& GetIndex() const { return m_Index; }
    const CPathSectorManager& GetSectorManager() const { return *m_Sectors; }
    const CPathBlockerIndex& GetBlockers() const { return *m_Blockers; }
    const std::vector<CPathBlockerRequest>& GetQueue() const { return m_Queue; }

private:
    // A claim mask: one bit per cell, rows padded to 32-bit words.
    struct SMask {
        uint32_t stride = 0;
        std::vector<uint32_t> words;
        bool Get(int32_t x, int32_t y) const { return (words[size_t(y) * stride + uint32_t(x) / 32] >> (x & 31)) & 1u; }
        void Set(int32_t x, int32_t y, bool value) {
            uint32_t& w = words[size_t(y) * stride + uint32_t(x) / 32];
            const uint32_t bit = 1u << (x & 31);
            w = value ? (w | bit) : (w & ~bit);
        }
        // Clears cells x0 <= x < x1 of row y.
        void ClearRun(int32_t y, int32_t x0, int32_t x1) {
            uint32_t* row = words.data() + size_t(y) * stride;
            while (x0 < x1) {
                const int32_t end = std::min(x1, (x0 | 31) + 1);
                const uint32_t count = uint32_t(end - x0);
                const uint32_t bits = (count == 32 ? ~0u : ((1u << count) - 1u)) << (x0 & 31);
                row[x0 / 32] &= ~bits;
                x0 = end;
            }
        }
    };
    SMask MakeMask(bool set) const;
    bool Qualifies(int32_t x, int32_t y, uint8_t cls, const SMask& mask) const;
    // Cuts a rectangle at every cell the mask leaves set in rows y0 <= y < y1, columns x0 <= x < x1, in
    // row-major order.
    void BuildRectsOver(int32_t x0, int32_t y0, int32_t x1, int32_t y1, SMask& mask);
    // Cuts the rectangle seeded at (x, y); the new rectangle, or null for blocked cells.
    CPathRect* BuildRect(int32_t x, int32_t y, SMask& mask);
    void DestroyRect(CPathRect* rect, bool keepEmptySector);
    void DestroyAllRects();

    void FillFromBlockGrid(const CGeoAABox& box);
    void GrowByMargin(CGeoAABox& box) const;
    void ResetAndLabel(const CGeoAABox& box);
    void Rasterise(const CMatMatrix43& transform, const CGeoMesh& shape);
    void DrawShape(const CMatMatrix43& transform, const CGeoMesh& shape, bool blocked);

    const CGdBitGrid* m_BlockGrid;
    std::vector<CPathBlockerRequest> m_Queue;
    uint16_t m_Width, m_Height;
    CGdPathLLPGrid* m_Grid;
    CPathRectIndex m_Index;
    std::unique_ptr<CPathBlockerIndex> m_Blockers;
    std::unique_ptr<CGeoRasterizer> m_Rasterizer;
    std::unique_ptr<CPathSectorManager> m_Sectors;
    uint64_t m_NextSequence = 0;
    // The rectangle holding each cell (null for none), to find touching rectangles without the index.
    TBaseZeroedBlock<CPathRect*> m_Owner;
    std::vector<CPathRect*> m_Touching;  // scratch of BuildRect
    std::vector<uint8_t> m_LabelColumns;  // scratch of ResetAndLabel

    // Rectangles live in blocks and their places are reused: a map holds hundreds of thousands of them.
    // Aligned to cache lines: searches read rectangles all over the map, and a straddling one costs a miss
    // more. Three lines each: the rectangle and its inline links.
    struct alignas(64) SRectPlace {
        std::byte bytes[192];
    };
    CPathRect* NewRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t cls);
    void DeleteRect(CPathRect* rect);
    std::vector<std::unique_ptr<SRectPlace[]>> m_RectBlocks;
    size_t m_RectBlockUsed = 0;
    std::vector<void*> m_FreeRectPlaces;
};

// The node hash of the rectangle searches: the pointer's low 32 bits × 0xEA8965F5; the table starts with
// 1024 buckets and grows at one record per bucket.
struct CPathRectNodeHash {
    static constexpr size_t kInitialBuckets = 1024;
    static constexpr float kMaxLoad = 1.0f;
    size_t operator()(const CPathRect* rect) const {
        return size_t(uint32_t(reinterpret_cast<uintptr_t>(rect)) * 0xEA8965F5u);
    }
};

// The light view of a rectangle world that rectangle goals and searches use: only the index.
class CPathRectWorldMap {
public:
    using CNodeHash = CPathRectNodeHash;

    explicit CPathRectWorldMap(const CPathRectIndex& index) : m_Index(&index) {}
    ~CPathRectWorldMap() { m_Index = nullptr; }
    CPathRectWorldMap(const CPathRectWorldMap&) = delete;
    CPathRectWorldMap& operator=(const CPathRectWorldMap&) = delete;

    // The one rectangle holding the truncated cell (no upper limiting); null otherwise.
    CPathRect* GetRectAt(const CMatVector2& point) const;

private:
    const CPathRectIndex* m_Index;
};
