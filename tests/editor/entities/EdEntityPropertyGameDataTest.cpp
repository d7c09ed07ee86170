// The property page's rows of figures and buildings (kit, team, level, flags, workers, upgrades, roaming) and
// its loot and merchant lists, over a small map with team setups and a scripted prompt.
#include <gtest/gtest.h>

// Before Qt: the figure kit has a field named `slots`.
#include "GdFigureTestKit.h"
#include "GdObjectTestKit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "EdEntityPropertyWidget.h"
#include "EdEntitySelection.h"
#include "EdFormTestKit.h"
#include "EdPropertyPageTestKit.h"
#include "EdItemDialogTestKit.h"
#include "EdLootMask.h"
#include "EdMerchantMask.h"
#include "EdPlayerKitAccess.h"
#include "EdScriptedPrompt.h"
#include "EdSessionData.h"
#include "EdToolView.h"
#include "EdUndoRedoManager.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdAspectPlayerKit.h"
#include "GdAspectPortal.h"
#include "GdAspectRoam.h"
#include "GdBuilding.h"
#include "GdObject.h"
#include "GdObjectResource.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

namespace {

// The ids are shared between Tables(), which gives each building id an entry in the game data, and
// the tests, which create entities from them. A new id needs an entry there as well before a test
// can rely on its name or upgrades.
enum : uint16_t {
    kHeadquarters = 131,  // RTS, spawns workers, upgrades 12 and 13
    kBarracks = 120,      // RTS, upgrade 14
    kHut = 7,             // NPC building
    kCrate = 10,
    kGate = 11,  // object with a lever, a portal and a travel stone
    kOre = 22,
};
// Tables() registers this unit with 2 as the second argument of FigureUnitBase, and Figure()
// passes the same 2 by default; the two have to stay in step.
constexpr uint32_t kTraderUnit = 300;  // RTS unit named "Trader"

// The item tables of the item dialogs' tests.
struct ItemTables : EdItemDialogTest {
    using EdItemDialogTest::Chunks;
};

using SetupsOnlyLogType = EdSetupsOnlyLogType;

using MapView = EdPropertyMapView;

// Gives the tests the page's upgrade button group and turns its tree lists into plain strings, so
// that a whole list can be compared in one expectation.
class GameDataTestPage : public EdPropertyTestPage {
public:
    QButtonGroup* Upgrades() const { return m_pUpgradeButtons; }
    // The texts of every row of a list, columns joined by "|".
    QStringList Rows(const char* list) const {
        // Reads the top-level items over the full column count, so an empty cell still leaves its
        // separator. A loot row with only a drop chance becomes "3||||70": five columns, of which
        // the middle three are empty.
        QStringList rows;
        auto* tree = Child<QTreeWidget>(list);
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < tree->columnCount(); ++c) cells << tree->topLevelItem(r)->text(c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // Makes the row current without a mouse event. The tests do this before they click a remove
    // button or emit a double-click.
    void PickRow(const char* list, int row) {
        auto* tree = Child<QTreeWidget>(list);
        tree->setCurrentItem(tree->topLevelItem(row));
    }
};

// Fixture for a page that follows the selection. A test creates an entity, calls Select(), works
// the page's widgets by object name, and then checks the entity's aspects and the number of undo
// steps. Dialogs are modal, so their answers are queued in `prompt` before the click that opens
// them.
class EdPropertyGameDataTest : public FigureTest {
protected:
    // Starts from the figure tables: the trader joins the chunk that is already there, while the
    // buildings, objects and items are appended as further chunks.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        // The loop must run by reference, because the trader is pushed into the chunk itself; a
        // copy would drop the entry.
        for (FmtResChunk& chunk : tables) {
            if (chunk.id != 9006) continue;
            FmtUnitBase trader = FigureUnitBase(kTraderUnit, 2);
            trader.editorName = "Trader";
            chunk.entries.push_back(FmtBlob(trader, FmtUnitRTSPart{}));
        }
        // Builds one RTS building entry: the common base followed by the RTS part with its
        // upgrades. The order of the ids matters, since BuildingRowsByType expects the boxes in
        // the same order, 12 before 13.
        auto rts = [](uint16_t id, const char* name, std::vector<uint16_t> upgrades) {
            FmtBuildingBase base = RaceBuilding(id, 400);
            base.editorName = name;
            FmtBuildingRTSPart part;
            for (uint16_t upgrade : upgrades) {
                FmtBuildingUpgrade u;
                u.id = upgrade;
                part.upgrades.push_back(u);
            }
            return FmtBlob(base, part);
        };
        tables.push_back(ResChunk(9008, 4, {rts(kHeadquarters, "Keep", {12, 13}), rts(kBarracks, "Barracks", {14})}));
        // The hut does not go through `rts`: its entry is the base followed by a single byte of
        // value 1, not an FmtBuildingRTSPart, and it sits in a chunk of its own.
        FmtBuildingBase hut = RaceBuilding(kHut, 100);
        hut.editorName = "Hut";
        tables.push_back(ResChunk(9007, 2, {FmtBlob(hut) + std::string(1, '\x01')}));
        for (FmtResChunk& chunk : CrateGateAndOreTables(kCrate, kGate, kOre)) tables.push_back(chunk);
        for (FmtResChunk& chunk : ItemTables::Chunks()) tables.push_back(chunk);
        return tables;
    }
    // The map is started and the view installed, with its log type set, before the page is built,
    // so the page is constructed with its surroundings already in place.
    void SetUp() override {
        FigureTest::SetUp();
        EdStartPropertyPageMap();
        view.logType = &logType;
        // `view` is a member and dies with the fixture, so the view installed before it is kept
        // here and put back in TearDown(); otherwise a dangling pointer would stay installed.
        m_Previous = IEdToolView::Install(&view);
        page = std::make_unique<GameDataTestPage>();
    }
    // Undoes SetUp() in reverse. The page goes first, while the selection, the undo manager and
    // the view still exist; the singletons follow, and the base fixture comes last.
    void TearDown() override {
        page.reset();
        IEdToolView::Install(m_Previous);
        CBaseSingleton::DestroyAll();
        CEdEntitySelection::ResetPreviousSelection();
        FigureTest::TearDown();
    }
    // The setup passed in is a temporary, so the new one is fetched back as the last entry of the
    // list. Callers add teams through the returned reference, which puts them in the log type's
    // own setup.
    CLogTeamSetup& AddSetup(const std::string& name) {
        CLogTeamSetupList& setups = logType.GetTeamSetups();
        setups.AddSetup(CLogTeamSetup(name));
        return setups.GetSetup(uint8_t(setups.GetCount() - 1));
    }
    // Replaces the whole selection with one entity. A test that wants the page to read the same
    // entity again clears the selection first.
    void Select(const CGdEntity* entity) { CEdEntitySelection::GetInstance().SetSelection({entity->GetRef()}); }
    CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    // The buildings share one position, as the tests look only at the page and the entity's
    // values. BuildingRowsByType expects the level spin box to show 2 for buildings made here.
    CGdBuilding* Building(uint16_t type, bool npc = false, uint8_t team = 1) {
        return CreateBuilding(CMatVector3(40.0f, 0.0f, 40.0f), 0.0f, type, npc, 2, 0, true, team);
    }
    // Without arguments this gives the RTS trader. NPC figures are made with kNpcUnit and 1
    // instead. The level is set to 3 so that LevelIsWrittenBack has a known starting value.
    CGdFigure* Figure(uint32_t unit = kTraderUnit, uint32_t kind = 2, uint8_t team = 1) {
        CGdFigure* figure = NewFigure(unit, kind, 0, 4, team);
        figure->SetLevel(3);
        return figure;
    }
    // The result is null when the aspect is of another class than T, so a caller checks it before
    // use; KitOf() takes null to mean that there is no kit.
    template <class T>
    static T* AspectOf(const CGdEntity& entity, int32_t type) {
        return dynamic_cast<T*>(entity.GetAspect(type));
    }
    // Returns "-" for a missing kit aspect, which keeps it apart from an aspect whose kit name is
    // empty.
    static std::string KitOf(const CGdEntity& entity) {
        const auto* kit = AspectOf<CGdAspectPlayerKit>(entity, CGdAspect::TYPE_PLAYER_KIT);
        return kit ? kit->GetPlayerKit() : "-";
    }
    QStringList Boxes() { return EdTakeBoxes(prompt); }
    // The next modal run of the loot dialog: `fill` sets its fields, then "Add" is clicked.
    void NextLoot(std::function<void(CEdLootMask&)> fill = {}) {
        // `fill` is captured by value because the dialog runs later, after NextLoot() has
        // returned. An empty `fill` is skipped, so a bare NextLoot() confirms whatever the page
        // preset.
        prompt.PushDialog(QDialog::Accepted, [fill](QDialog& dialog) {
            // The cast is unchecked, so the queue order must match the order in which the test
            // opens its dialogs: a merchant dialog arriving here would be undefined behaviour.
            auto& mask = static_cast<CEdLootMask&>(dialog);
            if (fill) fill(mask);
            mask.findChild<QPushButton*>(QStringLiteral("m_pBtnAdd"))->click();
        });
    }
    // Chooses the generic kind and its level and leaves the other fields alone. That is why a slot
    // added this way shows the dialog's own drop chance, 100, in the last column.
    static void GenericLoot(CEdLootMask& mask, const char* level) {
        mask.findChild<QRadioButton*>(QStringLiteral("m_pBtnGeneric"))->click();
        mask.findChild<QLineEdit*>(QStringLiteral("m_pLevel"))->setText(QString::fromLatin1(level));
    }
    // Counterpart of NextLoot() for the merchant dialog. The item is captured by value for the
    // same reason, and it replaces whatever the page preset in the mask.
    void NextGoods(const CResItemSlot& item) {
        prompt.PushDialog(QDialog::Accepted, [item](QDialog& dialog) {
            auto& mask = static_cast<CEdMerchantMask&>(dialog);
            mask.SetItem(item);
            mask.findChild<QPushButton*>(QStringLiteral("m_pBtnAdd"))->click();
        });
    }

    // Members are destroyed in reverse order, so `page`, declared last of these four, would go
    // before the prompt, log type and view even if TearDown() had not reset it.
    CEdScriptedPrompt prompt;
    SetupsOnlyLogType logType;
    MapView view;
    std::unique_ptr<GameDataTestPage> page;

private:
    IEdToolView* m_Previous = nullptr;
};

}  // namespace

TEST_F(EdPropertyGameDataTest, KitAndTeamListsFollowTheMap) {
    // Creating "pk_b" twice is deliberate: the list keeps the order of creation and both
    // duplicates, which puts the second "pk_b" at index 3 behind "none".
    for (const char* kit : {"pk_b", "pk_a", "pk_b"}) CEdPlayerKitAccess::GetInstance().PlayerKitCreate(kit);
    CLogTeamSetup& only = AddSetup("only");
    only.AddTeam("tm_Blue", 5);
    CGdFigure* figure = Figure();
    // Constructing the aspect with the figure attaches it, so the pointer is not kept here.
    new CGdAspectPlayerKit(*figure, "pk_b");
    Select(figure);
    EXPECT_EQ(page->Entries("m_pPlayerKit"), (EdTexts({"none", "pk_b", "pk_a", "pk_b"})));
    // Of equal names the last is selected.
    EXPECT_EQ(page->Child<QComboBox>("m_pPlayerKit")->currentIndex(), 3);
    EXPECT_EQ(page->Entries("m_pTeam"), (EdTexts({"tm_Neutral", "tm_Animal", "tm_Creep", "tm_Blue"})));
    EXPECT_EQ(page->Child<QLabel>("m_pLabelTeam")->text(), EdText("Team"));

    // With two setups only the built-in teams are common to all.
    AddSetup("second").AddTeam("tm_Red", 6);
    // The second setup was added behind the page's back. Clearing both the page and the selection
    // makes the next Select() fill the team list anew.
    page->ClearPage();
    CEdEntitySelection::GetInstance().Clear();
    Select(figure);
    // tm_Blue exists only in the first setup and tm_Red only in the second, so neither is offered.
    EXPECT_EQ(page->Entries("m_pTeam"), (EdTexts({"tm_Neutral", "tm_Animal", "tm_Creep"})));
}

TEST_F(EdPropertyGameDataTest, KitIsAttachedReplacedAndRemoved) {
    CEdPlayerKitAccess::GetInstance().PlayerKitCreate("pk_one");
    CEdPlayerKitAccess::GetInstance().PlayerKitCreate("pk_two");
    AddSetup("only");
    CGdFigure* figure = Figure();
    Select(figure);
    EXPECT_EQ(page->Child<QComboBox>("m_pPlayerKit")->currentText(), EdText("none"));
    // An RTS figure without a kit cannot change its team.
    EXPECT_FALSE(page->Child<QWidget>("m_pFrameValueTeam")->isEnabled());

    page->Activate("m_pPlayerKit", EdText("pk_two"));
    EXPECT_EQ(KitOf(*figure), "pk_two");
    EXPECT_EQ(page->Child<QComboBox>("m_pPlayerKit")->currentText(), EdText("pk_two"));
    EXPECT_TRUE(page->Child<QWidget>("m_pFrameValueTeam")->isEnabled());
    page->Activate("m_pPlayerKit", EdText("pk_one"));
    EXPECT_EQ(KitOf(*figure), "pk_one");
    page->Activate("m_pPlayerKit", EdText("none"));
    EXPECT_EQ(KitOf(*figure), "-");
    // Three kit changes make one step: the figure stayed selected throughout, and the snapshot
    // belongs to the showing, not to the single edit.
    EXPECT_EQ(Undo().GetCount(), 1u);
    Undo().Undo();
    EXPECT_EQ(KitOf(*figure), "-");  // the snapshot was taken when the figure was shown
}

TEST_F(EdPropertyGameDataTest, TeamIsShownAndWrittenBack) {
    CLogTeamSetup& setup = AddSetup("only");
    const uint8_t blue = setup.AddTeam("tm_Blue", 5);
    // An NPC figure is used because an RTS figure without a kit has its team field disabled.
    CGdFigure* figure = Figure(kNpcUnit, 1, blue);
    Select(figure);
    EXPECT_EQ(page->Child<QComboBox>("m_pTeam")->currentText(), EdText("tm_Blue"));
    EXPECT_TRUE(Boxes().isEmpty());
    page->Activate("m_pTeam", EdText("tm_Animal"));
    // The stored value is a team number, not the list index: tm_Animal is entry 1 of the list but
    // team 2.
    EXPECT_EQ(figure->GetTeam(), 2);
    EXPECT_EQ(Undo().GetCount(), 1u);

    // Team 0 shows nothing; a number the setup lacks is reported, parent the page.
    const struct {
        uint8_t team;
        bool reported;
    } cases[] = {{0, false}, {77, true}};
    for (const auto& c : cases) {
        CGdFigure* other = Figure(kNpcUnit, 1, c.team);
        Select(other);
        // Both cases fall back to the first entry, so the list alone cannot tell "no team" from
        // "unknown team"; only the message box does.
        EXPECT_EQ(page->Child<QComboBox>("m_pTeam")->currentIndex(), 0) << int(c.team);
        if (c.reported) {
            // This has to be an ASSERT, as Last() on the next line needs a record.
            ASSERT_EQ(prompt.Records().size(), 1u);
            EXPECT_EQ(prompt.Last().parent, page.get());
            EXPECT_EQ(Boxes(), (QStringList{EdText("Error: This entity is assigned a team that doesn't exist any "
                                                   "more.\nPlease select a valid team.")}));
        } else {
            EXPECT_TRUE(Boxes().isEmpty());
        }
    }
}

TEST_F(EdPropertyGameDataTest, AnEmptyTeamListLeavesTheTeam) {
    AddSetup("only");
    CGdFigure* figure = Figure(kNpcUnit, 1, 3);
    Select(figure);
    // A setup whose teams are gone offers no name; the write-back keeps the team instead of storing 0.
    page->Child<QComboBox>("m_pTeam")->clear();
    // The figure has no kit, so choosing "none" changes nothing by itself, but it still runs the
    // page's write-back, which meets the emptied team list.
    page->Activate("m_pPlayerKit", EdText("none"));
    EXPECT_EQ(figure->GetTeam(), 3);
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdPropertyGameDataTest, BuildingRowsByType) {
    const struct {
        uint16_t type;
        bool npc;
        const char* name;
        bool spawn;
        std::vector<int> upgrades;
    } cases[] = {
        {kHeadquarters, false, "Keep", true, {12, 13}},
        {kBarracks, false, "Barracks", false, {14}},
        {kHut, true, "Hut", false, {}},
    };
    // The page is reused from one building to the next, so each pass also checks that nothing of
    // the previous building is left over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGdBuilding* building = Building(c.type, c.npc);
        Select(building);
        EXPECT_EQ(page->Child<QLabel>("m_pType")->text(), EdText("Building"));
        EXPECT_EQ(page->Child<QLineEdit>("m_pName")->text(), EdText(c.name));
        EXPECT_EQ(page->Child<QLineEdit>("m_pName")->toolTip(), EdText(c.name));
        EXPECT_EQ(page->Child<QLabel>("m_pEntityId")->text(), QString::number(c.type));
        EXPECT_EQ(page->Child<QSpinBox>("m_pLevel")->value(), 2);
        EXPECT_EQ(page->Hidden("m_pFrameValueUnitSpawn"), !c.spawn);
        EXPECT_FALSE(page->Hidden("m_pGroupBuildingFlags"));
        EXPECT_TRUE(page->Child<QLineEdit>("m_pAngleX")->isEnabled());
        std::vector<int> ids;
        for (QAbstractButton* box : page->Upgrades()->buttons()) ids.push_back(page->Upgrades()->id(box));
        EXPECT_EQ(ids, c.upgrades);  // the previous building's boxes are gone
        EXPECT_EQ(page->TabOn(CEdEntityPropertyWidgetBase::PAGE_BUILDING_UPGRADES), !c.upgrades.empty());
        EXPECT_FALSE(page->TabOn(CEdEntityPropertyWidgetBase::PAGE_LOOT));
    }
    // Showing a building is not an edit: three selections leave the undo list empty.
    EXPECT_EQ(Undo().GetCount(), 0u);

    // Another class under the building category gets the common rows only.
    struct CForeign : CGdEntityPositioned {
        // Carries the building category without being a CGdBuilding, so a page that went by the
        // category alone would treat it as one.
        CForeign() : CGdEntityPositioned(CGdEntity::CATEGORY_BUILDING, 0, CMatVector3(30.0f, 0.0f, 30.0f), 0.0f) {}
        int Trigger(uint32_t) override { return 0; }
    };
    auto* foreign = new CForeign;
    Admin().AddEntity(foreign);
    Select(foreign);
    // click() and setValue() also work on hidden widgets, so the handlers do run here; with no
    // CGdBuilding behind the page they must not produce an undo step.
    page->Child<QCheckBox>("m_pCheckBuildingFlatten")->click();
    page->Child<QSpinBox>("m_pLevel")->setValue(9);
    EXPECT_EQ(page->Child<QLabel>("m_pType")->text(), EdText("Building"));
    EXPECT_TRUE(page->Hidden("m_pGroupBuildingFlags"));
    EXPECT_EQ(Undo().GetCount(), 0u);
}

TEST_F(EdPropertyGameDataTest, BuildingFlagsWorkersAndUpgradesAreWrittenAtOnce) {
    CGdBuilding* keep = Building(kHeadquarters);
    keep->SetFlag(CGdBuilding::FLAG_FLATTEN);
    auto* spawn = AspectOf<CGdAspectInitialWorkerSpawn>(*keep, CGdAspect::TYPE_INITIAL_WORKER_SPAWN);
    ASSERT_NE(spawn, nullptr);
    spawn->SetWorkerAmount(7);
    auto* upgrades = AspectOf<CGdAspectBuildingUpgrade>(*keep, CGdAspect::TYPE_BUILDING_UPGRADE);
    ASSERT_NE(upgrades, nullptr);
    // Only 13 is built, so the two boxes of the keep have to differ and a mix-up between the ids
    // would show.
    upgrades->DoCmdBuildingUpgrade(13);
    // The boxes of a building shown before differ from these: showing must not write anything back.
    CGdBuilding* plain = Building(kBarracks);
    plain->ClearFlag(CGdBuilding::FLAG_DECAL_DISABLED);  // bit 8 shows the decal
    Select(plain);
    Select(keep);
    EXPECT_EQ(Undo().GetCount(), 0u);
    // The snapshot is taken when the building is shown and waits here; it becomes an undo step
    // only with the first edit.
    EXPECT_NE(page->GetPendingUndo(), nullptr);
    EXPECT_TRUE(page->Child<QCheckBox>("m_pCheckBuildingFlatten")->isChecked());
    // This box is the inverse of its flag. The keep has the bit set, so the box is unchecked, and
    // checking it below clears the bit.
    EXPECT_FALSE(page->Child<QCheckBox>("m_pCheckBuildingDisableDecal")->isChecked());
    EXPECT_EQ(page->Child<QSpinBox>("m_pUnitSpawn")->value(), 7);
    EXPECT_FALSE(page->Upgrades()->button(12)->isChecked());
    EXPECT_TRUE(page->Upgrades()->button(13)->isChecked());

    page->Child<QCheckBox>("m_pCheckBuildingFlatten")->click();
    EXPECT_EQ(keep->GetFlags() & CGdBuilding::FLAG_FLATTEN, 0);
    page->Child<QCheckBox>("m_pCheckBuildingDisableDecal")->click();
    EXPECT_EQ(keep->GetFlags() & CGdBuilding::FLAG_DECAL_DISABLED, 0);
    page->Child<QSpinBox>("m_pUnitSpawn")->setValue(9);
    EXPECT_EQ(spawn->GetWorkerAmount(), 9);
    page->Upgrades()->button(12)->click();
    EXPECT_TRUE(upgrades->HasUpgrade(12));
    page->Upgrades()->button(13)->click();
    EXPECT_FALSE(upgrades->HasUpgrade(13));
    // Five edits on one selected building, two flags, the worker count and two upgrades, share a
    // single undo step.
    EXPECT_EQ(Undo().GetCount(), 1u);

    // A headquarters without the spawn aspect keeps its (absent) workers.
    keep->RemoveAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN);
    // The aspect was removed directly on the entity, so the selection is cleared to make the page
    // read the keep again.
    CEdEntitySelection::GetInstance().Clear();
    Select(keep);
    page->Child<QSpinBox>("m_pUnitSpawn")->setValue(3);
    EXPECT_FALSE(keep->HasAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN));
    // The spin box changed nothing on the entity, so the snapshot is still pending and was not
    // used up.
    EXPECT_NE(page->GetPendingUndo(), nullptr);
}

TEST_F(EdPropertyGameDataTest, LevelIsWrittenBack) {
    CGdBuilding* keep = Building(kHeadquarters);
    Select(keep);
    page->Child<QSpinBox>("m_pLevel")->setValue(5);
    EXPECT_EQ(keep->GetLevel(), 5);
    CGdFigure* figure = Figure();
    Select(figure);
    EXPECT_EQ(page->Child<QSpinBox>("m_pLevel")->value(), 3);
    page->Child<QSpinBox>("m_pLevel")->setValue(4);
    EXPECT_EQ(figure->GetLevel(), 4);
    // One step for each entity: selecting the figure starts a new snapshot, so its level change
    // does not join that of the keep.
    EXPECT_EQ(Undo().GetCount(), 2u);
}

TEST_F(EdPropertyGameDataTest, FigureRowsAndRoaming) {
    CGdFigure* figure = Figure();
    // X and Z differ so that swapped coordinates would be noticed.
    figure->SetPosition(CMatVector3(30.0f, 0.0f, 35.0f));
    Select(figure);
    EXPECT_EQ(page->Child<QLabel>("m_pType")->text(), EdText("Figure"));
    EXPECT_EQ(page->Child<QLineEdit>("m_pName")->text(), EdText("Trader"));
    EXPECT_EQ(page->Child<QLabel>("m_pEntityId")->text(), QString::number(kTraderUnit));
    EXPECT_TRUE(page->Hidden("m_pFrameValueAngleX"));
    EXPECT_TRUE(page->Hidden("m_pFrameValueAngleZ"));
    EXPECT_FALSE(page->Hidden("m_pFrameValueRoaming"));
    EXPECT_TRUE(page->TabOn(CEdEntityPropertyWidgetBase::PAGE_MERCHANT));
    EXPECT_TRUE(page->TabOn(CEdEntityPropertyWidgetBase::PAGE_LOOT));
    EXPECT_FALSE(page->Child<QCheckBox>("m_pRoaming")->isChecked());

    page->Child<QCheckBox>("m_pRoaming")->click();
    const auto* roam = AspectOf<CGdAspectRoam>(*figure, CGdAspect::TYPE_ROAM);
    ASSERT_NE(roam, nullptr);
    EXPECT_FLOAT_EQ(roam->GetRoamPosition().x, 30.0f);
    // The roam position is two-dimensional: its y holds the figure's z, 35, and not the height,
    // which is 0.
    EXPECT_FLOAT_EQ(roam->GetRoamPosition().y, 35.0f);
    CEdEntitySelection::GetInstance().Clear();
    Select(figure);
    EXPECT_TRUE(page->Child<QCheckBox>("m_pRoaming")->isChecked());
    page->Child<QCheckBox>("m_pRoaming")->click();
    EXPECT_FALSE(figure->HasAspect(CGdAspect::TYPE_ROAM));
    // Unlike edits made in one go, these two clicks are separate steps, because the figure was
    // deselected and shown again between them.
    EXPECT_EQ(Undo().GetCount(), 2u);
}

TEST_F(EdPropertyGameDataTest, MerchantIsRemovedWithItsGoodsAndCreatedWithThePageValues) {
    CGdFigure* figure = Figure();
    auto* merchant = new CGdAspectMerchant(*figure);
    // Factor 1.5 and the disabled state both differ from a new merchant's values, 1 and enabled,
    // so the later checks can tell shown values from defaults.
    merchant->SetPriceFactor(1.5f);
    merchant->Disable();
    merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, 10, CResGenericItemID(), 2));
    Select(figure);
    EXPECT_TRUE(page->Child<QCheckBox>("m_pIsMerchant")->isChecked());
    EXPECT_FALSE(page->Child<QCheckBox>("m_pMerchantEnabled")->isChecked());
    EXPECT_EQ(page->Child<QLineEdit>("m_pMerchantPriceFactor")->text(), EdText("1.5"));

    page->Child<QCheckBox>("m_pIsMerchant")->click();
    EXPECT_FALSE(figure->HasAspect(CGdAspect::TYPE_MERCHANT));
    // The page shows the defaults of a new merchant; checking again creates one without goods.
    EXPECT_TRUE(page->Child<QCheckBox>("m_pMerchantEnabled")->isChecked());
    EXPECT_EQ(page->Child<QLineEdit>("m_pMerchantPriceFactor")->text(), EdText("1"));
    EXPECT_FALSE(page->Child<QPushButton>("m_pBtnAddItem")->isEnabled());
    page->Child<QCheckBox>("m_pIsMerchant")->click();
    // The first merchant was removed from the figure, so the old pointer must not be used any
    // more; the new aspect is looked up again.
    merchant = AspectOf<CGdAspectMerchant>(*figure, CGdAspect::TYPE_MERCHANT);
    ASSERT_NE(merchant, nullptr);
    EXPECT_TRUE(merchant->GetItemList().empty());
    EXPECT_EQ(merchant->GetEnabled(), 1);
    EXPECT_EQ(merchant->GetPriceFactor(), 1.0f);

    page->Child<QCheckBox>("m_pMerchantEnabled")->click();
    EXPECT_EQ(merchant->GetEnabled(), 0);
    auto* factor = page->Child<QLineEdit>("m_pMerchantPriceFactor");
    factor->setText(EdText("0.75"));
    // setText() does not emit editingFinished or returnPressed, so the Return key is needed to
    // commit the text.
    QTest::keyClick(factor, Qt::Key_Return);
    // 0.75 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(merchant->GetPriceFactor(), 0.75f);
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(EdPropertyGameDataTest, GoodsRowsAndTheirEdits) {
    CGdFigure* figure = Figure();
    auto* merchant = new CGdAspectMerchant(*figure);
    merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, 10, CResGenericItemID(), 2));
    // The same base item appears twice, first without and then with the two further ids, which
    // turns "Blade" into "Sharp Blade of Fire". The final 4 shows up in the last column.
    merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_GENERIC, 0, CResGenericItemID(300, 0, 0, 4), 1));
    merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_GENERIC, 0, CResGenericItemID(300, 400, 500, 4), 1));
    merchant->AddItem(CResItemSlot(CResItemSlot::TYPE_MISC, 200, CResGenericItemID(), 5));
    // Type 9 is not a known kind: the row reads "Unknown" with an empty name and prices, but keeps
    // its id and count.
    merchant->AddItem(CResItemSlot(9, 33, CResGenericItemID(), 6));
    Select(figure);
    // A copy, because the prices of generic goods are asked from the item itself and not written
    // into the test as fixed numbers.
    const CResItemSlot plain = merchant->GetItemList()[1];
    const QString price = QString::number(plain.GetSellPrice()) + QStringLiteral("|") +
                          QString::number(plain.GetBuyPrice());
    const CResItemSlot full = merchant->GetItemList()[2];
    const QString fullPrice = QString::number(full.GetSellPrice()) + QStringLiteral("|") +
                              QString::number(full.GetBuyPrice());
    // Columns are index, type, name, id, count, sell price, buy price and level. Generic goods
    // show "-" for the id, and the level stays empty for the other types.
    EXPECT_EQ(page->Rows("m_pLstItems"),
              (QStringList{EdText("0|Equipment|Sword|10|2|100|40|"), EdText("1|Generic|Blade|-|1|") + price + EdText("|4"),
                           EdText("2|Generic|Sharp Blade of Fire|-|1|") + fullPrice + EdText("|4"),
                           EdText("3|Misc|Potion|200|5|201|202|"), EdText("4|Unknown||33|6|||")}));

    // Add, edit by double-click, remove: the list follows with new indices.
    NextGoods(CResItemSlot(CResItemSlot::TYPE_MISC, 201, CResGenericItemID(), 3));
    // The click returns only after the queued dialog has run, so the new item can be checked on
    // the next line. It is appended, as index 5.
    page->Child<QPushButton>("m_pBtnAddItem")->click();
    ASSERT_EQ(merchant->GetItemList().size(), 6u);
    EXPECT_EQ(merchant->GetItemList()[5], CResItemSlot(CResItemSlot::TYPE_MISC, 201, CResGenericItemID(), 3));

    page->PickRow("m_pLstItems", 3);
    prompt.PushDialog(QDialog::Accepted, [](QDialog& dialog) {
        auto& mask = static_cast<CEdMerchantMask&>(dialog);
        // Preset from the row's item.
        EXPECT_EQ(mask.GetItem(), CResItemSlot(CResItemSlot::TYPE_MISC, 200, CResGenericItemID(), 5));
        mask.findChild<QLineEdit*>(QStringLiteral("m_pCount"))->setText(QStringLiteral("8"));
        mask.findChild<QPushButton*>(QStringLiteral("m_pBtnAdd"))->click();
    });
    // The signal is emitted directly in place of a real double-click; the row was made current
    // beforehand, as a click would do.
    emit page->Child<QTreeWidget>("m_pLstItems")->itemDoubleClicked(
        page->Child<QTreeWidget>("m_pLstItems")->topLevelItem(3), 0);
    // Editing replaces the item in its place: it is still index 3, with count 8 instead of 5.
    EXPECT_EQ(merchant->GetItemList()[3].GetCount(), 8);

    page->PickRow("m_pLstItems", 0);
    page->Child<QPushButton>("m_pBtnRemoveItem")->click();
    ASSERT_EQ(merchant->GetItemList().size(), 5u);
    // The former row 1 has moved up and is numbered anew. The ten characters compared are the
    // index, the type and their separators.
    EXPECT_EQ(page->Rows("m_pLstItems").front().left(10), EdText("0|Generic|"));
    EXPECT_EQ(Undo().GetCount(), 1u);
    // Confirms that both queued dialogs were opened; an unused answer would remain pending.
    EXPECT_EQ(prompt.Pending(), 0u);
}

TEST_F(EdPropertyGameDataTest, LootTabOnlyForFiguresAndPlainObjects) {
    CGdObject* crate = CreateObject(kCrate, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
    CGdObject* gate = CreateObject(kGate, CMatVector3(30.0f, 0.0f, 20.0f), 0.0f);
    // Guards the test data: the gate stands for objects that have more than a plain object, so its
    // portal must be there for the case to mean anything.
    ASSERT_TRUE(gate->HasAspect(CGdAspect::TYPE_PORTAL));
    CGdObjectResource* ore = CreateResource(kOre, CMatVector3(40.0f, 0.0f, 20.0f), 0.0f, 100, 100, 3);
    const struct {
        const CGdEntity* entity;
        bool loot;
    } cases[] = {{crate, true}, {gate, false}, {ore, false}, {Building(kHut, true), false}, {Figure(), true}};
    for (const auto& c : cases) {
        Select(c.entity);
        // The category is printed on failure to help find the entity that broke the rule.
        EXPECT_EQ(page->TabOn(CEdEntityPropertyWidgetBase::PAGE_LOOT), c.loot) << c.entity->GetCategory();
    }
}

TEST_F(EdPropertyGameDataTest, LootSlotsAreAddedUpToFiveAndTheLastTakesTheAspect) {
    CGdObject* crate = CreateObject(kCrate, CMatVector3(20.0f, 0.0f, 20.0f), 0.0f);
    Select(crate);
    // A cancelled dialog creates nothing.
    page->Child<QPushButton>("m_pBtnAddLoot")->click();
    // No dialog was queued for this click, and the prompt treats that as a cancel.
    EXPECT_FALSE(crate->HasAspect(CGdAspect::TYPE_LOOT));
    EXPECT_EQ(prompt.Records().back().objectName, page->GetLootMask().objectName());

    for (const char* level : {"1", "2", "3", "4", "5", "6"}) {
        NextLoot([level](CEdLootMask& mask) { GenericLoot(mask, level); });
        page->Child<QPushButton>("m_pBtnAddLoot")->click();
    }
    const auto* loot = AspectOf<CGdAspectLoot>(*crate, CGdAspect::TYPE_LOOT);
    ASSERT_NE(loot, nullptr);
    ASSERT_EQ(loot->GetLootList().size(), 5u);  // the sixth is dropped silently
    // The last slot holds level 5, so the sixth entry was dropped and did not overwrite an earlier
    // one.
    EXPECT_EQ(loot->GetLootList()[4].Level, 5);
    EXPECT_EQ(page->Rows("m_pLstLoot").size(), 5);
    EXPECT_EQ(page->Rows("m_pLstLoot")[0], EdText("0|Generic|Generic Item: 1||100"));
    EXPECT_TRUE(Boxes().isEmpty());

    // Row 0 is removed each time because the rest move up. The fifth removal takes the aspect with
    // it, so `loot` must not be used after the loop.
    for (int i = 0; i < 5; ++i) {
        page->PickRow("m_pLstLoot", 0);
        page->Child<QPushButton>("m_pBtnRemoveLoot")->click();
    }
    EXPECT_FALSE(crate->HasAspect(CGdAspect::TYPE_LOOT));
    EXPECT_TRUE(page->Rows("m_pLstLoot").isEmpty());
    // Five slots added and five removed while the crate stayed selected count as one step.
    EXPECT_EQ(Undo().GetCount(), 1u);
}

TEST_F(EdPropertyGameDataTest, LootRowsAndEditingByDoubleClick) {
    CGdFigure* figure = Figure();
    auto* loot = new CGdAspectLoot(*figure);
    // The fields are drop chance, item type, item id, level and skill. Level and skill are both 12
    // here; the edit below separates them.
    loot->AddLootEntry({40, CResItemSlot::TYPE_GENERIC, 0, 12, 12});
    loot->AddLootEntry({50, CResItemSlot::TYPE_EQUIPMENT, 11, 0, 0});
    loot->AddLootEntry({60, CResItemSlot::TYPE_MISC, 201, 0, 0});
    // Type 7 is unknown, so the row shows only its index and drop chance.
    loot->AddLootEntry({70, 7, 0, 0, 0});
    // Skill 0 means none: no name in brackets follows the level, and the id column stays empty.
    loot->AddLootEntry({80, CResItemSlot::TYPE_GENERIC, 0, 3, 0});
    Select(figure);
    // Taken from the game data, so the expected rows do not depend on how the skill is named
    // there.
    const QString skill = QString::fromStdU16String(Db().SkillGet(12).GetName());
    EXPECT_EQ(page->Rows("m_pLstLoot"),
              (QStringList{EdText("0|Generic|Generic Item: 12, (") + skill + EdText(")|12|40"),
                           EdText("1|Equipment|Axe|11|50"), EdText("2|Misc|Key|201|60"), EdText("3||||70"),
                           EdText("4|Generic|Generic Item: 3||80")}));

    // Five slots: the dialog opens preset from the row and its slot replaces the old one.
    page->PickRow("m_pLstLoot", 0);
    prompt.PushDialog(QDialog::Accepted, [](QDialog& dialog) {
        auto& mask = static_cast<CEdLootMask&>(dialog);
        EXPECT_TRUE(mask.findChild<QRadioButton*>(QStringLiteral("m_pBtnGeneric"))->isChecked());
        EXPECT_EQ(mask.findChild<QLineEdit*>(QStringLiteral("m_pLevel"))->text(), QStringLiteral("12"));
        EXPECT_EQ(mask.findChild<QSpinBox*>(QStringLiteral("m_pLineDrop"))->value(), 40);
        mask.findChild<QLineEdit*>(QStringLiteral("m_pLevel"))->setText(QStringLiteral("14"));
        mask.findChild<QPushButton*>(QStringLiteral("m_pBtnAdd"))->click();
    });
    auto* list = page->Child<QTreeWidget>("m_pLstLoot");
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    ASSERT_EQ(loot->GetLootList().size(), 5u);
    EXPECT_EQ(loot->GetLootList()[0], (CGdLootEntry{40, CResItemSlot::TYPE_GENERIC, 0, 14, 12}));
    // After the edit the level reads 14 while the id column keeps 12, which shows that this column
    // holds the skill number.
    EXPECT_EQ(page->Rows("m_pLstLoot")[0], EdText("0|Generic|Generic Item: 14, (") + skill + EdText(")|12|40"));

    // An equipment row presets its item and drop chance.
    page->PickRow("m_pLstLoot", 1);
    // Without a fill function the dialog is only confirmed, so the stored slot can match the old
    // one only if the page preset it properly.
    NextLoot();
    emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    const CGdLootEntry& axe = loot->GetLootList()[1];
    // Only drop chance, type and item id are compared, as these are what the row presets for
    // equipment.
    EXPECT_EQ((std::vector<uint32_t>{axe.DropChance, uint32_t(axe.ItemType), axe.ItemID}),
              (std::vector<uint32_t>{50, CResItemSlot::TYPE_EQUIPMENT, 11}));
    EXPECT_EQ(Undo().GetCount(), 1u);
    EXPECT_TRUE(Boxes().isEmpty());
}
