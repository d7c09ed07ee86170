// The view settings panel on the central view: what reaches the open map, the clock and "config.xml".
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cmath>

#include "BaseTimer.h"
#include "Config.h"
#include "DspTestDoubles.h"
#include "EdGameWidget.h"
#include "EdWidgetTestKit.h"
#include "TestMessageBox.h"
#include "ViewConfig.h"
#include "VisMain.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"
#include "VisTime.h"

namespace {

// Runs the panel against a real CEdGameWidget and reads the results back from the open map's
// CVisMain, from CVisTime and from the configuration. The fixture sets up the application, timer
// and day time before it creates the widget with its map, and a test then builds the panel on top.
class ViewConfigViewTest : public ::testing::Test {
protected:
    ViewConfigViewTest() {
        EdTestApplication();
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        CVisTime::CreateInstance(false);
        widget = CEdGameWidget::NewInstance(64, 64, nullptr);
    }
    // Goes in the reverse order of the constructor, with the widget and its map before the day
    // time and the timer.
    ~ViewConfigViewTest() override {
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CVisTime::DestroyInstance();
        CBaseTimer::DestroyTheInstance();
    }
    template <typename T>
    T* Child(CViewConfig& panel, const char* name) {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    // The fallback 9 is a value the test never stores, so a missing entry cannot pass for a stored
    // bias.
    static float StoredBias() { return CConfig::GetInstance().GetFloat("VisMain", "OptionTextureSizeBias", 9.0f); }
    static float DayTime() { return CVisTime::GetInstance()->GetTime(); }

    CTestLog testLog;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    CEdGameWidget* widget = nullptr;
};

TEST_F(ViewConfigViewTest, AppliesToTheOpenMapAndCarriesOverToTheNextOne) {
    ASSERT_TRUE(CConfig::GetInstance().SetFloat("VisMain", "OptionTextureSizeBias", 0.1f));
    CViewConfig panel;
    // The test makes this connection itself. qOverload<>() picks the signal without arguments, as
    // SigMapChanged also exists with a CVisMain pointer.
    QObject::connect(widget, qOverload<>(&CVisWidget::SigMapChanged), &panel, &CViewConfig::OnMapChanged);
    // 0.1 lies 8.4 steps of 0.25 above -2, which gives step 8 and the label 0, while the stored
    // 0.1 stays until the button is clicked.
    EXPECT_EQ(Child<QSlider>(panel, "m_pSliderTextureSizeBias")->value(), 8);
    EXPECT_EQ(Child<QLabel>(panel, "m_pLabelTextureSizeBias")->text(), QStringLiteral("0"));
    EXPECT_FLOAT_EQ(widget->GetVisMain()->GetFilterDistance(), 200.0f);
    EXPECT_FLOAT_EQ(widget->GetVisMain()->GetMinScreenArea(), 0.001f);
    EXPECT_NEAR(DayTime(), 10.0f / 24.0f, 1e-4f);

    // The bias is stored only by its button.
    Child<QSlider>(panel, "m_pSliderTextureSizeBias")->setValue(3);
    EXPECT_FLOAT_EQ(StoredBias(), 0.1f);
    Child<QPushButton>(panel, "m_pButtonApply")->click();
    EXPECT_FLOAT_EQ(StoredBias(), -1.25f);
    Child<QSlider>(panel, "m_pSliderMinScreenArea")->setValue(10);
    EXPECT_FLOAT_EQ(widget->GetVisMain()->GetMinScreenArea(), 0.01f);

    // A new map gets the sliders' values; the sliders stay where they are.
    CVisTime::GetInstance()->SetTime(0.9f);
    // The time was just moved to 0.9, so finding 10:00 again shows that the panel applied it anew;
    // likewise the area is the slider's 0.01 and not the start value 0.001.
    widget->NewMap(64, 64);
    EXPECT_FLOAT_EQ(widget->GetVisMain()->GetFilterDistance(), 200.0f);
    EXPECT_FLOAT_EQ(widget->GetVisMain()->GetMinScreenArea(), 0.01f);
    EXPECT_NEAR(DayTime(), 10.0f / 24.0f, 1e-4f);
    EXPECT_EQ(Child<QSlider>(panel, "m_pSliderDaytime")->value(), 40);
}

}  // namespace
