#pragma once

#include <cstdint>

#include "GdBitGrid.h"

// The editor's name for the world's bit grid (cell overlays, area selection, the water visual): the same
// store, rows of (width + 31) / 32 words, bit x mod 32 of word y × words per row + x / 32. Plain value type.
class CEdBitGrid : public CGdBitGrid {
public:
    using CGdBitGrid::CGdBitGrid;
    CEdBitGrid(const CGdBitGrid& grid) : CGdBitGrid(grid) {}

    // Clears the bit of (x, y), then sets it when `on` is not 0. Precondition: Contains(x, y).
    void SetBit(uint32_t x, uint32_t y, uint8_t on) { Set(x, y, on != 0); }
    // Precondition: Contains(x, y).
    bool GetBit(uint32_t x, uint32_t y) const { return Get(x, y); }
};
