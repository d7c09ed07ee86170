#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBaseStreamInput;
class CBaseStreamOutput;

// A grid of one byte per cell, row by row: cell (x, y) at y × width + x. Saved as u32 width, u32 height and
// width × height bytes. Plain value type.
class CGdByteGrid {
public:
    CGdByteGrid() = default;
    CGdByteGrid(uint32_t width, uint32_t height, uint8_t value = 0)
        : m_Width(width), m_Height(height), m_Cells(size_t(width) * height, value) {}
    // Reads the saved form. A size whose bytes the stream cannot hold fails with the stream's read error.
    explicit CGdByteGrid(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const;

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    // Preconditions: Contains(x, y).
    uint8_t Get(uint32_t x, uint32_t y) const { return m_Cells[size_t(y) * m_Width + x]; }
    uint8_t& At(uint32_t x, uint32_t y) { return m_Cells[size_t(y) * m_Width + x]; }
    void Fill(uint8_t value) { m_Cells.assign(m_Cells.size(), value); }
    const std::vector<uint8_t>& GetCells() const { return m_Cells; }

    bool operator==(const CGdByteGrid&) const = default;

private:
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    std::vector<uint8_t> m_Cells;
};
