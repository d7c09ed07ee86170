// The placement tools in the central view: the height and Control keys, the spray preview, the zone
// previews and the aviatic flag (xvfb-run -a).
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <vector>

#include "BaseTimer.h"
#include "DspTestDoubles.h"
#include "EdBrush.h"
#include "EdEntityPreview.h"
#include "EdGameWidget.h"
#include "EdMouseToolBuilding.h"
#include "EdMouseToolMisc.h"
#include "EdMouseToolObject.h"
#include "EdViewWindow.h"
#include "EdWidgetTestKit.h"
#include "GdWorld.h"
#include "GdIdAdministration.h"
#include "MatMatrix43.h"
#include "ResMain.h"
#include "TestMessageBox.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

using Value = CEdMouseTool::SToolValue;

// Drives the placement tools of a real 64 by 64 game widget and checks the state and draw calls
// that result. Settings go in as value records through the widget, and keys go in as Qt events to
// its view window, which a tool acts on at its next Update. Mouse clicks go straight to the tool,
// and previews are read back as the matrices that a draw observer collects. The widget and the
// timer are singletons, so each test builds them afresh and tears them down.
class EdPlacementToolsViewTest : public ::testing::Test {
protected:
    EdPlacementToolsViewTest() {
        EdTestApplication();
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        widget = CEdGameWidget::NewInstance(64, 64, nullptr);
        // The widget gets a pointer to the fixture's own brush. Members outlive the destructor
        // body, so the brush still exists when the widget is released there.
        widget->SetBrush(&brush);
        // Called on the class, not on one tool, so tracking left by an earlier test does not carry
        // over.
        CEdMouseToolEntity::ResetMouseTracking();
    }
    ~EdPlacementToolsViewTest() override {
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CBaseTimer::DestroyTheInstance();
        CResMain::DestroyTheInstance();
    }
    // T must match the class held under kind, because the cast result is dereferenced without a
    // check.
    template <typename T>
    T& Tool(int kind) {
        return *dynamic_cast<T*>(widget->GetMouseTool(kind));
    }
    // sendEvent delivers before it returns, but the tests still call Update afterwards to let the
    // tool act on the key. Plain characters work as key codes because Qt's codes for '*' and '/'
    // equal their ASCII values.
    void Key(QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget->GetViewWindow(), &event);
    }
    static void Press(CEdMouseTool& tool, Qt::MouseButton button) {
        const QPointF at(10, 10);
        QMouseEvent event(QEvent::MouseButtonPress, at, at, at, button, button, Qt::NoModifier);
        tool.MousePress(&event);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, button, Qt::NoButton, Qt::NoModifier);
        tool.MouseRelease(&release);
    }
    // Runs one Draw and returns the matrix of each mesh drawn, in call order. The observer
    // captures the local vector by reference, so it must be removed before the function returns.
    std::vector<CMatMatrix43> Draws(CEdMouseTool& tool) {
        std::vector<CMatMatrix43> draws;
        widget->SetDrawObserver([&](const CDspMesh&, const CDspMaterial&, const CMatMatrix43& at) { draws.push_back(at); });
        tool.Draw();
        widget->SetDrawObserver(nullptr);
        return draws;
    }

    CTestLog testLog;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    CEdBrushSquare brush;
    CEdGameWidget* widget = nullptr;
};

TEST_F(EdPlacementToolsViewTest, TheViewHoldsThePlacementTools) {
    EXPECT_NE(dynamic_cast<CEdMouseToolObject*>(widget->GetMouseTool(CEdMouseTool::eObject)), nullptr);
    EXPECT_NE(dynamic_cast<CEdMouseToolBuilding*>(widget->GetMouseTool(CEdMouseTool::eBuilding)), nullptr);
    EXPECT_NE(dynamic_cast<CEdMouseToolMisc*>(widget->GetMouseTool(CEdMouseTool::eMisc)), nullptr);
    EXPECT_EQ(widget->GetMouseTool(CEdMouseTool::eUnit)->GetType(), CEdMouseTool::eUnit);
}

TEST_F(EdPlacementToolsViewTest, StarAndSlashStepTheHeightOffsetOncePerPress) {
    auto& tool = Tool<CEdMouseToolObject>(CEdMouseTool::eObject);
    Value rotation;
    rotation.sender = 1;
    rotation.heightStep = 0.5f;
    widget->SetMouseToolValue(CEdMouseTool::eObject, &rotation);
    Key(QEvent::KeyPress, '*');
    tool.Update();
    // The key is still down here, so this second Update must not add another 0.5.
    tool.Update();
    EXPECT_FLOAT_EQ(tool.GetHeightOffset(), 0.5f);
    // The release has to be seen by an Update before the next press can count as a new one.
    Key(QEvent::KeyRelease, '*');
    tool.Update();
    for (int i = 0; i < 3; ++i) {
        Key(QEvent::KeyPress, '/');
        tool.Update();
        Key(QEvent::KeyRelease, '/');
        tool.Update();
    }
    // One step up and three down: 0.5 - 3 * 0.5 = -1.0.
    EXPECT_FLOAT_EQ(tool.GetHeightOffset(), -1.0f);  // no lower limit
}

TEST_F(EdPlacementToolsViewTest, ControlFreesThePlacementWhileHeldOrTogglesOnRelease) {
    for (int kind : {CEdMouseTool::eObject, CEdMouseTool::eBuilding}) {
        SCOPED_TRACE(kind);
        CEdMouseTool& tool = *widget->GetMouseTool(kind);
        // Asks whichever of the two classes the tool is; the reference cast throws if it is
        // neither.
        auto free = [&] {
            if (auto* object = dynamic_cast<CEdMouseToolObject*>(&tool)) return object->IsFreePlacement();
            return dynamic_cast<CEdMouseToolBuilding&>(tool).IsFreePlacement();
        };
        Value rotation;
        rotation.sender = 1;
        widget->SetMouseToolValue(kind, &rotation);
        Key(QEvent::KeyPress, Qt::Key_Control);
        tool.Update();
        EXPECT_TRUE(free());
        Key(QEvent::KeyRelease, Qt::Key_Control);
        tool.Update();
        EXPECT_FALSE(free());

        // From here the press alone changes nothing and each release flips the state. The first
        // half ended with free placement off, so the first release turns it on and the second
        // turns it off.
        rotation.ctrlToggles = 1;
        widget->SetMouseToolValue(kind, &rotation);
        Key(QEvent::KeyPress, Qt::Key_Control);
        tool.Update();
        EXPECT_FALSE(free());
        Key(QEvent::KeyRelease, Qt::Key_Control);
        tool.Update();
        EXPECT_TRUE(free());
        // An Update without a new key event must keep the toggled state.
        tool.Update();
        EXPECT_TRUE(free());
        Key(QEvent::KeyPress, Qt::Key_Control);
        tool.Update();
        Key(QEvent::KeyRelease, Qt::Key_Control);
        tool.Update();
        EXPECT_FALSE(free());
    }
}

TEST_F(EdPlacementToolsViewTest, TheSprayPreviewDrawsOneModelPerPointAtTheHeightOffset) {
    auto& tool = Tool<CEdMouseToolObject>(CEdMouseTool::eObject);
    Value spray;
    spray.spray = 1;
    spray.sprayDensity = 4;
    spray.value = 2.0f;
    widget->SetMouseToolValue(CEdMouseTool::eObject, &spray);
    tool.GetPreview().MakePlaceholder(false, 0.5f, 0.0f);
    brush.SetSize(3, 0);
    tool.SetPosition(40.0f, 30.0f);
    // The first preview still uses the old radius, then takes the brush's.
    std::vector<CMatMatrix43> draws = Draws(tool);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(tool.GetSprayRadius(), 3);
    // Only this second draw uses radius 3 throughout, so its matrices can be compared with the
    // offsets and the radius limit.
    draws = Draws(tool);
    const std::vector<CMatVector2> offsets = tool.GetSprayOffsets();
    ASSERT_EQ(draws.size(), offsets.size());
    // The ground is sampled once, at the tool position, and that height is expected for all four
    // models wherever their offsets put them.
    const float ground = CGdIdAdministration::GetInstance().GetWorld()->GetHeight(40.0f, 30.0f);
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_FLOAT_EQ(draws[i].t.x, 40.0f + offsets[i].x);
        // Offsets are two-dimensional, so their y component runs along the world's z axis.
        EXPECT_FLOAT_EQ(draws[i].t.z, 30.0f + offsets[i].y);
        EXPECT_NEAR(draws[i].t.y, ground + 2.0f, 1e-4f);
        // With radius 3 an offset may reach 3 * 1.4 = 4.2 along x; the small extra absorbs float
        // rounding.
        EXPECT_LE(std::fabs(offsets[i].x), 3 * 1.4f + 1e-4f);
    }
}

TEST_F(EdPlacementToolsViewTest, ZonePreviewsFollowTheKindAndShape) {
    auto& tool = Tool<CEdMouseToolMisc>(CEdMouseTool::eMisc);
    Value zone;
    zone.category = CEdMouseToolMisc::eAtmoZone;
    zone.isRts = 1;
    zone.angle = 10.0f;
    zone.value = 4.0f;
    widget->SetMouseToolValue(CEdMouseTool::eMisc, &zone);
    ASSERT_NE(tool.GetPreview().GetBBox(), nullptr);
    // In this mode angle is the full width and value the full depth, both centred: 10 gives x from
    // -5 to 5, and 4 gives z from -2 to 2. The box starts at y 0 and is 5 high.
    EXPECT_EQ(*tool.GetPreview().GetBBox(), CGeoAABox(-5, 0, -2, 5, 5, 2));
    zone.isRts = 0;
    zone.angle = 3.0f;
    widget->SetMouseToolValue(CEdMouseTool::eMisc, &zone);
    // With isRts off, angle acts as a half extent on all three axes, so 3 gives -3 to 3, and the
    // value of 4 left in the record has no effect.
    EXPECT_EQ(*tool.GetPreview().GetBBox(), CGeoAABox(-3, -3, -3, 3, 3, 3));
    tool.SetPosition(30.0f, 30.0f);
    EXPECT_EQ(Draws(tool).size(), 1u);
    // The portal model is game data: without it there is no preview; script groups show none either.
    zone.category = CEdMouseToolMisc::ePortalPoint;
    widget->SetMouseToolValue(CEdMouseTool::eMisc, &zone);
    EXPECT_EQ(tool.GetPreview().GetBBox(), nullptr);
    // Puts another category in between, so the script group does not directly follow one whose box
    // was already null.
    zone.category = CEdMouseToolMisc::eDefenseArea;
    widget->SetMouseToolValue(CEdMouseTool::eMisc, &zone);
    zone.category = CEdMouseToolMisc::eScriptGroup;
    widget->SetMouseToolValue(CEdMouseTool::eMisc, &zone);
    EXPECT_EQ(tool.GetPreview().GetBBox(), nullptr);
    EXPECT_TRUE(Draws(tool).empty());
}

TEST_F(EdPlacementToolsViewTest, AnyButtonButTheLeftMarksTheAviaticMapOutdated) {
    auto& tool = Tool<CEdMouseToolBuilding>(CEdMouseTool::eBuilding);
    widget->SetAviaticMapOutdated(false);
    Press(tool, Qt::LeftButton);  // no type: nothing placed, flag unchanged
    EXPECT_FALSE(widget->IsAviaticMapOutdated());
    Press(tool, Qt::RightButton);
    EXPECT_TRUE(widget->IsAviaticMapOutdated());
    // The flag stays set after the right click, so it must be cleared for the middle button to
    // prove anything.
    widget->SetAviaticMapOutdated(false);
    Press(tool, Qt::MiddleButton);
    EXPECT_TRUE(widget->IsAviaticMapOutdated());
}

}  // namespace
