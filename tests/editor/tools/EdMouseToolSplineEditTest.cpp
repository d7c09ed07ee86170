// The camera-spline tool in the central view, fed by the real sequence panel: key selection, handle drags,
// Space recording, take removal, the preview's frame, the cut bars and the near-camera fade.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "BaseTimer.h"
#include "DspBaseMain.h"
#include "DspTestDoubles.h"
#include "EdCameraManager.h"
#include "EdGameWidget.h"
#include "EdMouseToolSplineEdit.h"
#include "EdRenderFilter.h"
#include "EdScriptedPrompt.h"
#include "EdSequenceEdit.h"
#include "EdViewWindow.h"
#include "EdWidgetTestKit.h"
#include "GeoRay.h"
#include "SplinePickingNode.h"
#include "TestMessageBox.h"
#include "TestRegistrationFaults.h"
#include "VisCameraTake.h"
#include "VisEditorCameraSpline.h"
#include "VisMainTestKit.h"
#include "VisNode.h"
#include "VisTestClock.h"
#include "VisTime.h"
#include "VisTrackCameraController.h"

namespace {

using Curve = CVisEditorCameraSpline;

class EdMouseToolSplineEditTest : public ::testing::Test {
protected:
    EdMouseToolSplineEditTest() {
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        CVisTime::CreateInstance(false);
        widget = CEdGameWidget::NewInstance(64, 64, nullptr);
        tool = dynamic_cast<CEdMouseToolSplineEdit*>(widget->GetMouseTool(CEdMouseTool::eSplineEdit));
        panel = std::make_unique<CEdSequenceEdit>(nullptr);
        widget->SetSpeed(1.0f);
    }
    ~EdMouseToolSplineEditTest() override {
        panel.reset();
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CVisNode::SetNearFadeEnabled(true);
        CVisTime::DestroyInstance();
        CBaseTimer::DestroyTheInstance();
    }

    // A take through the panel, its two tracks with keys at (10 + i, 5, 20) and (10 + i, 0, 30).
    CVisCameraTake* Take(const char* name, int keys) {
        prompt.PushText(QString::fromLatin1(name));
        panel->OnInsertTake();
        CVisCameraTake* take = widget->GetCameraManager()->GetTrackController()->GetTake(name);
        for (int i = 0; i < keys; ++i) {
            take->GetSourceTrack()->AddKeyFrame(CMatVector3(10.0f + float(i), 5.0f, 20.0f), 0.8f, 0.0f);
            take->GetTargetTrack()->AddKeyFrame(CMatVector3(10.0f + float(i), 0.0f, 30.0f), 0.8f, 0.0f);
        }
        return take;
    }
    // Edits the take: it becomes the current pair with its tracks, curves rebuilt.
    void Edit(int index, CVisCameraTake* take) {
        tool->SelectTake(index);
        tool->SetTake(take);
    }
    // Runs the curve's own pick with a ray that ends at the point from `from`, and makes it the view's pick.
    void PickCurve(Curve* curve, const CMatVector3& at, const CMatVector3& from) {
        CMatVector3 d = at - from;
        curve->IntersectRay(CGeoRay(from, d), 0.0f);
        widget->SetPickedNodes({{1.0f, curve}});
    }
    // The view's part of the screen.
    QImage Picture() const {
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        return widget->GetViewWindow()
            ->screen()
            ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    int NativeWidgets() const {
        int count = widget->internalWinId() != 0 ? 1 : 0;
        for (const QWidget* w : widget->findChildren<QWidget*>()) count += w->internalWinId() != 0 ? 1 : 0;
        return count;
    }
    static bool RowIsBlack(const QImage& image, int y) {
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0) return false;
        return true;
    }
    static int BlackRows(const QImage& image) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) rows += RowIsBlack(image, y) ? 1 : 0;
        return rows;
    }
    static int BlackColumns(const QImage& image) {
        int columns = 0;
        for (int x = 0; x < image.width(); ++x) {
            bool black = true;
            for (int y = 0; y < image.height() && black; ++y) black = (image.pixel(x, y) & 0xFFFFFFu) == 0;
            columns += black ? 1 : 0;
        }
        return columns;
    }
    // The view at that size once its window has it, a frame drawn.
    void ResizeView(const QSize& size) {
        widget->resize(size);
        QElapsedTimer waited;
        waited.start();
        while (widget->GetViewWindow()->size() != size && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        widget->OnDrawTimer();
    }
    // The view's picture once `shows` holds for it.
    QImage PictureWhen(const std::function<bool(const QImage&)>& shows) const {
        return EdGrabWhen([this] { return Picture(); }, shows);
    }
    void PickKey(Curve* curve, int index) {
        const CMatVector3 at = *curve->GetKeySpherePosition(index);
        // Askew, so the ray misses the handle's axis spheres when the handle sits on this key.
        PickCurve(curve, at, at - CMatVector3(10.0f, 7.0f, 3.0f));
        ASSERT_EQ(curve->GetPickedPart(), Curve::PartKeySphere);
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent event(type, at, at, at, button, button, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress) tool->MousePress(&event);
        else if (type == QEvent::MouseButtonRelease) tool->MouseRelease(&event);
        else tool->MouseMove(&event);
    }
    void Key(QEvent::Type type) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(widget->GetViewWindow(), &event);
    }
    // Left click on key `index`, then a right drag on the x handle sphere from (100, 100) by (dx, dy).
    void DragX(Curve* curve, int index, int dx, int dy) {
        PickKey(curve, index);
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
        const CMatVector3 key = *curve->GetKeySpherePosition(index);
        PickCurve(curve, key, key + CMatVector3(10.0f, 0.0f, 0.0f));
        ASSERT_EQ(curve->GetPickedPart(), Curve::PartHandleX);
        Mouse(QEvent::MouseMove, Qt::NoButton, {100, 100});
        Mouse(QEvent::MouseButtonPress, Qt::RightButton, {100, 100});
        Mouse(QEvent::MouseMove, Qt::NoButton, {100 + dx, 100 + dy});
        Mouse(QEvent::MouseButtonRelease, Qt::RightButton, {100 + dx, 100 + dy});
    }

    // The application first: made after the scripted prompt, it put its quiet prompt over it, and a test
    // that ran first in its process opened a real dialog.
    struct SApplication {
        SApplication() { EdTestApplication(); }
    } application;
    CTestLog testLog;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    CEdScriptedPrompt prompt;
    CEdGameWidget* widget = nullptr;
    CEdMouseToolSplineEdit* tool = nullptr;
    std::unique_ptr<CEdSequenceEdit> panel;
};

TEST_F(EdMouseToolSplineEditTest, ReplacesTheStandInAndFollowsThePanelsTakes) {
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetType(), 14);
    EXPECT_TRUE(tool->IsCutBarOn());
    CVisCameraTake* a = Take("a", 2);
    CVisCameraTake* b = Take("b", 1);
    ASSERT_EQ(tool->GetPairs().size(), 2u);
    Edit(0, a);
    EXPECT_EQ(tool->GetCurrentPair(), tool->GetPairs()[0]);
    EXPECT_EQ(tool->GetCurrentTracks(), std::make_pair(a->GetSourceTrack(), a->GetTargetTrack()));
    EXPECT_EQ(tool->GetPairs()[0].first->GetKeySpheres().size(), 2u);
    // Adding never changes the current pair; an index past the end keeps it.
    tool->AddTake(b);
    ASSERT_EQ(tool->GetPairs().size(), 3u);
    EXPECT_EQ(tool->GetCurrentPair(), tool->GetPairs()[0]);
    tool->SelectTake(3);
    EXPECT_EQ(tool->GetCurrentPair(), tool->GetPairs()[0]);
    tool->SelectTake(1);
    EXPECT_EQ(tool->GetCurrentPair(), tool->GetPairs()[1]);

    // The render filter's camera lines hide and show every curve.
    CEdRenderFilter filter;
    filter.SetFilter(CEdRenderFilter::CameraLines, true);
    for (const auto& [source, target] : tool->GetPairs()) EXPECT_FALSE(source->IsVisible() || target->IsVisible());
    filter.SetFilter(CEdRenderFilter::CameraLines, false);
    for (const auto& [source, target] : tool->GetPairs()) EXPECT_TRUE(source->IsVisible() && target->IsVisible());
}

TEST_F(EdMouseToolSplineEditTest, LeftClickSelectsTheNearestKeyAndKeepsItWhenNoKeyIsHit) {
    CVisCameraTake* a = Take("a", 3);
    Edit(0, a);
    Curve* source = tool->GetPairs()[0].first;
    Curve* target = tool->GetPairs()[0].second;

    // The target's key lies behind the source's; the nearer one wins.
    PickKey(target, 2);
    PickKey(source, 1);
    widget->SetPickedNodes({{1.0f, source}, {2.0f, target}});
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
    EXPECT_EQ(tool->GetActiveCurve(), source);
    EXPECT_EQ(tool->GetSelectedKey(), 2);
    EXPECT_TRUE(source->GetPickingNode().GetParent() != nullptr);

    // Only a miss on a curve under the cursor: the selection stays.
    PickCurve(target, CMatVector3(500.0f, 0.0f, 500.0f), CMatVector3(500.0f, 10.0f, 500.0f));
    ASSERT_EQ(target->GetPickedPart(), Curve::PartNone);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
    EXPECT_EQ(tool->GetActiveCurve(), source);
    EXPECT_EQ(tool->GetSelectedKey(), 2);

    // Nothing under the cursor clears it.
    widget->SetPickedNodes({});
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
    EXPECT_EQ(tool->GetActiveCurve(), nullptr);
    EXPECT_EQ(tool->GetSelectedKey(), 0);
    EXPECT_EQ(source->GetPickingNode().GetParent(), nullptr);
}

TEST_F(EdMouseToolSplineEditTest, RightDragOnTheHandleMovesTheKeyByTheLargerPixelDistance) {
    CVisCameraTake* a = Take("a", 2);
    Edit(0, a);
    Curve* source = tool->GetPairs()[0].first;
    struct SCase {
        int dx, dy;
        float speed;
        float grow;
    };
    // Left or up raises the coordinate; the larger distance counts with its own sign.
    for (const SCase& c : {SCase{-10, 0, 1.0f, 0.1f}, SCase{-3, 7, 1.0f, -0.07f}, SCase{5, 2, 2.0f, -0.1f}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        widget->SetSpeed(c.speed);
        const float before = a->GetSourceTrack()->GetKeyPosition(1).x;
        DragX(source, 1, c.dx, c.dy);
        EXPECT_NEAR(a->GetSourceTrack()->GetKeyPosition(1).x, before + c.grow, 1e-4f);
        EXPECT_NEAR(source->GetKeySpherePosition(1)->x, before + c.grow, 1e-4f);
        EXPECT_FALSE(tool->IsDragging());
        EXPECT_EQ(tool->GetDragAxis(), 0);
    }

    // A right drag that starts away from the handle moves nothing.
    const CMatVector3 before = a->GetSourceTrack()->GetKeyPosition(1);
    PickKey(source, 1);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
    Mouse(QEvent::MouseMove, Qt::NoButton, {100, 100});
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, {100, 100});
    EXPECT_FALSE(tool->IsDragging());
    Mouse(QEvent::MouseMove, Qt::NoButton, {50, 100});
    EXPECT_FLOAT_EQ(a->GetSourceTrack()->GetKeyPosition(1).x, before.x);
}

TEST_F(EdMouseToolSplineEditTest, KeysOfCurvesOutsideTheCurrentPairStayPut) {
    CVisCameraTake* a = Take("a", 2);
    CVisCameraTake* b = Take("b", 2);
    Edit(1, b);
    Edit(0, a);
    Curve* other = tool->GetPairs()[1].first;
    const CMatVector3 track = b->GetSourceTrack()->GetKeyPosition(0);
    const CMatVector3 sphere = *other->GetKeySpherePosition(0);
    DragX(other, 0, -10, 0);
    EXPECT_EQ(tool->GetActiveCurve(), other);
    EXPECT_FLOAT_EQ(b->GetSourceTrack()->GetKeyPosition(0).x, track.x);
    EXPECT_FLOAT_EQ(other->GetKeySpherePosition(0)->x, sphere.x);
}

TEST_F(EdMouseToolSplineEditTest, HeldSpaceRecordsTheCameraOnceUntilReleased) {
    CVisCameraTake* a = Take("a", 0);
    Edit(0, a);
    widget->SetMouseTool(CEdMouseTool::eSplineEdit);
    Key(QEvent::KeyPress);
    for (int i = 0; i < 10; ++i) widget->OnEvent();
    EXPECT_EQ(a->GetSourceTrack()->GetKeyFrameCount(), 1);
    // The record also redraws the curves from the track camera's tracks.
    EXPECT_EQ(tool->GetPairs()[0].first->GetKeySpheres().size(), 1u);
    Key(QEvent::KeyRelease);
    widget->OnEvent();
    Key(QEvent::KeyPress);
    widget->OnEvent();
    EXPECT_EQ(a->GetSourceTrack()->GetKeyFrameCount(), 2);
}

TEST_F(EdMouseToolSplineEditTest, RemovingTakesLeavesNoCurrentPairOrSelection) {
    CVisCameraTake* a = Take("a", 2);
    Take("b", 2);
    Take("c", 2);
    Edit(1, widget->GetCameraManager()->GetTrackController()->GetTake("b"));
    Curve* removed = tool->GetPairs()[1].first;
    PickKey(removed, 0);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
    ASSERT_EQ(tool->GetActiveCurve(), removed);

    // Removing a pair before the current one keeps the current pair.
    tool->RemoveTake(0);
    EXPECT_EQ(tool->GetCurrentPair().first, removed);
    EXPECT_EQ(tool->GetActiveCurve(), removed);
    tool->RemoveTake(0);
    ASSERT_EQ(tool->GetPairs().size(), 1u);
    EXPECT_EQ(tool->GetCurrentPair().first, nullptr);
    EXPECT_EQ(tool->GetCurrentTracks().first, nullptr);
    EXPECT_EQ(tool->GetActiveCurve(), nullptr);
    EXPECT_EQ(tool->GetSelectedKey(), 0);
    // The view's last pick still names the deleted curve: a click selects nothing.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
    EXPECT_EQ(tool->GetActiveCurve(), nullptr);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, {0, 0});
    Mouse(QEvent::MouseMove, Qt::NoButton, {5, 5});
    EXPECT_FALSE(tool->IsDragging());
    (void)a;

    tool->SelectTake(0);
    tool->RemoveAllTakes();
    EXPECT_TRUE(tool->GetPairs().empty());
    EXPECT_EQ(tool->GetCurrentPair().first, nullptr);
    tool->SelectTake(0);
    EXPECT_EQ(tool->GetCurrentPair().first, nullptr);
}

// The preview's frame is 1024 x 768 whatever the view's size: the view keeps the size it is given and shows the
// frame whole, scaled down in a smaller view, at its own size in the middle of a larger one (black around it).
TEST_F(EdMouseToolSplineEditTest, WhileActiveTheViewIsACinemaPreview) {
    widget->resize(640, 480);
    widget->show();
    ASSERT_TRUE(EdWaitForExposure(*widget->GetViewWindow()));
    ASSERT_TRUE(CVisNode::IsNearFadeEnabled());
    const int natives = NativeWidgets();
    const auto backBuffer = [] {
        uint32_t width = 0, height = 0;
        DspGetDisplay()->GetBackBufferSize(width, height);
        return QSize(int(width), int(height));
    };

    widget->SetMouseTool(CEdMouseTool::eSplineEdit);
    EXPECT_FALSE(CVisNode::IsNearFadeEnabled());
    widget->OnEvent();
    ResizeView(QSize(800, 600));
    EXPECT_EQ(widget->size(), QSize(800, 600));
    EXPECT_EQ(widget->GetFrameSize(), QSize(1024, 768));
    // 4:3 at 600 rows: the bars' 100 and 150 frame rows are some 78 and 117 of the view's.
    const auto scaledBars = [](const QImage& picture) {
        std::string rows;
        for (int y : {0, 76, 80, 300, 480, 485, 599}) rows += RowIsBlack(picture, y) ? 'b' : 'm';
        return rows;
    };
    QImage picture = PictureWhen([&](const QImage& p) { return scaledBars(p) == "bbmmmbb"; });
    EXPECT_EQ(backBuffer(), QSize(1024, 768));
    EXPECT_EQ(scaledBars(picture), "bbmmmbb") << "the top bar, the map, the bottom bar";

    // 1100 x 800 holds the frame whole at (38, 16): 16 rows over it, its 100, its 150, 16 under it.
    ResizeView(QSize(1100, 800));
    picture = PictureWhen([](const QImage& p) { return BlackRows(p) == 282; });
    if (const char* shot = std::getenv("KV2_SCREENSHOT")) picture.save(QString::fromLocal8Bit(shot));
    EXPECT_EQ(BlackRows(picture), 282);
    for (int y : {0, 115, 634, 799}) EXPECT_TRUE(RowIsBlack(picture, y)) << y;
    for (int y : {116, 633}) EXPECT_FALSE(RowIsBlack(picture, y)) << y;
    EXPECT_EQ(BlackColumns(picture), 76) << "38 columns beside the frame at either side";
    // Drawn into the frame: no widget becomes a native window for them.
    EXPECT_EQ(NativeWidgets(), natives);
    tool->SetCutBar(false);
    EXPECT_EQ(BlackRows(PictureWhen([](const QImage& p) { return BlackRows(p) == 32; })), 32);
    tool->SetCutBar(true);
    EXPECT_EQ(BlackRows(PictureWhen([](const QImage& p) { return BlackRows(p) == 282; })), 282);

    widget->SetMouseTool(CEdMouseTool::eSelect);
    EXPECT_TRUE(CVisNode::IsNearFadeEnabled());
    EXPECT_EQ(widget->GetFrameSize(), QSize());
    ResizeView(QSize(800, 600));
    EXPECT_EQ(widget->size(), QSize(800, 600));
    EXPECT_EQ(BlackRows(PictureWhen([](const QImage& p) { return BlackRows(p) == 0; })), 0);
    EXPECT_EQ(backBuffer(), QSize(800, 600));
}

// A point of the view picks what the frame shows under it, also where the frame stands scaled in the view.
TEST_F(EdMouseToolSplineEditTest, ThePickFollowsTheFrameShownInTheView) {
    widget->resize(900, 500);
    widget->show();
    ASSERT_TRUE(EdWaitForExposure(*widget->GetViewWindow()));
    widget->SetMouseTool(CEdMouseTool::eSplineEdit);
    widget->GoTo(CMatVector3(45.0f, 0.0f, 45.0f), 30.0f);
    ResizeView(QSize(900, 500));
    // The frame shows at 667 x 500 from column 116 (1.535 frame pixels a view pixel).
    for (const auto& [atView, atFrame] : {std::pair{QPoint(449, 249), QPoint(511, 382)},
                                          std::pair{QPoint(300, 300), QPoint(282, 460)},
                                          std::pair{QPoint(600, 200), QPoint(743, 307)}}) {
        SPickResult expected;
        ASSERT_EQ(widget->PickAt(atFrame.x(), atFrame.y(), expected), 1) << atFrame.x() << "," << atFrame.y();
        QMouseEvent move(QEvent::MouseMove, atView, widget->mapToGlobal(atView), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
        EXPECT_EQ(std::pair(widget->GetPick().cellX, widget->GetPick().cellY), std::pair(expected.cellX, expected.cellY))
            << atView.x() << "," << atView.y();
        EXPECT_FLOAT_EQ(widget->GetPick().hitX, expected.hitX);
        EXPECT_FLOAT_EQ(widget->GetPick().hitZ, expected.hitZ);
    }
}

TEST(EdMouseToolSplineEditBars, FollowTheViewHeight) {
    struct SCase {
        QSize view;
        QRect top, bottom;
    };
    for (const SCase& c : {SCase{{1024, 768}, {0, 0, 1024, 100}, {0, 618, 1024, 768}},
                           SCase{{800, 1536}, {0, 0, 800, 200}, {0, 1236, 800, 1536}},
                           SCase{{640, 480}, {0, 0, 640, 62}, {0, 480, 640, 480}}}) {
        const auto [top, bottom] = CEdMouseToolSplineEdit::CutBars(c.view);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
}

}  // namespace

// The sequence panel becomes the spline tool's panel before it builds its track strips: a step failing after
// that leaves the tool no freed panel to record keys into.
TEST_F(EdMouseToolSplineEditTest, ASequencePanelThatFailsLeavesTheToolNoPanel) {
    panel.reset();
    ASSERT_EQ(tool->GetSequenceEditor(), nullptr);
    TestExpectEveryRegistrationTakenBack([] { CEdSequenceEdit failing(nullptr); },
                                         [&] { return tool->GetSequenceEditor(); }, 1);
}
