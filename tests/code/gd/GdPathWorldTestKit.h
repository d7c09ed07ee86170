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
    virtual uint16_t Tiles() const { return kTiles; }
    void SetUp() override {
        FigureTest::SetUp();
        IGdPathManager::Set(nullptr);
        main = std::make_unique<CGdMain>(Tiles(), Tiles());
        Block({});
    }
    void TearDown() override {
        main.reset();
        CGdPathManager::Destroy();
        FigureTest::TearDown();
    }
    // The path maps anew with the given tiles blocked.
    void Block(const std::vector<std::pair<int, int>>& tiles) {
        block = CGdBitGrid(Tiles(), Tiles());
        for (auto [x, y] : tiles) block.Set(uint32_t(x), uint32_t(y), true);
        paths = &CGdPathManager::Create(Tiles(), Tiles(), block);
        paths->ApplyPendingBlocking(0);
    }
    // World point at the centre of fine cell (x, y).
    static CMatVector2 Cell(int x, int y) { return CMatVector2(float(x) * 0.7f, float(y) * 0.7f); }
    // A figure of the unit (size class 2 for RTS units, 1 for the NPC) of the team standing at the ground point.
    CGdFigure* FigureAt(const CMatVector2& at, bool flying = false, uint32_t unit = kWarriorUnit, uint32_t kind = 2,
                        uint8_t team = 1) {
        CGdFigure* figure =
            CGdFigure::CreateAndRegister(CMatVector3(at.x, 0.0f, at.y), 0, Unit(unit, kind), 4, team, 0);
        if (flying) figure->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        return figure;
    }
    static void ExpectPoint(const CMatVector2& got, const CMatVector2& want) {
        EXPECT_NEAR(got.x, want.x, 1e-4f);
        EXPECT_NEAR(got.y, want.y, 1e-4f);
    }

    std::unique_ptr<CGdMain> main;
    CGdBitGrid block;
    CGdPathManager* paths = nullptr;
};
