// The view settings panel over a recording target: slider texts and the values it applies, the bias that
// waits for its button, the map change and the quality buttons.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cstdlib>
#include <string>
#include <vector>

#include "DspShaderTestKit.h"
#include "EdFormTestKit.h"
#include "EdSessionData.h"
#include "TestMessageBox.h"
#include "ViewConfig.h"

namespace {

// Drives a CViewConfig panel through its child widgets and compares what it sends to a target that
// notes setter calls as text, such as "clock 0.416667". The fixture installs the target before a
// test builds its panel, because the panel's constructor already reads the stored bias and sends
// its start values. Slider moves, button clicks and OnMapChanged append to the same list, so a
// test clears it before the step it wants to check. Comparing whole lists also pins the order of
// the calls.
class CRecordingTarget : public IEdViewSettingsTarget {
public:
    void SetClockTime(float t) override { calls.push_back("clock " + std::to_string(t)); }
    void SetDayTime(float t) override { calls.push_back("day " + std::to_string(t)); }
    void SetFilterDistance(float d) override { calls.push_back("distance " + std::to_string(d)); }
    void SetMinScreenArea(float a) override { calls.push_back("area " + std::to_string(a)); }
    float GetTextureSizeBias() const override { return bias; }
    // Notes the call but leaves bias alone, so GetTextureSizeBias keeps returning what the test
    // stored.
    void SetTextureSizeBias(float b) override { calls.push_back("bias " + std::to_string(b)); }
    CEdSessionData* GetSessionData() const override { return &session; }

    float bias = -1.0f;
    std::vector<std::string> calls;
    mutable CEdSessionData session{nullptr};
};

// Has to format as the setters above do: std::to_string gives six decimals, so 0.001f becomes
// 0.001000 and finer differences go unnoticed.
std::string Str(float v) { return std::to_string(v); }

class ViewConfigTest : public ::testing::Test {
protected:
    // Qt needs the application before a test creates a widget. Install returns the target it
    // replaces, which the destructor puts back while this one is still alive.
    ViewConfigTest() {
        EdFormApplication();
        previous = IEdViewSettingsTarget::Install(&target);
    }
    ~ViewConfigTest() override { IEdViewSettingsTarget::Install(previous); }

    template <typename T>
    T* Child(CViewConfig& panel, const char* name) {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    std::string Text(CViewConfig& panel, const char* label) {
        return Child<QLabel>(panel, label)->text().toStdString();
    }

    TestMessageBoxRecorder boxes;
    CRecordingTarget target;
    IEdViewSettingsTarget* previous = nullptr;
};

TEST_F(ViewConfigTest, TheFormHasItsGroupsItemsAndSize) {
    CViewConfig panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Configure View Settings"));
    EXPECT_EQ(panel.minimumSize(), QSize(250, 350));
    EXPECT_EQ(panel.size(), QSize(250, 362));
    QComboBox* water = Child<QComboBox>(panel, "m_pWaterQuality");
    QComboBox* shadow = Child<QComboBox>(panel, "m_pShadowMapQuality");
    ASSERT_TRUE(water && shadow);
    EXPECT_EQ(water->itemText(1), QStringLiteral("Bump&Reflection"));
    EXPECT_EQ(shadow->count(), 3);
    EXPECT_EQ(shadow->itemText(1), QStringLiteral("partially smooth"));
    EXPECT_TRUE(Child<QLabel>(panel, "m_pLabelTime")->font().bold());
    EXPECT_EQ(Child<QSlider>(panel, "m_pSliderMaxDistance")->maximum(), 9999);
    if (const char* shot = std::getenv("KV2_SCREENSHOT")) panel.grab().save(QString::fromLocal8Bit(shot));
}

TEST_F(ViewConfigTest, ConstructionAppliesTheStartValuesInOrder) {
    CViewConfig panel;
    // Times are fractions of a day: hours plus minutes / 60, then / 24, so 10:00 is about
    // 0.416667.
    const float ten = (10.0f + 0.0f * 0.016666666f) * 0.041666668f;
    // No bias entry appears here: construction reads the stored bias without writing it back.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"clock " + Str(ten), "day " + Str(ten), "distance " + Str(200.0f),
                                                      "area " + Str(0.001f)}));
    EXPECT_EQ(Text(panel, "m_pLabelTime"), "10:00");
    EXPECT_EQ(Text(panel, "m_pLabelMaxDistance"), "200");
    EXPECT_EQ(Text(panel, "m_pLabelMinScreenArea"), "0.001");
    EXPECT_EQ(Text(panel, "m_pLabelTextureSizeBias"), "-1");
    EXPECT_EQ(Child<QSlider>(panel, "m_pSliderTextureSizeBias")->value(), 4);
}

TEST_F(ViewConfigTest, StoredBiasSetsTheSliderAndTheLabelFollowsIt) {
    // The slider counts steps of 0.25 up from -2, rounded down: -1.3 is 2.8 steps, so the slider
    // takes 2 and the label reads 2 * 0.25 - 2 = -1.5.
    struct SCase {
        float stored;
        int slider;
        const char* label;
    };
    // 0.1 lands on the last step, whose label then reads 0; −2 keeps the slider at 0 and the stored text.
    for (const SCase& c : {SCase{0.1f, 8, "0"}, SCase{-2.0f, 0, "-2"}, SCase{-1.3f, 2, "-1.5"}}) {
        // Has to be set before the panel exists, since the bias is read during construction.
        target.bias = c.stored;
        CViewConfig panel;
        EXPECT_EQ(Child<QSlider>(panel, "m_pSliderTextureSizeBias")->value(), c.slider) << c.stored;
        EXPECT_EQ(Text(panel, "m_pLabelTextureSizeBias"), c.label) << c.stored;
    }
}

TEST_F(ViewConfigTest, SlidersShowAndApplyTheirValues) {
    CViewConfig panel;
    struct SCase {
        const char* slider;
        int value;
        const char* label;
        const char* text;
        // Left empty, the list is not compared in the loop.
        std::vector<std::string> calls;
    };
    const float late = (23.0f + 45.0f * 0.016666666f) * 0.041666668f;
    // Daytime counts quarter hours (95 is 23 h and 3 quarters), distance is the slider's tenth
    // without its remainder (9999 gives 999, 9 gives 0), and area counts thousandths. The bias row
    // has to stay last, because the check after the loop looks at the calls of the final row.
    const std::vector<SCase> cases = {
        {"m_pSliderDaytime", 0, "m_pLabelTime", "0:00", {"clock " + Str(0.0f), "day " + Str(0.0f)}},
        {"m_pSliderDaytime", 95, "m_pLabelTime", "23:45", {"clock " + Str(late), "day " + Str(late)}},
        {"m_pSliderDaytime", 41, "m_pLabelTime", "10:15", {}},
        {"m_pSliderMaxDistance", 9999, "m_pLabelMaxDistance", "999", {"distance " + Str(999.0f)}},
        {"m_pSliderMaxDistance", 9, "m_pLabelMaxDistance", "0", {"distance " + Str(0.0f)}},
        {"m_pSliderMinScreenArea", 10, "m_pLabelMinScreenArea", "0.01", {"area " + Str(0.01f)}},
        {"m_pSliderTextureSizeBias", 3, "m_pLabelTextureSizeBias", "-1.25", {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.slider) + " " + std::to_string(c.value));
        target.calls.clear();
        // QSlider emits valueChanged only when the value differs, so a row must not repeat the
        // value its slider already has.
        Child<QSlider>(panel, c.slider)->setValue(c.value);
        EXPECT_EQ(Text(panel, c.label), c.text);
        if (!c.calls.empty()) {
            EXPECT_EQ(target.calls, c.calls);
        }
    }
    // The bias waits for its button.
    EXPECT_TRUE(target.calls.empty());
    Child<QPushButton>(panel, "m_pButtonApply")->click();
    EXPECT_EQ(target.calls, std::vector<std::string>{"bias " + Str(-1.25f)});
}

TEST_F(ViewConfigTest, MapChangeReappliesDistanceDayTimeAndAreaWithoutMovingTheSliders) {
    CViewConfig panel;
    Child<QSlider>(panel, "m_pSliderMaxDistance")->setValue(555);
    target.calls.clear();
    panel.OnMapChanged();
    const float ten = 10.0f * 0.041666668f;
    // The distance comes first here, unlike at construction, and is 55 because 555 / 10 drops the
    // remainder. The bias is again not sent.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"distance " + Str(55.0f), "clock " + Str(ten), "day " + Str(ten),
                                                      "area " + Str(0.001f)}));
    EXPECT_EQ(Child<QSlider>(panel, "m_pSliderDaytime")->value(), 40);
}

// The Set buttons go through the session data to the display's option block.
TEST_F(ViewConfigTest, QualityButtonsAndSyncUseTheSessionData) {
    CTestRecordingDisplay display{0x300, 0x300};
    CViewConfig panel;
    QComboBox* water = Child<QComboBox>(panel, "m_pWaterQuality");
    QComboBox* shadow = Child<QComboBox>(panel, "m_pShadowMapQuality");
    water->setCurrentIndex(1);
    shadow->setCurrentIndex(2);
    Child<QPushButton>(panel, "m_pButtonSetWaterQuality")->click();
    Child<QPushButton>(panel, "m_pButtonSetShadowmapQuality")->click();
    EXPECT_EQ(target.session.GetWaterQuality(), 1);
    EXPECT_EQ(target.session.GetShadowMapFilter(), 2);
    // Water index 1 reaches the display as 2, while shadow index 2 stays 2, so the session's water
    // value and the display's are on different scales.
    EXPECT_EQ(display.display->GetDisplayParameters().waterQuality, 2);
    EXPECT_EQ(display.display->GetDisplayParameters().shadowMapQuality, 2);
    EXPECT_TRUE(boxes.Requests().empty());

    target.session.SetWaterQuality(0);
    target.session.SetShadowMapFilter(1);
    EXPECT_EQ(display.display->GetDisplayParameters().waterQuality, 0);
    // Both session values now differ from the combo boxes' indices (0 against 1, 1 against 2), so
    // a sync that did nothing would fail the checks below.
    panel.SyncQualityCombos();
    EXPECT_EQ(water->currentIndex(), 0);
    EXPECT_EQ(shadow->currentIndex(), 1);
}

}  // namespace
