#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "VisScreenshotTiles.h"

namespace {

struct SPlanCase {
    std::uint32_t width, height;
    SVisScreenshotTiles expected;
};

TEST(VisScreenshotTilesTest, SidesAboveOneTileAreCutToWholeTilesAndLargePicturesGoToSeparateFiles) {
    const SPlanCase cases[] = {
        // Two tiles across, assembled.
        {3000, 2000, {2048, 1024, 2, 1, 1024, 1024, false}},
        // 4096 is not above the limit: four tiles of the full height, assembled.
        {4096, 1000, {4096, 1000, 4, 1, 1024, 1000, false}},
        // Beyond 4096: five tiles, each its own file.
        {6000, 1000, {5120, 1000, 5, 1, 1024, 1000, true}},
        {1000, 4097, {1000, 4096, 1, 4, 1000, 1024, false}},
        {800, 600, {800, 600, 1, 1, 800, 600, false}},
        // Below two tiles a side is one tile of 1024.
        {1500, 1024, {1024, 1024, 1, 1, 1024, 1024, false}},
        {0, 600, {}},
    };
    for (const SPlanCase& c : cases) {
        const SVisScreenshotTiles plan = SVisScreenshotTiles::Plan(c.width, c.height);
        const SVisScreenshotTiles& e = c.expected;
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(plan.width, e.width);
        EXPECT_EQ(plan.height, e.height);
        EXPECT_EQ(plan.columns, e.columns);
        EXPECT_EQ(plan.rows, e.rows);
        EXPECT_EQ(plan.tileWidth, e.tileWidth);
        EXPECT_EQ(plan.tileHeight, e.tileHeight);
        EXPECT_EQ(plan.separateFiles, e.separateFiles);
    }
}

TEST(VisScreenshotTilesTest, TileFilesCutOnlyAnActualExtension) {
    const struct {
        const char* name;
        std::uint32_t counter;
        const char* expected;
    } cases[] = {
        {"shots/a.png", 0, "shots/a_00.png"},
        {"big.bmp", 4, "big_04.png"},
        {"x.jp", 12, "x_12.png"},
        // No extension: the whole name stays.
        {"shot", 0, "shot_00.png"},
        {"shots.d/pic", 1, "shots.d/pic_01.png"},
        {"long.name.tiles", 2, "long.name.tiles_02.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(SVisScreenshotTiles::TileFileName(c.name, c.counter), c.expected) << c.name;
}

}  // namespace

// Depth bytes follow the eye distance, not the depth value: with the near plane 0.1, depths 0.9, 0.9667, 0.98
// lie at 1, 3 and 5 units, so the middle one is half-way; nothing drawn stays 255.
TEST(VisScreenshotTilesTest, DepthBytesSpreadTheEyeDistanceOfDrawnPixels) {
    struct Case {
        std::vector<float> depth;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {{0.9f, 0.96666667f, 0.98f, 1.0f}, {0, 127, 254, 255}},
        {{1.0f, 1.0f}, {255, 255}},
        {{0.5f, 0.5f, 1.0f}, {0, 0, 255}},  // one distance only: all nearest
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        VisDepthToBytes(c.depth, 0.1f, bytes);
        EXPECT_EQ(bytes, c.bytes);
    }
}
