#include <gtest/gtest.h>

#include "GdAspectPlayerKit.h"
#include "GdBuildingFootprintTestKit.h"
#include "GdCommandsScript.h"

namespace {
// Fraction 0 has no main building, as in the race tables.
class HQRules : public footprint_test::HallRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t race) const override {
        return race == 0 ? 0 : HallRules::AiRaceMainBuildingType(race);
    }
};

class ScriptHQTest : public footprint_test::FootprintTest {
protected:
    void SetUp() override {
        FootprintTest::SetUp();
        IGdAiRules::Set(&rules);
        CGdTeamManager::STeamRecord red;
        red.id = 4;
        Admin().GetTeamManager().AddTeam("red", red);
    }
    HQRules rules;
};
}  // namespace

TEST_F(ScriptHQTest, TheRacesMainBuildingStandsBuiltForTheTeamWithTheKitAndClearsItsGround) {
    GrowGrassEverywhere();
    // No kit name, no building.
    CGdCommandsScript::DoCmdScriptSpawnHQ("red", CMatVector2(35.0f, 35.0f), "", 0, "", 1);
    EXPECT_TRUE(Admin().IsCategoryEmpty(CGdEntity::CATEGORY_BUILDING));
    // Nor for a fraction that has no main building.
    CGdCommandsScript::DoCmdScriptSpawnHQ("red", CMatVector2(35.0f, 35.0f), "kitHQ", 0, "", 0);
    EXPECT_TRUE(Admin().IsCategoryEmpty(CGdEntity::CATEGORY_BUILDING));
    EXPECT_TRUE(Grass(25, 25));

    CGdCommandsScript::DoCmdScriptSpawnHQ("red", CMatVector2(35.0f, 35.0f), "kitHQ", 0, "nobody", 1);
    CGdIdAdministration::EntityMap buildings;
    Admin().GetCategoryMap(buildings, CGdEntity::CATEGORY_BUILDING);
    ASSERT_EQ(buildings.size(), 1u);
    auto* hq = dynamic_cast<CGdBuilding*>(buildings.begin()->second);
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(hq->GetType(), footprint_test::kHall);
    EXPECT_EQ(hq->GetTeam(), 4);
    EXPECT_EQ(hq->GetOwnerID(), 0u);
    EXPECT_EQ(hq->GetLevel(), 30);
    EXPECT_TRUE(hq->IsBuilt());
    auto* kit = dynamic_cast<CGdAspectPlayerKit*>(hq->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->GetPlayerKit(), "kitHQ");
    // The grass under the square model (grass cell 25 of both axes) is gone, elsewhere it stays.
    EXPECT_FALSE(Grass(25, 25));
    EXPECT_TRUE(Grass(10, 10));
    EXPECT_TRUE(Grass(127, 127));
}
