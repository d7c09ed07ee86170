#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "EdBitGrid.h"
#include "MatMatrix43.h"

class CEdAreaSelection;
class CGeoRasterizer;

// The blue half-transparent plate drawn on every set cell of the area selection.
class CEdAreaSelectionPlate {
public:
    // More plates than this per frame cost too much; the rest of the cells go without.
    static constexpr std::size_t kMaxPlates = 10001;

    // The set cells that get a plate: x-major (all rows of column 0, then column 1 …), at most kMaxPlates.
    static std::vector<std::pair<uint32_t, uint32_t>> CollectCells(const CEdAreaSelection& selection);
};

// The polygon outlined with the area-selection tool: its corner points (cell units) and one bit per map
// cell, set for the cells the fan of the points covers. Owned by the central view. GUI thread only.
class CEdAreaSelection {
public:
    struct SPoint {
        float x = 0.0f;
        float z = 0.0f;
        float normX = 0.0f;  // (x − width/2) / (width/2)
        float normZ = 0.0f;
        float w = 0.0f;
    };

    CEdAreaSelection(uint16_t width, uint16_t height);
    ~CEdAreaSelection();
    CEdAreaSelection(const CEdAreaSelection&) = delete;
    CEdAreaSelection& operator=(const CEdAreaSelection&) = delete;

    // 1 when no cell was set since the last clear.
    int IsEmpty() const { return m_Empty; }
    // Sets cells from … to − 1 of the row (clipped to the grid).
    void SetSpan(int32_t row, int32_t from, int32_t to);
    void ClearCells();
    // Fills the grid from the fan of the points (fewer than three give nothing).
    void Rebuild();
    // x and z in cell units.
    void AddPoint(const float* xz);
    void RemoveLastPoint();
    void ClearPoints();
    // Another size drops points and cells; the same size keeps both.
    void Resize(uint16_t width, uint16_t height);

    uint16_t GetWidth() const { return m_Width; }
    uint16_t GetHeight() const { return m_Height; }
    const std::vector<SPoint>& GetPoints() const { return m_Points; }
    const CEdBitGrid& GetCells() const { return m_Cells; }
    // The spinning transform of the corner markers (turned by Draw).
    CMatMatrix43& GetCornerTransform() { return m_CornerTransform; }

private:
    uint16_t m_Width;
    uint16_t m_Height;
    std::vector<SPoint> m_Points;
    std::unique_ptr<CGeoRasterizer> m_Rasterizer;
    CEdBitGrid m_Cells;
    CMatMatrix43 m_CornerTransform;
    int m_Empty = 1;
};
