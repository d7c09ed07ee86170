#include "VisScreenshotTiles.h"

#include <cstdio>

namespace {
constexpr std::uint32_t kTile = 1024;
constexpr std::uint32_t kAssembledLimit = 4096;

// A side above one tile is cut down to whole tiles.
std::uint32_t Cut(std::uint32_t side) { return side > kTile ? side / kTile * kTile : side; }
std::uint32_t Count(std::uint32_t side) { return side < 2 * kTile ? 1u : side / kTile; }
std::uint32_t TileSide(std::uint32_t side) { return side > kTile ? kTile : side; }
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
    plan.separateFiles = plan.width > kAssembledLimit || plan.height > kAssembledLimit;
    return plan;
}

std::string SVisScreenshotTiles::TileFileName(const std::string& fileName, std::uint32_t counter) {
    std::string stem = fileName;
    const std::size_t dot = stem.rfind('.');
    const std::size_t separator = stem.find_last_of("/\\");
    const bool inName = separator == std::string::npos || dot > separator;
    if (dot != std::string::npos && inName && dot + 4 >= stem.size()) stem.resize(dot);
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "_%02u.png", counter);
    return stem + suffix;
}
