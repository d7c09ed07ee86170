#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdFigureTestKit.h"
#include "GdMain.h"
#include "GdMapTestKit.h"
#include "TestChunkFile.h"

namespace {
// Opens the map and saves it again.
std::string Reopen(const std::string& bytes) {
    auto file = OpenMap(bytes, "maps\\figures.map");
    CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 3u);
    return SaveMap(main);
}
}  // namespace

TEST_F(FigureTest, MapWithFiguresReopensToTheSameBytes) {
    std::string first;
    {
        CGdMain main(64, 64);
        NewFigure(kWorkerUnit, 2, 0, 0, 2)->SetLevel(3);
        NewFigure(kWarriorUnit, 2, 0, 0, 3);
        NewFigure(kNpcUnit, 1, 0, 0, 4)->SetLevel(12);
        first = SaveMap(main);
    }
    const std::string second = Reopen(first);
    const std::string third = Reopen(second);
    EXPECT_TRUE(ExpectSameChunks(TestCnkReadFile(second), TestCnkReadFile(third)).count(1007));

    // The reopened figures keep unit, team and level; a worker unit works.
    auto file = OpenMap(third, "maps\\figures.map");
    CGdMain main(*file, 1, 1, nullptr, 0xF0F0);
    CGdIdAdministration::EntityMap figures;
    Admin().GetFigureMap(figures);
    std::vector<std::string> seen;
    for (const auto& [id, entity] : figures) {
        const auto* figure = static_cast<const CGdFigure*>(entity);
        seen.push_back(std::to_string(figure->GetUnitID().GetNumber()) + " team " + std::to_string(figure->GetTeam()) +
                       " level " + std::to_string(figure->GetLevel()) + " task " + std::to_string(figure->GetTask()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"69 team 2 level 3 task 1", "100 team 3 level 1 task 4",
                                               "500 team 4 level 12 task 4"}));
}
