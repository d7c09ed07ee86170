// The property page's rows of objects, resources, portals, travel stones, portal points and water areas, over
// a 64 × 64 world at height 10 with a pit that holds a lake, and a scripted prompt.
#include <gtest/gtest.h>

// Before Qt: the figure kit has a field named `slots`.
#include "GdFigureTestKit.h"
#include "GdObjectTestKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EdCreateWater.h"
#include "EdEntityPropertyWidget.h"
#include "EdEntitySelection.h"
#include "EdFormTestKit.h"
#include "EdID.h"
#include "EdPlayerKitAccess.h"
#include "EdPropertyPageTestKit.h"
#include "EdScriptedPrompt.h"
#include "EdUndoRedoManager.h"
#include "GdAspectLever.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdEntityIterator.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "GdPortalPoint.h"
#include "GdWater.h"
#include "MtlWaterParameters.h"
#include "TestWaterParametersFile.h"

namespace {

// The values are handed to CrateGateAndOreTables as the kinds to define and later to CreateObject
// and CreateResource, so both sides must use the same constants. A plain enum converts to uint16_t
// without a cast.
enum : uint16_t { kObjectsCrate = 10, kObjectsGate = 11, kObjectsOre = 22 };
// The lake's start point, in the middle of the pit (cells 21 to 29).
const CMatVector3 kLake(25.0f * 1.4f, 0.0f, 25.0f * 1.4f);

class ObjectsTestPage : public EdPropertyTestPage {
public:
    QString Text(const char* edit) const { return Child<QLineEdit>(edit)->text(); }
    // Setting the text by program sends neither returnPressed nor editingFinished, so the page
    // writes nothing back yet. A test follows it with ApplyChanges or with Activate on a combo
    // box, which writes all typed fields at once.
    void Type(const char* edit, const char* text) {
        Child<QLineEdit>(edit)->setText(QString::fromLatin1(text));
    }
    // With KV2_SCREENSHOT_DIR set, saves the page on the tab as <name>.png there.
    void Shoot(const char* name, int page) {
        const char* folder = std::getenv("KV2_SCREENSHOT_DIR");
        // Without the variable the page is neither shown nor resized and its tab stays as it was,
        // so an ordinary run is not affected.
        if (!folder) return;
        m_pTab->setCurrentIndex(page);
        resize(340, 720);
        show();
        // Runs the event loop for a moment so that layout and painting are done before the page is
        // grabbed.
        QTest::qWait(50);
        grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) +
                    QStringLiteral(".png"));
    }
};

// Builds one text record as raw bytes for a table chunk. The tests look at the tag alone, so each
// record carries the same one-letter text.
std::string NamedText(const std::string& key) {
    FmtTextRecord record;
    record.version = 1;
    record.tag = key;
    record.text = u"t";
    return FmtBlob(record);
}

// Makes a preset group whose presets have a name and no values, which is enough for tests that
// check list entries and the chosen name.
TestWaterGroup Group(const char* name, std::vector<const char*> presets) {
    TestWaterGroup group{name, {}, ""};
    for (const char* preset : presets) group.presets.push_back({preset, {}});
    return group;
}

class EdPropertyObjectsTest : public FigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        // The gate kind is what gives an object its portal and lever: the tests find both aspects
        // right after CreateObject, without adding them. The crate kind serves as the plain
        // object.
        for (FmtResChunk& chunk : CrateGateAndOreTables(kObjectsCrate, kObjectsGate, kObjectsOre))
            tables.push_back(chunk);
        return tables;
    }
    // The order matters: the data files are on disk before the base fixture starts, and the page
    // is built last, when the world, the editor state and the water presets are in place.
    void SetUp() override {
        // OTHER is the counterexample. The tag lists must leave it out and offer the other three
        // keys.
        Write("base/data/english.cff",
              FmtResWriteFile({ResChunk(9003, 1,
                                        {NamedText("OTHER"), NamedText("PORTAL_NORTH"),
                                         NamedText("MAP_PORTAL"), NamedText("JOURNEYSTONE_A")})}));
        WritePresets({"clear", "murky"}, {"calm"}, {"glow"});
        FigureTest::SetUp();
        EdFormApplication();
        world = &NewFlatWorld(10.0f);
        // Sinks the samples 21 to 29 from 10 to 0, which leaves a rim at height 10. Water at level
        // 5 is held by the rim; water at level 15 is not.
        Level(21, 29, 0.0f);
        CGdIdAdministration::GetInstance().SetState(CGdIdAdministration::STATE_EDITOR);
        // The previous selection is static state that outlives a single test, so it is cleared
        // here and again in TearDown.
        CEdEntitySelection::ResetPreviousSelection();
        CMtlWaterParameters::GetInstance().Load("base/data/waterParameters.xml");
        page = std::make_unique<ObjectsTestPage>();
    }
    void TearDown() override {
        // The page goes first, while the singletons it works with still exist. DestroyAll then
        // drops the selection, the undo list and the editor ids, so the next test starts from
        // nothing.
        page.reset();
        CBaseSingleton::DestroyAll();
        CEdEntitySelection::ResetPreviousSelection();
        FigureTest::TearDown();
    }
    // Replaces the whole preset file. SetUp writes the first version, and the reload test calls
    // this again to change the file under a page that is already open.
    void WritePresets(std::vector<const char*> colors, std::vector<const char*> waves,
                      std::vector<const char*> lavas) {
        Write("base/data/waterParameters.xml",
              TestWriteWaterParameters({Group("ColorParameters", colors), Group("WaveParameters", waves),
                                        Group("LavaParameters", lavas)}));
    }
    // Sets the ground of the square of samples [from, to] × [from, to].
    void Level(uint32_t from, uint32_t to, float height) {
        // The world hands its height field out as const, hence the cast. Both bounds are included:
        // 21 to 29 sets 9 × 9 samples, and 0 to 64 covers all 65 corner samples along each side of
        // the 64 cells.
        auto& field = const_cast<CGeoHeightField&>(world->GetHeightField());
        for (uint32_t row = from; row <= to; ++row)
            for (uint32_t column = from; column <= to; ++column) field.SetSample(column, row, height);
    }
    // Goes through the selection singleton, not through the page, so each test also covers the
    // path by which the page learns of a new selection.
    void Select(const CGdEntity* entity) {
        CEdEntitySelection::GetInstance().SetSelection({entity->GetRef()});
    }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    template <class T>
    static T* AspectOf(const CGdEntity& entity, int32_t type) {
        // Gives null when the entity has no aspect of that type or when the aspect is of another
        // class, which is why tests check the result before relying on it.
        return dynamic_cast<T*>(entity.GetAspect(type));
    }
    // Reading the boxes also removes them, so a later call reports just what came up since the
    // last one.
    QStringList Boxes() { return EdTakeBoxes(prompt); }
    // Walks the world anew on each call. Call it again after any page action that may recreate a
    // water, because pointers from an earlier call may then be stale.
    static std::vector<CGdWater*> Waters() {
        std::vector<CGdWater*> waters;
        CGdEntityIterator it(CGdEntity::CATEGORY_WATER);
        while (CGdEntity* entity = it.Next()) waters.push_back(dynamic_cast<CGdWater*>(entity));
        return waters;
    }
    // A lake at level 5 in the pit, known to the editor ids and selected.
    CGdWater* Lake(uint32_t& id) {
        // Level 5, type 1, then the colour, wave and lava preset names. The names must exist in
        // the file from WritePresets, and murky is deliberately the second colour, so a list left
        // at its first entry would show.
        CGdWater::SWaterData data{5.0f, 1, "murky", "calm", "glow"};
        CGdWater* water = CreateWater(kLake, data, 5);
        // The editor id is the handle that stays the same when the water is destroyed and built
        // again under a new reference. Tests compare it through Find.
        id = CEdID::GetInstance().Register(water->GetRef());
        Select(water);
        return water;
    }
    CGdObject* Stone(const char* name, float x) {
        // The aspect created next attaches itself to the crate through its constructor, so no
        // pointer is kept here and AspectOf can find it later.
        CGdObject* crate = CreateObject(kObjectsCrate, CMatVector3(x, 0.0f, 10.0f), 0.0f);
        (new CGdAspectTravelStone(*crate))->SetTargetMap(name);
        return crate;
    }

    // Declared before the page, so it is also destroyed after it, and the page has a prompt to
    // answer it for its whole life.
    CEdScriptedPrompt prompt;
    CGdWorld* world = nullptr;
    std::unique_ptr<ObjectsTestPage> page;
};

}  // namespace

TEST_F(EdPropertyObjectsTest, HeightHasOnlyAnUpperBoundAndScaleFallsBackToOne) {
    // High ground, so that a delta of -20 stays above height 0, where the object itself stops it.
    Level(10, 18, 30.0f);
    CGdObject* crate = CreateObject(kObjectsCrate, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
    Select(crate);
    EXPECT_EQ(page->Child<QLabel>("m_pType")->text(), EdText("Object"));
    EXPECT_EQ(page->Text("m_pScaling"), EdText("1.000"));
    const struct {
        const char* height;
        float stored;
        const char* shown;
    } heights[] = {{"500", 300.0f, "300"}, {"-20", -20.0f, "-20"}, {"2.5", 2.5f, "2.5"}};
    for (const auto& c : heights) {
        page->Type("m_pHeight", c.height);
        page->ApplyChanges();
        EXPECT_EQ(crate->GetHeightDelta(), c.stored) << c.height;
        EXPECT_EQ(page->Text("m_pHeight"), EdText(c.shown)) << c.height;
    }
    // Starts from a scale other than 1, so that falling back to 1 is a visible change and not just
    // the initial value.
    crate->SetScale(2.0f);
    for (const char* scale : {"-1", "0"}) {
        page->Type("m_pScaling", scale);
        page->ApplyChanges();
        EXPECT_EQ(crate->GetScale(), 1.0f) << scale;
        EXPECT_EQ(page->Text("m_pScaling"), EdText("1")) << scale;
    }
    // All edits of one shown object are one undo step.
    EXPECT_EQ(Undo().GetCount(), 1u);

    // A resource shares the height row and its bound of 300 with objects, but it has no scaling
    // row.
    CGdObjectResource* ore = CreateResource(kObjectsOre, CMatVector3(40.0f, 0.0f, 20.0f), 0.0f, 100, 100, 3);
    Select(ore);
    EXPECT_EQ(page->Child<QLabel>("m_pType")->text(), EdText("Resource"));
    EXPECT_TRUE(page->Hidden("m_pFrameValueScaling"));
    page->Type("m_pHeight", "400");
    page->ApplyChanges();
    EXPECT_EQ(ore->GetHeightDelta(), 300.0f);
}

TEST_F(EdPropertyObjectsTest, PortalRowsWriteBackAndTheCounterMovesOneStep) {
    CGdObject* gate = CreateObject(kObjectsGate, CMatVector3(30.0f, 0.0f, 20.0f), 0.0f);
    auto* portal = AspectOf<CGdAspectPortal>(*gate, CGdAspect::TYPE_PORTAL);
    ASSERT_NE(portal, nullptr);
    portal->SetUIString("PORTAL_NORTH");
    // Disabling twice brings the counter to 2. One tick of the box must take away a single step,
    // not clear the counter.
    portal->Disable();
    portal->Disable();
    Select(gate);
    EXPECT_TRUE(page->TabOn(CEdEntityPropertyWidgetBase::PAGE_PORTAL));
    EXPECT_EQ(page->Child<QLabel>("m_pLabelTargetMap")->text(), EdText("Target Map"));
    EXPECT_FALSE(page->Hidden("m_pFrameValueTargetPortal"));
    EXPECT_FALSE(page->Hidden("m_pFramePortalEnable"));
    EXPECT_TRUE(page->Hidden("m_pFrameValueUiTagHeader"));
    // Each matching key once, in key order.
    EXPECT_EQ(page->Entries("m_pUiTag"), EdTexts({"", "JOURNEYSTONE_A", "MAP_PORTAL", "PORTAL_NORTH"}));
    EXPECT_EQ(page->Child<QComboBox>("m_pUiTag")->currentText(), EdText("PORTAL_NORTH"));
    page->Shoot("portal", CEdEntityPropertyWidgetBase::PAGE_PORTAL);

    auto* enable = page->Child<QCheckBox>("m_pPortalEnable");
    EXPECT_FALSE(enable->isChecked());
    // The counter goes from 2 to 1, so the portal is still disabled although the box is now
    // ticked.
    enable->setChecked(true);
    EXPECT_EQ(portal->GetDisableCounter(), 1u);
    // Selecting another entity and coming back makes the page fill itself from the portal again.
    // With the counter at 1 the box must then be unticked.
    Select(CreateObject(kObjectsCrate, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f));
    Select(gate);
    EXPECT_FALSE(page->Child<QCheckBox>("m_pPortalEnable")->isChecked());

    page->Type("m_pTargetMap", "map/far.map");
    page->Type("m_pTargetPortal", "dock");
    // Choosing a tag writes the whole page back, so the map and the portal name typed before it
    // reach the portal in the same step.
    page->Activate("m_pUiTag", EdText("MAP_PORTAL"));
    EXPECT_EQ(portal->GetTargetMap(), "map/far.map");
    EXPECT_EQ(portal->GetTargetPoint(), "dock");
    EXPECT_EQ(portal->GetUIString(), "MAP_PORTAL");
}

TEST_F(EdPropertyObjectsTest, TargetMapDialogKeepsThePartAfterRedist) {
    CGdObject* gate = CreateObject(kObjectsGate, CMatVector3(30.0f, 0.0f, 20.0f), 0.0f);
    auto* portal = AspectOf<CGdAspectPortal>(*gate, CGdAspect::TYPE_PORTAL);
    Select(gate);
    // The stored path starts after the redist folder: /games/k2/redist/map/x.map becomes
    // map/x.map.
    prompt.PushFile(QStringLiteral("/games/k2/redist/map/x.map"));
    page->Child<QPushButton>("m_pBtnSelectTargetMap")->click();
    EXPECT_EQ(portal->GetTargetMap(), "map/x.map");
    const CEdScriptedPrompt::SRecord& dialog = prompt.Last();
    EXPECT_EQ(dialog.caption, EdText("Enter Filename"));
    EXPECT_EQ(dialog.objectName, EdText("Select Map"));
    EXPECT_EQ(dialog.filter, EdText("*.*"));
    EXPECT_TRUE(dialog.startFolder.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(CFsFileSystem::GetInstance().HasFallbackDirectory());

    // A path without a redist folder has no part to keep, so the portal and the field both hold on
    // to the earlier choice.
    for (const char* ignored : {"/games/k2/maps/y.map", ""}) {
        prompt.PushFile(QString::fromLatin1(ignored));
        page->Child<QPushButton>("m_pBtnSelectTargetMap")->click();
        EXPECT_EQ(portal->GetTargetMap(), "map/x.map") << ignored;
        EXPECT_EQ(page->Text("m_pTargetMap"), EdText("map/x.map")) << ignored;
    }
}

TEST_F(EdPropertyObjectsTest, LeverButtonsSwitchAndEnable) {
    CGdObject* gate = CreateObject(kObjectsGate, CMatVector3(30.0f, 0.0f, 20.0f), 0.0f);
    auto* lever = AspectOf<CGdAspectLever>(*gate, CGdAspect::TYPE_LEVER);
    ASSERT_NE(lever, nullptr);
    Select(gate);
    EXPECT_FALSE(page->Hidden("m_pFrameObject"));
    auto* button = page->Child<QPushButton>("m_pBtnSwitchState");
    EXPECT_EQ(button->text(), EdText(lever->GetSwitchState() ? "On" : "Off"));
    // The starting state is read, not assumed, so the test holds whichever way a new lever stands.
    const int32_t before = lever->GetSwitchState();
    button->toggle();
    EXPECT_NE(lever->GetSwitchState(), before);
    EXPECT_EQ(button->text(), EdText(before ? "Off" : "On"));
    page->Child<QCheckBox>("m_pBtnEnableAspect")->setChecked(false);
    EXPECT_EQ(lever->GetEnabled(), 0);
    // Switching and enabling happened during one showing of the gate, so they share a single undo
    // step.
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(EdPropertyObjectsTest, TravelStoneNamesStayUniqueIgnoringCase) {
    Stone("harbor", 10.0f);
    Stone("HarborZ", 14.0f);
    CGdObject* third = Stone("mill", 18.0f);
    auto* stone = AspectOf<CGdAspectTravelStone>(*third, CGdAspect::TYPE_TRAVEL_STONE);
    Select(third);
    EXPECT_EQ(page->Child<QLabel>("m_pLabelTargetMap")->text(), EdText("TS Name"));
    EXPECT_FALSE(page->Hidden("m_pFrameValueUiTagHeader"));
    EXPECT_TRUE(page->Hidden("m_pFramePortalEnable"));
    EXPECT_TRUE(page->Hidden("m_pFrameValueTargetPortal"));
    EXPECT_EQ(page->Entries("m_pUiTagHeader").size(), 4);
    page->Shoot("stone", CEdEntityPropertyWidgetBase::PAGE_PORTAL);

    // HARBOR meets harbor, so a Z is added. HARBORZ meets HarborZ, so another one follows, and
    // HARBORZZ is free. The letters keep the case they were typed in.
    page->Type("m_pTargetMap", "HARBOR");
    page->Activate("m_pUiTagHeader", EdText("JOURNEYSTONE_A"));
    EXPECT_EQ(stone->GetTargetMap(), "HARBORZZ");
    EXPECT_EQ(stone->GetUITagHeader(), "JOURNEYSTONE_A");
    EXPECT_EQ(stone->GetUITag(), "");
}

TEST_F(EdPropertyObjectsTest, PortalPointKitsAreUniqueAndTheSnapshotWaitsForAChange) {
    // Both kits exist before the point is selected, so the kit list can offer them when the page
    // is filled.
    CEdPlayerKitAccess::GetInstance().PlayerKitCreate("pk_a");
    CEdPlayerKitAccess::GetInstance().PlayerKitCreate("pk_b");
    CGdPortalPoint* first = CreatePortalPoint(CMatVector3(20.0f, 0.0f, 20.0f));
    // The first point takes pk_a, which makes that kit unavailable to the second one.
    new CGdAspectPlayerKit(*first, "pk_a");
    CGdPortalPoint* second = CreatePortalPoint(CMatVector3(30.0f, 0.0f, 20.0f));
    second->SetName("west", true);
    Select(second);
    EXPECT_EQ(page->Child<QLabel>("m_pType")->text(), EdText("PortalEndPoint"));
    EXPECT_EQ(page->Text("m_pPortalName"), EdText("west"));
    EXPECT_FALSE(page->Hidden("m_pFrameValuePlayerKit"));

    // A write-back without a change keeps the snapshot for the next real one.
    page->ApplyChanges();
    EXPECT_NE(page->GetPendingUndo(), nullptr);
    EXPECT_EQ(Undo().GetCount(), 0u);

    // The name is changed together with a kit that is already taken. The refusal covers the whole
    // write-back: the name stays west, no kit is attached and nothing reaches the undo list.
    page->Type("m_pPortalName", "east");
    page->Activate("m_pPlayerKit", EdText("pk_a"));
    EXPECT_EQ(Boxes(), QStringList{EdText("Error: PortalPoint for the selected PlayerKit already exists!")});
    EXPECT_FALSE(second->HasAspect(CGdAspect::TYPE_PLAYER_KIT));
    EXPECT_EQ(second->GetName(), "west");
    EXPECT_EQ(Undo().GetCount(), 0u);

    page->Type("m_pPortalName", "east");
    // pk_b is free, so this time the name and the kit are both stored and form one undo step.
    page->Activate("m_pPlayerKit", EdText("pk_b"));
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(AspectOf<CGdAspectPlayerKit>(*second, CGdAspect::TYPE_PLAYER_KIT)->GetPlayerKit(), "pk_b");
    EXPECT_EQ(second->GetName(), "east");
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(EdPropertyObjectsTest, WaterTypeChangeRecreatesUnderTheSameEditorId) {
    uint32_t id = 0;
    CGdWater* water = Lake(id);
    EXPECT_EQ(page->Child<QLabel>("m_pType")->text(), EdText("Water"));
    EXPECT_TRUE(page->TabOn(CEdEntityPropertyWidgetBase::PAGE_WATER));
    EXPECT_TRUE(page->Entries("m_pColorParametersValue").contains(EdText("clear")));
    EXPECT_EQ(page->Child<QComboBox>("m_pColorParametersValue")->currentText(), EdText("murky"));
    EXPECT_EQ(page->Text("m_pHeight"), EdText("5"));
    page->Shoot("water", CEdEntityPropertyWidgetBase::PAGE_WATER);

    // An unchanged page touches neither the water nor the undo list.
    const CGdEntityRef before = water->GetRef();
    page->ApplyChanges();
    ASSERT_EQ(Waters().size(), 1u);
    EXPECT_EQ(Waters()[0]->GetRef(), before);
    EXPECT_EQ(Undo().GetCount(), 0u);

    page->Activate("m_pWaterTypeValue", EdText("Lava"));
    // Stops the test when the count is wrong, since the lines below read the first element without
    // a further check.
    ASSERT_EQ(Waters().size(), 1u);
    CGdWater* lava = Waters()[0];
    EXPECT_EQ(lava->GetData().Type, 3u);
    EXPECT_EQ(lava->GetData().ColorParameters, "murky");
    // Changing the type from 1 to 3 builds a new water, so its reference differs. The editor id,
    // the selection and the page must all have moved on to the new one.
    EXPECT_FALSE(lava->GetRef() == before);
    EXPECT_EQ(*CEdID::GetInstance().Find(id), lava->GetRef());
    EXPECT_EQ(CEdEntitySelection::GetInstance().GetSingleEntity(), lava);
    EXPECT_EQ(page->GetShownEntity(), lava);
    ASSERT_EQ(Undo().GetCount(), 1u);

    // Undo has to bring back a water of type 1 in place of the lava, not next to it, so the count
    // stays at one.
    Undo().Undo();
    ASSERT_EQ(Waters().size(), 1u);
    EXPECT_EQ(Waters()[0]->GetData().Type, 1u);
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(EdPropertyObjectsTest, UnplaceableWaterIsRemovedAndUndoBringsItBack) {
    uint32_t id = 0;
    Lake(id);
    // 15 lies above the rim at 10, so the pit cannot hold the lake. The old water is already gone
    // by the time this shows, and the page and the selection end up empty.
    page->Type("m_pHeight", "15");
    page->ApplyChanges();
    EXPECT_TRUE(Waters().empty());
    EXPECT_EQ(Boxes(), QStringList{EdText("Error: Water is not placeable! See logfile for details!")});
    EXPECT_EQ(page->GetShownEntity(), nullptr);
    EXPECT_TRUE(page->Child<QLabel>("m_pType")->text().isEmpty());
    EXPECT_EQ(CEdEntitySelection::GetInstance().GetCount(), 0u);

    // The removal counts as a change and is recorded, which is what lets undo rebuild the lake at
    // level 5 under its old editor id.
    ASSERT_EQ(Undo().GetCount(), 1u);
    Undo().Undo();
    ASSERT_EQ(Waters().size(), 1u);
    EXPECT_EQ(Waters()[0]->GetData().Level, 5.0f);
    EXPECT_EQ(*CEdID::GetInstance().Find(id), Waters()[0]->GetRef());
}

TEST_F(EdPropertyObjectsTest, UpdateWaterBlockbitsRecordsNoUndoAndKeepsAWaterThatNoLongerFits) {
    uint32_t id = 0;
    CGdWater* water = Lake(id);
    const CGdEntityRef before = water->GetRef();
    // The button rebuilds the water from unchanged data: a new reference under the same editor id,
    // and nothing to undo.
    page->Child<QPushButton>("m_pButtonUpdateWater")->click();
    ASSERT_EQ(Waters().size(), 1u);
    EXPECT_FALSE(Waters()[0]->GetRef() == before);
    EXPECT_EQ(*CEdID::GetInstance().Find(id), Waters()[0]->GetRef());
    EXPECT_EQ(Undo().GetCount(), 0u);
    EXPECT_TRUE(Boxes().isEmpty());

    // Levelled ground lets the lake run off the map: the test fails, and the lake stays as it was.
    Level(0, 64, 0.0f);
    page->Child<QPushButton>("m_pButtonUpdateWater")->click();
    EXPECT_EQ(Boxes(), QStringList{EdText("Error: Water is not placeable! See logfile for details!")});
    // Unlike a height edit that cannot be placed, a failed update must not cost the user the lake.
    // It is still there at level 5, known by its id and shown.
    ASSERT_EQ(Waters().size(), 1u);
    EXPECT_EQ(Waters()[0]->GetData().Level, 5.0f);
    EXPECT_EQ(*CEdID::GetInstance().Find(id), Waters()[0]->GetRef());
    EXPECT_EQ(page->GetShownEntity(), Waters()[0]);
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdPropertyObjectsTest, ReloadingThePresetFileRefillsTheLists) {
    uint32_t id = 0;
    Lake(id);
    // The new file drops clear, adds deep and storm, and keeps murky, so it tests both that the
    // lists change and that the water's own choice survives.
    WritePresets({"deep", "murky"}, {"calm", "storm"}, {"glow"});
    page->Child<QPushButton>("m_pReloadWaterParameters")->click();
    EXPECT_TRUE(page->Entries("m_pColorParametersValue").contains(EdText("deep")));
    EXPECT_TRUE(page->Entries("m_pWaveParametersValue").contains(EdText("storm")));
    EXPECT_EQ(page->Child<QComboBox>("m_pColorParametersValue")->currentText(), EdText("murky"));
    EXPECT_TRUE(Boxes().isEmpty());
}
