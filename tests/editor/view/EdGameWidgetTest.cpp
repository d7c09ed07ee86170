/*
 * Exercises the single CEdGameWidget through its view window, using tools and status bars that
 * record what they are told. A mouse event sent to the window updates the picked cell, then goes
 * to the current tool, and a move also updates the status bar; the shared log keeps the order of
 * these calls. Other tests cover switching tools, the cell overlays and their reset on a map
 * change, the area selection, the order of drawing within a frame and the rule that only one
 * instance exists. The fixture holds that instance, so tests that release it early depend on the
 * check in its destructor.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DspMesh.h"
#include "DspStdMaterials.h"
#include "DspTestDoubles.h"
#include "DspView.h"
#include "EdBitGrid.h"
#include "EdCameraManager.h"
#include "EdGameWidget.h"
#include "EdStatusBarBase.h"
#include "EdViewWindow.h"
#include "EdWidgetTestKit.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "QuadMesh.h"
#include "TestMessageBox.h"
#include "TestRegistrationFaults.h"
#include "VisCameraController.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

// Records what the view hands to a tool.
class CRecordingTool : public CEdMouseTool {
public:
    // The log is a reference to the fixture's vector. Several tools and the status bar write to
    // it, so one sequence shows who was called and in what order.
    CRecordingTool(EMouseTool type, std::vector<std::string>& log) : m_Type(type), m_Log(log) {}
    void MouseMove(QMouseEvent*) override { m_Log.push_back("move " + std::to_string(m_Type)); }
    void MousePress(QMouseEvent*) override { m_Log.push_back("press " + std::to_string(m_Type)); }
    void MouseRelease(QMouseEvent*) override { m_Log.push_back("release " + std::to_string(m_Type)); }
    void OnToolChanged(EMouseTool tool) override {
        m_Log.push_back("changed " + std::to_string(m_Type) + " to " + std::to_string(tool));
    }
    void SetValue(const SToolValue& value) override { m_Log.push_back("value " + std::to_string(value.typeId)); }
    void Update() override { m_Log.push_back("update " + std::to_string(m_Type)); }
    EMouseTool GetType() const override { return m_Type; }

private:
    EMouseTool m_Type;
    std::vector<std::string>& m_Log;
};

// Shares the tools' log, so a test can see that the position is shown after the tool has been told
// of the move.
class CRecordingStatusBar : public CEdStatusBarBase {
public:
    explicit CRecordingStatusBar(std::vector<std::string>& log) : m_Log(log) {}
    void ShowPosition(float x, float z) override {
        // Positions are cut to whole tenths, so 41.25 is logged as 412. The test builds its
        // expected text with the same expression, which avoids comparing printed floats.
        m_Log.push_back("status " + std::to_string(int(x * 10)) + " " + std::to_string(int(z * 10)));
    }

private:
    std::vector<std::string>& m_Log;
};

// Keeps the texts the base's position builder hands on.
class CTextStatusBar : public CEdStatusBarBase {
public:
    explicit CTextStatusBar(std::vector<std::string>& texts) : m_Texts(texts) {}
    void SetText(const char* text) override { m_Texts.emplace_back(text); }

private:
    std::vector<std::string>& m_Texts;
};

class EdGameWidgetTest : public ::testing::Test {
protected:
    EdGameWidgetTest() {
        EdTestApplication();
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        widget = CEdGameWidget::NewInstance(64, 64, nullptr);
        window = widget->GetViewWindow();
        // These take the places of the view's own tools of kinds 1 and 5. Kind 1 is the select
        // tool that is current at the start, so its calls are recorded from the first event on.
        for (int kind : {1, 5}) widget->AddMouseTool(new CRecordingTool(CEdMouseTool::EMouseTool(kind), log));
        // The lambda writes to a member of the fixture. That holds because the destructor's body
        // releases the view before the members are destroyed.
        QObject::connect(widget, &CEdGameWidget::SigMouseToolChanged,
                         [this](CEdMouseTool::EMouseTool tool) { changes.push_back(tool); });
    }
    ~EdGameWidgetTest() override {
        // Some tests release the view themselves, and releasing it again would raise a message
        // box, so the instance is checked first.
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CBaseTimer::DestroyTheInstance();
    }
    void Mouse(QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the event can live on the stack and the log is complete
        // when this returns.
        QCoreApplication::sendEvent(window, &event);
    }
    // Counts over the whole grid, so a bit set in a wrong place is noticed as well as a missing
    // one.
    int Count(const CEdBitGrid& g) {
        int n = 0;
        for (uint32_t y = 0; y < g.GetHeight(); ++y)
            for (uint32_t x = 0; x < g.GetWidth(); ++x) n += g.GetBit(x, y);
        return n;
    }

    CTestLog testLog;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    CEdGameWidget* widget = nullptr;
    CEdViewWindow* window = nullptr;
    std::vector<std::string> log;
    std::vector<int> changes;
};

TEST_F(EdGameWidgetTest, StartsOnTheSelectToolAndSwitchingTellsBothToolsOnce) {
    ASSERT_EQ(widget->GetCurrentMouseTool()->GetType(), CEdMouseTool::eSelect);
    // Kinds 1 to 16 each have a tool; 0 and 17 are the nearest values without one and are tried
    // further down.
    for (int kind = 1; kind <= 16; ++kind) EXPECT_EQ(widget->GetMouseTool(kind)->GetType(), kind);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &shift);
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &control);
    // Both keys are held before the switch, so the zeros checked afterwards show that changing the
    // tool clears the key state.
    ASSERT_EQ(widget->IsKeyPressed(Qt::Key_Shift), 1);

    widget->SetMouseTool(5);
    EXPECT_EQ(changes, std::vector<int>{5});
    // The tool being left and the tool being entered both get the call, each with the new kind as
    // its argument.
    EXPECT_EQ(log, (std::vector<std::string>{"changed 1 to 5", "changed 5 to 5"}));
    EXPECT_EQ(widget->IsKeyPressed(Qt::Key_Shift), 0);
    EXPECT_EQ(widget->IsKeyPressed(Qt::Key_Control), 0);
    EXPECT_EQ(widget->GetCurrentMouseTool()->GetType(), 5);

    // The same kind again: both calls, no signal. Kinds without a tool are ignored.
    widget->SetMouseTool(5);
    EXPECT_EQ(changes.size(), 1u);
    // Here the tool left and the tool entered are the same object, so it is told twice and the log
    // grows from 2 to 4 entries.
    EXPECT_EQ(log.size(), 4u);
    widget->SetMouseTool(0);
    widget->SetMouseTool(17);
    CEdMouseTool::SToolValue value;
    value.typeId = 7;
    widget->SetMouseToolValue(17, &value);
    // A value goes to the tool of the kind named here, not to the current one: kind 1 takes it
    // while 5 stays current.
    widget->SetMouseToolValue(1, &value);
    EXPECT_EQ(widget->GetCurrentMouseTool()->GetType(), 5);
    EXPECT_EQ(log.back(), "value 7");
    widget->OnEvent();
    EXPECT_EQ(log.back(), "update 5");
}

TEST_F(EdGameWidgetTest, MouseEventsThroughTheViewWindowReachTheToolAndOverTheSkyKeepThePick) {
    widget->SetStatusBar(new CRecordingStatusBar(log));
    widget->GoTo(CMatVector3(40.0f, 0.0f, 40.0f), 30.0f);
    // The pick depends on where the camera stands, so it has to arrive first; then the centre of
    // the picture looks at about (40, 40).
    for (int i = 0; i < 200; ++i) widget->GetCameraManager()->GetCurrentController()->Update();
    const CDspViewport viewport = widget->GetView()->GetViewport();
    const QPointF centre(viewport.width / 2.0, viewport.height / 2.0);
    Mouse(QEvent::MouseMove, centre);
    Mouse(QEvent::MouseButtonPress, centre);
    Mouse(QEvent::MouseButtonRelease, centre);
    // Three events make four entries, because the move is logged by both the tool and the status
    // bar.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "move 1");
    EXPECT_EQ(log[2], "press 1");
    EXPECT_EQ(log[3], "release 1");
    uint16_t cx = 0, cy = 0;
    widget->GetMouseCell(cx, cy);
    // 40 / 1.4 is about 28.6. The tolerance of three cells leaves room for the camera's remaining
    // glide and for rounding to a cell.
    EXPECT_NEAR(cx, 40.0 / 1.4, 3.0);
    float px = 0, pz = 0;
    widget->GetMousePosition(px, pz);
    // The position reported is that of the picked cell, not the exact point hit: cell 28 gives
    // 39.2.
    EXPECT_EQ(px, cx * 1.4f);
    EXPECT_EQ(log[1], "status " + std::to_string(int(px * 10)) + " " + std::to_string(int(pz * 10)));

    // Looking up at the sky: the pick stays, tool and status line are still told.
    widget->GetCameraManager()->SelectCamera(CEdCameraManager::CAMERA_DEBUG);
    // A positive first angle tilts the debug camera upwards, so the ray through the centre no
    // longer meets the ground.
    const float up[4] = {0.6f, 0.0f, 0.0f, 0.0f};
    widget->GetCameraManager()->GetCurrentController()->SetOrientation(up);
    for (int i = 0; i < 200; ++i) widget->GetCameraManager()->GetCurrentController()->Update();
    log.clear();
    Mouse(QEvent::MouseMove, centre);
    EXPECT_EQ(log.size(), 2u);
    uint16_t kx = 0, ky = 0;
    widget->GetMouseCell(kx, ky);
    EXPECT_EQ(kx, cx);
    EXPECT_EQ(ky, cy);

    QEnterEvent enter(centre, centre, centre);
    QCoreApplication::sendEvent(window, &enter);  // takes the keyboard; must not reach a tool
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(EdGameWidgetTest, StatusLineShowsThePickedPositionOnTheLoadedWorld) {
    std::vector<std::string> texts;
    widget->SetStatusBar(new CTextStatusBar(texts));
    widget->GoTo(CMatVector3(40.0f, 0.0f, 40.0f), 30.0f);
    for (int i = 0; i < 200; ++i) widget->GetCameraManager()->GetCurrentController()->Update();
    const CDspViewport viewport = widget->GetView()->GetViewport();
    Mouse(QEvent::MouseMove, QPointF(viewport.width / 2.0, viewport.height / 2.0));
    ASSERT_EQ(texts.size(), 1u);
    float px = 0, pz = 0;
    widget->GetMousePosition(px, pz);
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    ASSERT_NE(world, nullptr);
    // The expected text is built from the world's height field at the picked position, so the
    // check fails if the status bar reads another map or none.
    EXPECT_EQ(texts[0], CEdStatusBarBase::FormatPosition(world->GetHeightField(), px, pz));
    // rfind with start 0 can match only at the beginning, so this tests that the text starts with
    // a bracket.
    EXPECT_EQ(texts[0].rfind("(", 0), 0u) << texts[0];
}

TEST_F(EdGameWidgetTest, OverlaysSkipPointsOffTheGridAndComeBackEmptyAfterAMapChange) {
    const CEdGameWidget::SOverlay* overlay = widget->GetOverlay(1);
    ASSERT_NE(overlay, nullptr);
    // The overlay grid has two points per map cell in each direction: 64 cells give 128 points,
    // and the later map of 128 by 64 gives 256 by 128.
    EXPECT_EQ(overlay->cells->GetWidth(), 128u);
    const float red[3] = {1, 0, 0};
    const CMatVector3 before = widget->GetCameraManager()->GetState().target;
    // An empty list must leave the camera's target where it is.
    widget->ShowOverlay(1, {}, red);
    EXPECT_EQ(widget->GetCameraManager()->GetState().target, before);
    // Coordinates are cut to whole grid points, so (3.5, 4.9) sets (3, 4). Valid indices run from
    // 0 to 127: the points with -1 or 128 are dropped, (127, 127) is the last one kept, and two of
    // the five remain.
    widget->ShowOverlay(1, {{3.5f, 4.9f}, {-1.0f, 2.0f}, {128.0f, 2.0f}, {2.0f, 128.0f}, {127.0f, 127.0f}}, red);
    EXPECT_EQ(Count(*overlay->cells), 2);
    EXPECT_TRUE(overlay->cells->GetBit(3, 4));
    EXPECT_TRUE(overlay->cells->GetBit(127, 127));
    widget->SetOverlayVisible(1, true);
    EXPECT_EQ(overlay->visible, 1);

    widget->NewMap(128, 64);
    // Overlay 1 was visible and had bits set, while overlay 0 was never used; both must come out
    // hidden, empty and in the new size.
    for (int key : {0, 1}) {
        const CEdGameWidget::SOverlay* o = widget->GetOverlay(key);
        EXPECT_EQ(o->visible, 0);
        EXPECT_EQ(o->cells->GetWidth(), 256u);
        EXPECT_EQ(o->cells->GetHeight(), 128u);
        EXPECT_EQ(Count(*o->cells), 0);
    }
    // The session data follows the new map.
    EXPECT_EQ(widget->GetSessionData().GetVisMain(), widget->GetVisMain());
}

TEST_F(EdGameWidgetTest, TheFrustumFootprintCoversTheCellsUnderIt) {
    // A box standing on the cells 10 … 20 (world 7 … 14) in x and z.
    const CMatVector3 c[8] = {{7, 10, 7}, {14, 10, 7}, {14, 0, 7}, {7, 0, 7},
                              {7, 10, 14}, {14, 10, 14}, {14, 0, 14}, {7, 0, 14}};
    // An overlay cell is half a map cell, 0.7 wide, so the world range 7 to 14 becomes 10 to 20.
    // The corners come as two quads, the first four at z = 7 and the last four at z = 14.
    const auto cells = CEdGameWidget::CoveredOverlayCells(c, 127, 127);
    // Without this check an empty result would pass, since the loop below would have nothing to
    // test.
    ASSERT_FALSE(cells.empty());
    for (const auto& [x, y] : cells) {
        // The lower bound is 9 and not 10, so a border that rounds down by one cell is still
        // accepted.
        EXPECT_GE(x, 9);
        EXPECT_LE(x, 20);
        EXPECT_GE(y, 9);
        EXPECT_LE(y, 20);
    }
}

TEST_F(EdGameWidgetTest, TheAreaSelectionIsSizedForTheFirstMapAndItsPlateIsBlueAndHalfTransparent) {
    // The selection counts map cells, so its width is 64 and not the 128 of the overlays.
    EXPECT_EQ(widget->GetAreaSelection().GetWidth(), 64);
    EXPECT_EQ(widget->GetAreaSelection().IsEmpty(), 1);
    CEdAreaSelectionPlate plate;
    plate.Build();
    ASSERT_NE(plate.GetMesh(), nullptr);
    EXPECT_GT(plate.GetMaterial()->diffuse[2], 0.5f);
    EXPECT_EQ(plate.GetMaterial()->diffuse[1], 0.0f);
    EXPECT_EQ(plate.GetMaterial()->diffuse[0], 0.0f);
    EXPECT_EQ(plate.GetMaterial()->alpha, 0.5f);
    plate.Release();
    EXPECT_EQ(plate.GetMesh(), nullptr);
}

TEST_F(EdGameWidgetTest, OneInstanceOnly) {
    // A second request builds nothing: it returns the existing view and reports the attempt in a
    // message box, which the recorder keeps.
    EXPECT_EQ(CEdGameWidget::NewInstance(64, 64, nullptr), widget);
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_NE(boxes.Requests().back().text.find("There is already an instance of CEdGameWidget, no new one is constructed"),
              std::string::npos);
    CEdGameWidget::ReleaseInstance();
    EXPECT_EQ(CEdGameWidget::GetInstance(), nullptr);
    // Releasing with no instance left is reported in the same way and changes nothing.
    CEdGameWidget::ReleaseInstance();
    EXPECT_NE(boxes.Requests().back().text.find("There is no instance of CEdGameWidget left"), std::string::npos);
}


// Draws nothing but says when the view asks it to draw.
class CDrawOrderTool : public CEdMouseTool {
public:
    explicit CDrawOrderTool(std::vector<std::string>& order) : m_Order(order) {}
    void Draw() override { m_Order.push_back("tool"); }
    void DrawOver() override { m_Order.push_back("over the picture"); }
    void MouseMove(QMouseEvent*) override {}
    void MousePress(QMouseEvent*) override {}
    void MouseRelease(QMouseEvent*) override {}
    // Answers with an existing kind, so that after AddMouseTool the view finds this tool when that
    // kind is selected.
    EMouseTool GetType() const override { return eHeightAdditive; }

private:
    std::vector<std::string>& m_Order;
};

// A frame draws the current tool first, then the cell overlays, and last what the tool lays over the finished
// picture (the Cutscene Edit tool's cut bars), so that covers the overlays too.
TEST_F(EdGameWidgetTest, AFrameDrawsTheToolThenTheCellOverlaysThenWhatTheToolLaysOverThePicture) {
    std::vector<std::string> order;
    widget->AddMouseTool(new CDrawOrderTool(order));
    widget->SetMouseTool(CEdMouseTool::eHeightAdditive);
    const float red[3] = {1, 0, 0};
    widget->ShowOverlay(0, {{40.0f, 40.0f}, {41.0f, 40.0f}}, red);
    widget->SetOverlayVisible(0, true);
    CVisCameraController& camera = *widget->GetCameraManager()->GetCurrentController();
    for (int i = 0; i < 200; ++i) {
        CBaseTimer::GetInstance().Update();
        camera.Update();
    }
    const CDspMesh* cell = widget->GetOverlay(0)->mesh.get();
    // The observer is told of other meshes too, so it keeps only draws of the overlay's cell mesh,
    // recognised by its address.
    widget->SetDrawObserver([&](const CDspMesh& mesh, const CDspMaterial&, const CMatMatrix43&) {
        if (&mesh == cell) order.push_back("overlay cell");
    });
    widget->resize(320, 240);
    widget->show();
    // The window has to be exposed before the frame is drawn, since Qt can render only to an
    // exposed window.
    ASSERT_TRUE(EdWaitForExposure(*window));
    // Showing the window may already have drawn a frame, so the record is emptied right before the
    // one frame that counts.
    order.clear();
    widget->OnDrawTimer();
    // The observer captures local variables by reference and must be removed before they go out of
    // scope.
    widget->SetDrawObserver({});
    // The overlay has two points, so its cell mesh is drawn twice between the tool's two calls.
    EXPECT_EQ(order, (std::vector<std::string>{"tool", "overlay cell", "overlay cell", "over the picture"}));
}

}  // namespace

// The view becomes the instance before it makes its mouse tools: a step failing after that leaves no freed
// view as the instance.
TEST_F(EdGameWidgetTest, AViewThatFailsAfterBecomingTheInstanceLeavesNone) {
    // The fixture's view has to go first, because NewInstance would otherwise return it and never
    // run the constructor under test.
    CEdGameWidget::ReleaseInstance();
    // A run that succeeds also releases its view, so no instance is carried over into the next
    // run.
    const auto make = [] {
        CEdGameWidget::NewInstance(64, 64, nullptr);
        CEdGameWidget::ReleaseInstance();
    };
    // The registrations of the view's first map before it are the visualisation's, walked in its own tests.
    TestExpectEveryRegistrationTakenBack(make, [] { return CEdGameWidget::GetInstance(); }, 1,
                                         "CEdGameWidget::CEdGameWidget");
}
