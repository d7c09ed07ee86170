// The overlay nodes ask figures and buildings for their sizes; by default the entities answer themselves.
#include <gtest/gtest.h>

#include "GdBuilding.h"
#include "GdFigureTestKit.h"
#include "VisOverlayFacts.h"

namespace {
// Ties the two halves of the setup together: the table record is stored under this id and
// CreateBuilding looks it up again.
constexpr uint16_t kTower = 121;

class OverlayFactsTest : public FigureTest {
protected:
    // Adds one building base to the figure tables, so a figure and a building can exist in the
    // same test. The bar scale and the selection radius are distinct values, so a mix-up of the
    // two would show.
    std::vector<TestResChunk> Tables() override {
        std::vector<TestResChunk> tables = FigureTables();
        TestBuildingBase tower;
        tower.id = kTower;
        tower.health = 100;
        tower.healthBarScale = 2.5f;
        tower.selectionRadius = 4.0f;
        tables.push_back(ResChunk(9008, 4, {TestBlob(tower, TestBuildingRTSPart{})}));
        return tables;
    }
};
}  // namespace

TEST_F(OverlayFactsTest, FiguresAndBuildingsAnswerForThemselves) {
    const IVisOverlayFacts& facts = IVisOverlayFacts::Get();
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, 7, 1);
    CGdBuilding* tower = CreateBuilding(CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, kTower, false, 1, 0, false, 1);

    SVisFigureFacts figure;
    ASSERT_TRUE(facts.GetFigure(*worker, figure));
    EXPECT_EQ(figure.cylinderRadius, worker->GetCylinderRadius());
    EXPECT_EQ(figure.radiusType, worker->GetRadiusType());
    EXPECT_EQ(figure.task, 1u);
    EXPECT_EQ(figure.owner, 7u);
    EXPECT_EQ(figure.flags, worker->GetFigureFlags());
    SVisBuildingFacts building;
    // An entity of the other kind is refused through the return value, which is why callers must
    // test it before they read the facts.
    EXPECT_FALSE(facts.GetBuilding(*worker, building));

    ASSERT_TRUE(facts.GetBuilding(*tower, building));
    EXPECT_FLOAT_EQ(building.barScale, 2.5f);
    EXPECT_FLOAT_EQ(building.ringHalfSize, 4.0f);
    EXPECT_FALSE(facts.GetFigure(*tower, figure));
}

TEST(OverlaySizeTest, FiguresTakeTwiceTheirRadiusUpToThree) {
    // Doubling 1.59 gives 3.18, which is kept, while 1.6 gives 3.2 and falls back to 3.0.
    const std::pair<float, float> cases[] = {
        {0.5f, 1.0f}, {1.5f, 3.0f}, {1.59f, 3.18f}, {1.6f, 3.0f}, {2.0f, 3.0f}};
    for (const auto& [radius, size] : cases) EXPECT_FLOAT_EQ(VisFigureOverlaySize(radius), size) << radius;
}
