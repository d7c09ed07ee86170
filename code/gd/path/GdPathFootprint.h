#pragma once

#include <cstdint>
#include <vector>

#include "GeoRasterizer.h"

// What the path maps read of a building placement: its two rasterised footprints (runs of fine cells)
// and the cell offset at which they are tested.
struct SGdPathFootprint {
    std::vector<SGeoSpan> rasters[2];
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};
