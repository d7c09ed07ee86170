/*
 * Checks the texels a minimap painter makes from ground heights, cell flags, a terrain colour
 * function, a light and a water level. SFlatMap holds the heights and flags and hands them to a
 * painter; the painting tests prepare the map first, then paint the area {0, 0, 3, 3} into a 4 × 4
 * picture and read texels back. The light test calls Shade directly, and the edge test works on a
 * picture alone.
 */
#include <gtest/gtest.h>

#include "GdByteGrid.h"
#include "GeoHeightField.h"
#include "LogMinimap.h"
#include "VisMinimapPainter.h"

namespace {

using Painter = CVisMinimapPainter;

constexpr uint32_t Argb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// A 4 × 4 field at one height, no flags, one terrain colour.
struct SFlatMap {
    explicit SFlatMap(float height = 1.0f) : heights(4, 4), flags(4, 4) {
        SetHeights([height](uint32_t, uint32_t) { return height; });
    }
    template <class F>
    void SetHeights(F height) {
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c) heights.GetSamples()[r * 4 + c] = height(c, r);
        heights.UpdateLevels();
    }
    // The light is set before the painter is handed out. With 1 / sqrt(3) the colour (0.5, 1,
    // 0.25) becomes 73.6, 147.2 and 36.8 of 255; the expected 73, 147 and 36 are these values cut
    // down, not rounded.
    Painter MakePainter(float waterLevel = 0.0f) {
        Painter painter(heights, flags, [](float, float) { return CMatVector3{0.5f, 1.0f, 0.25f}; }, waterLevel);
        painter.SetLight({1.0f, 1.0f, 1.0f});
        return painter;
    }
    CGeoHeightField heights;
    CGdByteGrid flags;
};

// Flat ground under the light (1, 1, 1): |N . L| = 1 / sqrt(3).
constexpr uint32_t kLitFlat = Argb(73, 147, 36);

TEST(VisMinimapPainterTest, FlatGroundIsTheLitTerrainColourAndTheLastRowAndColumnStayUnpainted) {
    SFlatMap map;
    CLogMinimap picture(4, 4);
    map.MakePainter().Paint(picture, {0, 0, 3, 3});
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(picture.GetTexel(x, y), x < 3 && y < 3 ? kLitFlat : 0u) << x << "," << y;
}

// Image rows run against map rows: with three painted rows, map row r lands in image row 2 - r, so
// cell (0, 2) is texel (0, 0) and cell (2, 0) is texel (2, 2).
TEST(VisMinimapPainterTest, FlagBitsZeroAndOneAreBlockedAndTheTopRowShowsTheLargestZ) {
    SFlatMap map;
    map.flags.At(0, 2) = 0x1;  // column 0, row 2: the top image row with three rows over four samples
    map.flags.At(2, 0) = 0x2;  // row 0: the bottom painted image row
    map.flags.At(1, 1) = 0x4 | 0x8;  // other bits are no blocking
    CLogMinimap picture(4, 4);
    map.MakePainter().Paint(picture, {0, 0, 3, 3});
    EXPECT_EQ(picture.GetTexel(0, 0), Painter::kBlockedColour);
    EXPECT_EQ(picture.GetTexel(2, 2), Painter::kBlockedColour);
    EXPECT_EQ(picture.GetTexel(1, 1), kLitFlat);
    // Cell (0, 0) has no flag. Without the flip, the flag of cell (0, 2) would show here.
    EXPECT_EQ(picture.GetTexel(0, 2), kLitFlat);
}

TEST(VisMinimapPainterTest, WaterAboveTheGroundIsBlueExceptOnBlockedCellsAndGroundAtTheLevelIsLand) {
    struct SCase {
        float ground;
        float waterLevel;
        uint8_t flag;
        uint32_t expected;
    };
    const SCase cases[] = {
        {1.0f, 2.0f, 0, Painter::kWaterColour},
        {1.0f, 2.0f, 0x2, Painter::kBlockedColour},
        {2.0f, 2.0f, 0, kLitFlat},
        {3.0f, 2.0f, 0, kLitFlat},
    };
    for (const SCase& c : cases) {
        SFlatMap map(c.ground);
        map.flags.At(1, 1) = c.flag;
        CLogMinimap picture(4, 4);
        map.MakePainter(c.waterLevel).Paint(picture, {0, 0, 3, 3});
        EXPECT_EQ(picture.GetTexel(1, 1), c.expected) << c.ground << " under " << c.waterLevel;
    }
}

TEST(VisMinimapPainterTest, LightFromBelowShadesAsLightFromAbove) {
    SFlatMap map;
    map.SetHeights([](uint32_t c, uint32_t r) { return float(c) * 0.7f + float(r) * 0.2f; });
    // The heights run from 0 to 2.7, so a level of -100 keeps water out of the shading.
    Painter painter = map.MakePainter(-100.0f);
    const uint32_t above = painter.Shade(1.5f, 1.5f);
    painter.SetLight({-1.0f, -1.0f, -1.0f});
    EXPECT_EQ(painter.Shade(1.5f, 1.5f), above);
    EXPECT_NE(above, Argb(0, 0, 0));
    // A steeper light gives another shade: the slope is seen.
    painter.SetLight({0.0f, 1.0f, 0.0f});
    EXPECT_NE(painter.Shade(1.5f, 1.5f), above);
}

TEST(VisMinimapPainterTest, RepeatEdgesFillsTheUnpaintedColumnsAndRowsFromTheirNeighbours) {
    CLogMinimap picture(3, 3);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) picture.SetTexel(x, y, 10 * y + x + 1);
    // Column 2 is filled from column 1 and row 2 from row 1; the corner (2, 2) ends up with 12,
    // the value of the last painted texel.
    Painter::RepeatEdges(picture, {0, 0, 2, 2});
    const uint32_t expected[3][3] = {{1, 2, 2}, {11, 12, 12}, {11, 12, 12}};
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(picture.GetTexel(x, y), expected[y][x]) << x << "," << y;
}

}  // namespace
