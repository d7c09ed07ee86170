/*
 * Checks the settings panels of the height and smooth tools by setting their child widgets from
 * code and reading what reaches the recording view. A change in a widget makes the panel send its
 * tool type with a freshly gathered value, and the height panel may also ask the view to switch
 * tools, depending on the tool the view reports as current. Widgets are found by object name, so
 * renaming one in a form breaks these tests. The last test looks at the plain forms alone, without
 * the code that sends values.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <utility>
#include <vector>

#include "EdFindChild.h"
#include "EdFormTestKit.h"
#include "EdHeightToolSettings.h"
#include "EdSmoothSettings.h"
#include "EdRecordingToolView.h"

namespace {

using Tool = CEdMouseTool::EMouseTool;

class EdHeightToolSettingsTest : public ::testing::Test {
protected:
    // Member order matters: the application must exist before any widget, and the view before the
    // panel that reports to it.
    QApplication& app = EdFormApplication();
    CRecordingView view;
    CEdHeightToolSettings panel{nullptr};
};

TEST_F(EdHeightToolSettingsTest, SendsNothingAtStartAndTheRadioChosenToolsValueOnChange) {
    EXPECT_TRUE(view.values.empty());
    EXPECT_EQ(panel.GetToolType(), CEdMouseTool::eHeightAdditive);
    // The fixed value changes, but the additive tool is chosen: its value goes.
    EdFindChild<QSpinBox>(panel, "m_pFixedHeightValue")->setValue(123);
    ASSERT_EQ(view.values.size(), 1u);
    EXPECT_EQ(view.values[0].first, CEdMouseTool::eHeightAdditive);
    // The additive box starts at 20 and the panel sends hundredths, so 0.2 arrives and not the
    // 1.23 just typed into the fixed box.
    EXPECT_EQ(view.values[0].second.value, 20.0f * 0.01f);
    EXPECT_EQ(view.values[0].second.stepMode, 0);

    EdFindChild<QCheckBox>(panel, "m_pCheckBoxSingleStep")->setChecked(true);
    ASSERT_EQ(view.values.size(), 2u);
    EXPECT_EQ(view.values[1].second.stepMode, 1);
    EXPECT_TRUE(view.switches.empty());
}

TEST_F(EdHeightToolSettingsTest, FixedSwitchesTheToolOnlyWhileAHeightToolIsActive) {
    auto* fixed = EdFindChild<QRadioButton>(panel, "m_pFixedHeight");
    // The view has no height tool as its current one yet, so choosing the radio button sends the
    // fixed tool's value, 40 × 0.01 = 0.4, but asks for no switch.
    fixed->click();
    ASSERT_EQ(view.values.size(), 1u);
    EXPECT_EQ(view.values[0].first, CEdMouseTool::eHeightFixed);
    EXPECT_EQ(view.values[0].second.value, 40.0f * 0.01f);
    EXPECT_TRUE(view.switches.empty());
    EXPECT_EQ(panel.GetToolType(), CEdMouseTool::eHeightFixed);

    // With a height tool current, the next change also asks the view to switch to the chosen fixed
    // tool.
    view.current = CEdMouseTool::eHeightAdditive;
    EdFindChild<QSpinBox>(panel, "m_pFixedHeightValue")->setValue(10000);
    EXPECT_EQ(view.switches, std::vector<int>{CEdMouseTool::eHeightFixed});
    // One step up from the top wraps to 0.
    EdFindChild<QSpinBox>(panel, "m_pFixedHeightValue")->stepUp();
    EXPECT_EQ(view.values.back().second.value, 0.0f);
}

TEST(EdSmoothSettingsTest, SendsStrengthAndModeOnEveryChange) {
    EdFormApplication();
    CRecordingView view;
    CEdSmoothSettings panel{nullptr};
    EXPECT_TRUE(view.values.empty());
    EXPECT_EQ(panel.GetToolType(), CEdMouseTool::eSmooth);
    auto* slider = EdFindChild<QSlider>(panel, "m_pSmoothSlider");
    // A slider signals only real changes. The form starts it at 20, so 1 and then 100 give exactly
    // two values, 0.01 and 1.0.
    slider->setValue(1);
    slider->setValue(100);
    ASSERT_EQ(view.values.size(), 2u);
    EXPECT_EQ(view.values[0].first, CEdMouseTool::eSmooth);
    EXPECT_EQ(view.values[0].second.value, 0.01f);
    EXPECT_EQ(view.values[1].second.value, 1.0f);
    EXPECT_EQ(view.values[1].second.isRts, 1);

    // The grass choice clears isRts and the height choice sets it; the strength stays at the
    // slider's 1.0 and is sent along again.
    EdFindChild<QRadioButton>(panel, "m_pCheckSmoothGrass")->click();
    EXPECT_EQ(view.values.back().second.isRts, 0);
    EXPECT_EQ(view.values.back().second.value, 1.0f);
    EdFindChild<QRadioButton>(panel, "m_pCheckSmoothHeight")->click();
    EXPECT_EQ(view.values.back().second.isRts, 1);
}

TEST(EdTerrainPanelFormsTest, CaptionsAndDefaultTexts) {
    EdFormApplication();
    CEdHeightToolSettingsBase height;
    EXPECT_EQ(height.windowTitle(), QStringLiteral("Heighttool settings"));
    EXPECT_EQ(height.minimumSize(), QSize(250, 120));
    EXPECT_EQ(EdFindChild<QSpinBox>(height, "m_pRaiseWorldValue")->minimum(), -30000);
    // Wrapping makes a step past either end of the range continue at the other end.
    EXPECT_TRUE(EdFindChild<QSpinBox>(height, "m_pAdditiveValue")->wrapping());
    EXPECT_TRUE(EdFindChild<QRadioButton>(height, "m_pAdditiveHeight")->isChecked());
    CEdSmoothSettingsBase smooth;
    EXPECT_EQ(smooth.windowTitle(), QStringLiteral("Smoothsettings"));
    EXPECT_EQ(EdFindChild<QSlider>(smooth, "m_pSmoothSlider")->value(), 20);
    EXPECT_EQ(EdFindChild<QSlider>(smooth, "m_pSmoothSlider")->toolTip(), QStringLiteral("Smoothin strength"));
    EXPECT_TRUE(EdFindChild<QRadioButton>(smooth, "m_pCheckSmoothHeight")->isChecked());
}

}  // namespace
