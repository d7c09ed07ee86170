#pragma once

#include <cstdint>
#include <vector>

#include "MatVector2.h"

// The soft rim of a terrain brush ("Range in Tiles"): the tiles up to `range` four-neighbour steps outside the
// brush's own tiles, each with a strength in (0, 2) that falls off with the distance: the strength for the
// step count range + 1 − d at d steps from the nearest brush tile. Every brush owns one and rebuilds it when
// its size, range or function changes. A tile is 1.4 world units wide.
class CEdBrushRange {
public:
    // Any other value gives strength 0, so the rim comes out empty.
    enum EFunction : int32_t {
        eSqrt = 0,
        eLinear = 1,
        eSin = 2,
        eRandom = 3,  // ResRand() / 32767, drawn anew at every walk through a tile
    };

    struct STile {
        int16_t x = 0;
        int16_t y = 0;
        float worldX = 0.0f;  // x × 1.4
        float worldY = 0.0f;  // y × 1.4
        float strength = 0.0f;
    };

    static constexpr float kTileSize = 1.4f;
    static constexpr float kInvTileSize = 0.71428573f;

    // The tile of a world offset: truncated towards zero (−1.0 is tile 0).
    static int16_t ToTile(float offset) { return int16_t(int32_t(offset * kInvTileSize)); }

    // Takes effect at the next Compute.
    void SetFunction(int32_t function) { m_Function = function; }
    int32_t GetFunction() const { return m_Function; }
    uint16_t GetRange() const { return m_Range; }

    // Rebuilds the rim of a brush whose own tiles are the given world offsets: the tiles at 1 … range steps,
    // in the order the spread first reaches them (from each brush tile in turn: up, down, left, right, depth
    // first). Range 0 gives none.
    void Compute(uint16_t range, const std::vector<CMatVector2>& offsets);
    // Copies the rim tiles, in order, into `tiles` (replacing its contents).
    void GetCells(std::vector<STile>& tiles) const { tiles = m_Tiles; }
    const std::vector<STile>& GetTiles() const { return m_Tiles; }
    // Range 0, no tiles, function 0.
    void Clear();

    // The strength for a step count (0 for a step count of 0 or an unknown function).
    float Strength(uint16_t steps) const;

private:
    uint16_t m_Range = 0;
    std::vector<STile> m_Tiles;
    int32_t m_Function = eSqrt;
};
