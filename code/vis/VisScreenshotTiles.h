#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a screenshot of a given size is rendered: the picture is cut into tiles of at most 1024 × 1024 pixels,
// assembled in memory up to 4096 pixels a side, saved as one file per tile beyond that.
struct SVisScreenshotTiles {
    static constexpr std::uint32_t kTile = 1024;  // the longest tile side

    std::uint32_t width = 0;  // the picture after cutting a side above 1024 down to a multiple of 1024
    std::uint32_t height = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    bool separateFiles = false;

    // An empty plan (no tiles) for a zero side.
    static SVisScreenshotTiles Plan(std::uint32_t width, std::uint32_t height);
    // The file of tile `counter` (row order) when tiles are saved separately: the name without its extension,
    // "_", the counter in two digits and ".png". Only an actual extension (a dot among the last four characters
    // of the file's own name) is cut, so a name without one keeps all its text.
    static std::string TileFileName(const std::string& fileName, std::uint32_t counter);
};

// A depth picture's bytes from depth-buffer values (0 near … 1 far) of a projection whose near plane is
// `nearPlane` and whose far plane is at infinity: the eye distances of the drawn pixels are spread linearly
// over 0 (nearest) … 254 (farthest); pixels nothing was drawn on (depth 1) are 255.
void VisDepthToBytes(const std::vector<float>& depth, float nearPlane, std::vector<std::uint8_t>& out);
