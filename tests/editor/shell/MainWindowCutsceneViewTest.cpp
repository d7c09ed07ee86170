// The Cutscene Edit tool in the shown editor on the sample map (xvfb-run -a): the view shows its 1024 x 768 frame
// whole, the cut bars over the frame's top and bottom, no widget of the window becomes a native window for them,
// and once the tool ends the view shows the map as before. The pictures are taken from the screen, as the user
// sees them; they land in KV2_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Config.h"
#include "DockWindow.h"
#include "DspBaseMain.h"
#include "EdCameraManager.h"
#include "EdDockTestKit.h"
#include "EdGameWidget.h"
#include "EdMouseToolSplineEdit.h"
#include "EdPreviewTestKit.h"
#include "EdViewWindow.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "SampleData.h"
#include "VisCameraController.h"
#include "VisMain.h"

namespace {

class MainWindowCutsceneViewTest : public MainWindowFixture {
protected:
    MainWindowCutsceneViewTest() { Open(); }
    static CEdGameWidget& View() { return *CEdGameWidget::GetInstance(); }

    // The view's part of the screen.
    static QImage ViewPicture() {
        const QPoint origin = View().mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), View().width(), View().height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The view's picture once `shows` holds for it.
    static QImage PictureWhen(const std::function<bool(const QImage&)>& shows) { return EdGrabWhen(ViewPicture, shows); }
    // The size the device draws frames at.
    static QSize FrameSize() {
        uint32_t width = 0, height = 0;
        DspGetDisplay()->GetBackBufferSize(width, height);
        return {int(width), int(height)};
    }
    static void Keep(const QImage& image, const char* name) {
        if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
            image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
    }
    // Widgets of the window that have a window of the window system of their own.
    int NativeWidgets() const {
        int count = 0;
        for (const QWidget* w : window->findChildren<QWidget*>()) count += w->internalWinId() != 0 ? 1 : 0;
        return count;
    }
    // The automatic exposure follows the view over as many frames as the machine draws: off, so the pictures
    // depend on the map alone. The camera looks at the map's middle, its glide run to the end.
    static void StillCamera() {
        CConfigValue off;
        View().GetVisMain()->OnConfigChanged("VisMain", "OptionEnableAutoExposure", off);
        View().GoTo(CMatVector3(128.0f, 0.0f, 128.0f), 50.0f);
        CVisCameraController& camera = *View().GetCameraManager()->GetCurrentController();
        for (int i = 0; i < 200; ++i) {
            CBaseTimer::GetInstance().Update();
            camera.Update();
        }
    }
    // The share of the rows' pixels that are black, but for those `covered`.
    static double BlackShare(const QImage& image, int firstRow, int endRow, const QRegion& covered = {}) {
        int black = 0, all = 0;
        for (int y = firstRow; y < endRow; ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (covered.contains(QPoint(x, y))) continue;
                ++all;
                black += (image.pixel(x, y) & 0xFFFFFFu) == 0 ? 1 : 0;
            }
        return all ? double(black) / all : 0.0;
    }
    // What floating docks cover of the view, in the view's pixels.
    QRegion CoveredByFloatingDocks() const {
        QRegion covered;
        const QPoint origin = View().mapToGlobal(QPoint(0, 0));
        for (const QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->isVisible() && dock->isFloating()) covered += dock->frameGeometry().translated(-origin);
        return covered;
    }
    // The mean difference per channel, and the share of pixels off by more than a few steps.
    static std::pair<double, double> Difference(const QImage& a, const QImage& b) {
        double sum = 0.0;
        int far = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int d[3] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))};
                sum += d[0] + d[1] + d[2];
                far += std::max({d[0], d[1], d[2]}) > 12 ? 1 : 0;
            }
        const double pixels = double(a.width()) * a.height();
        return {sum / (3.0 * pixels), far / pixels};
    }
};

TEST_F(MainWindowCutsceneViewTest, TheCutBarsCoverThePictureAndTheMapComesBackWhenTheToolEnds) {
    // The whole screen, as maximised.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    window->move(free.topLeft());
    window->resize(free.size());
    ShowActive();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    ASSERT_TRUE(window->LoadMap(QString::fromLatin1(sample::kMap)));
    // The tool opens the Cutscene Tool dock, which stays: open from the start.
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ShiftModifier);
    ASSERT_FALSE(window->GetDock(CMainWindow::kDockCutsceneTool)->isHidden());
    StillCamera();
    View().TakeKeyboard();
    EdWaitForDocks(*window);
    const QImage before = PictureWhen([](const QImage& p) { return BlackShare(p, 0, p.height()) < 0.05; });
    Keep(before, "cutscene-before.png");
    const int natives = NativeWidgets();
    const QSize view = View().size();
    const QSize dock = window->GetDock(CMainWindow::kDockCutsceneTool)->size();
    ASSERT_GT(before.height(), 200);
    ASSERT_LT(BlackShare(before, 0, before.height()), 0.05) << "the map is drawn";

    QTest::keyClick(window.get(), Qt::Key_C);
    ASSERT_EQ(View().GetCurrentMouseTool()->GetType(), CEdMouseTool::eSplineEdit);
    const QImage with = PictureWhen([](const QImage& p) { return EdPreviewFaults(p).empty(); });
    Keep(with, "cutscene-with-tool.png");
    EXPECT_EQ(View().size(), view) << "the view keeps its size";
    EXPECT_EQ(EdPreviewFaults(with), "");
    // Between the bars the map the view showed: the camera keeps its width of view, so the frame's middle fifth is
    // the picture's middle, a fifth of 3/4 of the picture's width high.
    const QRect shown = EdPreviewRect(with.size());
    const QRect middle(shown.left() + shown.width() / 4, shown.top() + shown.height() * 2 / 5, shown.width() / 2,
                       shown.height() / 5);
    const int rows = before.width() * 3 / 20;
    const QImage beforeMiddle =
        before.copy(before.width() / 4, (before.height() - rows) / 2, before.width() / 2, rows).scaled(middle.size());
    EXPECT_LT(Difference(with.copy(middle), beforeMiddle).first, 40.0);
    EXPECT_LE(NativeWidgets(), natives);

    QTest::keyClick(window.get(), Qt::Key_Q);
    ASSERT_EQ(View().GetCurrentMouseTool()->GetType(), CEdMouseTool::eSelect);
    const QImage after =
        PictureWhen([&](const QImage& p) { return p.size() == before.size() && Difference(p, before).second < 0.01; });
    Keep(after, "cutscene-after.png");
    EXPECT_EQ(window->GetDock(CMainWindow::kDockCutsceneTool)->size(), dock);
    ASSERT_EQ(after.size(), before.size());
    const auto [mean, far] = Difference(after, before);
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(far, 0.01);
    EXPECT_LE(NativeWidgets(), natives);
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

}  // namespace

// A dock floated while the tool is on floats where it was left when the tool ends; the docks that stayed keep their
// sizes.
TEST_F(MainWindowCutsceneViewTest, ADockFloatedDuringTheToolStaysFloating) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    window->move(free.topLeft());
    window->resize(free.size());
    ShowActive();
    window->GetDock(CMainWindow::kDockEntities)->show();
    window->GetDock(CMainWindow::kDockCutsceneTool)->show();
    CDockWindowBase* entities = window->GetDock(CMainWindow::kDockEntities);
    CDockWindowBase* cutscene = window->GetDock(CMainWindow::kDockCutsceneTool);
    EdWaitForDocks(*window, [&] { return entities->isVisible() && cutscene->isVisible(); });
    ASSERT_FALSE(entities->isFloating());
    const QSize cutsceneSize = cutscene->size();

    Action("m_pMouseToolsCutsceneEdit")->trigger();
    EdWaitForDocks(*window, [] { return FrameSize() == QSize(1024, 768); });
    ASSERT_EQ(FrameSize(), QSize(1024, 768));
    entities->setFloating(true);
    EdWaitForDocks(*window, [&] { return entities->isFloating() && entities->isVisible(); });
    const QRect floating = entities->geometry();

    Action("m_pMouseToolsSelect")->trigger();
    EdWaitForDocks(*window, [] { return FrameSize() == View().size() * View().devicePixelRatio(); });
    EXPECT_TRUE(entities->isFloating());
    EXPECT_EQ(entities->geometry(), floating);
    EXPECT_EQ(cutscene->size(), cutsceneSize);
}

// While the tool is on, the Cutscene Tool dock and the docks around it change (hidden and shown again, floated and
// docked again, opened beside it and closed, tabbed with it): after each change the view shows the whole frame,
// drawn at 1024 x 768, the map between its bars.
TEST_F(MainWindowCutsceneViewTest, ThePictureStaysWhileTheDocksAroundThePreviewChange) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    window->setGeometry(free);
    window->showMaximized();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    ASSERT_TRUE(window->LoadMap(QString::fromLatin1(sample::kMap)));
    StillCamera();
    CDockWindowBase& entities = *window->GetDock(CMainWindow::kDockEntities);
    CDockWindowBase& cutscene = *window->GetDock(CMainWindow::kDockCutsceneTool);
    CDockWindowBase& properties = *window->GetDock(CMainWindow::kDockProperties);
    entities.Open();
    View().TakeKeyboard();
    Action("m_pMouseToolsCutsceneEdit")->trigger();
    ASSERT_EQ(View().GetCurrentMouseTool()->GetType(), CEdMouseTool::eSplineEdit);
    EdWaitForDocks(*window, [&] { return cutscene.isVisible(); });
    ASSERT_TRUE(cutscene.isVisible());

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Cutscene Tool hidden", [&] { Action("m_pToolsCutscene")->trigger(); }},
        {"Cutscene Tool shown", [&] { Action("m_pToolsCutscene")->trigger(); }},
        {"Entities floated", [&] { entities.setFloating(true); }},
        {"Entities docked again", [&] { entities.setFloating(false); }},
        {"Properties opened", [&] { properties.Open(); }},
        {"Properties tabbed with the Cutscene Tool", [&] { window->tabifyDockWidget(&cutscene, &properties); }},
        {"Cutscene Tool floated", [&] { cutscene.setFloating(true); }},
        {"Cutscene Tool docked again", [&] { cutscene.setFloating(false); }},
        {"Properties closed", [&] { properties.close(); }},
        {"Entities closed", [&] { entities.close(); }},
    };
    for (size_t step = 0; step < changes.size(); ++step) {
        const auto& [what, change] = changes[step];
        change();
        EdWaitForDocks(*window);
        EXPECT_EQ(FrameSize(), QSize(1024, 768)) << what;
        // A floating dock stands over the view on the screen: what it covers is not the view's picture.
        const QImage picture =
            PictureWhen([this](const QImage& p) { return EdPreviewFaults(p, CoveredByFloatingDocks()).empty(); });
        Keep(picture, ("cutscene-docks-" + std::to_string(step) + ".png").c_str());
        EXPECT_EQ(picture.size(), View().size() * View().devicePixelRatio()) << what;
        EXPECT_EQ(EdPreviewFaults(picture, CoveredByFloatingDocks()), "") << what;
    }
    Action("m_pMouseToolsSelect")->trigger();
    EXPECT_LT(BlackShare(PictureWhen([](const QImage& p) { return BlackShare(p, 0, p.height()) < 0.05; }), 0,
                         View().height()),
              0.05);
}
