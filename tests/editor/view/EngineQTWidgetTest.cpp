#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QMouseEvent>
#include <functional>
#include <string>
#include <vector>
#include <stdexcept>

#include "BaseSingleton.h"
#include "DspBaseMainDX9.h"
#include "DspSystem.h"
#include "DspTestDoubles.h"
#include "EdViewWindow.h"
#include "EdWidgetTestKit.h"
#include "EngineQTWidget.h"
#include "TestMessageBox.h"

namespace {

// An engine widget that counts its calls; Render runs the test's action.
class CountingWidget : public CEngineQTWidget {
public:
    CountingWidget() : CEngineQTWidget(nullptr, "engine", Qt::WindowFlags(), 320, 240) {}
    void Render() override {
        ++renders;
        if (onRender) onRender();
    }
    void OnResize() override { ++resizes; }
    void OnDeviceReset() override { ++deviceResets; }
    void Paint() { paintEvent(nullptr); }
    void mousePressEvent(QMouseEvent* e) override { events.push_back("press " + Where(e->position())); }
    void mouseMoveEvent(QMouseEvent* e) override {
        events.push_back("move " + Where(e->position()) + (e->buttons() == Qt::NoButton ? " no buttons" : ""));
    }
    void mouseReleaseEvent(QMouseEvent* e) override { events.push_back("release " + Where(e->position())); }
    void enterEvent(QEnterEvent*) override { events.push_back("enter"); }
    void leaveEvent(QEvent*) override { events.push_back("leave"); }
    static std::string Where(const QPointF& p) { return std::to_string(int(p.x())) + "," + std::to_string(int(p.y())); }

    int renders = 0, resizes = 0, deviceResets = 0;
    std::vector<std::string> events;
    std::function<void()> onRender;
};

class EngineQTWidgetTest : public ::testing::Test {
protected:
    EngineQTWidgetTest() { EdTestApplication(); }
    static std::uint64_t Frames() { return DspGetDisplay() ? DspGetDisplay()->GetFrameCount() : 0; }

    CTestLog log;
    TestMessageBoxRecorder boxes;
};

}  // namespace

TEST_F(EngineQTWidgetTest, TheViewGetsA33CoreContextAndTheDisplayADevice) {
    CountingWidget widget;
    ASSERT_TRUE(widget.GetViewWindow()->IsContextValid()) << widget.GetViewWindow()->GetContextError();
    EXPECT_TRUE(boxes.Requests().empty());
    ASSERT_NE(CDspBaseMainDX9::GetInstance(), nullptr);
    EXPECT_TRUE(CDspBaseMainDX9::GetInstance()->IsDeviceValid());
    std::uint32_t width = 0, height = 0;
    DspGetDisplay()->GetBackBufferSize(width, height);
    EXPECT_EQ(width, 320u);
    EXPECT_EQ(height, 240u);
    EXPECT_EQ(widget.baseSize(), QSize(320, 240));
    EXPECT_EQ(widget.objectName(), QStringLiteral("engine"));
}

TEST_F(EngineQTWidgetTest, FrameRatesSetTheDrawInterval) {
    CountingWidget widget;
    EXPECT_EQ(widget.GetDrawInterval(), 40);
    const struct {
        unsigned rate;
        int interval;
    } cases[] = {{0, -1}, {25, 40}, {3, 333}, {30, 33}, {60, 16}, {1000, 1}, {1001, 1}, {0, -1}};
    for (const auto& c : cases) {
        widget.SetFrameRate(c.rate);
        EXPECT_EQ(widget.GetDrawInterval(), c.interval) << c.rate;
    }
}

// Resizes between two frames cost one device reset, made before the next frame, which so fills the window at its
// new size; the resize timer finds nothing left to do.
TEST_F(EngineQTWidgetTest, AResizeIsAppliedOnceBeforeTheNextFrame) {
    CountingWidget widget;
    widget.show();
    ASSERT_TRUE(EdWaitForExposure(*widget.GetViewWindow()));
    widget.SetFrameRate(0);
    widget.OnResizeTimer();  // the show's own resize
    widget.resizes = widget.deviceResets = 0;

    widget.resize(400, 300);
    widget.resize(500, 280);
    widget.resize(640, 360);
    EXPECT_TRUE(widget.IsResizePending());
    // The window system confirms the sizes asynchronously.
    QElapsedTimer waited;
    waited.start();
    while (widget.GetViewWindow()->size() != QSize(640, 360) && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    widget.OnDrawTimer();
    EXPECT_FALSE(widget.IsResizePending());
    std::uint32_t width = 0, height = 0;
    DspGetDisplay()->GetBackBufferSize(width, height);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 360u);
    EXPECT_GE(widget.resizes, 1);
    EXPECT_EQ(widget.deviceResets, widget.resizes);
    const int resizes = widget.resizes;
    widget.OnDrawTimer();
    widget.OnResizeTimer();
    EXPECT_EQ(widget.resizes, resizes);
}

// Squeezed by its parent down to nothing and grown again, the view's window and the device follow the widget at
// every size: no frame draws at an old size or at the window's first one.
TEST_F(EngineQTWidgetTest, TheDeviceFollowsTheWidgetDownToNothingAndBack) {
    QWidget parent;
    parent.resize(700, 500);
    auto* widget = new CountingWidget();
    widget->setParent(&parent);
    widget->setGeometry(0, 0, 320, 240);
    parent.show();
    ASSERT_TRUE(EdWaitForExposure(*widget->GetViewWindow()));
    widget->SetFrameRate(0);
    for (const QSize size : {QSize(99, 240), QSize(28, 70), QSize(0, 240), QSize(0, 0), QSize(500, 400),
                             QSize(1, 1), QSize(640, 360)}) {
        widget->resize(size);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        widget->OnDrawTimer();
        if (size.isEmpty()) continue;  // nothing shows: no frame need fit
        std::uint32_t width = 0, height = 0;
        DspGetDisplay()->GetBackBufferSize(width, height);
        EXPECT_EQ(QSize(int(width), int(height)), size) << size.width() << "x" << size.height();
        EXPECT_EQ(widget->GetViewWindow()->size(), size) << size.width() << "x" << size.height();
    }
}

TEST_F(EngineQTWidgetTest, FramesRunBeforeTheFirstExposeButArePresentedOnlyOnceExposed) {
    CountingWidget widget;
    CEdViewWindow& window = *widget.GetViewWindow();
    widget.OnDrawTimer();
    widget.OnDrawTimer();
    EXPECT_EQ(widget.renders, 2);
    EXPECT_EQ(Frames(), 2u);
    EXPECT_FALSE(window.HasWindow());
    EXPECT_EQ(window.GetSwapCount(), 0);

    widget.show();
    ASSERT_TRUE(EdWaitForExposure(window));
    EXPECT_GE(window.GetSwapCount(), 1);  // the expose itself ran a frame
    const int swaps = window.GetSwapCount();
    // What a frame draws into the back buffer is what the window shows.
    widget.onRender = [] {
        const float orange[3] = {1.0f, 0.5f, 0.0f};
        DspGetDisplay()->ClearColor(orange, 1.0f);
    };
    widget.OnDrawTimer();
    EXPECT_EQ(window.GetSwapCount(), swaps + 1);
    // The X server shows the swapped buffer a little later on a loaded machine: grab until it is there.
    QImage image;
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents();
        image = window.screen()->grabWindow(window.winId()).toImage();
        if (image.size() == QSize(320, 240) && qRed(image.pixel(0, 0)) == 255 && qBlue(image.pixel(0, 0)) == 0) break;
        QThread::msleep(20);
    } while (waited.elapsed() < 5000);
    ASSERT_EQ(image.size(), QSize(320, 240));
    for (const QPoint p : {QPoint(0, 0), QPoint(319, 239)}) {
        const QRgb pixel = image.pixel(p);
        EXPECT_EQ(qRed(pixel), 255);
        EXPECT_NEAR(qGreen(pixel), 128, 1);  // the clear colour's byte, stored as it is
        EXPECT_EQ(qBlue(pixel), 0);
    }
}

// A frame of a fixed size (the cutscene preview's 1024 x 768) is drawn at that size whatever the view's and shows
// whole in the view, on black: scaled down with its aspect in a smaller view, at its own size in the middle of a
// larger one; resizing the view then costs no device reset, and a point of the view maps to the frame's pixel under
// it. Cleared, frames follow the view's size again.
TEST_F(EngineQTWidgetTest, AFrameOfAFixedSizeShowsWholeInTheViewWhateverItsSize) {
    CountingWidget widget;
    CEdViewWindow& window = *widget.GetViewWindow();
    widget.resize(640, 360);
    widget.show();
    ASSERT_TRUE(EdWaitForExposure(window));
    widget.SetFrameRate(0);
    widget.onRender = [] {
        const float orange[3] = {1.0f, 0.5f, 0.0f};
        DspGetDisplay()->ClearColor(orange, 1.0f);
    };
    const auto backBuffer = [] {
        std::uint32_t width = 0, height = 0;
        DspGetDisplay()->GetBackBufferSize(width, height);
        return QSize(int(width), int(height));
    };
    // What the view shows at each point: 'o' orange, 'b' black, '?' anything else. The X server shows a swapped
    // buffer a little later on a loaded machine: grabbed until the answer is the one expected.
    const auto shown = [&](const std::vector<QPoint>& points, const std::string& expected) {
        std::string seen;
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents();
            const QImage image = window.screen()->grabWindow(window.winId()).toImage();
            seen.clear();
            for (const QPoint& p : points) {
                const QRgb c = image.valid(p) ? image.pixel(p) : 0xFF808080u;
                seen += (c & 0xFFFFFFu) == 0 ? 'b' : qRed(c) == 255 && qBlue(c) == 0 ? 'o' : '?';
            }
            if (seen == expected) break;
            QThread::msleep(20);
        } while (waited.elapsed() < 5000);
        return seen;
    };

    widget.SetFrameSize(QSize(1024, 768));
    widget.OnDrawTimer();
    EXPECT_EQ(backBuffer(), QSize(1024, 768));
    // 640 x 360 holds the frame at 480 x 360, from column 80 on.
    EXPECT_EQ(shown({{0, 180}, {79, 180}, {80, 0}, {320, 180}, {559, 359}, {560, 180}, {639, 0}}, "bbooobb"),
              "bbooobb");
    EXPECT_EQ(widget.FramePoint(QPointF(320, 180)), QPointF(512, 384));
    EXPECT_EQ(widget.FramePoint(QPointF(80, 0)), QPointF(0, 0));

    const int resets = widget.deviceResets;
    widget.resize(1200, 900);
    QElapsedTimer waited;
    waited.start();
    while (window.size() != QSize(1200, 900) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    widget.OnDrawTimer();
    EXPECT_EQ(widget.deviceResets, resets);
    EXPECT_EQ(backBuffer(), QSize(1024, 768));
    // 1200 x 900 holds it whole at (88, 66).
    const std::string edges = "boobboob";
    EXPECT_EQ(shown({{87, 450}, {88, 450}, {1111, 450}, {1112, 450}, {600, 65}, {600, 66}, {600, 833}, {600, 834}},
                    edges),
              edges);
    EXPECT_EQ(widget.FramePoint(QPointF(98, 86)), QPointF(10, 20));

    widget.SetFrameSize(QSize());
    widget.OnDrawTimer();
    EXPECT_EQ(backBuffer(), QSize(1200, 900));
    EXPECT_EQ(shown({{0, 0}, {87, 450}, {1199, 899}}, "ooo"), "ooo");
    EXPECT_EQ(widget.FramePoint(QPointF(98, 86)), QPointF(98, 86));
}

TEST_F(EngineQTWidgetTest, WithoutADeviceNoFrameIsDrawn) {
    const DspSystemFactory previous = SetDspSystemFactory([](gpu::IDspContextProvider*) { return nullptr; });
    {
        CountingWidget widget;
        widget.OnDrawTimer();
        widget.Paint();
        EXPECT_EQ(widget.renders, 0);
        EXPECT_EQ(Frames(), 0u);
    }
    SetDspSystemFactory(previous);
}

TEST_F(EngineQTWidgetTest, FramesNeverNestAndAThrowingRenderStillEndsTheFrame) {
    CountingWidget widget;
    bool inside = false;
    widget.onRender = [&] {
        inside = CEngineQTWidget::IsFrameInProgress();
        widget.Paint();
        widget.OnDrawTimer();
    };
    widget.OnDrawTimer();
    EXPECT_TRUE(inside);
    EXPECT_EQ(widget.renders, 1);
    EXPECT_EQ(Frames(), 1u);
    EXPECT_FALSE(CEngineQTWidget::IsFrameInProgress());

    widget.onRender = [] { throw std::runtime_error("render failed"); };
    EXPECT_THROW(widget.OnDrawTimer(), std::runtime_error);
    EXPECT_FALSE(CEngineQTWidget::IsFrameInProgress());
    EXPECT_EQ(Frames(), 2u);
    widget.onRender = nullptr;
    widget.OnDrawTimer();
    EXPECT_EQ(widget.renders, 3);
}

TEST_F(EngineQTWidgetTest, TheViewWindowsMouseEventsReachTheWidgetsHandlers) {
    CountingWidget widget;
    QWindow& window = *widget.GetViewWindow();
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, window.mapToGlobal(at.toPoint()), buttons == Qt::NoButton ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&window, &enter);
    send(QEvent::MouseMove, {12, 34}, Qt::NoButton);
    send(QEvent::MouseButtonPress, {12, 34}, Qt::LeftButton);
    send(QEvent::MouseMove, {20, 30}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {20, 30}, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_EQ(widget.events, (std::vector<std::string>{"enter", "move 12,34 no buttons", "press 12,34", "move 20,30",
                                                      "release 20,30", "leave"}));
}
