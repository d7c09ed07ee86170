#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CPathRect;

// A segment in grid space for CollectAlongSegment: centre, unit direction and half length.
struct SPathSegment {
    float cx = 0.0f, cy = 0.0f;
    float dx = 0.0f, dy = 0.0f;
    float halfLength = 0.0f;

    // True when the segment crosses the half-open box [x0, x1) × [y0, y1).
    bool Crosses(float x0, float y0, float x1, float y1) const;
};

// Loose quadtree of the rectangles of a rectangle world: 6 levels over (0, 0)-(width, height); every
// rectangle sits in exactly one cell, chosen by its size and centre; a cell's loose bounds are the cell
// grown by half a cell on every side. Queries visit the cells depth first from the root (children in the
// order (2x, 2y), (2x + 1, 2y), (2x, 2y + 1), (2x + 1, 2y + 1)), each cell's entries in insertion order.
// Holds rectangle pointers only (the rectangle world owns them).
class CPathRectIndex {
public:
    static constexpr int32_t kLevels = 6;

    CPathRectIndex(uint16_t width, uint16_t height);
    ~CPathRectIndex();
    CPathRectIndex(const CPathRectIndex&) = delete;
    CPathRectIndex& operator=(const CPathRectIndex&) = delete;

    void Insert(CPathRect* rect);
    // Keeps the order of the other entries; a rectangle not in the index is ignored.
    void Remove(CPathRect* rect);
    // Appends the rectangles containing cell (x, y).
    void QueryPoint(int32_t x, int32_t y, std::vector<CPathRect*>& out) const;
    // Appends the rectangles overlapping the half-open rectangle (strict overlap).
    void QueryRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::vector<CPathRect*>& out) const;
    // Appends every rectangle, cells in storage order (coarse levels first, rows first).
    void CollectAll(std::vector<CPathRect*>& out) const;
    // Appends the rectangles whose box the segment crosses.
    void CollectAlongSegment(const SPathSegment& segment, std::vector<CPathRect*>& out) const;
    size_t GetCount() const { return m_Count; }
    // Queries list a cell's entries in insertion order, cells in depth-first order: sorting rectangles by
    // (indexRank, creation sequence) gives the order a query would list them in.
    static bool QueryOrder(const CPathRect* a, const CPathRect* b);

private:
    struct SEntry {
        CPathRect* rect;
        uint16_t x0, y0, x1, y1;
    };
    struct SBounds {
        int64_t x0, y0, x1, y1;
    };
    using Cell = std::vector<SEntry>;

    size_t CellIndex(int32_t level, int32_t cx, int32_t cy) const {
        return m_LevelStart[size_t(level)] + size_t(cy) * (size_t(1) << (level - 1)) + size_t(cx);
    }
    // The cell (level, cx, cy) a rectangle belongs to.
    void Place(const CPathRect& rect, int32_t& level, int32_t& cx, int32_t& cy) const;
    SBounds LooseBounds(int32_t level, int32_t cx, int32_t cy) const;
    // Visits the cells whose loose bounds pass `test`, depth first, with `visit` on each cell.
    template <class Test, class Visit>
    void Walk(int32_t level, int32_t cx, int32_t cy, const Test& test, const Visit& visit) const;

    std::vector<std::unique_ptr<Cell>> m_Cells;
    std::vector<uint32_t> m_Rank;  // depth-first preorder rank of each cell
    std::array<size_t, kLevels + 2> m_LevelStart{};
    uint16_t m_OriginX = 0, m_OriginY = 0, m_EndX = 0, m_EndY = 0;
    float m_CellWidth = 0.0f, m_CellHeight = 0.0f;
    size_t m_Count = 0;
};
