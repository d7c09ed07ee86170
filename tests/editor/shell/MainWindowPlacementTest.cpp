// The placement tools in the shown editor on the sample root: a click in the view places what the preview
// shows, and placed entities of every kind survive saving and reopening the map (xvfb-run -a).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "EdEntityMask.h"
#include "EdGameWidget.h"
#include "EdMouseToolBuilding.h"
#include "EdMouseToolMisc.h"
#include "EdMouseToolObject.h"
#include "EdMouseToolUnit.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "EdViewWindow.h"
#include "GdAspectPlayerKit.h"
#include "GdEntityIterator.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "ResRand.h"
#include "TestTempDir.h"
#include "VisFigure.h"
#include "VisManager.h"

namespace {

// Spray draws far apart: z, x pairs at three corners of the spray square.
int CornerRand() {
    // Read in pairs, the draws are (0, 0), (32767, 32767) and (0, 32767); then `next % 6` starts
    // over. `next` lives as long as the process and is not reset, so a caller that draws a number
    // of times not divisible by six leaves the following spray starting in mid-sequence.
    static const int sequence[] = {0, 0, 32767, 32767, 0, 32767};
    static int next = 0;
    return sequence[next++ % 6];
}

using Value = CEdMouseTool::SToolValue;

class MainWindowPlacementTest : public MainWindowFixture {
protected:
    // Members are built before the constructor's body runs, so `prompt` already exists when Open()
    // starts the editor.
    MainWindowPlacementTest() { Open(); }
    CEdGameWidget& View() const { return *CEdGameWidget::GetInstance(); }
    // The first team of the map's first setup (a setup is added when the map has none).
    std::string FirstTeam() const {
        // The setups belong to the open map's log type, so a setup added here stays in the map for
        // the rest of the test. The last line relies on a setup made from a name alone having a
        // team at index 0.
        CLogTeamSetupList& setups = View().GetLogType()->GetTeamSetups();
        if (setups.GetCount() == 0) setups.AddSetup(CLogTeamSetup("default"));
        return setups.GetSetup(0).TeamGetByIndex(0).name;
    }
    // Fills just the fields the tests share. Team, tag, angle and spray keep the defaults of Value
    // until the caller sets them on the result.
    static Value Palette(int32_t category, uint32_t type, int32_t rts, const std::string& kit = "none") {
        Value value;
        value.category = category;
        value.typeId = type;
        value.isRts = rts;
        value.playerKit = kit;
        return value;
    }
    // T has to be the class of the tool that `kind` selects, as the cast's result is dereferenced
    // at once.
    template <typename T>
    T& Tool(int kind) const {
        return *dynamic_cast<T*>(View().GetMouseTool(kind));
    }
    // Category, rounded x and z, tag and kit of every placed entity of the categories.
    static std::multimap<uint32_t, std::tuple<int, int, std::string, std::string>> Placed() {
        // Comparing two multimaps goes element by element, and entries with equal keys keep their
        // order of insertion. Equality before and after a reload thus also asks that the entities
        // of one category are iterated in the same order.
        std::multimap<uint32_t, std::tuple<int, int, std::string, std::string>> placed;
        // Categories 1, 2 and 3 receive what the unit, building and object tools place; 17 to 22
        // receive the six kinds of the misc tool.
        for (uint32_t category : {1u, 2u, 3u, 17u, 18u, 19u, 20u, 21u, 22u}) {
            CGdEntityIterator it(category);
            while (CGdEntity* entity = it.Next()) {
                const auto* positioned = dynamic_cast<CGdEntityPositioned*>(entity);
                // An entity without this aspect gives null and is recorded with an empty kit,
                // which differs from the kit "none". An aspect lost in saving would therefore show
                // in the comparison.
                const auto* kit = dynamic_cast<CGdAspectPlayerKit*>(entity->GetAspect(CGdAspect::TYPE_PLAYER_KIT));
                std::string tag;
                // The tag is found in reverse, by asking which entity each known name leads to. A
                // test that places an entity under another tag has to add it here, or the tag
                // compares as empty.
                for (const char* name : {"u1", "b1", "z1"})
                    if (CGdIdAdministration::GetInstance().GetEntityByTag(name) == entity) tag = name;
                // Positions are kept in rounded tenths, so tiny float differences after a reload
                // do not matter: 140.02 becomes 1400.2 and then 1400, the same as 140.0.
                placed.insert({category,
                               {int(std::lround(positioned->GetWorldPosition().x * 10)),
                                int(std::lround(positioned->GetWorldPosition().z * 10)), tag,
                                kit ? kit->GetPlayerKit() : ""}});
            }
        }
        return placed;
    }

    CEdScriptedPrompt prompt;
};

TEST_F(MainWindowPlacementTest, AClickInTheViewPlacesWhereThePreviewStood) {
    ShowActive();
    CEdViewWindow* viewWindow = View().GetViewWindow();
    ASSERT_TRUE(EdWaitForExposure(*viewWindow));
    View().SetMouseTool(CEdMouseTool::eMisc);
    Value zone = Palette(CEdMouseToolMisc::eScriptZone, 0, 1);
    zone.angle = 6.0f;
    zone.value = 3.0f;
    View().SetMouseToolValue(CEdMouseTool::eMisc, &zone);
    const QPoint centre(viewWindow->width() / 2, viewWindow->height() / 2);
    QTest::mouseMove(viewWindow, centre);
    // Gives the editor time to handle the move and draw, so the tool's position and the preview
    // have followed the pointer before either is read.
    Wait(300);
    const QImage screen = viewWindow->screen()->grabWindow(0).toImage();
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
        screen.save(QString::fromLocal8Bit(folder) + QStringLiteral("/placement-zone-preview.png"));

    float x = 0.0f, z = 0.0f;
    // Read before the click, so the placed zone is compared with where the preview stood and not
    // with a position the click itself may have set.
    Tool<CEdMouseToolMisc>(CEdMouseTool::eMisc).GetPosition(x, z);
    QTest::mouseClick(viewWindow, Qt::LeftButton, {}, centre);
    Wait(100);
    CGdEntityIterator zones(CGdEntity::CATEGORY_SCRIPT_ZONE);
    auto* placed = dynamic_cast<CGdEntityPositioned*>(zones.Next());
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->GetWorldPosition().x, x);
    EXPECT_FLOAT_EQ(placed->GetWorldPosition().z, z);
    EXPECT_TRUE(CEdUndoRedoManager::GetInstance().CanUndo());
    EXPECT_TRUE(prompt.Records().empty());
}

TEST_F(MainWindowPlacementTest, AUnitChosenInThePaletteIsPlacedByAClick) {
    // The returned name is not needed here; the call makes sure the map has a team setup before a
    // unit is placed.
    FirstTeam();
    window->resize(1200, 800);
    ShowActive();
    CEdViewWindow* viewWindow = View().GetViewWindow();
    ASSERT_TRUE(EdWaitForExposure(*viewWindow));
    window->findChild<QAction*>(QStringLiteral("m_pMouseToolsUnit"))->trigger();
    CEdEntityMask* palette = window->GetEntityMask();
    palette->UpdateGameDataLists();
    auto* tree = palette->findChild<QTreeWidget*>(QStringLiteral("m_UnitsListBox"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* wolf = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Sample wolf")) wolf = *it;
    ASSERT_NE(wolf, nullptr);
    // Making the record current is enough to hand its type, 10, to the unit tool; no click in the
    // list is needed.
    tree->setCurrentItem(wolf);
    EXPECT_EQ(Tool<CEdMouseToolUnit>(CEdMouseTool::eUnit).GetToolValue().typeId, 10u);

    const QPoint centre(viewWindow->width() / 2, viewWindow->height() / 2);
    QTest::mouseMove(viewWindow, centre);
    Wait(300);
    const QImage screen = viewWindow->screen()->grabWindow(0).toImage();
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
        screen.save(QString::fromLocal8Bit(folder) + QStringLiteral("/placement-unit-palette.png"));
    float x = 0.0f, z = 0.0f;
    Tool<CEdMouseToolUnit>(CEdMouseTool::eUnit).GetPosition(x, z);
    QTest::mouseClick(viewWindow, Qt::LeftButton, {}, centre);
    Wait(100);
    // at(0) is evaluated only when the check fails, and then there is at least one record to show.
    EXPECT_TRUE(prompt.Records().empty()) << prompt.Records().at(0).text.toStdString();
    CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
    auto* figure = dynamic_cast<CGdFigure*>(figures.Next());
    ASSERT_NE(figure, nullptr);
    EXPECT_FLOAT_EQ(figure->GetWorldPosition().x, x);
    EXPECT_FLOAT_EQ(figure->GetWorldPosition().z, z);
    // A second Next() returning null proves that the click placed exactly one figure.
    EXPECT_EQ(figures.Next(), nullptr);
    EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetUndoEntry()->GetLabel(), "Undo place figure");

    // The placed unit is drawn: its visual carries the record's body.
    const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
    // Visual nodes are keyed by category, subcategory and id together, so all three have to come
    // from the placed figure.
    const auto node = nodes.find({CGdEntity::CATEGORY_FIGURE, figure->GetSubCategory(), figure->GetID()});
    ASSERT_NE(node, nodes.end());
    const auto* visual = dynamic_cast<const CVisFigure*>(node->second);
    ASSERT_NE(visual, nullptr);
    EXPECT_NE(visual->GetBody(), nullptr);
    EXPECT_FLOAT_EQ(visual->GetWorldTransform().t.x, x);
    // Moves the pointer away from the centre, so that the tool's preview does not cover the placed
    // unit in the picture.
    QTest::mouseMove(viewWindow, QPoint(viewWindow->width() / 4, viewWindow->height() / 4));
    Wait(300);
    if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
        viewWindow->screen()->grabWindow(0).toImage().save(QString::fromLocal8Bit(folder) +
                                                          QStringLiteral("/placement-unit-placed.png"));
}

TEST_F(MainWindowPlacementTest, PlacedEntitiesOfEveryKindSurviveSavingAndReopening) {
    const std::string team = FirstTeam();
    // Each tool is driven directly, without the view: the value first, then the position, then
    // Place(), which uses both. Kits, tags and positions differ between entities, so a mix-up on
    // reload shows.
    auto& unit = Tool<CEdMouseToolUnit>(CEdMouseTool::eUnit);
    Value archer = Palette(1, 2, 1, "pk_one");
    archer.team = team;
    archer.tag = "u1";
    unit.SetValue(archer);
    unit.SetPosition(100.0f, 110.0f);
    unit.Place();

    auto& building = Tool<CEdMouseToolBuilding>(CEdMouseTool::eBuilding);
    Value house = Palette(2, 60, 1, "pk_one");
    house.team = team;
    house.tag = "b1";
    building.SetValue(house);
    building.SetPosition(140.0f, 140.0f);
    building.Place();

    auto& object = Tool<CEdMouseToolObject>(CEdMouseTool::eObject);
    Value posts = Palette(3, 400, 0);
    posts.spray = 1;
    // A density of 3 goes with the three z, x pairs of CornerRand, and the count of category 3
    // below expects three objects.
    posts.sprayDensity = 3;
    object.SetValue(posts);
    object.SetSprayRadius(10);
    object.SetPosition(200.0f, 90.0f);
    // The random source is swapped for this one Place() and put back straight after. It is set
    // globally, so leaving CornerRand in would also feed its fixed draws to later code and tests.
    const ResRandFunction previous = ResSetRandFunction(&CornerRand);
    object.Place();
    ResSetRandFunction(previous);

    auto& misc = Tool<CEdMouseToolMisc>(CEdMouseTool::eMisc);
    // The zones stand 20 apart along x, all at z 60, so each one can be told from the others by
    // its position.
    const struct {
        int32_t kind;
        const char* kit;
        float x;
    } zones[] = {{CEdMouseToolMisc::eAtmoZone, "day", 60.0f},     {CEdMouseToolMisc::eMusicZone, "none", 80.0f},
                 {CEdMouseToolMisc::ePortalPoint, "pk_one", 100.0f}, {CEdMouseToolMisc::eDefenseArea, "none", 120.0f},
                 {CEdMouseToolMisc::eNoBuildArea, "none", 140.0f}, {CEdMouseToolMisc::eScriptZone, "none", 160.0f}};
    for (const auto& kind : zones) {
        Value zone = Palette(kind.kind, 0, 0, kind.kit);
        zone.angle = 4.0f;
        // Placed() compares category, position, tag and kit, so the team and name2 set here are
        // saved along with the zone but not checked.
        zone.team = "loop";
        zone.name2 = "entry";
        if (kind.kind == CEdMouseToolMisc::eScriptZone) zone.tag = "z1";
        misc.SetValue(zone);
        misc.SetPosition(kind.x, 60.0f);
        misc.Place();
    }
    EXPECT_TRUE(prompt.Records().empty());
    const auto before = Placed();
    for (uint32_t category : {1u, 2u, 17u, 18u, 19u, 20u, 21u, 22u}) EXPECT_EQ(before.count(category), 1u) << category;
    // Eight categories with one entity each and three sprayed objects make 11. This stops the test
    // if anything was placed twice or dropped, before the file is written.
    ASSERT_EQ(before.size(), 11u);
    EXPECT_EQ(before.count(3), 3u);

    TestTempDir maps;
    const QString path = QString::fromStdString((maps.Path() / "placed.map").string());
    // The path has to be queued before OnSaveMap(), which takes its answer from the scripted
    // prompt.
    prompt.PushFile(path);
    window->OnSaveMap();
    // Replaces the map with an empty one and checks that it is empty, so the entities found after
    // LoadMap() can come only from the file.
    window->OnCreateMap(256, 256);
    EXPECT_TRUE(Placed().empty());
    ASSERT_TRUE(window->LoadMap(path));
    EXPECT_EQ(Placed(), before);
}

// A building the check refuses says why in the status line, and places nothing: no entity, no undo step, no
// box.
TEST_F(MainWindowPlacementTest, ARefusedBuildingSaysWhyInTheStatusLine) {
    const std::string team = FirstTeam();
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    // Hand-blocked cells around (100, 100), shallow water around (200, 100).
    for (int row = 66; row <= 76; ++row)
        for (int column = 66; column <= 76; ++column) {
            // These flags and water cells are addressed by cell, while the tool takes world
            // positions. Cells 66 to 76 centre on 71, which lies near 100 in the world, so a cell
            // is about 1.4 wide. Adding 71 columns gives 137 to 147, centred on 142, near 200.
            world.SetWorldFlags(CMatVector2(float(column), float(row)), CGdWorld::FLAG_BLOCK);
            world.SetWaterCell(CMatVector2(float(column + 71), float(row)), 1.0f, 1, 1);
        }
    auto& tool = Tool<CEdMouseToolBuilding>(CEdMouseTool::eBuilding);
    Value ruin = Palette(2, sample::kRuinBuilding, 0);
    ruin.team = team;
    tool.SetValue(ruin);
    // One ruin stands at (100, 250) already.
    tool.SetPosition(100.0f, 250.0f);
    tool.Place();
    ASSERT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(CGdEntity::CATEGORY_BUILDING), 1u);
    // Taken after the first ruin is placed, so its own undo step is already counted and any later
    // growth must come from a refused placement.
    const size_t steps = CEdUndoRedoManager::GetInstance().GetCount();

    // Each position is meant to fail for one reason: 2 from the map's edge, on the blocked cells,
    // on the water, and one unit along each axis from the standing ruin.
    const struct {
        float x, z;
        const char* said;
    } cases[] = {
        {2.0f, 150.0f, "Cannot place here: too close to the map's edge"},
        {100.0f, 100.0f, "Cannot place here: blocked ground under it"},
        {200.0f, 100.0f, "Cannot place here: water under it"},
        {101.0f, 251.0f, "Cannot place here: too close to another entity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // Clears what an earlier placement may have left, so the text checked below comes from
        // this Place().
        window->statusBar()->clearMessage();
        tool.SetPosition(c.x, c.z);
        tool.Place();
        EXPECT_EQ(window->statusBar()->currentMessage(), QString::fromLatin1(c.said));
        // The count stays at 1, the ruin placed before the loop.
        EXPECT_EQ(CGdIdAdministration::GetInstance().GetCategoryCount(CGdEntity::CATEGORY_BUILDING), 1u);
        EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetCount(), steps);
    }
    // A refusal speaks through the status line alone, so neither the prompt nor the message boxes
    // may have been asked for anything.
    EXPECT_TRUE(prompt.Records().empty());
    EXPECT_TRUE(boxes.Requests().empty());
}

}  // namespace
