/*
 * Plans how a large screenshot is split into tiles, names the tile files and turns depth values
 * into grey bytes. The plan cuts both sides first and derives the tile counts, tile sizes and the
 * saving mode from the cut sides, so the tiles cover the picture exactly.
 */
#include "VisScreenshotTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr std::uint32_t kAssembledLimit = 4096;

// A side above one tile is cut down to whole tiles.
std::uint32_t Cut(std::uint32_t side) {
    // Integer division drops the remainder: 2500 becomes 2048, while 700 stays 700.
    return side > SVisScreenshotTiles::kTile ? side / SVisScreenshotTiles::kTile * SVisScreenshotTiles::kTile
                                             : side;
}
std::uint32_t Count(std::uint32_t side) {
    return side < 2 * SVisScreenshotTiles::kTile ? 1u : side / SVisScreenshotTiles::kTile;
}
std::uint32_t TileSide(std::uint32_t side) {
    return side > SVisScreenshotTiles::kTile ? SVisScreenshotTiles::kTile : side;
}
}  // namespace

SVisScreenshotTiles SVisScreenshotTiles::Plan(std::uint32_t width, std::uint32_t height) {
    SVisScreenshotTiles plan;
    if (width == 0 || height == 0) return plan;
    plan.width = Cut(width);
    plan.height = Cut(height);
    plan.columns = Count(plan.width);
    plan.rows = Count(plan.height);
    plan.tileWidth = TileSide(plan.width);
    plan.tileHeight = TileSide(plan.height);
    // Tests the cut size: 5000 becomes 4096 and is still assembled, 5120 is not.
    plan.separateFiles = plan.width > kAssembledLimit || plan.height > kAssembledLimit;
    return plan;
}

std::string SVisScreenshotTiles::TileFileName(const std::string& fileName, std::uint32_t counter) {
    std::string stem = fileName;
    const std::size_t dot = stem.rfind('.');
    const std::size_t separator = stem.find_last_of("/\\");
    const bool inName = separator == std::string::npos || dot > separator;
    // "shot.png" loses its ending (4 + 4 >= 8); "v1.final" keeps it (2 + 4 < 8). The npos test is
    // needed because npos also compares greater than a separator.
    if (dot != std::string::npos && inName && dot + 4 >= stem.size()) stem.resize(dot);
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "_%02u.png", counter);
    return stem + suffix;
}

void VisDepthToBytes(const std::vector<float>& depth, float nearPlane, std::vector<std::uint8_t>& out) {
    out.assign(depth.size(), 255);
    std::vector<float> distance(depth.size(), -1.0f);
    float nearest = 0.0f, farthest = 0.0f;
    bool any = false;
    for (std::size_t i = 0; i < depth.size(); ++i) {
        const float d = depth[i];
        // Written as a negation so that NaN is skipped too and stays 255.
        if (!(d < 1.0f)) continue;
        // With a near plane of 0.5, depth 0.75 gives distance 2.
        const float z = nearPlane / (1.0f - std::max(d, 0.0f));
        distance[i] = z;
        nearest = any ? std::min(nearest, z) : z;
        farthest = any ? std::max(farthest, z) : z;
        any = true;
    }
    const float range = farthest - nearest;
    for (std::size_t i = 0; i < depth.size(); ++i) {
        if (distance[i] < 0.0f) continue;
        // When all drawn pixels are equally far the range is 0, and they become 0 without a
        // division.
        const float t = range > 0.0f ? (distance[i] - nearest) / range : 0.0f;
        // Distances 2, 4 and 6 give 0, 127 and 254.
        out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(t, 0.0f, 1.0f) * 254.0f));
    }
}
