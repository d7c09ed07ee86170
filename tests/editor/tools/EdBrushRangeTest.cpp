/*
 * Checks the border of fading strengths that CEdBrushRange lays around a brush, with a plain
 * recursion as the yardstick. Offsets turns whole tiles into the world units that both take; Build
 * runs the tested class and CPlainRange the yardstick, and the tests compare coordinates,
 * strengths and also the order of the tiles. Random strengths have no yardstick here, so that test
 * installs its own rand through a process-wide hook and checks only bounds. The hook is put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "EdBrushRange.h"
#include "ResRand.h"

namespace {

using STile = CEdBrushRange::STile;

// The border as the straightforward recursion computes it (exponential, for small ranges only).
class CPlainRange {
public:
    CPlainRange(int function, uint16_t range) : m_Function(function), m_Range(range) {}

    std::vector<STile> Build(const std::vector<CMatVector2>& offsets) {
        // All brush tiles get 20 before any spreading. That is more than the falloff gives (at
        // most 2, for linear at range 1), so no path overwrites them, and the filter below then
        // drops them.
        for (const CMatVector2& o : offsets) Tile(CEdBrushRange::ToTile(o.x), CEdBrushRange::ToTile(o.y)).strength = 20;
        // The count starts one above the range because the brush tile itself uses one up: at range
        // 2 it runs 3, 2, 1, so the neighbours get 2 / 2 and the next ring 1 / 2.
        for (const CMatVector2& o : offsets)
            Spread(uint16_t(m_Range + 1), CEdBrushRange::ToTile(o.x), CEdBrushRange::ToTile(o.y));
        std::vector<STile> kept;
        for (const STile& t : m_Tiles)
            if (t.strength > 0 && t.strength < 2) kept.push_back(t);
        return kept;
    }

private:
    STile& Tile(int16_t x, int16_t y) {
        // Finds the tile or appends it, so the list keeps the order of first visits. An append may
        // move the list and end earlier references; Spread is done with its own before it
        // recurses.
        for (STile& t : m_Tiles)
            if (t.x == x && t.y == y) return t;
        m_Tiles.push_back({x, y, x * 1.4f, y * 1.4f, 0.0f});
        return m_Tiles.back();
    }
    float Strength(uint16_t n) const {
        const float t = float(n) / float(m_Range);
        switch (m_Function) {
            case 0: return std::sqrt(t);
            case 1: return t;
            case 2: return std::sin(t);
            default: return 0;
        }
    }
    void Spread(uint16_t n, int16_t x, int16_t y) {
        if (n == 0) return;
        STile& tile = Tile(x, y);
        // A tile met by several paths keeps the strongest value, which belongs to the shortest
        // path.
        if (Strength(n) > tile.strength) tile.strength = Strength(n);
        if (n == 1) return;
        // The order y − 1, y + 1, x − 1, x + 1 decides the order of the result, and the 16-bit
        // casts let 32767 + 1 come out as −32768.
        Spread(n - 1, x, int16_t(y - 1));
        Spread(n - 1, x, int16_t(y + 1));
        Spread(n - 1, int16_t(x - 1), y);
        Spread(n - 1, int16_t(x + 1), y);
    }

    int m_Function;
    uint16_t m_Range;
    std::vector<STile> m_Tiles;
};

std::vector<CMatVector2> Offsets(std::vector<std::pair<int, int>> tiles) {
    std::vector<CMatVector2> offsets;
    for (auto [x, y] : tiles) offsets.emplace_back(x * 1.4f, y * 1.4f);
    return offsets;
}

std::vector<STile> Build(int function, uint16_t range, const std::vector<CMatVector2>& offsets) {
    CEdBrushRange rim;
    rim.SetFunction(function);
    rim.Compute(range, offsets);
    std::vector<STile> tiles{{1, 1, 0, 0, 0}};  // replaced by GetCells
    rim.GetCells(tiles);
    return tiles;
}

std::vector<std::pair<int, int>> Coords(const std::vector<STile>& tiles) {
    std::vector<std::pair<int, int>> coords;
    for (const STile& t : tiles) coords.emplace_back(t.x, t.y);
    return coords;
}

TEST(EdBrushRangeTest, SingleTileRangeOneGivesTheFourNeighboursInWalkOrder) {
    const auto tiles = Build(CEdBrushRange::eLinear, 1, Offsets({{3, -2}}));
    EXPECT_EQ(Coords(tiles), (std::vector<std::pair<int, int>>{{3, -3}, {3, -1}, {2, -2}, {4, -2}}));
    for (const STile& t : tiles) {
        EXPECT_FLOAT_EQ(t.strength, 1.0f);
        EXPECT_FLOAT_EQ(t.worldX, t.x * 1.4f);
        EXPECT_FLOAT_EQ(t.worldY, t.y * 1.4f);
    }
}

TEST(EdBrushRangeTest, RangeTwoFallsOffToHalfAndRangeZeroGivesNothing) {
    const auto tiles = Build(CEdBrushRange::eLinear, 2, Offsets({{0, 0}}));
    // Four tiles at distance 1 and eight at distance 2.
    ASSERT_EQ(tiles.size(), 12u);
    for (const STile& t : tiles) {
        const int d = std::abs(t.x) + std::abs(t.y);
        EXPECT_FLOAT_EQ(t.strength, d == 1 ? 1.0f : 0.5f) << t.x << "," << t.y;
        EXPECT_LE(d, 2);
    }
    EXPECT_TRUE(Build(CEdBrushRange::eLinear, 0, Offsets({{0, 0}, {1, 0}})).empty());
    // A function outside 0 … 3 gives strength 0 everywhere, so nothing is kept.
    EXPECT_TRUE(Build(7, 3, Offsets({{0, 0}})).empty());
    // The brush's own tiles are never part of the border.
    EXPECT_TRUE(Build(CEdBrushRange::eSqrt, 2, {}).empty());
}

TEST(EdBrushRangeTest, OffsetsTruncateTowardsZero) {
    // −1.0 / 1.4 is about −0.71: truncating gives 0 where rounding down would give −1.
    const std::pair<float, float> cases[] = {{0.0f, 0}, {0.7f, 0}, {1.39f, 0}, {-1.0f, 0}, {-1.39f, 0},
                                             {1.4f, 1}, {-1.41f, -1}, {2.9f, 2}, {-4.3f, -3}};
    for (auto [offset, tile] : cases) EXPECT_EQ(CEdBrushRange::ToTile(offset), tile) << offset;
}

TEST(EdBrushRangeTest, MatchesThePlainRecursionInTilesOrderAndStrengths) {
    const std::vector<std::vector<std::pair<int, int>>> brushes = {
        {{0, 0}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{2, 0}, {0, 0}, {-1, 3}},  // apart and out of order
        {{-20000, 0}, {20000, 5}},  // too far apart for a flat grid
        {{32767, -32768}},          // the neighbours' coordinates wrap like 16-bit numbers
    };
    // Range 6 already costs the recursion 1 + 4 + … + 4096 = 5461 calls for each brush tile, which
    // limits how far this comparison can go.
    for (int function : {0, 1, 2})
        for (uint16_t range : {1, 2, 3, 4, 5, 6})
            for (const auto& brush : brushes) {
                const auto offsets = Offsets(brush);
                const auto expected = CPlainRange(function, range).Build(offsets);
                const auto actual = Build(function, range, offsets);
                ASSERT_EQ(Coords(actual), Coords(expected)) << function << " " << range << " " << brush.size();
                for (size_t i = 0; i < actual.size(); ++i)
                    EXPECT_FLOAT_EQ(actual[i].strength, expected[i].strength);
            }
}

TEST(EdBrushRangeTest, RandomStrengthsComeFromTheReplaceableRand) {
    // A static can be used without a capture, so the lambda stays convertible to a plain function
    // pointer.
    static int draws = 0;
    const ResRandFunction previous = ResSetRandFunction([] { return ++draws % 3 == 0 ? 0 : 16383; });
    const auto tiles = Build(CEdBrushRange::eRandom, 3, Offsets({{0, 0}}));
    ResSetRandFunction(previous);
    // Every tile within three steps is reached; a tile that only ever drew 0 is dropped, the rest keep
    // about a half.
    EXPECT_GT(draws, 0);
    EXPECT_FALSE(tiles.empty());
    EXPECT_LE(tiles.size(), 24u);
    for (const STile& t : tiles) {
        // 16383 / 32767 is about 0.49998, within the tolerance.
        EXPECT_NEAR(t.strength, 0.5f, 1e-4f);
        EXPECT_LE(std::abs(t.x) + std::abs(t.y), 3);
    }
}

TEST(EdBrushRangeTest, ComputeReplacesTheBorderAndClearResets) {
    CEdBrushRange rim;
    EXPECT_EQ(rim.GetRange(), 0);
    EXPECT_EQ(rim.GetFunction(), CEdBrushRange::eSqrt);
    rim.Compute(3, Offsets({{0, 0}}));
    EXPECT_EQ(rim.GetRange(), 3);
    EXPECT_EQ(rim.GetTiles().size(), 24u);
    // Square root: 1 next to the brush, √(1/3) at the far edge.
    EXPECT_FLOAT_EQ(rim.GetTiles().front().strength, 1.0f);
    // Only the four new neighbours remain; adding to the old border would give 28.
    rim.Compute(1, Offsets({{5, 5}}));
    EXPECT_EQ(rim.GetTiles().size(), 4u);
    rim.SetFunction(CEdBrushRange::eSin);
    rim.Clear();
    EXPECT_EQ(rim.GetRange(), 0);
    EXPECT_TRUE(rim.GetTiles().empty());
    EXPECT_EQ(rim.GetFunction(), CEdBrushRange::eSqrt);
}

}  // namespace
