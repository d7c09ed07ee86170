#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A cell of the fine path grid, the node of the fine searches.
struct CGdGridVector2 {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const CGdGridVector2&) const = default;
};

// The node hash of the fine searches: (x << 16) + y in 32 bits; the table starts with 128 buckets and grows
// at four records per bucket.
struct CGdPathCellNodeHash {
    static constexpr size_t kInitialBuckets = 128;
    static constexpr float kMaxLoad = 4.0f;
    size_t operator()(const CGdGridVector2& cell) const { return size_t((uint32_t(cell.x) << 16) + uint32_t(cell.y)); }
};

// The fine path grid: one clearance-class byte per cell of 0.7 world units, two cells per terrain tile on
// each axis, row-major. Classes: 0 blocked, 1 free beside a blocked cell (8-neighbourhood), 3 free and
// clear; 2 is never written. A new grid is all 3. Reads outside the grid give 0. The rectangle world does
// every write (CPathRectWorld). Plain value type.
class CGdPathLLPGrid {
public:
    enum : uint8_t { kBlocked = 0, kBesideBlocked = 1, kOpen = 3 };

    CGdPathLLPGrid(uint32_t width, uint32_t height);

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    bool IsInside(float x, float y) const {
        return x >= 0.0f && y >= 0.0f && x < float(m_Width) && y < float(m_Height);
    }
    // Compared unsigned, so negative coordinates are outside.
    bool IsInside(uint32_t x, uint32_t y) const { return x < m_Width && y < m_Height; }
    uint8_t Get(uint32_t x, uint32_t y) const { return IsInside(x, y) ? m_Cells[Index(x, y)] : uint8_t(kBlocked); }
    // Preconditions: IsInside(x, y).
    void Set(uint32_t x, uint32_t y, uint8_t value) { m_Cells[Index(x, y)] = value; }
    const std::vector<uint8_t>& GetCells() const { return m_Cells; }
    // The cells of row y, for the rectangle world's whole-row passes. Preconditions: y < height.
    uint8_t* GetRow(uint32_t y) { return m_Cells.data() + Index(0, y); }
    const uint8_t* GetRow(uint32_t y) const { return m_Cells.data() + Index(0, y); }

private:
    size_t Index(uint32_t x, uint32_t y) const { return size_t(y) * size_t(m_Stride) + x; }

    std::vector<uint8_t> m_Cells;
    int32_t m_Stride = 0;
    int32_t m_Rows = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
};

// The fine grid as a search sees it: a cell admits a size class n > 0 when it lies in the grid and its
// class is at least n. Step is the distance in cells between neighbouring search nodes. Does not own the
// grid, which must outlive it.
class CGdPathGridView {
public:
    using CNodeHash = CGdPathCellNodeHash;

    CGdPathGridView(float cellSize, int32_t step, const CGdPathLLPGrid& grid)
        : m_CellSize(cellSize), m_Step(step), m_Grid(&grid) {}
    ~CGdPathGridView() { m_Grid = nullptr; }
    CGdPathGridView(const CGdPathGridView&) = delete;
    CGdPathGridView& operator=(const CGdPathGridView&) = delete;

    // from and direction are part of the search machines' interface; only the target cell counts.
    bool IsPassable(const CGdGridVector2& /*from*/, const CGdGridVector2& to, uint8_t sizeClass,
                    int32_t /*direction*/) const {
        const uint32_t x = uint32_t(to.x), y = uint32_t(to.y);
        return m_Grid->IsInside(x, y) && sizeClass != 0 && m_Grid->Get(x, y) >= sizeClass;
    }
    float GetCellSize() const { return m_CellSize; }
    int32_t GetStep() const { return m_Step; }
    const CGdPathLLPGrid& GetGrid() const { return *m_Grid; }

private:
    float m_CellSize;
    int32_t m_Step;
    const CGdPathLLPGrid* m_Grid;
};

// The view of the walking searches.
class CGdPathLLPMap : public CGdPathGridView {
public:
    CGdPathLLPMap(float cellSize, int32_t step, const CGdPathLLPGrid& grid) : CGdPathGridView(cellSize, step, grid) {}
};

// The view of the flying searches (the same test).
class CGdPathAviaticLLPMap : public CGdPathGridView {
public:
    CGdPathAviaticLLPMap(int32_t step, float cellSize, const CGdPathLLPGrid& grid)
        : CGdPathGridView(cellSize, step, grid) {}
};
