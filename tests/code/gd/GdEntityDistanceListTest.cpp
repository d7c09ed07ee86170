/*
 * Checks the order in which a distance list hands out figures: the tests place figures, add them
 * to a list with an origin, and draw them with Next until it gives null. Mode 0 ranks by straight
 * distance on the ground, mode 1 by the length the path manager answers. The path manager is the
 * fixture's stub, whose answers a test sets and whose record of range queries it reads.
 */
#include <gtest/gtest.h>

#include <map>

#include "GdEntityDistanceList.h"
#include "GdFigureTestKit.h"

namespace {
class EntityDistanceListTest : public FigureTest {
protected:
    // Figures standing at (x, 0, z) for each point, in order.
    std::vector<CGdFigure*> At(const std::vector<CMatVector2>& points) {
        std::vector<CGdFigure*> figures;
        for (const CMatVector2& p : points) {
            figures.push_back(NewFigure(kWarriorUnit));
            figures.back()->SetPosition(CMatVector3(p.x, 0.0f, p.y));
        }
        return figures;
    }
    static std::vector<CGdEntityPositioned*> Drain(CGdEntityDistanceList& list, size_t count) {
        std::vector<CGdEntityPositioned*> out;
        for (size_t i = 0; i < count; ++i) out.push_back(list.Next());
        return out;
    }
};
}  // namespace

TEST_F(EntityDistanceListTest, StraightDistancesComeBackNearestFirstTiesInAddOrder) {
    // Distances from (1, 1): 5, 3, 5, 1.
    const std::vector<CGdFigure*> f = At({{4.0f, 5.0f}, {1.0f, 4.0f}, {6.0f, 1.0f}, {1.0f, 0.0f}});
    CGdEntityDistanceList list(CMatVector2(1.0f, 1.0f), 0);
    for (CGdFigure* figure : f) list.Add(figure);
    // Six draws from four figures: the two beyond the end give null. √(3² + 4²) = 5 ties with the
    // 5 along x, so f[0] comes before f[2].
    EXPECT_EQ(Drain(list, 6), (std::vector<CGdEntityPositioned*>{f[3], f[1], f[0], f[2], nullptr, nullptr}));
    EXPECT_TRUE(paths.rangeAsked.empty());

    CGdEntityDistanceList empty(CMatVector2(0.0f, 0.0f), 1);
    EXPECT_EQ(Drain(empty, 2), (std::vector<CGdEntityPositioned*>{nullptr, nullptr}));
}

TEST_F(EntityDistanceListTest, PathLengthsRankUnreachableEntitiesLastInAddOrder) {
    // Path lengths by the target's x; 0 is the path map's answer when there is no path.
    const std::map<float, float> lengths = {{10.0f, 20.0f}, {20.0f, 0.0f}, {30.0f, 15.0f}, {40.0f, 0.0f}, {50.0f, 20.0f}};
    // The origin's x is 0, which the table lacks, so at() would throw if origin and target came in
    // swapped.
    paths.pathLength = [&](float, float, float x, float) { return lengths.at(x); };
    const std::vector<CGdFigure*> f = At({{10.0f, 0.0f}, {20.0f, 0.0f}, {30.0f, 0.0f}, {40.0f, 0.0f}, {50.0f, 0.0f}});
    CGdEntityDistanceList list(CMatVector2(0.0f, 0.0f), 1);
    for (CGdFigure* figure : f) list.Add(figure);
    EXPECT_EQ(Drain(list, 6), (std::vector<CGdEntityPositioned*>{f[2], f[0], f[4], f[1], f[3], nullptr}));
    // One query per figure over the adding and all six draws: Next does not ask for lengths again.
    EXPECT_EQ(paths.rangeAsked, (std::vector<std::pair<float, float>>(5, {0.0f, 5.0f})));

    // An entity standing on the origin is at length 0, not unreachable.
    paths.pathLength = [](float, float, float, float) { return 0.0f; };
    CGdEntityDistanceList here(CMatVector2(10.0f, 0.0f), 1);
    EXPECT_EQ(here.Distance(*f[0]), 0.0f);
}
