// Trees in the shown editor on the sample root: the sample map's grove and a tree object placed with the object
// tool are drawn; screenshots with and without them tell the tree pixels apart (xvfb-run -a).
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Config.h"
#include "DspView.h"
#include "EdEntityPreview.h"
#include "EdGameWidget.h"
#include "EdMouseToolObject.h"
#include "EdViewWindow.h"
#include "GdEntityIterator.h"
#include "GdObject.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "PlnInstance.h"
#include "PlnNode.h"
#include "PlnResource.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisObject.h"

namespace {

// A pixel rectangle of the view, clipped to it; empty when the box is wholly behind the camera or off screen.
struct STreesPixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// The box's corners through the view's camera, as the rectangle selection projects them.
STreesPixelRect TreesProjectedBox(const CDspView& view, const CGeoAABox& box, int width, int height) {
    const CMatMatrix43& camera = view.GetCamera().GetViewMatrix();
    const CMatMatrix44 projection = view.GetCamera().GetProjectionMatrix();
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 8; ++i) {
        const CMatVector3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                                 i & 4 ? box.max.z : box.min.z);
        const CMatVector3 p = camera.TransformPoint(corner);
        if (!(p.z > 0.0f)) return {};
        minX = std::min(minX, p.x / p.z), maxX = std::max(maxX, p.x / p.z);
        minY = std::min(minY, p.y / p.z), maxY = std::max(maxY, p.y / p.z);
    }
    STreesPixelRect r;
    r.x0 = std::max(0, int((projection.m[0][0] * minX + 1.0f) * width * 0.5f));
    r.x1 = std::min(width, int((projection.m[0][0] * maxX + 1.0f) * width * 0.5f) + 1);
    r.y0 = std::max(0, int(height * 0.5f - projection.m[1][1] * maxY * height * 0.5f));
    r.y1 = std::min(height, int(height * 0.5f - projection.m[1][1] * minY * height * 0.5f) + 1);
    return r;
}

int TreesDifferingPixels(const QImage& a, const QImage& b, const STreesPixelRect& r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// Pixels of the rectangle whose colour moved by more than the faint changes of the ground between two frames.
int TreesChangedPixels(const QImage& a, const QImage& b, const STreesPixelRect& r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            n += d > 24 ? 1 : 0;
        }
    return n;
}

// The plant node of a tree object's visual.
CPlnNode* TreesNodeOf(const CGdObject& object) {
    const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
    const auto it = nodes.find({object.GetCategory(), object.GetSubCategory(), object.GetID()});
    auto* visual = it == nodes.end() ? nullptr : dynamic_cast<CVisObject*>(it->second);
    return visual ? dynamic_cast<CPlnNode*>(visual->GetModel()) : nullptr;
}

class MainWindowTreesTest : public MainWindowFixture {
protected:
    MainWindowTreesTest() { Open(); }
    CEdGameWidget& View() const { return *CEdGameWidget::GetInstance(); }
    QImage Grab() const {
        CEdViewWindow& viewWindow = *View().GetViewWindow();
        return viewWindow.screen()->grabWindow(viewWindow.winId()).toImage();
    }
    static void Keep(const QImage& image, const char* name) {
        if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
            image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/") + QString::fromLatin1(name));
    }
};

TEST_F(MainWindowTreesTest, TheSampleMapsGroveIsDrawn) {
    window->resize(1200, 800);
    window->show();
    CEdViewWindow& viewWindow = *View().GetViewWindow();
    ASSERT_TRUE(EdWaitForExposure(viewWindow));
    ASSERT_TRUE(window->LoadMap(QString::fromLatin1(sample::kMap)));
    Wait(400);
    const QImage with = Grab();
    Keep(with, "trees-grove.png");
    CVisMain& vis = *View().GetVisMain();
    vis.SetCategoryHidden(CGdEntity::CATEGORY_OBJECT, true);
    Wait(200);
    const QImage without = Grab();
    Keep(without, "trees-grove-hidden.png");
    vis.SetCategoryHidden(CGdEntity::CATEGORY_OBJECT, false);
    ASSERT_EQ(with.size(), without.size());

    int trees = 0, shown = 0;
    CGdEntityIterator objects(CGdEntity::CATEGORY_OBJECT);
    while (CGdEntity* entity = objects.Next()) {
        const auto& object = static_cast<CGdObject&>(*entity);
        // The map's other objects (post, shed, lever, portal, brazier) are no trees.
        if (object.GetObjectType() < sample::kTreeObject || object.GetObjectType() > sample::kTreeObject + 2) continue;
        const CPlnNode* node = TreesNodeOf(object);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetResource(), nullptr);
        ++trees;
        const STreesPixelRect r =
            TreesProjectedBox(*View().GetView(), node->GetVolumes().GetBBox(CDrwVolumes::Draw), with.width(), with.height());
        if (r.Empty()) continue;
        ++shown;
        EXPECT_GT(TreesDifferingPixels(with, without, r), 20) << "tree at " << node->GetWorldTransform().t.x << " "
                                                              << node->GetWorldTransform().t.z;
    }
    EXPECT_EQ(trees, sample::kGroveTrees);
    // The camera starts on the hilltop among the trees: a few of them fill the view.
    EXPECT_GE(shown, 3);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(MainWindowTreesTest, PinesAtMiddleDistanceShowTheirCrownsHoweverTheyAreTurned) {
    window->resize(1200, 800);
    window->show();
    CEdViewWindow& viewWindow = *View().GetViewWindow();
    ASSERT_TRUE(EdWaitForExposure(viewWindow));
    const CMatVector3 foot(128.0f, 0.0f, 128.0f);
    CGdObject* pine = CreateObject(uint16_t(sample::kTreeObject), foot, 0.0f);
    ASSERT_NE(pine, nullptr);
    CPlnNode* node = TreesNodeOf(*pine);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetResource(), nullptr);
    CVisMain& vis = *View().GetVisMain();
    // Without the shadow map, the grass and the exposure that follows the picture's brightness, the tree
    // alone tells the two pictures apart.
    CConfigValue off;
    vis.OnConfigChanged("VisMain", "OptionShadowMap", off);
    vis.OnConfigChanged("VisMain", "OptionEnableAutoExposure", off);
    vis.OnConfigChanged("VisMain", "OptionEnableGrass", off);

    // From 30 m on the tree is drawn at its lowest levels; its crown still covers a good part of its box,
    // where a bare trunk or a few needles cover a thin strip. A turned tree shows the same crown.
    for (const float heading : {0.0f, 2.4f}) {
        pine->SetAngle(heading);
        for (const float distance : {30.0f, 55.0f, 80.0f}) {
            SCOPED_TRACE("heading " + std::to_string(heading) + ", " + std::to_string(int(distance)) + " m");
            View().GoTo(foot + CMatVector3(0.0f, 6.0f, 0.0f), distance);
            // Grabbed again while the crown covers less (a busy machine may grab a frame of the move or of a
            // level's fade), a few times at most.
            int changed = 0, area = 0;
            for (int attempt = 0; attempt < 4 && (attempt == 0 || changed <= area / 8); ++attempt) {
                Wait(300);
                const QImage with = Grab();
                Keep(with, ("trees-pine-" + std::to_string(int(distance)) + "m" +
                            (heading > 0.0f ? "-turned" : "") + ".png")
                               .c_str());
                vis.SetCategoryHidden(CGdEntity::CATEGORY_OBJECT, true);
                Wait(200);
                const QImage without = Grab();
                vis.SetCategoryHidden(CGdEntity::CATEGORY_OBJECT, false);
                const STreesPixelRect r =
                    TreesProjectedBox(*View().GetView(), node->GetVolumes().GetBBox(CDrwVolumes::Draw),
                                      with.width(), with.height());
                ASSERT_FALSE(r.Empty());
                area = (r.x1 - r.x0) * (r.y1 - r.y0);
                changed = TreesChangedPixels(with, without, r);
            }
            EXPECT_GT(changed, area / 8) << "of " << area;
        }
    }
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(MainWindowTreesTest, ATreeObjectPlacedWithTheObjectToolShowsAtOnce) {
    window->resize(1200, 800);
    ShowActive();
    CEdViewWindow& viewWindow = *View().GetViewWindow();
    ASSERT_TRUE(EdWaitForExposure(viewWindow));
    const QPoint centre(viewWindow.width() / 2, viewWindow.height() / 2);
    QTest::mouseMove(&viewWindow, QPoint(5, 5));
    Wait(200);
    const QImage before = Grab();

    // The preview under the cursor is the tree itself.
    View().SetMouseTool(CEdMouseTool::eObject);
    CEdMouseTool::SToolValue pine;
    pine.category = 3;
    pine.typeId = sample::kTreeObject;
    View().SetMouseToolValue(CEdMouseTool::eObject, &pine);
    auto& tool = *dynamic_cast<CEdMouseToolObject*>(View().GetMouseTool(CEdMouseTool::eObject));
    QTest::mouseMove(&viewWindow, centre);
    Wait(300);
    ASSERT_NE(tool.GetPreview().GetTree(), nullptr);
    EXPECT_EQ(tool.GetPreview().GetPath(), "base/gfx/trees/sample_pine.spt");
    ASSERT_NE(tool.GetPreview().GetBBox(), nullptr);
    Keep(Grab(), "trees-preview.png");

    QTest::mouseClick(&viewWindow, Qt::LeftButton, {}, centre);
    View().SetMouseTool(CEdMouseTool::eSelect);
    QTest::mouseMove(&viewWindow, QPoint(5, 5));
    Wait(300);
    const QImage after = Grab();
    Keep(after, "trees-placed.png");

    CGdEntityIterator objects(CGdEntity::CATEGORY_OBJECT);
    auto* placed = static_cast<CGdObject*>(objects.Next());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetObjectType(), sample::kTreeObject);
    const CPlnNode* node = TreesNodeOf(*placed);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetInstance(), nullptr);
    const STreesPixelRect r =
        TreesProjectedBox(*View().GetView(), node->GetVolumes().GetBBox(CDrwVolumes::Draw), after.width(), after.height());
    ASSERT_FALSE(r.Empty());
    EXPECT_GT(TreesDifferingPixels(before, after, r), 100);
    EXPECT_TRUE(boxes.Requests().empty());
}

}  // namespace
