#pragma once

// A real world whose path maps are built from a tile block grid, for figures that stand on it.

#include <memory>
#include <vector>

#include "GdBitGrid.h"
#include "GdFigureTestKit.h"
#include "GdMain.h"
#include "GdPathManager.h"
#include "GdPathManagerService.h"

// A world of 32 × 32 tiles (44.8 world units, 64 fine cells a side) on the real path manager; a fixture
// may ask for another size.
class PathWorldFigureTest : public FigureTest {
public:
    static constexpr uint16_t kTiles = 32;

protected:
    virtual uint16_t Tiles() const;
    void SetUp() override;
    void TearDown() override;
    // The path maps anew with the given tiles blocked.
    void Block(const std::vector<std::pair<int, int>>& tiles);
    // World point at the centre of fine cell (x, y).
    static CMatVector2 Cell(int x, int y) { return CMatVector2(float(x) * 0.7f, float(y) * 0.7f); }
    // A figure of the unit (size class 2 for RTS units, 1 for the NPC) of the team standing at the ground point.
    CGdFigure* FigureAt(const CMatVector2& at, bool flying = false, uint32_t unit = kWarriorUnit,
                        uint32_t kind = 2, uint8_t team = 1);
    static void ExpectPoint(const CMatVector2& got, const CMatVector2& want);

    std::unique_ptr<CGdMain> main;
    CGdBitGrid block;
    CGdPathManager* paths = nullptr;
};
