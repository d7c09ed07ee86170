// The palette's type change: clicks on records while the select tool's change mode is on, over a small world
// with figures, buildings, objects and resources, the real selection and undo list, and a recording view.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Before Qt: the figure kit has a field named `slots`.
#include "GdFigureTestKit.h"
#include "GdObjectTestKit.h"

#include <QTabWidget>
#include <QTreeWidget>

#include "EdEntityMask.h"
#include "EdEntitySelection.h"
#include "EdFormTestKit.h"
#include "EdID.h"
#include "EdRecordingToolView.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdBuilding.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "ResUnitID.h"

namespace {

// Unscoped on purpose: the ids go into the uint16_t fields and parameters without casts. They must
// match the records that Tables() builds. Crate, barracks and wood each have a second type of
// their kind to change into; the hut is alone and serves as the other kind on the buildings page.
enum : uint16_t {
    kBarracksId = 120,  // RTS buildings
    kTowerId = 121,
    kHutId = 83,    // NPC building
    kCrateId = 10,  // objects
    kBarrelId = 11,
    kWoodId = 20,  // resources
    kOreId = 21,
};

// The values are the tab indices that ShowPage() passes on, and the first three also index the
// names in Tree(). kWater has no tree there, so it may only go to ShowPage().
enum EPage { kObjects = 0, kUnits = 1, kBuildings = 2, kWater = 3 };

// The name becomes the text in column 0 of the palette, which is how the tests find resources; the
// other records are looked up by their number.
std::string NamedResource(uint16_t id, uint8_t good, const char* name) {
    FmtResource resource;
    resource.id = id;
    resource.kind = good;
    resource.amount = 40;
    resource.editorName = name;
    return FmtBlob(resource);
}

// Each test gets a fresh world, palette and recording view. Tests select entities, click a palette
// item through Click(), then compare the world, the selection, the undo list, view.switches and
// dataChanged.
class EdEntityMaskTypeChangeTest : public FigureTest {
protected:
    // Adds buildings, objects and resources to the figure tables of the base fixture. A record
    // missing here would not appear in the palette, and Item() would report it.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        tables.push_back(ResChunk(9007, 2, {FmtBlob(RaceBuilding(kHutId, 50)) + std::string(1, '\x01')}));
        tables.push_back(ResChunk(9008, 4,
                                  {FmtBlob(RaceBuilding(kBarracksId, 200), FmtBuildingRTSPart{}),
                                   FmtBlob(RaceBuilding(kTowerId, 300), FmtBuildingRTSPart{})}));
        FmtObject crate;
        crate.id = kCrateId;
        FmtObject barrel;
        barrel.id = kBarrelId;
        tables.push_back(ResChunk(9014, 2, {FmtBlob(crate), FmtBlob(barrel)}));
        tables.push_back(
            ResChunk(9015, 2, {NamedResource(kWoodId, 1, "Wood"), NamedResource(kOreId, 3, "Ore")}));
        return tables;
    }
    // The order matters: the tables and world come first, the application must exist before a
    // widget is created, and the view is installed before the mask. Change mode is on by default,
    // so only a test of the other case has to touch it.
    void SetUp() override {
        FigureTest::SetUp();
        NewFlatWorld(0.0f);
        Admin().SetState(CGdIdAdministration::STATE_EDITOR);
        EdFormApplication();
        // Install() hands back the view that was there before; TearDown() puts it back, so that no
        // pointer to this fixture's member stays behind.
        m_Previous = IEdToolView::Install(&view);
        view.changeMode = true;
        CEdEntitySelection::ResetPreviousSelection();
        mask = std::make_unique<CEdEntityMask>();
        // The lambda captures the fixture without a context object, so the connection lasts as
        // long as the mask, which TearDown() destroys before the fixture goes.
        QObject::connect(mask.get(), &CEdEntityMaskBase::Sig_GameDataChanged, [this] { ++dataChanged; });
    }
    void TearDown() override {
        // The palette goes first, while the view and the singletons it works with still exist.
        mask.reset();
        IEdToolView::Install(m_Previous);
        CEdEntitySelection::ResetPreviousSelection();
        // The tests compare absolute undo counts, such as 1 after one click, so no state may carry
        // over into the next test.
        CBaseSingleton::DestroyAll();
        FigureTest::TearDown();
    }

    // Valid for pages 0 to 2 only; the index is not checked.
    QTreeWidget* Tree(int page) {
        const char* names[] = {"m_ObjectsListBox", "m_UnitsListBox", "m_BuildingsListBox"};
        return mask->findChild<QTreeWidget*>(QString::fromLatin1(names[page]));
    }
    // The item whose text in `column` is `text`.
    QTreeWidgetItem* Item(int page, const QString& text, int column = 1) {
        // Recursive, because records sit below branch items, and exact, so that "10" does not also
        // find "100". No match or several matches fail the test but do not stop it: the caller
        // gets null or the first match.
        const auto found = Tree(page)->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, column);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.isEmpty() ? nullptr : found.front();
    }
    QTreeWidgetItem* Record(int page, uint16_t id) { return Item(page, QString::number(id)); }
    void ShowPage(int page) { mask->findChild<QTabWidget*>(QStringLiteral("m_pTab"))->setCurrentIndex(page); }
    // Shows the page (which activates its tool), then makes `active` the active tool, as the select tool
    // is after the user switched to it, and clicks the item as the user would.
    void Click(int page, QTreeWidgetItem* item, int active = CEdMouseTool::eSelect) {
        // This has to come before the two lines below, since showing the page activates its own
        // tool and would overwrite the active tool set for the test.
        ShowPage(page);
        view.current = active;
        // Drops what showing the page recorded, so that view.switches holds only the switches
        // caused by the click.
        view.Clear();
        Tree(page)->setCurrentItem(item);
        // Setting the current item does not emit itemClicked, so the signal is raised by hand.
        emit Tree(page)->itemClicked(item, 0);
    }
    // Stores references, not pointers, so an entity may be deleted while it is still selected. An
    // empty list empties the selection.
    void Select(const std::vector<CGdEntity*>& entities) {
        std::vector<CGdID> refs;
        for (const CGdEntity* entity : entities) refs.push_back(entity->GetRef());
        CEdEntitySelection::GetInstance().SetSelection(refs);
    }
    std::vector<CGdID> Selected() {
        std::vector<CGdID> refs;
        CEdEntitySelection::GetInstance().GetEntities(refs);
        return refs;
    }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    // The entity the editor id names now; null when it is gone.
    CGdEntity* EntityOf(uint32_t editorId) {
        // Two lookups, editor id to reference and reference to entity, and either may come up
        // empty. The undo test relies on editor ids because they name an entity again once undo or
        // redo has brought it back.
        const CGdEntityRef* ref = CEdID::GetInstance().Find(editorId);
        return ref ? Admin().GetEntityByRef(*ref) : nullptr;
    }
    // Gives 0 for null and for anything that is not a figure, so a comparison with a unit id fails
    // cleanly instead of crashing.
    static uint32_t UnitOf(const CGdEntity* entity) {
        const auto* figure = dynamic_cast<const CGdFigure*>(entity);
        return figure ? figure->GetUnitID().GetNumber() : 0;
    }
    // Callers pass kind 2 with the RTS units and 1 with kNpcUnit. Figures differ in x only; z is
    // fixed at 30.
    CGdFigure* Figure(uint32_t unit, uint32_t kind, float x, uint8_t team) {
        CGdFigure* figure = NewFigure(unit, kind, 0, 4, team);
        figure->SetPosition(CMatVector3(x, 0.0f, 30.0f));
        return figure;
    }

    CRecordingView view;
    std::unique_ptr<CEdEntityMask> mask;
    // Counts Sig_GameDataChanged since SetUp(). It is not reset between the cases of a table.
    int dataChanged = 0;

private:
    IEdToolView* m_Previous = nullptr;
};

}  // namespace

TEST_F(EdEntityMaskTypeChangeTest, SelectedUnitsOfTheKindAreReplacedInOneUndoStep) {
    CGdFigure* first = Figure(kWarriorUnit, 2, 10.0f, 2);
    // Only the first unit gets a level of its own, so the check for 4 further down shows that the
    // level is carried over to the replacement.
    first->SetLevel(4);
    CGdFigure* second = Figure(kWorkerUnit, 2, 20.0f, 3);
    CGdBuilding* barracks =
        CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kBarracksId, false, 1, 0, true, 2);
    // References and positions are copied before the click, because the click removes both figures
    // and the pointers must not be used afterwards.
    const CGdID oldRefs[] = {first->GetRef(), second->GetRef()};
    const CMatVector3 positions[] = {first->GetWorldPosition(), second->GetWorldPosition()};
    Select({first, second, barracks});

    Click(kUnits, Record(kUnits, kTitanUnit));

    EXPECT_EQ(dataChanged, 1);
    EXPECT_TRUE(view.switches.empty());  // the select tool stays
    ASSERT_EQ(Undo().GetCount(), 1u);
    auto* entry = dynamic_cast<CEdUndoRedoEntity*>(Undo().GetUndoEntry());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetLabel(), "Undo change entity types");
    std::vector<uint32_t> kinds, oldIds, newIds;
    for (const auto& record : entry->GetRecords()) {
        kinds.push_back(record.Kind);
        (record.Kind == CEdUndoRedoEntity::eRemoved ? oldIds : newIds).push_back(record.EditorID);
    }
    // The records are interleaved, one pair per replaced unit, rather than all of one kind
    // followed by all of the other. The building adds none.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{2, 1, 2, 1}));
    ASSERT_EQ(newIds.size(), 2u);

    // The new units stand where the old ones stood, with their team and level; the building is kept.
    const std::vector<CGdID> selected = Selected();
    // Two, not three: the building drops out of the selection although it stays in the world. The
    // new units keep the order of the old ones, which the loop relies on.
    ASSERT_EQ(selected.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Admin().GetEntityByRef(oldRefs[i]), nullptr);
        auto* figure = dynamic_cast<CGdFigure*>(Admin().GetEntityByRef(selected[i]));
        ASSERT_NE(figure, nullptr);
        // The reference in the selection and the editor id in the undo record must lead to the
        // same entity.
        EXPECT_EQ(figure, EntityOf(newIds[i]));
        EXPECT_EQ(UnitOf(figure), kTitanUnit);
        EXPECT_EQ(figure->GetWorldPosition().x, positions[i].x);
        EXPECT_EQ(figure->GetWorldPosition().z, positions[i].z);
        EXPECT_EQ(figure->GetTeam(), i == 0 ? 2 : 3);
    }
    EXPECT_EQ(dynamic_cast<CGdFigure*>(EntityOf(newIds[0]))->GetLevel(), 4);
    EXPECT_EQ(Admin().GetEntityByRef(barracks->GetRef()), barracks);
    // Still two figures, so the old ones were replaced and not merely joined by new ones.
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 2u);

    // A single step must bring back both units under their old editor ids; the redo below must
    // likewise revive the new ids from the first run.
    Undo().Undo();
    EXPECT_EQ(UnitOf(EntityOf(oldIds[0])), kWarriorUnit);
    EXPECT_EQ(UnitOf(EntityOf(oldIds[1])), kWorkerUnit);
    EXPECT_EQ(EntityOf(newIds[0]), nullptr);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 2u);
    Undo().Redo();
    EXPECT_EQ(UnitOf(EntityOf(newIds[0])), kTitanUnit);
    EXPECT_EQ(UnitOf(EntityOf(newIds[1])), kTitanUnit);
    EXPECT_EQ(EntityOf(oldIds[0]), nullptr);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 2u);
}

TEST_F(EdEntityMaskTypeChangeTest, ObjectsResourcesAndBuildingsChangeWithinTheirKind) {
    // Entities and items are given as callables, so that each is created or looked up only when
    // its case runs.
    struct Case {
        const char* what;
        std::function<CGdEntity*()> make;
        int page;
        std::function<QTreeWidgetItem*()> record;
        uint32_t category;
        std::function<uint32_t(const CGdEntity*)> type;
        uint32_t expected;
    };
    // Serves objects and resources alike, since a resource is a CGdObject too; the category check
    // tells the two apart.
    const auto objectType = [](const CGdEntity* e) { return uint32_t(dynamic_cast<const CGdObject*>(e)->GetObjectType()); };
    const Case cases[] = {
        {"object", [] { return CreateObject(kCrateId, CMatVector3(10.0f, 0.0f, 10.0f), 0.5f); }, kObjects,
         [this] { return Record(kObjects, kBarrelId); }, CGdEntity::CATEGORY_OBJECT, objectType, kBarrelId},
        {"resource", [] { return CreateResource(kWoodId, CMatVector3(20.0f, 0.0f, 10.0f), 0.0f, 10, 40, 1); },
         kObjects, [this] { return Item(kObjects, QStringLiteral("Ore"), 0); },
         CGdEntity::CATEGORY_RESOURCE_OBJECT, objectType, kOreId},
        {"building",
         [] {
             return CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kBarracksId, false, 2, 0, true, 2);
         },
         kBuildings, [this] { return Record(kBuildings, kTowerId); }, CGdEntity::CATEGORY_BUILDING,
         [](const CGdEntity* e) { return uint32_t(dynamic_cast<const CGdBuilding*>(e)->GetType()); },
         kTowerId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGdEntity* old = c.make();
        // Taken before the click, after which the old pointer is no longer valid.
        const CGdID oldRef = old->GetRef();
        Select({old});
        Click(c.page, c.record());
        const std::vector<CGdID> selected = Selected();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(Admin().GetEntityByRef(oldRef), nullptr);
        const CGdEntity* now = Admin().GetEntityByRef(selected[0]);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->GetCategory(), c.category);
        EXPECT_EQ(c.type(now), c.expected);
    }
    // The cases share one undo list, so three type changes leave three entries, one each.
    EXPECT_EQ(Undo().GetCount(), 3u);
    EXPECT_EQ(dataChanged, 3);
}

// Being on the same page is not enough: RTS and NPC types differ in kind, and so do objects and
// resources. The click still counts as handled by change mode, so the signal fires and no tool is
// switched.
TEST_F(EdEntityMaskTypeChangeTest, ARecordOfAnotherKindReplacesNothingYetAnnouncesTheClick) {
    struct Case {
        const char* what;
        std::function<CGdEntity*()> make;
        int page;
        std::function<QTreeWidgetItem*()> item;
    };
    const Case cases[] = {
        {"building, unit record",
         [] {
             return CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kBarracksId, false, 1, 0, true, 2);
         },
         kUnits, [this] { return Record(kUnits, kTitanUnit); }},
        {"NPC unit, RTS unit record", [this] { return Figure(kNpcUnit, 1, 10.0f, 4); }, kUnits,
         [this] { return Record(kUnits, kTitanUnit); }},
        {"RTS unit, NPC unit record", [this] { return Figure(kWarriorUnit, 2, 10.0f, 4); }, kUnits,
         [this] { return Record(kUnits, kNpcUnit); }},
        {"object, resource record",
         [] { return CreateObject(kCrateId, CMatVector3(10.0f, 0.0f, 10.0f), 0.0f); }, kObjects,
         [this] { return Item(kObjects, QStringLiteral("Wood"), 0); }},
        {"RTS unit, branch item", [this] { return Figure(kWarriorUnit, 2, 10.0f, 4); }, kUnits,
         [this] { return Item(kUnits, QStringLiteral("RTS"), 0); }},
        {"RTS building, NPC building record",
         [] {
             return CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, kBarracksId, false, 1, 0, true, 2);
         },
         kBuildings, [this] { return Record(kBuildings, kHutId); }},
    };
    // dataChanged runs on through the table, so the expected value grows by one per case.
    int clicks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGdEntity* entity = c.make();
        Select({entity});
        Click(c.page, c.item());
        EXPECT_EQ(dataChanged, ++clicks);
        EXPECT_TRUE(view.switches.empty());
        // Stays 0 over all cases: a click that replaces nothing must not leave an empty undo step.
        EXPECT_EQ(Undo().GetCount(), 0u);
        EXPECT_EQ(Admin().GetEntityByRef(entity->GetRef()), entity);
        EXPECT_EQ(Selected(), std::vector<CGdID>{entity->GetRef()});
    }
}

// A type change needs change mode, the select tool and a selection. The first three cases each
// take away one of these; the last shows that the tool depends on the page.
TEST_F(EdEntityMaskTypeChangeTest, OtherwiseTheClickMakesThePagesToolActive) {
    struct Case {
        const char* what;
        bool changeMode;
        int active;
        bool selected;
        int page;
        uint16_t record;
        int tool;
    };
    const Case cases[] = {
        {"change mode off", false, CEdMouseTool::eSelect, true, kUnits, kTitanUnit, CEdMouseTool::eUnit},
        {"empty selection", true, CEdMouseTool::eSelect, false, kUnits, kTitanUnit, CEdMouseTool::eUnit},
        {"another tool active", true, CEdMouseTool::eObject, true, kUnits, kTitanUnit, CEdMouseTool::eUnit},
        {"buildings page", false, CEdMouseTool::eSelect, true, kBuildings, kTowerId, CEdMouseTool::eBuilding},
    };
    // One figure serves all cases, as none of them may alter it.
    CGdFigure* figure = Figure(kWarriorUnit, 2, 10.0f, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.changeMode = c.changeMode;
        if (c.selected)
            Select({figure});
        else
            Select({});
        Click(c.page, Record(c.page, c.record), c.active);
        // Exactly one switch, to the tool of the clicked page.
        EXPECT_EQ(view.switches, std::vector<int>{c.tool});
        EXPECT_EQ(Admin().GetEntityByRef(figure->GetRef()), figure);
        EXPECT_EQ(UnitOf(figure), kWarriorUnit);
    }
    EXPECT_EQ(dataChanged, 0);
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdEntityMaskTypeChangeTest, ASelectedEntityDeletedMeanwhileIsPassedOver) {
    CGdFigure* gone = Figure(kWarriorUnit, 2, 10.0f, 2);
    CGdFigure* kept = Figure(kWarriorUnit, 2, 20.0f, 2);
    Select({gone, kept});
    // Deleted directly, without telling the selection, which still holds its reference when the
    // click comes.
    delete gone;
    Click(kUnits, Record(kUnits, kTitanUnit));
    EXPECT_EQ(dataChanged, 1);
    ASSERT_EQ(Undo().GetCount(), 1u);
    // One pair of records for the unit that was left; two replaced units would give four.
    EXPECT_EQ(dynamic_cast<CEdUndoRedoEntity*>(Undo().GetUndoEntry())->GetRecords().size(), 2u);
    const std::vector<CGdID> selected = Selected();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(UnitOf(Admin().GetEntityByRef(selected[0])), kTitanUnit);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 1u);
}

// Kinds 1 and 2 are RTS and NPC buildings, 3 and 4 RTS and NPC units, 5 objects and 6 resources. A
// branch item or no current item gives 0 for both kind and type id.
TEST_F(EdEntityMaskTypeChangeTest, SelectedKindAndTypeIdFollowTheShownPagesCurrentItem) {
    struct Case {
        int page;
        std::function<QTreeWidgetItem*()> item;
        int kind;
        uint16_t typeId;
    };
    const Case cases[] = {
        {kBuildings, [this] { return Record(kBuildings, kBarracksId); }, 1, kBarracksId},
        {kBuildings, [this] { return Record(kBuildings, kHutId); }, 2, kHutId},
        {kUnits, [this] { return Record(kUnits, kTitanUnit); }, 3, kTitanUnit},
        {kUnits, [this] { return Record(kUnits, kNpcUnit); }, 4, kNpcUnit},
        {kObjects, [this] { return Record(kObjects, kCrateId); }, 5, kCrateId},
        {kObjects, [this] { return Item(kObjects, QStringLiteral("Ore"), 0); }, 6, kOreId},
        {kUnits, [this] { return Item(kUnits, QStringLiteral("NPC"), 0); }, 0, 0},
        {kBuildings, [] { return nullptr; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.kind));
        ShowPage(c.page);
        // No click is needed, as the getters follow the current item; null clears it.
        Tree(c.page)->setCurrentItem(c.item());
        EXPECT_EQ(mask->GetSelectedKind(), c.kind);
        EXPECT_EQ(mask->GetSelectedTypeId(), c.typeId);
    }
    // A record current on a page that is not shown does not count.
    Tree(kUnits)->setCurrentItem(Record(kUnits, kTitanUnit));
    // The titan record stays current on the units page, yet the getters must now return 0.
    ShowPage(kWater);
    EXPECT_EQ(mask->GetSelectedKind(), 0);
    EXPECT_EQ(mask->GetSelectedTypeId(), 0);
}
