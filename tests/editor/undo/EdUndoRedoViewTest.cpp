/*
 * Checks that undo entries built without a logic type still write to the live map. The fixture
 * creates the CEdGameWidget instance they depend on and releases it before the timer is destroyed.
 * The test applies a terrain entry and reads the height back from the world, then stores level and
 * team state, overwrites both by hand and applies the entries to get the stored values back.
 */
#include <gtest/gtest.h>

#include "BaseTimer.h"
#include "EdGameWidget.h"
#include "EdUndoRedoLevelConfig.h"
#include "EdUndoRedoModifyTerrain.h"
#include "EdUndoRedoTeamSetup.h"
#include "EdWidgetTestKit.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"
#include "TestMessageBox.h"
#include "VisMainTestKit.h"

namespace {

// The entries reach the map through the central view when no logic type is given.
class EdUndoRedoViewTest : public ::testing::Test {
protected:
    EdUndoRedoViewTest() {
        EdTestApplication();
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        widget = CEdGameWidget::NewInstance(64, 64, nullptr);
    }
    ~EdUndoRedoViewTest() override {
        CEdGameWidget::ReleaseInstance();
        CBaseTimer::DestroyTheInstance();
    }
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CEdGameWidget* widget = nullptr;
};

TEST_F(EdUndoRedoViewTest, TerrainUndoMarksTheAviaticHeightsAndMapDataFollowTheViewsMap) {
    CEdUndoRedoModifyTerrain terrain("Undo Terrain modifications");
    terrain.AddHeight(2, 3, 5.0f, 1);
    // The flag has to be clear beforehand, otherwise the check after Apply would prove nothing.
    ASSERT_FALSE(widget->IsAviaticMapOutdated());
    terrain.Apply();
    EXPECT_TRUE(widget->IsAviaticMapOutdated());
    EXPECT_EQ(CGdIdAdministration::GetInstance().GetWorld()->GetHeightField().GetSample(2, 3), 5.0f);

    CLogTypeBase& logic = *widget->GetLogType();
    CEdUndoRedoLevelConfig level("Undo modifying level config");
    level.StoreState();
    CEdUndoRedoTeamSetup teams("Undo team setup modifications");
    teams.StoreState();
    ASSERT_TRUE(level.HasChanges());
    ASSERT_TRUE(teams.HasChanges());
    // StoreState has already captured the old values, so Apply must replace this range, taking the
    // maximum from 9 back to 30, and restore the removed setup.
    logic.GetMapInfo().SetLevelRange(7, 9);
    logic.GetTeamSetups().RemoveSetup("setup");
    level.Apply();
    teams.Apply();
    EXPECT_EQ(logic.GetMapInfo().GetLevelMax(), 30);
    ASSERT_EQ(logic.GetTeamSetups().GetCount(), 1u);
    EXPECT_EQ(logic.GetTeamSetups().GetSetup(0).GetName(), "setup");
}

}  // namespace
