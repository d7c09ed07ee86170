// The entity list over a small map: group rows and counts, the row texts, selection, goto, hiding rows and
// groups, deleting, copying, and rows whose entity went without a signal.
// First: the figure kit inside has a field named `slots`, which Qt's headers would take for their keyword.
#include "EdEntityPanelsTestKit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <map>

#include "EdEntityListWidget.h"
#include "EdRenderFilter.h"
#include "EdScriptGroupWidget.h"
#include "EdUndoRedoBase.h"
#include "GdAspectLoot.h"
#include "GdEntityImpostor.h"
#include "GdScriptGroup.h"
#include "SignalHandler.h"
#include "VisManager.h"
#include "VisNode.h"

namespace {

using G = CEdEntityListWidget;

// Rows of equal names come in no promised order.
QStringList Sorted(QStringList rows) {
    // Takes its own copy, so the caller's list keeps its order.
    rows.sort();
    return rows;
}

// The view as the list asks it, logged.
class RecordingView : public IEdEntityListView {
public:
    // Keeps only a reference, so the log has to outlive the view.
    explicit RecordingView(std::vector<std::string>& log) : m_Log(log) {}
    void GotoEntity(const CGdEntityPositioned& entity) override {
        m_Log.push_back("goto " + std::to_string(entity.GetID()));
    }
    void SetCategoryHidden(uint32_t category, bool hide) override {
        // Gives entries such as "hide 22", with the number of the category as the list passed it.
        m_Log.push_back((hide ? "hide " : "show ") + std::to_string(category));
    }

private:
    std::vector<std::string>& m_Log;
};

// Opens the list's protected widgets to the tests and works it as a user would, through selection,
// button clicks and key presses. The view it hands to the base writes into the log given by the
// test.
class TestList : public CEdEntityListWidget {
public:
    explicit TestList(std::vector<std::string>& log)
        : CEdEntityListWidget(nullptr, std::make_unique<RecordingView>(log)) {}
    QTreeWidget* List() const { return m_pLstEntities; }
    QPushButton* HideButton() const { return m_pBtnHide; }
    // The name has to be the object name of an existing button, as the search result is not
    // checked. Qt ignores click() on a disabled button.
    void Click(const char* button) { findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    // The row's texts joined by "|".
    static QString Texts(const QTreeWidgetItem* row) {
        // Empty cells stay visible as neighbouring bars: a tower with a tag and no loot reads
        // "Tower||17||bd_tower|", which is six cells and five bars.
        QStringList cells;
        for (int c = 0; c < 6; ++c) cells << row->text(c);
        return cells.join(QLatin1Char('|'));
    }
    QStringList Children(int group) const {
        QStringList rows;
        for (int i = 0; i < GetGroupRow(group)->childCount(); ++i)
            rows << Texts(GetGroupRow(group)->child(i));
        return rows;
    }
    // The entity's row; null when none names it.
    QTreeWidgetItem* RowOf(const CGdEntity* entity) const {
        // Walks the whole tree, group rows included, and returns the first match, so the entity
        // passed in must not be null.
        for (QTreeWidgetItemIterator it(m_pLstEntities); *it; ++it)
            if (EntityOf(*it) == entity) return *it;
        return nullptr;
    }
    void Pick(const std::vector<QTreeWidgetItem*>& rows) {
        m_pLstEntities->clearSelection();
        for (QTreeWidgetItem* row : rows) row->setSelected(true);
        // NoUpdate moves the current row without touching the selection; the default would reduce
        // a selection of several rows to the last one. An empty list leaves nothing selected and
        // no current row.
        m_pLstEntities->setCurrentItem(rows.empty() ? nullptr : rows.back(), 0,
                                       QItemSelectionModel::NoUpdate);
    }
    // Sends the press straight to the tree and returns once it is handled, so neither focus nor a
    // visible window is needed.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(m_pLstEntities, &press);
    }
};

class EdEntityListWidgetTest : public EdEntityPanelsTest {
protected:
    void SetUp() override {
        EdEntityPanelsTest::SetUp();
        CVisManager::CreateInstance();
        // The last filter outlives the single widget, so without this a test would start with what
        // an earlier one left behind.
        CEdEntityListWidget::ResetLastFilter();
    }
    void TearDown() override {
        // The list goes first, while the visual manager and the map of the base fixture still
        // exist.
        list.reset();
        CVisManager::DestroyInstance();
        EdEntityPanelsTest::TearDown();
    }
    // Builds the list on first use, so that a test can fill the map beforehand. Entities made
    // later appear only after a rebuild, through a hub signal or OnRefresh().
    TestList& List() {
        if (!list) list = std::make_unique<TestList>(log);
        return *list;
    }
    // A visual node for the entity, visible.
    static CVisNode* Node(CGdEntity* entity) {
        // Registered under category, subcategory and ID, so the entity must already have its final
        // ID when this is called.
        auto* node = new CVisNode(nullptr, entity);
        CVisManager::GetInstance()
            ->GetEntityNodes()[{entity->GetCategory(), entity->GetSubCategory(), entity->GetID()}] = node;
        return node;
    }
    // Like the two helpers below, creates the list if the test has not done so yet.
    QString Count(int group) { return List().GetGroupRow(group)->text(G::eColCount); }
    QString HiddenMark(int group) { return List().GetGroupRow(group)->text(G::eColHidden); }
    // The entity must have a row in the list, as the result of RowOf is not checked for null.
    QString HiddenMark(const CGdEntity* entity) { return List().RowOf(entity)->text(G::eColHidden); }

    // Declared before the list, whose view refers to it, so that it is destroyed after the list.
    std::vector<std::string> log;
    std::unique_ptr<TestList> list;
};

}  // namespace

TEST_F(EdEntityListWidgetTest, GroupsCountTheirEntitiesAndRowsShowTheirRecords) {
    CGdBuilding* tower = Building(kPanelTower, "bd_tower");
    Building(kPanelTower);
    Building(kPanelHut);
    CGdFigure* trader = Figure(7, "fg_trader");
    // Constructed on the figure and not kept here; one default entry is enough for the X in the
    // loot column.
    auto* loot = new CGdAspectLoot(*trader);
    loot->AddLootEntry(CGdLootEntry{});
    Figure(2);
    Object(kPanelCrate);
    CGdObject* pine = Object(kPanelPine);
    Resource(kPanelWood, 100, 2);
    Placed(CGdEntity::CATEGORY_SCRIPT_ZONE, "sz_gate");
    CreateScriptGroup("sg_all");

    TestList& panel = List();
    EXPECT_EQ(panel.windowTitle(), EdText("Entity List"));
    // One number for each group in the order of the enum, not of the display. They add up to 12
    // for ten entities, because some count in a second group while their row stands in only one.
    const QStringList counts =
        EdTexts({"3", "2", "2", "1", "0", "0", "0", "0", "0", "1", "1", "1", "1", "0"});
    for (int group = 0; group < G::eGroupCount; ++group) {
        EXPECT_EQ(panel.GetGroupRow(group)->text(G::eColName), EdText(G::GroupText(group)));
        EXPECT_EQ(Count(group), counts[group]) << G::GroupText(group);
    }
    // Groups and rows are sorted by their first column.
    QStringList top;
    for (int i = 0; i < panel.List()->topLevelItemCount(); ++i) top << panel.List()->topLevelItem(i)->text(0);
    EXPECT_EQ(top, EdTexts({"AI Defense Zones", "AI No Build Zones", "AtmoZones", "Backdrop", "Buildings",
                            "Figures", "MusicZones", "Objects", "Resources", "ScriptGroups", "ScriptZones",
                            "SpeedTree Objects", "SpeedTree Resources", "Water"}));
    // Both towers show 17, so for buildings this column holds a number of their type and not the
    // ID of the single entity. The script zone below shows its own entity ID.
    EXPECT_EQ(Sorted(panel.Children(G::eBuildings)),
              EdTexts({"Hut||7|||", "Tower||17||bd_tower|", "Tower||17|||"}));
    EXPECT_EQ(Sorted(panel.Children(G::eFigures)), EdTexts({"Trader||300|2||", "Trader||300|7|fg_trader|X"}));
    // The tree stands under Objects only.
    EXPECT_EQ(panel.Children(G::eObjects), EdTexts({"Crate||10|||", "Pine||11|||"}));
    EXPECT_EQ(panel.Children(G::eSpeedTreeObjects), QStringList());
    EXPECT_EQ(panel.Children(G::eResources), EdTexts({"Wood||25|||"}));
    // The ID is handed out at run time, so it is read back from the map instead of being written
    // into the expected text.
    const QString zone = QString::number(Admin().GetEntityByTag("sz_gate")->GetID());
    EXPECT_EQ(panel.Children(G::eScriptZones),
              QStringList{QStringLiteral("sz_gate||") + zone + QStringLiteral("||sz_gate|")});
    EXPECT_EQ(panel.RowOf(pine)->parent(), panel.GetGroupRow(G::eObjects));
    EXPECT_NE(panel.RowOf(tower), nullptr);
}

TEST_F(EdEntityListWidgetTest, ARebuildFollowsTheHubAndKeepsOpenGroupsOpen) {
    Figure();
    TestList& panel = List();
    // Opened by hand here, so the rebuilds below have to carry the state over; the group of
    // buildings was never opened and must stay closed.
    panel.GetGroupRow(G::eFigures)->setExpanded(true);
    CGdBuilding* tower = Building();
    CSignalHandler::GetInstance().EmitEntityCreated(tower);
    EXPECT_EQ(Count(G::eBuildings), EdText("1"));
    EXPECT_TRUE(panel.GetGroupRow(G::eFigures)->isExpanded());
    EXPECT_FALSE(panel.GetGroupRow(G::eBuildings)->isExpanded());
    // Deleted before the signal goes out, because the rebuild lists what the map holds at that
    // moment.
    delete tower;
    CSignalHandler::GetInstance().EmitEntityDeleted();
    EXPECT_EQ(Count(G::eBuildings), EdText("0"));
    EXPECT_TRUE(panel.GetGroupRow(G::eFigures)->isExpanded());
}

TEST_F(EdEntityListWidgetTest, TheSelectionFollowsTheListAndSelectPassesOverScriptGroups) {
    CGdFigure* a = Figure();
    CGdFigure* b = Figure();
    CGdBuilding* tower = Building();
    CGdScriptGroup* group = CreateScriptGroup("sg_pair");
    TestList& panel = List();
    // Four rows are selected, but only the two figures reach the editor's selection: the script
    // group and the group row are passed over.
    panel.Pick({panel.RowOf(a), panel.RowOf(group), panel.RowOf(b), panel.GetGroupRow(G::eBuildings)});
    std::vector<CGdID> refs;
    CEdEntitySelection::GetInstance().GetEntities(refs);
    EXPECT_EQ(refs.size(), 2u);

    // Changes the selection from outside while the rows stay selected in the list; the Select
    // button then has to replace the tower with the two figures.
    CEdEntitySelection::GetInstance().SetSelection({tower->GetRef()});
    panel.Click("m_pBtnSelect");
    CEdEntitySelection::GetInstance().GetEntities(refs);
    EXPECT_EQ(refs, (std::vector<CGdID>{a->GetRef(), b->GetRef()}));
}

TEST_F(EdEntityListWidgetTest, GotoMovesToEntitiesOpensScriptGroupsAndIgnoresBackdrops) {
    CGdFigure* figure = Figure();
    CGdScriptGroup* group = CreateScriptGroup("sg_edit");
    group->AddMember("fg_one");
    Figure(3, "fg_one");
    CGdEntityImpostor* backdrop = new CGdEntityImpostor(CGdEntityImpostorDesc{});
    Admin().AddEntity(backdrop);
    TestList& panel = List();
    EXPECT_EQ(Count(G::eBackdrop), EdText("1"));

    // A backdrop leads neither to a move of the view nor to a dialog, so both records stay empty.
    panel.Pick({panel.RowOf(backdrop)});
    panel.Click("m_pBtnGoTo");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(prompt.Records().empty());

    QStringList members;
    // Queued before the double click, because the dialog is run and answered inside that call. The
    // callback reads the rows while the dialog still exists.
    prompt.PushDialog(QDialog::Rejected, [&members](QDialog& dialog) {
        auto* rows = dialog.findChild<QTreeWidget*>(QStringLiteral("m_pViewScriptGroup"));
        for (int i = 0; i < rows->topLevelItemCount(); ++i) members << rows->topLevelItem(i)->text(0);
    });
    panel.Pick({panel.RowOf(group)});
    // Emitting the signal directly stands for a double click and takes the same way as the Goto
    // button.
    emit panel.List()->itemDoubleClicked(panel.RowOf(group), 0);
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Last().objectName, EdText("CEdScriptGroupWidgetBase"));
    EXPECT_EQ(prompt.Last().parent, &panel);
    EXPECT_EQ(members, EdTexts({"fg_one"}));  // opened to edit the row's group
    EXPECT_TRUE(log.empty());

    panel.Pick({panel.RowOf(figure)});
    panel.Click("m_pBtnGoTo");
    EXPECT_EQ(log, std::vector<std::string>{"goto " + std::to_string(figure->GetID())});
}

TEST_F(EdEntityListWidgetTest, DeleteRecordsScriptGroupsApartFromTheSelectionsOwnEntry) {
    CGdFigure* figure = Figure();
    TestList& panel = List();
    panel.Pick({panel.RowOf(figure)});
    panel.Click("m_pBtnDelete");
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 0u);
    // A delete adds one undo entry; the script group further down gets a second one with its own
    // label.
    ASSERT_EQ(Undo().GetCount(), 1u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo delete entities");
    EXPECT_EQ(Count(G::eFigures), EdText("0"));

    CreateScriptGroup("sg_gone");
    // The script group was created without a signal to the hub in this test, so the list is
    // rebuilt by hand before its row is looked up.
    panel.OnRefresh();
    CGdEntity* group = Admin().GetEntityByTag("sg_gone");
    panel.Pick({panel.RowOf(group)});
    panel.Click("m_pBtnDelete");
    EXPECT_EQ(Admin().GetEntityByTag("sg_gone"), nullptr);
    ASSERT_EQ(Undo().GetCount(), 2u);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo delete scriptgroups");
    EXPECT_EQ(Count(G::eScriptGroups), EdText("0"));
    Undo().Undo();
    // Looked up by tag again, as the pointer from before the delete must not be used any more.
    EXPECT_NE(Admin().GetEntityByTag("sg_gone"), nullptr);
}

TEST_F(EdEntityListWidgetTest, HidingRowsAndGroupsGoesToTheNodesAndTheFilter) {
    CGdFigure* figure = Figure();
    CVisNode* figureNode = Node(figure);
    CGdObject* crate = Object();  // no node: cannot be hidden
    EdPanelTestPlaced* water = Placed(CGdEntity::CATEGORY_WATER);
    Node(water);
    EdPanelTestPlaced* zone = Placed(CGdEntity::CATEGORY_SCRIPT_ZONE);
    Node(zone);
    CreateScriptGroup("sg_h");
    TestList& panel = List();

    // The button works as a switch: its text names the next action, so it reads Show once the
    // selected figure is hidden, and a second click brings the node back.
    panel.Pick({panel.RowOf(figure)});
    EXPECT_TRUE(panel.HideButton()->isEnabled());
    EXPECT_EQ(panel.HideButton()->text(), EdText("Hide"));
    panel.Click("m_pBtnHide");
    EXPECT_FALSE(figureNode->IsVisible());
    EXPECT_EQ(HiddenMark(figure), EdText("H"));
    EXPECT_EQ(panel.HideButton()->text(), EdText("Show"));
    panel.Click("m_pBtnHide");
    EXPECT_TRUE(figureNode->IsVisible());
    EXPECT_EQ(HiddenMark(figure), QString());

    panel.Pick({panel.RowOf(crate)});
    EXPECT_FALSE(panel.HideButton()->isEnabled());

    // Water goes through the render filter, which hides the nodes.
    panel.Pick({panel.GetGroupRow(G::eWater)});
    panel.Click("m_pBtnHide");
    // The filter holds exactly the water bit, which shows that hiding the single figure before
    // left no trace in it.
    EXPECT_EQ(CEdRenderFilter::GetInstance().GetFilter(), u32(CEdRenderFilter::Water));
    EXPECT_EQ(HiddenMark(G::eWater), EdText("H"));
    EXPECT_EQ(HiddenMark(water), EdText("H"));
    EXPECT_EQ(panel.HideButton()->text(), EdText("Show"));

    // Zones go to the view by category.
    panel.Pick({panel.GetGroupRow(G::eScriptZones)});
    panel.Click("m_pBtnHide");
    // The only entry so far: neither the figure nor the water went through the view.
    EXPECT_EQ(log, std::vector<std::string>{"hide 22"});
    EXPECT_EQ(HiddenMark(G::eScriptZones), EdText("H"));
    EXPECT_EQ(HiddenMark(zone), EdText("H"));
    EXPECT_TRUE(panel.IsGroupHidden(G::eScriptZones));

    // Script groups keep only the flag; the backdrop has none and shows nothing.
    panel.Pick({panel.GetGroupRow(G::eScriptGroups)});
    panel.Click("m_pBtnHide");
    EXPECT_TRUE(panel.IsGroupHidden(G::eScriptGroups));
    EXPECT_EQ(panel.HideButton()->text(), EdText("Show"));
    // After a rebuild the script zones keep their mark, while that of the script groups is blank
    // although the group was flagged as hidden.
    panel.OnRefresh();
    EXPECT_EQ(HiddenMark(G::eScriptGroups), QString());
    EXPECT_EQ(HiddenMark(G::eBackdrop), QString());
    EXPECT_EQ(HiddenMark(G::eScriptZones), EdText("H"));
    panel.Pick({panel.GetGroupRow(G::eBackdrop)});
    EXPECT_FALSE(panel.HideButton()->isEnabled());
}

TEST_F(EdEntityListWidgetTest, TheRowsFollowTheRenderFilterBitByBit) {
    CGdFigure* figure = Figure();
    Node(figure);
    CGdBuilding* tower = Building();
    Node(tower);
    // Builds the list before the filter changes, so the checks below see it follow each change and
    // not merely its state at creation.
    List();
    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    filter.SetFilter(CEdRenderFilter::Units, true);
    EXPECT_EQ(HiddenMark(G::eFigures), EdText("H"));
    EXPECT_EQ(HiddenMark(figure), EdText("H"));
    EXPECT_EQ(HiddenMark(G::eBuildings), QString());
    filter.SetFilter(CEdRenderFilter::Zones, true);
    // Relies on the zone groups being neighbours in the enum, from the defense zones to the script
    // zones.
    for (int group = G::eDefenseZones; group <= G::eScriptZones; ++group)
        EXPECT_EQ(HiddenMark(group), EdText("H")) << group;
    // SetAll replaces the whole mask, where SetFilter changes one bit. The bits for units and
    // zones are gone, so figures and zones lose their marks and only the buildings have one.
    filter.SetAll(CEdRenderFilter::Buildings);
    EXPECT_EQ(HiddenMark(G::eFigures), QString());
    EXPECT_EQ(HiddenMark(figure), QString());
    EXPECT_EQ(HiddenMark(G::eBuildings), EdText("H"));
    EXPECT_EQ(HiddenMark(tower), EdText("H"));
    EXPECT_EQ(HiddenMark(G::eAtmoZones), QString());
}

TEST_F(EdEntityListWidgetTest, ControlCCopiesTheSelectedRowsAsTabSeparatedLines) {
    CGdBuilding* tower = Building(kPanelTower, "bd_keep");
    CGdObject* chest = Object();
    (new CGdAspectLoot(*chest))->AddLootEntry(CGdLootEntry{});
    new CGdAspectNPCTag(*chest, "ob_chest");
    TestList& panel = List();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text, so that a copy with nothing selected can be seen to leave the clipboard alone.
    clipboard->setText(QStringLiteral("before"));
    panel.Pick({});
    panel.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), EdText("before"));

    panel.Pick({panel.RowOf(tower)});
    panel.Key(Qt::Key_C, Qt::ControlModifier);
    // A heading line and then one line for each row, each ended by a line break. Empty cells keep
    // their tab, so the missing count gives two tabs in a row and the missing loot a tab at the
    // end.
    EXPECT_EQ(clipboard->text(), EdText("Name\tID\tCount\tTag\tLoot\nTower\t17\t\tbd_keep\t\n"));

    // List order, group rows copied like entity rows.
    panel.Pick({panel.RowOf(chest), panel.GetGroupRow(G::eBuildings)});
    panel.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(),
              EdText("Name\tID\tCount\tTag\tLoot\nBuildings\t\t1\t\t\nCrate\t10\t\tob_chest\tX\n"));
}

TEST_F(EdEntityListWidgetTest, RowsOfEntitiesGoneWithoutASignalNameNothing) {
    CGdFigure* kept = Figure();
    CGdFigure* doomed = Figure();
    TestList& panel = List();

    // Backspace deletes the selection and rebuilds at once.
    panel.Pick({panel.RowOf(doomed)});
    // Goes through the same delete as the button, as the label of the undo entry shows.
    panel.Key(Qt::Key_Backspace);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 1u);
    EXPECT_EQ(Count(G::eFigures), EdText("1"));
    EXPECT_EQ(panel.GetGroupRow(G::eFigures)->childCount(), 1);
    EXPECT_EQ(Undo().GetUndoEntry()->GetLabel(), "Undo delete entities");

    // Gone without any signal: the row stays until the next rebuild, and every use passes it over.
    QTreeWidgetItem* stale = panel.RowOf(kept);
    // Deleted behind the list's back, and no signal follows, so the row stays and names an entity
    // that no longer exists.
    delete kept;
    // The row has to yield null here and not the old pointer, because the actions below would
    // otherwise use a deleted entity.
    EXPECT_EQ(G::EntityOf(stale), nullptr);
    panel.Pick({stale});
    panel.Click("m_pBtnGoTo");
    panel.Click("m_pBtnHide");
    panel.Click("m_pBtnSelect");
    // The stale row is the only one selected, so the Select button has nothing to hand over and
    // the selection ends up empty.
    EXPECT_EQ(CEdEntitySelection::GetInstance().GetCount(), 0u);
    EXPECT_TRUE(log.empty());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    panel.Key(Qt::Key_C, Qt::ControlModifier);
    // The stale row gives no line, and with no lines at all not even the heading is written to the
    // clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), EdText("before"));
}
