/*
 * Tests how an entity placement tool turns, positions, checks and draws its preview, and how that
 * preview picks and loads a model. The fixture puts a small tool into a real view widget; the
 * tests feed it records, direct mouse events, window key events and explicit updates, then read
 * its angles, position and tint or watch the draws through an observer. Keys take effect at the
 * next update, while mouse moves act at once. The widget, timer, resource database and path
 * manager are reached through global instances, so the fixture builds and tears down that state
 * around each of its tests.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DspStdMaterials.h"
#include "DspTestDoubles.h"
#include "EdEntityPreview.h"
#include "EdGameWidget.h"
#include "EdMouseToolEntity.h"
#include "EdViewWindow.h"
#include "EdWidgetTestKit.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoMesh.h"
#include "MatVector2.h"
#include "OsPath.h"
#include "PlnResource.h"
#include "PlnTreeMaterials.h"
#include "ResBase.h"
#include "ResMain.h"
#include "ResModelList.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

namespace {

// The least an entity tool adds: it keeps the panel's record.
class CTestEntityTool : public CEdMouseToolEntity {
public:
    void SetValue(const SToolValue& value) override {
        // The base call has to stay: it is what zeroes pitch and roll for a new record, since
        // nothing in this class does so.
        CEdMouseToolEntity::SetValue(value);
        m_Value = value;
    }
    EMouseTool GetType() const override { return eUnit; }
};

class CTestRecord : public CResBase {
public:
    // Returned by reference, so entries a test adds to the list after construction are seen by the
    // next load.
    const CResModelList& GetModelList() const override { return models; }
    CResModelList models;
};

// Answers every shape test with `free` and remembers the calls.
class CShapePathManager : public IGdPathManager {
public:
    // These overrides give fixed answers whatever the input; only the shape test below depends on
    // state that a test can change.
    void Create(uint16_t, uint16_t, const CGdBitGrid&) override {}
    void Destroy() override {}
    void SetBlocking(const SGdCellRect&, int32_t) override {}
    CPathRect* GetPathRect(float, float) const override { return nullptr; }
    uint8_t GetLLPCellValue(float, float) const override { return 3; }
    bool HasOverlappingFigure(const CGdFigure&, float, float, uint8_t) const override { return false; }
    bool TestFootprint(const std::vector<SGeoSpan>&, int32_t, int32_t) const override { return true; }
    float GetPathLength(float, float, float, float) const override { return 0.0f; }
    bool IsShapeFree(const CMatMatrix43& transform, const CGeoMesh&, bool withMargin) override {
        // Keeps the transform and the margin flag by value, so both can still be checked after the
        // tool's call has returned. The mesh itself is not kept.
        calls.push_back({transform, withMargin});
        return free;
    }
    bool free = true;
    std::vector<std::pair<CMatMatrix43, bool>> calls;
};

// The central view on a flat 64 × 64 map (89.6 units a side) in a temporary working folder, with a test
// entity tool as the unit tool.
class EdMouseToolEntityTest : public ::testing::Test {
protected:
    // The Qt application has to exist before the first widget is built. The fixed delta makes
    // every update advance by the same time, so turning per update is repeatable. Mouse tracking
    // is reset through a static call: it is state outside the single tool, and a button or
    // position left by an earlier test would otherwise carry over. The fixture never deletes the
    // tool it hands to the widget.
    EdMouseToolEntityTest() {
        EdTestApplication();
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        widget = CEdGameWidget::NewInstance(64, 64, nullptr);
        tool = new CTestEntityTool;
        widget->AddMouseTool(tool);
        CEdMouseToolEntity::ResetMouseTracking();
    }
    // The path manager pointer is cleared first, because a test that stopped early may have left
    // it aimed at a local object that is already gone. The widget goes before the timer and the
    // resource database, and it is asked for first since it may not exist. The members, among them
    // the world guard and the clock, are destroyed only after this body, so they outlive the
    // widget.
    ~EdMouseToolEntityTest() override {
        IGdPathManager::Set(nullptr);
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CBaseTimer::DestroyTheInstance();
        CResMain::DestroyTheInstance();
    }
    // Goes through the tool's own record setter, so each call also zeroes pitch and roll and
    // leaves the heading as it was. Snapping is off unless a test asks for it.
    void SetRecord(int32_t stepMode, float rotationStep, int32_t snap = 0) {
        CEdMouseTool::SToolValue value;
        value.stepMode = stepMode;
        value.rotationStep = rotationStep;
        value.snapToGrid = snap;
        tool->SetValue(value);
    }
    // Sent to the view window and not to the tool: the key changes nothing until the tool's next
    // update looks at the key state.
    void Key(QEvent::Type type, int key) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget->GetViewWindow(), &event);
    }
    // Calls the tool directly and bypasses the window, so no new pick is made and the one set by
    // the test stays in force. The button is passed both as the cause and as the held state, which
    // lets a move carry the middle button; a release therefore still reports it as held.
    void Mouse(QEvent::Type type, Qt::MouseButton button, float x, float y) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, at, at, button, button, Qt::NoModifier);
        if (type == QEvent::MouseMove) tool->MouseMove(&event);
        if (type == QEvent::MouseButtonPress) tool->MousePress(&event);
        if (type == QEvent::MouseButtonRelease) tool->MouseRelease(&event);
    }
    // A flat square at height 0 with a side of twice the given half length, made of two triangles
    // that share the diagonal from vertex 0 to vertex 2.
    static CGeoMesh Quad(float half) {
        CGeoMesh mesh;
        mesh.GetVertices() = {{-half, 0, -half, 1}, {half, 0, -half, 1}, {half, 0, half, 1}, {-half, 0, half, 1}};
        mesh.GetIndices() = {0, 1, 2, 0, 2, 3};
        return mesh;
    }

    // Members are built in this order before the constructor body runs, so the log, the message
    // box recorder, the world guard and the clock are in place when the widget is created.
    CTestLog testLog;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    CEdGameWidget* widget = nullptr;
    CTestEntityTool* tool = nullptr;
};

TEST_F(EdMouseToolEntityTest, RotationStaysWithinAFullTurnAndANewRecordResetsPitchAndRoll) {
    tool->Rotate(CEdMouseToolEntity::eHeading, -0.1f);
    EXPECT_FLOAT_EQ(tool->GetHeading(), 6.1831855f);
    tool->Rotate(CEdMouseToolEntity::eHeading, 6.2f - 6.1831855f);
    tool->Rotate(CEdMouseToolEntity::eHeading, 0.1f);
    EXPECT_NEAR(tool->GetHeading(), 0.0168f, 1e-4f);
    tool->Rotate(CEdMouseToolEntity::ePitch, 20.0f);  // several turns at once
    EXPECT_NEAR(tool->GetPitch(), 20.0f - 3 * 6.2831855f, 1e-4f);
    tool->Rotate(CEdMouseToolEntity::eRoll, -13.0f);
    EXPECT_NEAR(tool->GetRoll(), -13.0f + 3 * 6.2831855f, 1e-4f);
    const float heading = tool->GetHeading();
    // Axis numbers outside heading, pitch and roll must be ignored. Only the heading can show this
    // here, because the new record zeroes the other two before they are read.
    tool->Rotate(3, 1.0f);
    tool->Rotate(-1, 1.0f);
    SetRecord(0, 0.0f);
    EXPECT_EQ(tool->GetPitch(), 0.0f);
    EXPECT_EQ(tool->GetRoll(), 0.0f);
    EXPECT_EQ(tool->GetHeading(), heading);
}

// One press of the middle button spans two records here: the hold survives the change from stepped
// to continuous mode, and the preview follows the pick again only after the release.
TEST_F(EdMouseToolEntityTest, TheMiddleButtonTurnsThePreviewByMouseAndOtherwiseItFollowsTheMouse) {
    SPickResult pick;
    pick.cellX = 7;
    pick.cellY = 9;
    pick.hitX = 10.3f;
    pick.hitZ = 12.1f;
    widget->SetPick(pick);
    // With snapping on, the position comes from the picked cell, 7 × 1.4 = 9.8 and 9 × 1.4 = 12.6,
    // and not from the hit point 10.3 and 12.1.
    SetRecord(1, 0.5f, 1);
    Mouse(QEvent::MouseMove, Qt::NoButton, 5, 100);
    float x = 0, z = 0;
    tool->GetPosition(x, z);
    EXPECT_FLOAT_EQ(x, 7 * 1.4f);  // snapped to the grid point
    EXPECT_FLOAT_EQ(z, 9 * 1.4f);

    // Stepped: one step per 11 pixels of movement, the sign from the last move.
    Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, 5, 100);
    ASSERT_TRUE(tool->IsMiddleButtonHeld());
    // Ten moves of one pixel each stay below the step of 11; the next move, to 89, completes it.
    // Moving up the screen counts as forwards, so the 11 moves back down afterwards take the same
    // step away.
    for (int i = 1; i <= 10; ++i) Mouse(QEvent::MouseMove, Qt::MiddleButton, 5, 100.0f - float(i));
    EXPECT_EQ(tool->GetHeading(), 0.0f);
    Mouse(QEvent::MouseMove, Qt::MiddleButton, 5, 89);
    EXPECT_FLOAT_EQ(tool->GetHeading(), 0.5f);
    for (int i = 1; i <= 11; ++i) Mouse(QEvent::MouseMove, Qt::MiddleButton, 5, 89.0f + float(i));
    EXPECT_FLOAT_EQ(tool->GetHeading(), 0.0f);
    tool->GetPosition(x, z);
    EXPECT_FLOAT_EQ(x, 7 * 1.4f);  // held: the preview stays

    // Continuous: 0.1 per event; a purely sideways move turns backwards. Shift at the last update: pitch.
    SetRecord(0, 0.02f);
    Mouse(QEvent::MouseMove, Qt::MiddleButton, 5, 90);
    EXPECT_FLOAT_EQ(tool->GetHeading(), 0.1f);
    Mouse(QEvent::MouseMove, Qt::MiddleButton, 40, 90);
    EXPECT_NEAR(tool->GetHeading(), 0.0f, 1e-6f);
    Key(QEvent::KeyPress, Qt::Key_Shift);
    // Needed between the key and the move: the move uses the Shift state of the latest update, so
    // without this one it would still turn the heading.
    tool->Update();
    Mouse(QEvent::MouseMove, Qt::MiddleButton, 40, 80);
    EXPECT_FLOAT_EQ(tool->GetPitch(), 0.1f);
    Key(QEvent::KeyRelease, Qt::Key_Shift);

    Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, 40, 80);
    EXPECT_FALSE(tool->IsMiddleButtonHeld());
    Mouse(QEvent::MouseMove, Qt::NoButton, 40, 80);
    tool->GetPosition(x, z);
    EXPECT_FLOAT_EQ(x, 10.3f);  // not snapped: the terrain hit
    EXPECT_FLOAT_EQ(z, 12.1f);
}

// Both modes turn the same angles but treat a held key differently. The stepped mode needs to see
// the key up before it turns again; the continuous mode turns at every update until the key is up.
TEST_F(EdMouseToolEntityTest, KeysTurnOncePerPressInSteppedModeAndWhileHeldInContinuousMode) {
    SetRecord(1, 0.25f);
    Key(QEvent::KeyPress, '+');
    tool->Update();
    tool->Update();
    EXPECT_FLOAT_EQ(tool->GetHeading(), 0.25f);
    Key(QEvent::KeyRelease, '+');
    // Lets the tool see the released key before the next keys go down.
    tool->Update();
    // Holding this key sends the plus and minus turns to the roll instead of the heading. One step
    // backwards from 0 is −0.25, kept as a full turn less 0.25.
    Key(QEvent::KeyPress, '<');
    Key(QEvent::KeyPress, '-');
    tool->Update();
    EXPECT_FLOAT_EQ(tool->GetRoll(), 6.2831855f - 0.25f);
    Key(QEvent::KeyRelease, '-');
    Key(QEvent::KeyRelease, '<');

    SetRecord(0, 0.02f);
    Key(QEvent::KeyPress, '+');
    // The heading still holds 0.25 from the stepped part, because a new record does not reset it.
    // Three updates add 0.01 each and give 0.28; the update after the release adds nothing.
    for (int i = 0; i < 3; ++i) tool->Update();
    EXPECT_NEAR(tool->GetHeading(), 0.28f, 1e-6f);
    Key(QEvent::KeyRelease, '+');
    tool->Update();
    EXPECT_NEAR(tool->GetHeading(), 0.28f, 1e-6f);
}

// Two separate checks decide here: the preview's box against the map limits, and a shape against
// the path map and the water. Either one can refuse the place and turn the tint red.
TEST_F(EdMouseToolEntityTest, PlacementKeepsTheBoxOffTheEdgesAndTintsByTheShapeTest) {
    // Without a model only the shape decides, and a kind without a record passes untinted.
    EXPECT_TRUE(tool->CheckPlacement(false, 1.0f, 1.0f, 4, 0, 0));
    EXPECT_EQ(tool->GetPreviewMaterial(), nullptr);

    tool->GetPreview().MakePlaceholder(true, 4.0f, 2.0f);  // half extents 2 and 1
    struct SCase {
        float x, z;
        bool ok;
    };
    // The box has to fit with its half extents. At the near edge 2.0 − 2 = 0 passes and 1.9 − 2
    // fails. At the far edge 82.5 + 2 = 84.5 passes, while 82.6 + 2 and 83.6 + 1, both 84.6, fail:
    // that limit lies about 5 units inside the map side of 89.6.
    for (const SCase& c : {SCase{2.0f, 1.0f, true}, SCase{1.9f, 5.0f, false}, SCase{5.0f, 0.9f, false},
                           SCase{82.5f, 10.0f, true}, SCase{82.6f, 10.0f, false}, SCase{10.0f, 83.6f, false}}) {
        EXPECT_EQ(tool->CheckPlacement(true, c.x, c.z, 3, 0, 0), c.ok) << c.x << " " << c.z;
        EXPECT_EQ(tool->GetPreviewMaterial(), c.ok ? nullptr : &tool->GetRedMaterial());
    }

    // The shape goes to the path map with the margin, turned by the heading, and to the world's water test.
    CShapePathManager paths;
    IGdPathManager::Set(&paths);
    // A quarter turn sends the shape's x axis to z, which shows as a 1 in row 0, column 2 of the
    // recorded transform. The translation holds the tested point at height 0.
    tool->Rotate(CEdMouseToolEntity::eHeading, 1.5707964f);
    const CGeoMesh shape = Quad(1.0f);
    EXPECT_TRUE(tool->CheckShape(shape, 20.0f, 30.0f));
    EXPECT_EQ(tool->GetPreviewMaterial(), &tool->GetGreenMaterial());
    ASSERT_EQ(paths.calls.size(), 1u);
    EXPECT_TRUE(paths.calls[0].second);
    EXPECT_EQ(paths.calls[0].first.t, CMatVector3(20.0f, 0.0f, 30.0f));
    EXPECT_NEAR(paths.calls[0].first.m[0][2], 1.0f, 1e-6f);
    paths.free = false;
    EXPECT_FALSE(tool->CheckShape(shape, 20.0f, 30.0f));
    EXPECT_EQ(tool->GetPreviewMaterial(), &tool->GetRedMaterial());
    // Set back to free so that the water flag alone is what refuses the next check.
    paths.free = true;
    CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
    // The flag is addressed by cell, not by world position: 20 / 1.4 = 14.3 and 30 / 1.4 = 21.4,
    // so cell 14, 21 lies under the tested shape.
    world.SetWorldFlags(CMatVector2(14, 21), CGdWorld::FLAG_WATER);
    EXPECT_FALSE(tool->CheckShape(shape, 20.0f, 30.0f));
    EXPECT_EQ(tool->GetPreviewMaterial(), &tool->GetRedMaterial());
    // The local path manager dies with this test body, so the global pointer is cleared before
    // that.
    IGdPathManager::Set(nullptr);
    EXPECT_EQ(tool->GetRedMaterial().alpha, 0.75f);
    EXPECT_FLOAT_EQ(tool->GetGreenMaterial().diffuse[1], 0.8f);
    EXPECT_EQ(tool->GetGreenMaterial().diffuse[0], 0.0f);
}

// The getter's name in the message box shows which lookup ran. Category 2 splits by the isRts
// value into two getters, while categories 3 and 5 are each tried with one value. A missing record
// still allows the placement.
TEST_F(EdMouseToolEntityTest, ThePlacementRecordComesFromTheDatabaseByCategory) {
    // An empty database reports each unknown id through the getter the category chose.
    struct SCase {
        int32_t category;
        int32_t isRts;
        std::string getter;
    };
    for (const SCase& c : {SCase{2, 1, "BuildingGetRTS"}, SCase{2, 0, "BuildingGetNPC"}, SCase{3, 0, "ObjectGet"},
                           SCase{5, 1, "ResourceGet"}}) {
        // Cleared for each case, so that the one expected message belongs to this lookup and not
        // to the one before.
        boxes.Clear();
        EXPECT_TRUE(tool->CheckPlacement(false, 10.0f, 10.0f, c.category, 77, c.isRts));
        ASSERT_EQ(boxes.Requests().size(), 1u) << c.getter;
        EXPECT_NE(boxes.Requests()[0].text.find("CResMain::" + c.getter + ":"), std::string::npos) << c.getter;
        EXPECT_EQ(tool->GetPreviewMaterial(), nullptr);  // the default record has no shape
    }
}

TEST_F(EdMouseToolEntityTest, ThePreviewStandsOnTheTerrainTurnedByHeadingThenPitchAndRoll) {
    // Material addresses are stored to compare identity: the question is whether the given tint
    // object itself was used, not one with equal colours.
    std::vector<std::pair<const CDspMaterial*, CMatMatrix43>> draws;
    widget->SetDrawObserver([&](const CDspMesh&, const CDspMaterial& material, const CMatMatrix43& at) {
        draws.push_back({&material, at});
    });
    tool->DrawPreview(5.0f, 5.0f, 0.0f, nullptr, false);
    EXPECT_TRUE(draws.empty());  // nothing loaded
    tool->GetPreview().MakePlaceholder(false, 1.0f, 0.0f);
    tool->Rotate(CEdMouseToolEntity::eHeading, 1.5707964f);
    tool->Rotate(CEdMouseToolEntity::ePitch, 1.5707964f);
    // The third argument is the height, so the point 5, 6 at 2.5 becomes the translation 5, 2.5,
    // 6. With the last argument false the pitch set above is left out, and the model's y axis
    // still points up.
    tool->DrawPreview(5.0f, 6.0f, 2.5f, &tool->GetRedMaterial(), false);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].first, &tool->GetRedMaterial());
    EXPECT_EQ(draws[0].second.t, CMatVector3(5.0f, 2.5f, 6.0f));
    EXPECT_NEAR(draws[0].second.m[0][2], 1.0f, 1e-6f);  // x turns to z: the heading alone
    EXPECT_NEAR(draws[0].second.m[1][1], 1.0f, 1e-6f);
    tool->DrawPreview(5.0f, 6.0f, 0.0f, nullptr, true);
    ASSERT_EQ(draws.size(), 2u);
    // The model's own y goes first through the pitch (to its z), then the heading turns that to x.
    EXPECT_NEAR(draws[1].second.m[1][0], 1.0f, 1e-6f);
    EXPECT_NE(draws[1].first, &tool->GetRedMaterial());
    // The observer refers to the local vector, and the widget lives on until the fixture is
    // destroyed, so it has to be removed before this body ends.
    widget->SetDrawObserver(nullptr);
}

// A null box is how the preview reports that it holds no model, so this also covers a placeholder
// that never came from a file.
TEST_F(EdMouseToolEntityTest, AMapChangeDropsThePreviewOfThePlacementTools) {
    tool->GetPreview().MakePlaceholder(true, 1.0f, 1.0f);
    widget->NewMap(64, 64);
    EXPECT_EQ(tool->GetPreview().GetBBox(), nullptr);
}

// --- the preview model ---

std::string ModelPath(std::vector<std::pair<uint8_t, std::string>> entries, bool alternative, bool& tree) {
    // Builds the list in the given order, so the cases below can test that the kind decides and
    // not the position. The tree flag is an output, written by the chooser.
    CResModelList models;
    for (auto& [kind, name] : entries) {
        CResModelEntry entry;
        entry.kind = kind;
        entry.name = name;
        models.AddEntry(entry);
    }
    return CEdEntityPreview::ChooseModelPath(models, alternative, tree);
}

// Kind 13 wins wherever it stands in the list and yields a tree path. Otherwise the normal choice
// takes kind 1 before kind 2, and the alternative choice takes 5 or 41. If the alternative finds
// neither, the name stays empty and only the extension is left. An extension already in the name
// is not added twice.
TEST(EdEntityPreviewTest, TheModelComesFromTheTreeOrThePreferredMeshKind) {
    struct SCase {
        std::vector<std::pair<uint8_t, std::string>> entries;
        bool alternative;
        std::string path;
        bool tree;
    };
    const SCase cases[] = {
        {{{1, "units/a"}, {13, "plants/oak"}}, false, "plants/oak.spt", true},
        {{{13, "plants/oak.spt"}}, false, "plants/oak.spt", true},
        {{{1, "units/a"}, {2, "units/b"}}, false, "units/a.drs", false},
        {{{1, "units/a"}, {2, "units/b"}, {5, "units/e"}}, true, "units/e.drs", false},
        {{{1, "units/a"}, {2, "units/b"}}, true, ".drs", false},
        {{{2, "units/b"}}, false, "units/b.drs", false},
        {{{1, "units/a"}, {41, "units/p.drs"}}, true, "units/p.drs", false},
    };
    for (const SCase& c : cases) {
        // Starts at the opposite value, so a chooser that forgot to write the flag would fail in
        // every case.
        bool tree = !c.tree;
        EXPECT_EQ(ModelPath(c.entries, c.alternative, tree), c.path);
        EXPECT_EQ(tree, c.tree) << c.path;
    }
}

// Follows one preview through its states: a mesh from a record, a mesh by path, a missing file, a
// tree, and a map change that takes the tree away. Two mesh and material pairs in the file mean
// two draws.
TEST_F(EdMouseToolEntityTest, APreviewLoadsItsMeshFileAndDrawsEachPartWithTheTintWhenGiven) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    FmtMaterialRecord material;
    material.typeCode = 0xF8F0;
    FmtMeshFile file;
    file.box = {-1, 0, -3, 1, 4, 3};
    file.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(material)},
                  {FmtStaticMesh{}, FmtWriteMaterialRecord(material)}};
    dir.WriteFile("units/knight.drs", FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}}}));
    dir.WriteFile("plants/oak.spt", "tree");
    os::ForgetResolvedPaths();

    CTestRecord record;
    CResModelEntry entry;
    entry.kind = 1;
    entry.name = "units/knight";
    record.models.AddEntry(entry);
    CEdEntityPreview preview;
    preview.Load(record, false);
    EXPECT_EQ(preview.GetPath(), "units/knight.drs");
    ASSERT_TRUE(preview.HasMesh());
    ASSERT_NE(preview.GetBBox(), nullptr);
    EXPECT_EQ(*preview.GetBBox(), CGeoAABox(-1, 0, -3, 1, 4, 3));

    std::vector<const CDspMaterial*> used;
    widget->SetDrawObserver([&](const CDspMesh&, const CDspMaterial& m, const CMatMatrix43&) { used.push_back(&m); });
    CMatMatrix43 at;
    // The return value is the number of parts drawn, and it has to match what the observer saw.
    // With a tint both parts share one material object; without it each part has its own, although
    // both were written from the same record.
    EXPECT_EQ(preview.Draw(*widget, at, &tool->GetGreenMaterial()), 2);
    EXPECT_EQ(used, (std::vector<const CDspMaterial*>{&tool->GetGreenMaterial(), &tool->GetGreenMaterial()}));
    used.clear();
    EXPECT_EQ(preview.Draw(*widget, at, nullptr), 2);
    ASSERT_EQ(used.size(), 2u);
    EXPECT_NE(used[0], used[1]);  // each part with its own material

    // A mesh loaded by path leaves the record's path; an unknown file leaves the preview empty.
    preview.LoadMesh("units/missing.drs");
    EXPECT_FALSE(preview.HasMesh());
    EXPECT_EQ(preview.GetBBox(), nullptr);
    EXPECT_EQ(preview.GetPath(), "units/knight.drs");
    preview.LoadMesh("units/knight.drs");
    EXPECT_TRUE(preview.HasMesh());

    // A tree comes from the map's plant manager (bytes of no tree file make the kit's placeholder tree): its
    // box is the tree's, its parts draw with the tint or their own materials and the view's plant wind.
    entry.kind = 13;
    entry.name = "plants/oak";
    // The record now lists the mesh first and the tree second. The tree must still be chosen, and
    // the mesh loaded before must be gone.
    record.models.AddEntry(entry);
    preview.Load(record, false);
    EXPECT_EQ(preview.GetPath(), "plants/oak.spt");
    EXPECT_FALSE(preview.HasMesh());
    CPlnResource* oak = preview.GetTree();
    ASSERT_NE(oak, nullptr);
    ASSERT_NE(preview.GetBBox(), nullptr);
    EXPECT_EQ(*preview.GetBBox(), oak->GetBoundingBox());
    used.clear();
    const int parts = preview.Draw(*widget, at, &tool->GetGreenMaterial());
    EXPECT_GE(parts, 2);  // bark and leaves at least
    EXPECT_EQ(used, std::vector<const CDspMaterial*>(std::size_t(parts), &tool->GetGreenMaterial()));
    used.clear();
    // The number of parts must not depend on the tint. The order does matter: the branch material
    // is drawn first and the leaf material last.
    EXPECT_EQ(preview.Draw(*widget, at, nullptr), parts);
    EXPECT_EQ(used.front(), oak->GetBranchMaterial());
    EXPECT_EQ(used.back(), oak->GetLeafMaterial());

    // Another map, another plant manager: the tree went with the old one and is not given back to the new.
    widget->NewMap(64, 64);
    EXPECT_EQ(preview.GetTree(), nullptr);
    used.clear();
    EXPECT_EQ(preview.Draw(*widget, at, nullptr), 0);
    EXPECT_TRUE(used.empty());
    // Clearing after the map change must cope with a tree that no longer exists. Loading the same
    // record again then takes a new tree from the new map's manager.
    preview.Clear();
    preview.Load(record, false);
    EXPECT_NE(preview.GetTree(), nullptr);
    widget->SetDrawObserver(nullptr);
}

// The two placeholder forms read their sizes differently. The box form takes full side lengths, so
// 4 and 2 give ±2 and ±1, and it stands from 0 up to 5. The other form takes 3 as the reach to
// every side and is centred on its origin.
TEST_F(EdMouseToolEntityTest, APlaceholderStandsOnTheGroundAndClearLeavesNothingToDraw) {
    CEdEntityPreview preview;
    const CGeoAABox* box = preview.MakePlaceholder(true, 4.0f, 2.0f);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(*box, CGeoAABox(-2, 0, -1, 2, 5, 1));
    EXPECT_EQ(preview.GetBBox(), box);
    box = preview.MakePlaceholder(false, 3.0f, 0.0f);
    EXPECT_EQ(*box, CGeoAABox(-3, -3, -3, 3, 3, 3));

    std::vector<const CDspSingleColorMaterial*> used;
    widget->SetDrawObserver([&](const CDspMesh&, const CDspMaterial& m, const CMatMatrix43&) {
        // The cast gives null for any other material class, and the check for null below stops the
        // test before the colours are read.
        used.push_back(dynamic_cast<const CDspSingleColorMaterial*>(&m));
    });
    CMatMatrix43 at;
    EXPECT_EQ(preview.Draw(*widget, at, nullptr), 1);
    ASSERT_EQ(used.size(), 1u);
    ASSERT_NE(used[0], nullptr);
    EXPECT_FLOAT_EQ(used[0]->diffuse[2], 0.8f);  // plain white
    EXPECT_EQ(used[0]->alpha, 1.0f);
    preview.Clear();
    EXPECT_EQ(preview.GetBBox(), nullptr);
    EXPECT_EQ(preview.Draw(*widget, at, nullptr), 0);
    // Still one entry, from the draw before the clear: the observer was not called again.
    EXPECT_EQ(used.size(), 1u);
    widget->SetDrawObserver(nullptr);
}

}  // namespace
