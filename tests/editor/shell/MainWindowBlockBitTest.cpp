// The block-bit and area tools in the shown editor on the sample root: mouse strokes paint through the
// view's key poll, the indicator models are found, and the waterfall definitions load at start (xvfb-run -a).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "EdAreaSelection.h"
#include "EdGameWidget.h"
#include "EdMouseToolBlockBit.h"
#include "EdMouseToolSelectArea.h"
#include "EdMouseToolWater.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoManager.h"
#include "EdViewWindow.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"

namespace {

class MainWindowBlockBitTest : public MainWindowFixture {
protected:
    MainWindowBlockBitTest() { Open(); }
    // Dereferences the instance directly, so it may be used only after Open has built the window.
    static CEdGameWidget& View() { return *CEdGameWidget::GetInstance(); }
    // Counts cells that have at least one bit of the mask set. A cell with both flags counts once
    // for each mask it is asked about.
    static int CountFlags(uint8_t mask) {
        int n = 0;
        for (uint8_t byte : CGdIdAdministration::GetInstance().GetWorld()->GetWorldFlags().GetCells())
            n += (byte & mask) != 0;
        return n;
    }
    // Takes a picture only when the environment variable names a folder; the test result does not
    // depend on it. It grabs the screen area under the view, so the picture shows what is really
    // displayed there.
    static void Shot(CEdViewWindow& view, const char* name) {
        const QPoint origin = view.mapToGlobal(QPoint(0, 0));
        if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
            view.screen()
                ->grabWindow(0, origin.x(), origin.y(), view.width(), view.height())
                .toImage()
                .save(QString::fromLocal8Bit(folder) + QStringLiteral("/") + QString::fromLatin1(name));
    }

    // Members are built before the constructor body runs, so the prompt is in place when Open is
    // called and can record a box raised during startup.
    CEdScriptedPrompt prompt;
};

TEST_F(MainWindowBlockBitTest, StrokesPaintBothBitsAndTheAreaToolOutlinesWithTheMouse) {
    window->resize(1000, 800);
    ShowActive();
    CEdViewWindow* viewWindow = View().GetViewWindow();
    ASSERT_TRUE(EdWaitForExposure(*viewWindow));
    // The sample root holds the definitions: no box at start.
    auto& waterfall = *static_cast<CEdMouseToolWaterfall*>(View().GetMouseTool(CEdMouseTool::eWaterfall));
    EXPECT_EQ(waterfall.GetWaterfalls().count("Sample waterfall"), 1u);
    EXPECT_TRUE(prompt.Records().empty());

    // The strokes go to two separate places: in a view 800 wide, at x = 400 and x = 600.
    const QPoint centre(viewWindow->width() / 2, viewWindow->height() / 2);
    const QPoint right(viewWindow->width() * 3 / 4, viewWindow->height() / 2);
    for (auto [kind, mask, at] : {std::tuple{CEdMouseTool::eBlockBit, CGdWorld::FLAG_BLOCK, centre},
                                  std::tuple{CEdMouseTool::eBlockBitWater, CGdWorld::FLAG_WATER_BLOCK, right}}) {
        View().SetMouseTool(kind);
        // The cast is unchecked, so both kinds in the list must be served by CEdMouseToolBlockBit.
        auto& tool = *static_cast<CEdMouseToolBlockBit*>(View().GetMouseTool(kind));
        EXPECT_TRUE(tool.HasIndicator());
        QTest::mouseMove(viewWindow, at);
        Wait(200);  // the pointer over the view gives it the keyboard
        // The view polls the button state instead of painting on the event, so the button stays
        // down for a while. A release straight after the press could fall between two polls.
        QTest::mousePress(viewWindow, Qt::LeftButton, {}, at);
        Wait(150);
        QTest::mouseRelease(viewWindow, Qt::LeftButton, {}, at);
        EXPECT_GT(CountFlags(mask), 0) << kind;
    }
    // One undo entry for each of the two strokes, however many cells a stroke changed.
    EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetCount(), 2u);
    Wait(200);
    Shot(*viewWindow, "blockbit-water-indicators.png");

    View().SetMouseTool(CEdMouseTool::eSelectArea);
    const int w = viewWindow->width(), h = viewWindow->height();
    // The corners form a triangle around the centre: in a view of 900 by 600 they are (300, 200),
    // (600, 200) and (450, 400).
    for (const QPoint& corner : {QPoint(w / 3, h / 3), QPoint(w * 2 / 3, h / 3), QPoint(w / 2, h * 2 / 3)}) {
        QTest::mouseMove(viewWindow, corner);
        // No wait is needed between press and release here, and each click adds one point.
        QTest::mouseClick(viewWindow, Qt::LeftButton, {}, corner);
    }
    QTest::mouseMove(viewWindow, centre);
    // Gives the view time to draw the outline before the picture is taken.
    Wait(300);
    Shot(*viewWindow, "area-selection.png");
    EXPECT_EQ(View().GetAreaSelection().GetPoints().size(), 3u);
    EXPECT_FALSE(View().GetAreaSelection().IsEmpty());
}

}  // namespace
