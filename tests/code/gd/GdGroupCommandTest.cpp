#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DbgLogger.h"
#include "GdBuildingFootprintTestKit.h"
#include "GdControllerBase.h"
#include "GdLogLines.h"

using namespace footprint_test;

namespace {
constexpr uint16_t kTemple = 140;  // needs a finished hall, costs 50 of good 1

class BuildHouseTest : public FootprintTest {
protected:
    std::vector<TestResChunk> Tables() override {
        std::vector<TestResChunk> tables = FootprintTest::Tables();
        for (TestResChunk& chunk : tables) {
            if (chunk.id != 9008) continue;
            TestBuildingRTSPart part;
            part.requirements.buildings = {kHall};
            part.costs = {{1, 50}};
            chunk.entries.push_back(TestBlob(Base(kTemple, (dir.Path() / "square").string()), part));
        }
        return tables;
    }
    void SetUp() override {
        FootprintTest::SetUp();
        CGdTriggerManager::GetInstance();
        player = NewPlayer(1);
        enemy = NewPlayer(2);
        worker = NewFigure(kWorkerUnit, 2, player->GetID(), CGdFigure::TASK_WORKER, 1);
        // The information lines of the module go to the console list.
        Write("logconfig.xml",
              "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
        CDbgLogger::DestroyTheInstance();
    }
    void TearDown() override {
        CDbgLogger::DestroyTheInstance();
        FootprintTest::TearDown();
    }
    bool Check(const std::vector<uint32_t>& group) {
        return CGdControllerBase::CheckCmdBuildHouse(player->GetID(), group, CMatVector2(35.0f, 35.0f), 0.0f, kTemple);
    }
    std::string Refusal(const char* what) const {
        char line[160];
        std::snprintf(line, sizeof line, "[0] CGdControllerBase::CheckCmdBuildHouse: %s (x,y,t,p 35.00,35.00, %u, %u)",
                      what, unsigned(kTemple), player->GetID());
        return line;
    }

    CGdPlayer* player = nullptr;
    CGdPlayer* enemy = nullptr;
    CGdFigure* worker = nullptr;
};
}  // namespace

TEST_F(BuildHouseTest, CheckCmdBuildHouseTestsRequirementsThenPlaceThenGoodsThenMembers) {
    const std::string dependent = Refusal("dependent check failed");
    const std::string taken = Refusal("failed to placing building");
    // A living enemy on the site takes the place.
    CGdFigure* squatter = NewFigure(kWarriorUnit, 2, enemy->GetID(), CGdFigure::TASK_WARRIOR, 2);
    squatter->SetPosition(CMatVector3(35.0f, 0.0f, 35.0f));

    // Empty group: silent even though nothing else would pass.
    EXPECT_FALSE(Check({}));
    EXPECT_TRUE(GdLogLines("INFO").empty());
    // No hall yet and the place taken: only the requirement is reported.
    EXPECT_FALSE(Check({worker->GetID()}));
    EXPECT_EQ(GdLogLines("INFO"), (std::vector<std::string>{dependent}));

    CreateBuilding(CMatVector3(80.0f, 0.0f, 80.0f), 0.0f, kHall, false, 1, player->GetID(), true, 1);
    CDbgLogger::GetInstance().ClearConsole();
    EXPECT_FALSE(Check({worker->GetID()}));
    EXPECT_EQ(GdLogLines("INFO"), (std::vector<std::string>{taken}));

    delete squatter;
    CDbgLogger::GetInstance().ClearConsole();
    EXPECT_FALSE(Check({worker->GetID()}));  // 49 of the 50 goods
    player->SetGood(1, 49);
    EXPECT_FALSE(Check({worker->GetID()}));
    EXPECT_TRUE(GdLogLines("INFO").empty());

    player->SetGood(1, 50);
    EXPECT_TRUE(Check({worker->GetID()}));
    EXPECT_TRUE(Check({9999, worker->GetID()}));  // an id that names nothing is passed over
    paths.sameSector = false;
    EXPECT_FALSE(Check({worker->GetID()}));
    paths.sameSector = true;
    worker->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_FALSE(Check({worker->GetID()}));
    EXPECT_TRUE(GdLogLines("INFO").empty());
}
