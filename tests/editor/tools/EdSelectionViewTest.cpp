// The selection tool in the shown editor on the sample root: a rubber band dragged with the mouse over the
// view's window (xvfb-run -a).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "EdCameraManager.h"
#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "EdMouseToolSelect.h"
#include "EdViewWindow.h"
#include "GdObject.h"
#include "MainWindowTestKit.h"
#include "VisCameraController.h"
#include "VisMain.h"
#include "VisTestBoxNode.h"

namespace {

class EdSelectionViewTest : public MainWindowFixture {
protected:
    // Pixels of the screen that are clearly yellow.
    static int YellowPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 200 && c.blue() < 80) ++count;
            }
        return count;
    }
};

}  // namespace

TEST_F(EdSelectionViewTest, ADragOverTwoObjectsShowsTheDottedBandAndSelectsBoth) {
    Open();
    window->show();
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    CEdViewWindow* viewWindow = view->GetViewWindow();
    ASSERT_TRUE(EdWaitForExposure(*viewWindow));
    ASSERT_EQ(view->GetCurrentMouseTool(), view->GetSelectTool());

    // The editor has no object visuals yet: box nodes stand in for them.
    CVisMain::RegisterNodeRow(CVisMain::ROW_OBJECT, nullptr, [](const SVisNodeContext& context, CGdEntity& entity) {
        return static_cast<CVisNode*>(new CVisTestBoxNode(context.scene, &entity, 2.0f));
    });
    // Two posts in front of the camera, on either side of where it looks.
    const CMatVector3 target = view->GetCameraManager()->GetCurrentController()->GetTarget();
    CGdObject* left = CreateObject(400, CMatVector3(target.x - 1.0f, 0.0f, target.z), 0.0f);
    CGdObject* right = CreateObject(400, CMatVector3(target.x + 1.0f, 0.0f, target.z), 0.0f);
    Wait(200);

    const QPoint from(4, 4);
    const QPoint to(viewWindow->width() - 4, viewWindow->height() - 4);
    QTest::mousePress(viewWindow, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewWindow, (from + to) / 2);
    QTest::mouseMove(viewWindow, to);
    Wait(300);  // key polls draw the band
    EXPECT_TRUE(view->GetSelectTool()->IsBandVisible());
    const QImage screen = viewWindow->screen()->grabWindow(0).toImage();
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
        screen.save(QString::fromLocal8Bit(folder) + QStringLiteral("/selection-band.png"));
    // The frame's dots: a quarter of its 4-pixel-wide perimeter at least.
    EXPECT_GT(YellowPixels(screen), (to.x() - from.x() + to.y() - from.y()) * 2);

    QTest::mouseRelease(viewWindow, Qt::LeftButton, {}, to);
    Wait(100);
    EXPECT_FALSE(view->GetSelectTool()->IsBandVisible());
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    EXPECT_TRUE(selection.IsSelected(left->GetRef()));
    EXPECT_TRUE(selection.IsSelected(right->GetRef()));
    CVisMain::UnregisterNodeRow(CVisMain::ROW_OBJECT);
}
