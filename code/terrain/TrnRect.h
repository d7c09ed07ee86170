#pragma once

#include <cstdint>

// A rectangle of grid cells, x1 and z1 exclusive (signed: edit rectangles grown by a cell may start at −1).
struct STrnRect {
    std::int32_t x0 = 0;
    std::int32_t z0 = 0;
    std::int32_t x1 = 0;
    std::int32_t z1 = 0;

    bool operator==(const STrnRect&) const = default;

    // Strict overlap: rectangles that only share an edge do not overlap.
    bool Overlaps(const STrnRect& r) const { return r.x0 < x1 && x0 < r.x1 && r.z0 < z1 && z0 < r.z1; }
};

// The world's texture-layer grid as the terrain reads it: one layer id 0..31 per cell, row-major
// (cell (x, z) at z·width + x). Not owned; the world keeps it alive while the terrain data exists.
struct STrnLayerGrid {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* data = nullptr;

    bool IsEmpty() const { return data == nullptr || width == 0 || height == 0; }
    // Wrapped read (the map is periodic); 0 for an empty grid.
    std::uint8_t At(std::uint32_t x, std::uint32_t z) const {
        return IsEmpty() ? 0 : data[(z % height) * width + (x % width)];
    }
};
