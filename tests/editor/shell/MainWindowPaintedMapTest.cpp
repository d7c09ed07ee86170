#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Config.h"
#include "EdBrushSettings.h"
#include "EdCameraManager.h"
#include "EdFindChild.h"
#include "EdGameWidget.h"
#include "EdScriptedPrompt.h"
#include "EdToolDriveKit.h"
#include "EdViewWindow.h"
#include "GdByteGrid.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "TrnResolvedTriangles.h"
#include "VisCameraController.h"
#include "VisMain.h"
#include "VisTerrain.h"

// Texture paint over several slots survives Save as and Open: the world's layer grid, the terrain's triangles with
// their corner layers and blend weights, and the picture from the same camera.
namespace {

class MainWindowPaintedMapTest : public MainWindowFixture {
protected:
    MainWindowPaintedMapTest() { Open(); }
    static CEdGameWidget& View() { return *CEdGameWidget::GetInstance(); }
    static CGdWorld& World() { return *CGdIdAdministration::GetInstance().GetWorld(); }
    static const CTrnMain& Terrain() { return View().GetVisMain()->GetTerrain()->GetMain(); }

    // Strokes of the texture tool with a square brush of five: the left, middle and right buttons paint slots 4,
    // 9 and 13, across the edges of the terrain's 32-cell leaves and over each other.
    void PaintStrokesOverSeveralSlots() {
        EdFindChild<QToolButton>(*window->GetBrushSettings(), "m_pBrushButton3")->click();
        View().SetMouseTool(CEdMouseTool::eTexture);
        CEdMouseTool::SToolValue buttons;
        buttons.slot[0] = 4;
        buttons.slot[1] = 9;
        buttons.slot[2] = 13;
        View().SetMouseToolValue(CEdMouseTool::eTexture, &buttons);
        CEdMouseTool& tool = *View().GetCurrentMouseTool();
        const struct {
            Qt::MouseButton button;
            uint16_t x0, z0, x1, z1;
        } strokes[] = {{Qt::LeftButton, 20, 32, 80, 32},
                       {Qt::MiddleButton, 64, 10, 64, 60},
                       {Qt::RightButton, 30, 60, 70, 96}};
        for (const auto& s : strokes) {
            for (int i = 0; i <= 12; ++i) {
                EdMoveTo(View(), tool, uint16_t(s.x0 + (s.x1 - s.x0) * i / 12), uint16_t(s.z0 + (s.z1 - s.z0) * i / 12));
                EdStroke(tool, s.button, 1);
            }
        }
    }
    void SaveAndOpen(const std::string& name) {
        const QString path = QString::fromStdString((maps.Path() / name).string());
        prompt.PushFile(path);
        window->OnSaveMapAs();
        ASSERT_TRUE(window->LoadMap(path));
    }
    // The view's picture of the paint. The free camera of a new or opened map glides to its goal frame by frame;
    // its steps are run here until it stands there.
    // The automatic exposure follows the view over as many frames as the machine draws in the waits: it is off
    // for the pictures (told to the root alone, the user's settings file stays as it is), so they depend on the
    // ground alone.
    static QImage GrabPaint() {
        CConfigValue off;
        View().GetVisMain()->OnConfigChanged("VisMain", "OptionEnableAutoExposure", off);
        View().GoTo(CMatVector3(70.0f, 0.0f, 70.0f), 60.0f);
        CVisCameraController& camera = *View().GetCameraManager()->GetCurrentController();
        for (int i = 0; i < 200; ++i) {
            CBaseTimer::GetInstance().Update();
            camera.Update();
        }
        Wait(600);
        QWindow* view = View().GetViewWindow();
        const QImage image = view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return image;
    }

    CEdScriptedPrompt prompt;
    TestTempDir maps;
};

TEST_F(MainWindowPaintedMapTest, LayersTrianglesAndWeightsOfStrokesOverSeveralSlotsSurviveSaveAndOpen) {
    const struct {
        u32 width, height;
    } sizes[] = {{256, 256}, {512, 256}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        window->OnCreateMap(size.width, size.height);
        PaintStrokesOverSeveralSlots();
        const std::vector<uint8_t> layers = World().GetTypes().GetCells();
        const std::vector<STrnResolvedTriangle> triangles = TrnResolvedTriangles(Terrain());
        for (uint8_t slot : {4, 9, 13}) EXPECT_GT(std::count(layers.begin(), layers.end(), slot), 100) << int(slot);

        SaveAndOpen("painted_" + std::to_string(size.width) + ".map");
        EXPECT_EQ(World().GetWorldSizeX(), size.width);
        EXPECT_TRUE(World().GetTypes().GetCells() == layers);
        EXPECT_TRUE(TrnResolvedTriangles(Terrain()) == triangles);
    }
}

TEST_F(MainWindowPaintedMapTest, TheReopenedMapLooksAsItDidBeforeSavingFromTheSameCamera) {
    window->show();
    window->resize(640, 480);
    // The map is made on the view's final size: the exposure then starts from the picture it shows.
    Wait(1500);
    window->OnCreateMap(256, 256);
    PaintStrokesOverSeveralSlots();
    const QImage before = GrabPaint();

    SaveAndOpen("picture.map");
    const QImage after = GrabPaint();
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR")) {
        before.save(QString::fromLocal8Bit(folder) + QStringLiteral("/painted-before.png"));
        after.save(QString::fromLocal8Bit(folder) + QStringLiteral("/painted-after.png"));
    }
    ASSERT_EQ(before.size(), after.size());
    ASSERT_GT(before.width() * before.height(), 10000);

    // Mean difference per channel, and the share of pixels off by more than a few steps.
    double sum = 0.0;
    int far = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            const int d[3] = {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))};
            sum += d[0] + d[1] + d[2];
            far += std::max({d[0], d[1], d[2]}) > 12;
        }
    const double pixels = double(before.width()) * before.height();
    EXPECT_LT(sum / (3.0 * pixels), 1.0);
    EXPECT_LT(far / pixels, 0.01);
}

}  // namespace
