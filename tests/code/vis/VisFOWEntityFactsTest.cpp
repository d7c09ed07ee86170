// The fog of war asks figures and buildings for their flags and task; by default they answer themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GdBuilding.h"
#include "GdFigureTestKit.h"
#include "VisFOW.h"

namespace {
constexpr uint16_t kBarracks = 120;

class FogFactsTest : public FigureTest {
protected:
    std::vector<TestResChunk> Tables() override {
        std::vector<TestResChunk> tables = FigureTables();
        TestBuildingBase barracks;
        barracks.id = kBarracks;
        barracks.health = 100;
        tables.push_back(ResChunk(9008, 4, {TestBlob(barracks, TestBuildingRTSPart{})}));
        return tables;
    }
};
}  // namespace

TEST_F(FogFactsTest, FiguresAndBuildingsAnswerForThemselves) {
    const IVisFOWEntityFacts& facts = IVisFOWEntityFacts::Get();
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, 0, 1);
    worker->AddFlags(CGdFigure::FLAG_DEAD);
    CGdBuilding* site = CreateBuilding(CMatVector3(5.0f, 0.0f, 5.0f), 0.0f, kBarracks, false, 1, 0, false, 1);

    std::uint32_t flags = 0, task = 0;
    EXPECT_TRUE(facts.GetFigure(*worker, flags, task));
    EXPECT_EQ(flags, worker->GetFigureFlags());
    EXPECT_NE(flags & CGdFigure::FLAG_DEAD, 0u);
    EXPECT_EQ(task, 1u);
    EXPECT_FALSE(facts.GetBuilding(*worker, flags));

    EXPECT_TRUE(facts.GetBuilding(*site, flags));
    EXPECT_EQ(flags, 0x8u | 0x2u);  // not finished: little sight
    site->CompleteConstruction({});
    EXPECT_TRUE(facts.GetBuilding(*site, flags));
    EXPECT_EQ(flags & 0x1u, 0x1u);
    EXPECT_FALSE(facts.GetFigure(*site, flags, task));
}
