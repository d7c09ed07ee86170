/*
 * Sets up a real world and path manager for figure tests, both sized by the virtual Tiles(), and
 * removes them afterwards. SetUp starts with nothing blocked; a test may call Block() again, which
 * builds new maps and renews the paths pointer.
 */
#include "GdPathWorldTestKit.h"

uint16_t PathWorldFigureTest::Tiles() const {
    return kTiles;
}

void PathWorldFigureTest::SetUp() {
    FigureTest::SetUp();
    IGdPathManager::Set(nullptr);
    main = std::make_unique<CGdMain>(Tiles(), Tiles());
    Block({});
}

void PathWorldFigureTest::TearDown() {
    main.reset();
    CGdPathManager::Destroy();
    FigureTest::TearDown();
}

void PathWorldFigureTest::Block(const std::vector<std::pair<int, int>>& tiles) {
    // Starts from an empty grid, so tiles blocked by an earlier call are not carried over.
    block = CGdBitGrid(Tiles(), Tiles());
    for (auto [x, y] : tiles) block.Set(uint32_t(x), uint32_t(y), true);
    paths = &CGdPathManager::Create(Tiles(), Tiles(), block);
    paths->ApplyPendingBlocking(0);
}

CGdFigure* PathWorldFigureTest::FigureAt(const CMatVector2& at, bool flying, uint32_t unit, uint32_t kind,
                                         uint8_t team) {
    CGdFigure* figure =
        CGdFigure::CreateAndRegister(CMatVector3(at.x, 0.0f, at.y), 0, Unit(unit, kind), 4, team, 0);
    if (flying) figure->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    return figure;
}

void PathWorldFigureTest::ExpectPoint(const CMatVector2& got, const CMatVector2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
}
