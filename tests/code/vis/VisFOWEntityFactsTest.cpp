// The fog of war asks figures and buildings for their flags and task, the overlays for their sizes; by default
// they answer themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GdBuilding.h"
#include "GdFigureTestKit.h"
#include "VisFOW.h"
#include "VisOverlayFacts.h"

namespace {
// Ties the table record to the CreateBuilding calls, which must name the same id.
constexpr uint16_t kBarracks = 120;

// Adds one building record to the figure tables. Its 2.5 and 4.0 are what the overlay test reads
// back as barScale and ringHalfSize.
class FogFactsTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        FmtBuildingBase barracks;
        barracks.id = kBarracks;
        barracks.health = 100;
        barracks.healthBarScale = 2.5f;
        barracks.selectionRadius = 4.0f;
        tables.push_back(ResChunk(9008, 4, {FmtBlob(barracks, FmtBuildingRTSPart{})}));
        return tables;
    }
};
}  // namespace

// Each query answers for one kind of entity and returns false for the other, so a caller can try
// both.
TEST_F(FogFactsTest, FiguresAndBuildingsAnswerForThemselves) {
    const IVisFOWEntityFacts& facts = IVisFOWEntityFacts::Get();
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, 0, 1);
    worker->AddFlags(CGdFigure::FLAG_DEAD);
    CGdBuilding* site = CreateBuilding(CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, kBarracks, false, 1, 0, false, 1);

    std::uint32_t flags = 0, task = 0;
    EXPECT_TRUE(facts.GetFigure(*worker, flags, task));
    EXPECT_EQ(flags, worker->GetFigureFlags());
    // Checked apart from the comparison above, which would also hold if both sides were 0.
    EXPECT_NE(flags & CGdFigure::FLAG_DEAD, 0u);
    EXPECT_EQ(task, 1u);
    EXPECT_FALSE(facts.GetBuilding(*worker, flags));

    EXPECT_TRUE(facts.GetBuilding(*site, flags));
    // The whole value is compared, 0xA, so bit 0x1 must be clear until construction is complete.
    EXPECT_EQ(flags, 0x8u | 0x2u);  // not finished: little sight
    site->CompleteConstruction({});
    EXPECT_TRUE(facts.GetBuilding(*site, flags));
    // Masked, so the other bits are left open. In VisFOWTest a building with 0x1 gets sight radius
    // 20, one with 0 gets 2.
    EXPECT_EQ(flags & 0x1u, 0x1u);
    EXPECT_FALSE(facts.GetFigure(*site, flags, task));
}

TEST_F(FogFactsTest, OverlayFactsComeFromFiguresAndBuildings) {
    const IVisOverlayFacts& facts = IVisOverlayFacts::Get();
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, 7, 1);
    CGdBuilding* barracks = CreateBuilding(CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, kBarracks, false, 1, 0, false, 1);

    SVisFigureFacts figure;
    // An ASSERT, since the fields are worth reading only after a true result.
    ASSERT_TRUE(facts.GetFigure(*worker, figure));
    EXPECT_EQ(figure.cylinderRadius, worker->GetCylinderRadius());
    EXPECT_EQ(figure.radiusType, worker->GetRadiusType());
    EXPECT_EQ(figure.task, 1u);
    EXPECT_EQ(figure.owner, 7u);
    EXPECT_EQ(figure.flags, worker->GetFigureFlags());
    SVisBuildingFacts building;
    EXPECT_FALSE(facts.GetBuilding(*worker, building));

    ASSERT_TRUE(facts.GetBuilding(*barracks, building));
    // Both sizes come from the table record, not from the CreateBuilding call.
    EXPECT_FLOAT_EQ(building.barScale, 2.5f);
    EXPECT_FLOAT_EQ(building.ringHalfSize, 4.0f);
    EXPECT_FALSE(facts.GetFigure(*barracks, figure));
}
