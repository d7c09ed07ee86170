/*
 * Drives the team setup dialog through its widgets and checks what ends up in the map's data. A
 * test puts setups into the map through the access object, shows the mask, picks a tree row,
 * clicks a button and then compares the model, written out as one line of text, with the expected
 * line. Message boxes and name prompts are answered by a scripted prompt whose replies have to be
 * queued before the click that raises them. The team and player dialogs are children of the mask
 * and are filled in by the Confirm helpers. Undo is judged from outside, by whether closing the
 * mask adds an entry to the undo manager.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "EdFormTestKit.h"
#include "EdPlayerKitAccess.h"
#include "EdScriptedPrompt.h"
#include "EdTsTeamSetupMask.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoTestKit.h"
#include "GdEntity.h"
#include "GdPlayerKit.h"
#include "GdTarget.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "EdWindowActive.h"

namespace {

// A building or figure that belongs to a team by its number.
class TeamEntity : public CGdEntity {
public:
    // Registers itself with the id administration by raw pointer, while ownership stays with the
    // fixture's vector. Erasing it there is how the removal test makes the mask stop counting it.
    TeamEntity(uint32_t category, uint8_t team) : CGdEntity(category, 0), m_Team(team) {
        CGdIdAdministration::GetInstance().AddEntity(this);
    }
    int Trigger(uint32_t) override { return 0; }
    CGdTarget& FillTarget(CGdTarget& target) const override { return target; }
    // An entity is tied to a team by this number, not by a name or a setup. One entity can
    // therefore count for several setups that use the same number.
    uint8_t GetTeam() const override { return m_Team; }

private:
    uint8_t m_Team;
};

// A table of 45 colours: colour i is grey i.
SEdPlayerColours TeamSetupGreys() {
    // Multiplying by 0x010101 copies the index into the three low bytes, so colour 7 is 0x070707.
    // With 45 colours the index stays far below 256 and no byte carries into the next.
    return {[] { return 45; }, [](int i) { return uint32_t(i) * 0x010101u; }};
}

// Caption by which Errors() tells refusals from the other prompts in the record.
const QString kError = QStringLiteral("Error");

// Gives a test a map without setups or kits, a scripted prompt and a mask that is built but not
// yet shown. Helpers that add data go straight to the access object, past the mask; helpers that
// select or confirm work on the widgets as a user would.
class EdTsTeamSetupMaskTest : public ::testing::Test {
protected:
    // The empty map comes with setups and kits of its own; each test brings the ones it needs.
    EdTsTeamSetupMaskTest() {
        // Index 0 is removed until the list is empty, since the remaining setups move up after a
        // removal.
        CLogTeamSetupList& setups = map.logic->GetTeamSetups();
        while (setups.GetCount() > 0) setups.RemoveSetup(setups.GetSetup(0).GetName());
        // The pointers are gathered in a vector of our own first, so the deleting loop does not
        // walk a container that shrinks as kits go away. Tests that count kits or expect none rely
        // on this clean start.
        std::vector<CGdPlayerKit*> kits;
        CEdPlayerKitAccess::GetInstance().PlayerKitGetAll(kits);
        for (CGdPlayerKit* kit : kits) delete kit;
        // Both colour indexes the tests choose and colours they expect need a table of known
        // length behind the combo box.
        mask->SetPlayerColours(TeamSetupGreys());
        // Both entry dialogs are found by type among the mask's children. The mask owns them, so
        // these pointers are valid just as long as the mask lives.
        teamMask = mask->findChild<CEdTSTeamMask*>();
        playerMask = mask->findChild<CEdTsPlayerMask*>();
    }
    ~EdTsTeamSetupMaskTest() override {
        // Members die in reverse order of declaration, which would destroy the entities before the
        // mask. Resetting the mask first means it goes while the entities, the access object and
        // the map still exist.
        mask.reset();
        entities.clear();
    }

    CLogTypeBase* Logic() { return map.logic.get(); }
    // Looks a widget up by object name, at any depth below the parent. A miss is recorded with the
    // name and null is returned; a fatal assertion is not possible here, because gtest allows
    // those only in functions returning void.
    template <typename T>
    T* Child(QObject* parent, const char* name) const {
        T* child = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QTreeWidget* Tree() const { return Child<QTreeWidget>(mask.get(), "m_pView"); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(mask.get(), name); }
    QString Label(const char* name) const { return Child<QLabel>(mask.get(), name)->text(); }
    // The order is setup, team, player, fraction, type, kit. A comparison with QStringList(6)
    // therefore means that the six labels are blank.
    QStringList Details() const {
        return {Label("m_pSetup"),    Label("m_pTeam"), Label("m_pPlayer"),
                Label("m_pFraction"), Label("m_pType"), Label("m_pPlayerKit")};
    }

    // Writes past the mask, so the data added here does not count as a change made in the dialog
    // and leaves closing with nothing to push. Built-in teams come with the setup; the names given
    // are added after them.
    void AddSetup(const std::string& setup, std::initializer_list<const char*> teams = {}) {
        access.TeamSetupAdd(Logic(), setup);
        for (const char* team : teams) access.TeamAdd(Logic(), setup, team, 5);
    }
    // Fills in the fields the tests vary; the colour keeps whatever a freshly constructed player
    // has. The team must exist in the setup already.
    void AddPlayer(const std::string& setup, const std::string& team, const std::string& name,
                   int32_t type = CEdTsTeamSetupAccess::PLAYERTYPE_ANY, const std::string& kit = "None") {
        CLogTeamPlayer player;
        player.name = name;
        player.fraction = CEdTsTeamSetupAccess::FRACTION_ANY;
        player.playerType = type;
        player.playerKit = kit;
        access.PlayerAdd(Logic(), setup, team, player);
    }
    // Dereferences the lookup at once, so the name must exist. The reference points into the live
    // model; tests that undo something ask for it again afterwards instead of keeping it.
    CLogTeamSetup& Setup(const std::string& name) { return *access.TeamSetupGet(Logic(), name); }
    uint8_t Number(const std::string& setup, const std::string& team) {
        return access.TeamGet(Logic(), setup, team)->number;
    }
    // Reads the team's number at this moment. If the team is removed later, the entity keeps the
    // old number, a case the removal test uses.
    void Entity(uint32_t category, const std::string& setup, const std::string& team) {
        entities.push_back(std::make_unique<TeamEntity>(category, Number(setup, team)));
    }

    // The setups as "setup: team(player player) team …", the built-in teams left out.
    std::string Describe() {
        // Example: two setups give "ts_A: tm_Red(pl_One pl_Two) tm_Blue | ts_B: tm_Green". A team
        // without players has no brackets, and a setup without added teams ends at its colon, as
        // in "ts_A:".
        std::string text;
        // The three lists are reused from round to round, so the getters have to replace the
        // contents rather than append to them.
        CEdTsTeamSetupAccess::NameList setups, teams, players;
        // Setups come in the model's order, unlike the tree, which sorts by name. After ts_A is
        // renamed to ts_Z, it still stands before ts_B in this text.
        access.TeamSetupGetNames(Logic(), setups);
        for (const std::string& setup : setups) {
            text += (text.empty() ? "" : " | ") + setup + ":";
            access.TeamGetNames(Logic(), setup, teams);
            for (const std::string& team : teams) {
                if (team == "tm_Neutral" || team == "tm_Animal" || team == "tm_Creep") continue;
                text += " " + team;
                access.PlayerGetNames(Logic(), setup, team, players);
                if (players.empty()) continue;
                text += "(";
                for (size_t i = 0; i < players.size(); ++i) text += (i ? " " : "") + players[i];
                text += ")";
            }
        }
        return text;
    }

    // Makes the row of those names current; a missing row fails the test.
    void Select(const std::string& setup, const std::string& team = {}, const std::string& player = {}) {
        // Walks down one level per name and stops at the first empty one. A row's text stands in
        // the column of its depth, so the loop counter serves as both: "ts_B", "tm_Red" is matched
        // in column 0 of the top level, then in column 1 of that row's children.
        QTreeWidgetItem* row = nullptr;
        const std::string names[] = {setup, team, player};
        for (int column = 0; column < 3 && !names[column].empty(); ++column) {
            QTreeWidgetItem* found = nullptr;
            const int count = row ? row->childCount() : Tree()->topLevelItemCount();
            for (int i = 0; i < count && !found; ++i) {
                QTreeWidgetItem* item = row ? row->child(i) : Tree()->topLevelItem(i);
                if (item->text(column) == QString::fromStdString(names[column])) found = item;
            }
            // A fatal assertion leaves this helper but not the test that called it, so the test
            // goes on with the previously current row. The streamed name tells which level was
            // missing.
            ASSERT_NE(found, nullptr) << names[column];
            row = found;
        }
        // Changing the current item is what makes the mask update its labels and buttons; the
        // tests do not trigger that separately.
        Tree()->setCurrentItem(row);
    }
    // The combo box counts from 0 while stored colours count from 1: index 8 is saved as colour 9.
    // Leaving the index out picks colour 1, so confirming an edit under the same name can still
    // change the team's colour.
    void ConfirmTeam(const char* name, int colourIndex = 0) {
        ASSERT_TRUE(teamMask->isVisible());
        Child<QLineEdit>(teamMask, "m_pName")->setText(QString::fromLatin1(name));
        Child<QComboBox>(teamMask, "m_pComboColor")->setCurrentIndex(colourIndex);
        Child<QPushButton>(teamMask, "m_pOK")->click();
    }
    // Changes the name alone; the other fields go back as the dialog had filled them when it
    // opened.
    void ConfirmPlayer(const char* name) {
        ASSERT_TRUE(playerMask->isVisible());
        Child<QLineEdit>(playerMask, "m_pName")->setText(QString::fromLatin1(name));
        Child<QPushButton>(playerMask, "m_pOK")->click();
    }
    // Collects from the whole record, which grows until prompt.Clear() is called. Questions and
    // name prompts have other captions and are passed over.
    QStringList Errors() const {
        QStringList texts;
        for (const CEdScriptedPrompt::SRecord& record : prompt.Records())
            if (record.caption == kError) texts << record.text;
        return texts;
    }
    // Closing pushes the entry when something changed.
    bool ClosingPushes() {
        // True means that exactly one entry was added. The mask is closed afterwards, so a test
        // has to show it again before going on.
        const size_t before = CEdUndoRedoManager::GetInstance().GetCount();
        mask->close();
        return CEdUndoRedoManager::GetInstance().GetCount() == before + 1;
    }

    // Members are built in the order they are declared, and widgets need an application object, so
    // this comes before the mask.
    QApplication& app = EdFormApplication();
    EdUndoRedoMapFixture map;
    CEdScriptedPrompt prompt;
    CEdTsTeamSetupAccess access;
    // The initializer uses both the access object and the map's logic, so those two must stay
    // declared above it.
    std::unique_ptr<CEdTsTeamSetupMask> mask =
        std::make_unique<CEdTsTeamSetupMask>(nullptr, &access, Logic());
    CEdTSTeamMask* teamMask = nullptr;
    CEdTsPlayerMask* playerMask = nullptr;
    // Owns the registered entities in the order they were added; the removal test erases one by
    // its position.
    std::vector<std::unique_ptr<TeamEntity>> entities;
};

// Builds the bare base form without the fixture's mask, so what is checked here is the generated
// layout and the default slots, not the behaviour the derived mask adds.
TEST_F(EdTsTeamSetupMaskTest, TheFormKeepsItsSlotsInOrderAndItsDefaultsOnlyWarn) {
    CEdTSTeamSetupMaskBase form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Teamsetup"));
    EXPECT_EQ(form.minimumSize(), QSize(550, 425));
    // The upper limit is the form's own size, raised to the minimum in either dimension where it
    // would be smaller.
    EXPECT_EQ(form.maximumSize(), form.size().expandedTo(QSize(550, 425)));
    const QMetaObject& meta = *form.metaObject();
    QStringList names;
    // Starting at methodOffset leaves out the slots inherited from Qt's classes. The list keeps
    // the order of declaration, so moving a slot in the form fails the comparison as much as
    // renaming one.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            names << QString::fromLatin1(meta.method(i).name());
    EXPECT_EQ(names, EdTexts({"OnCreateTeamSetupPvP", "languageChange", "OnCreatePlayer", "OnCreateTeam",
                              "OnCreateTeamSetupSinglePlayer", "OnEdit", "OnClose", "OnViewPress", "OnInsert",
                              "OnPlayerCreated", "OnTeamSetupCreated", "OnTeamCreated", "OnRemove",
                              "OnSelectionChanged", "OnItemDoubleClicked", "OnEditAggroTable",
                              "OnCreateTeamSetupCoop"}));
    // Captures the text the default slots print, so that the test can compare it;
    // OnTeamSetupCreated additionally has to answer false when nothing implements it.
    CEdWarningCatcher warnings;
    EXPECT_FALSE(form.OnTeamSetupCreated(QStringLiteral("ts_A")));
    form.OnRemove();
    EXPECT_EQ(warnings.Take(),
              EdTexts({"CEdTSTeamSetupMaskBase::OnTeamSetupCreated(QString): Not implemented yet",
                       "CEdTSTeamSetupMaskBase::OnRemove(): Not implemented yet"}));
    QTreeWidget* tree = form.findChild<QTreeWidget*>(QStringLiteral("m_pView"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->headerItem()->text(2), QStringLiteral("Player"));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("m_pRemove"))->text(),
              QStringLiteral("&Remove Selection"));
}

// The setups are added in the order ts_B, ts_A so that the sorting of the tree is visible, and
// ts_B alone gets a team with a player so that three levels can be checked.
TEST_F(EdTsTeamSetupMaskTest, TheTreeShowsOneNamePerRowAndTheDetailsFollowTheRow) {
    AddSetup("ts_B", {"tm_Red"});
    AddSetup("ts_A");
    AddPlayer("ts_B", "tm_Red", "pl_One", CEdTsTeamSetupAccess::PLAYERTYPE_HUMAN);
    mask->SetVisible(true);
    EXPECT_TRUE(mask->isVisible());
    EXPECT_TRUE(mask->isModal());
    // Opening makes no row current, so there is no setup a team could go into and no team a player
    // could go into.
    EXPECT_FALSE(Button("m_pCreateTeam")->isEnabled());
    EXPECT_FALSE(Button("m_pCreatePlayer")->isEnabled());
    EXPECT_EQ(Details(), QStringList(6));

    // Sorted by setup name; every row one text in its own column; teams and players shown open.
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("ts_A"));
    QTreeWidgetItem* setup = Tree()->topLevelItem(1);
    // Three built-in teams come first and tm_Red, added later, is fourth, hence child index 3
    // below.
    ASSERT_EQ(setup->childCount(), 4);
    QTreeWidgetItem* red = setup->child(3);
    EXPECT_EQ(QStringList({setup->text(0), setup->text(1), setup->text(2)}), EdTexts({"ts_B", "", ""}));
    EXPECT_EQ(QStringList({red->text(0), red->text(1), red->text(2)}), EdTexts({"", "tm_Red", ""}));
    ASSERT_EQ(red->childCount(), 1);
    EXPECT_EQ(red->child(0)->text(2), QStringLiteral("pl_One"));
    EXPECT_TRUE(setup->isExpanded());
    EXPECT_TRUE(red->isExpanded());

    // A setup row is enough to create a team, but creating a player needs a team, given either by
    // a team row or by the parent of a player row. The details fill from the left as the row gets
    // deeper.
    const struct {
        std::vector<std::string> row;
        bool team, player;
        QStringList details;
    } rows[] = {
        {{"ts_B"}, true, false, EdTexts({"ts_B", "", "", "", "", ""})},
        {{"ts_B", "tm_Red"}, true, true, EdTexts({"ts_B", "tm_Red", "", "", "", ""})},
        {{"ts_B", "tm_Red", "pl_One"},
         true,
         true,
         EdTexts({"ts_B", "tm_Red", "pl_One", "Any", "Human", "None"})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row.back());
        // Levels a row does not name are passed as empty strings, at which Select stops.
        Select(row.row[0], row.row.size() > 1 ? row.row[1] : "", row.row.size() > 2 ? row.row[2] : "");
        EXPECT_EQ(Button("m_pCreateTeam")->isEnabled(), row.team);
        EXPECT_EQ(Button("m_pCreatePlayer")->isEnabled(), row.player);
        EXPECT_EQ(Details(), row.details);
    }
}

// Takes the three ways to start an edit, double click, Space and the edit button, and checks that
// the edit mode is set while a dialog is open and goes back to create when it is cancelled.
TEST_F(EdTsTeamSetupMaskTest, DoubleClickAndSpaceOpenTheEntryDialogsButBuiltInTeamsOnlyToggle) {
    AddSetup("ts_A", {"tm_Red"});
    // Colour 7 must show up as combo index 6 further down, because the combo box starts at 0.
    Setup("ts_A").TeamGet("tm_Red").colour = 7;
    AddPlayer("ts_A", "tm_Red", "pl_One", CEdTsTeamSetupAccess::PLAYERTYPE_COMPUTER);
    mask->SetVisible(true);
    QTreeWidgetItem* setup = Tree()->topLevelItem(0);

    Select("ts_A", "tm_Neutral");
    QTreeWidgetItem* neutral = Tree()->currentItem();
    const bool open = neutral->isExpanded();
    // The signal is emitted directly instead of sending mouse events, so the tree's own
    // double-click handling does not run and the change in expansion has to come from the mask.
    emit Tree()->itemDoubleClicked(neutral, 1);
    EXPECT_NE(neutral->isExpanded(), open);
    EXPECT_FALSE(teamMask->isVisible());
    EXPECT_EQ(mask->GetEditMode(), CEdTsEditModeOwner::kEditModeCreate);

    Select("ts_A", "tm_Red");
    QTreeWidgetItem* red = Tree()->currentItem();
    ASSERT_TRUE(red->isExpanded());
    // For a team that can be edited, the same signal both folds the row and opens the dialog.
    emit Tree()->itemDoubleClicked(red, 1);
    EXPECT_FALSE(red->isExpanded());
    ASSERT_TRUE(teamMask->isVisible());
    EXPECT_EQ(mask->GetEditMode(), CEdTsTeamSetupMask::kEditTeam);
    EXPECT_EQ(Child<QLineEdit>(teamMask, "m_pName")->text(), QStringLiteral("tm_Red"));
    EXPECT_EQ(Child<QComboBox>(teamMask, "m_pComboColor")->currentIndex(), 6);
    Child<QPushButton>(teamMask, "m_pCancel")->click();
    EXPECT_EQ(mask->GetEditMode(), CEdTsEditModeOwner::kEditModeCreate);

    // The player is reached through the team's item rather than by name; the row now current
    // decides that Space opens the player dialog and not the team dialog.
    Tree()->setCurrentItem(red->child(0));
    QTest::keyClick(Tree(), Qt::Key_Space);
    ASSERT_TRUE(playerMask->isVisible());
    EXPECT_EQ(mask->GetEditMode(), CEdTsTeamSetupMask::kEditPlayer);
    EXPECT_EQ(Child<QLineEdit>(playerMask, "m_pName")->text(), QStringLiteral("pl_One"));
    EXPECT_EQ(Child<QComboBox>(playerMask, "m_pPlayerTypeCombo")->currentText(), QStringLiteral("Computer"));
    QTest::keyClick(playerMask, Qt::Key_Escape);

    // A setup row asks for its new name; a cancelled prompt leaves create mode.
    Tree()->setCurrentItem(setup);
    // The second argument marks the queued answer as cancelled. It has to be queued before the
    // click, since the prompt is raised while the click is being handled.
    prompt.PushText(QString(), false);
    Button("m_pEdit")->click();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Edit Team Setup"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Enter New Team Setup Name:"));
    EXPECT_EQ(mask->GetEditMode(), CEdTsEditModeOwner::kEditModeCreate);
    EXPECT_EQ(Describe(), "ts_A: tm_Red(pl_One)");
}

// Follows the undo entry through three openings: one closed after two changes, one hidden without
// closing, and one closed with Escape.
TEST_F(EdTsTeamSetupMaskTest, ClosingPushesOneEntryFromBeforeTheFirstChangeAndShowingAgainDropsIt) {
    AddSetup("ts_A", {"tm_Red"});
    mask->SetVisible(true);
    Select("ts_A", "tm_Red");
    Button("m_pCreatePlayer")->click();
    ConfirmPlayer("pl_One");
    Button("m_pCreatePlayer")->click();
    ConfirmPlayer("pl_Two");
    EXPECT_EQ(Describe(), "ts_A: tm_Red(pl_One pl_Two)");
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    // Two players were added, yet one entry is expected, and undoing it once takes both away. The
    // state must have been stored before the first change and left alone at the second.
    ASSERT_TRUE(ClosingPushes());
    EXPECT_EQ(undo.GetUndoEntry()->GetLabel(), "Undo team setup modifications");
    undo.Undo();
    EXPECT_EQ(Describe(), "ts_A: tm_Red");
    undo.Redo();
    EXPECT_EQ(Describe(), "ts_A: tm_Red(pl_One pl_Two)");

    // Shown again without a close: the first opening's entry is dropped, the second one's pushed.
    const size_t count = undo.GetCount();
    mask->SetVisible(true);
    Select("ts_A", "tm_Red", "pl_One");
    Button("m_pRemove")->click();
    // Hiding is not closing: nothing is pushed, although pl_One was removed in this opening.
    mask->SetVisible(false);
    EXPECT_TRUE(mask->isHidden());
    mask->SetVisible(true);
    Select("ts_A", "tm_Red", "pl_Two");
    // Delete inside an entry dialog stays there.
    Button("m_pCreatePlayer")->click();
    // Keyboard shortcuts need an active window, so the test waits for activation before it sends
    // the key; otherwise the key could do nothing for the wrong reason.
    playerMask->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(playerMask, kEdWindowActiveMs));
    QTest::keyClick(Child<QComboBox>(playerMask, "m_pPlayerKitCombo"), Qt::Key_Delete);
    // The shortcut's click comes with a delay, so the text is compared only after a pause long
    // enough for a stray removal to show.
    QTest::qWait(200);
    EXPECT_EQ(Describe(), "ts_A: tm_Red(pl_Two)");
    QTest::keyClick(playerMask, Qt::Key_Escape);
    mask->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mask.get(), kEdWindowActiveMs));
    // The button's shortcut clicks it after its animation.
    QTest::keyClick(Tree(), Qt::Key_Delete);
    // Polls instead of comparing once, because the removal happens some time after the key press.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Describe() == "ts_A: tm_Red"; }));
    // Escape closes like the close button.
    QTest::keyClick(mask.get(), Qt::Key_Escape);
    EXPECT_TRUE(mask->isHidden());
    ASSERT_EQ(undo.GetCount(), count + 1);
    // The undo brings back pl_Two but not pl_One. The entry dates from the later opening, and
    // pl_One was already gone by then.
    undo.Undo();
    EXPECT_EQ(Describe(), "ts_A: tm_Red(pl_Two)");

    // An opening without changes pushes nothing.
    mask->SetVisible(true);
    EXPECT_FALSE(ClosingPushes());
}

// Runs a table of create and rename actions against the same starting data and checks, for each,
// the error shown, the resulting model, the edit mode and whether closing pushes an entry.
TEST_F(EdTsTeamSetupMaskTest, NamingRules) {
    // Each row starts from ts_A (tm_Red with pl_One and pl_Two, tm_Blue) and ts_B (tm_Green).
    enum EAction { NewSetup, RenameSetup, EditTeam, NewTeam, EditPlayer, NewPlayer };
    // An empty row selects nothing and an empty result means the starting text is expected. A name
    // clashes within its own parent only: tm_Green may exist in both setups and pl_One in two
    // teams, but tm_Creep is refused as a new team because the setup has it built in, even though
    // Describe() does not print it.
    const struct {
        EAction action;
        std::vector<std::string> row;
        const char* input;
        const char* error;  // null: accepted
        std::string result;
    } cases[] = {
        {NewSetup, {"ts_A"}, "ts_B", "Setup Name already in list!", ""},
        {NewSetup, {}, "ts_C", nullptr, "ts_A: tm_Red(pl_One pl_Two) tm_Blue | ts_B: tm_Green | ts_C:"},
        {RenameSetup, {"ts_A"}, "ts_B", "Setup Name already in list!", ""},
        {RenameSetup, {"ts_A"}, "ts_A", nullptr, ""},
        {RenameSetup, {"ts_A"}, "ts_Z", nullptr, "ts_Z: tm_Red(pl_One pl_Two) tm_Blue | ts_B: tm_Green"},
        {EditTeam, {"ts_A", "tm_Red"}, "tm_Blue", "Team Name already exists in this Setup!", ""},
        {EditTeam,
         {"ts_A", "tm_Red"},
         "tm_Green",
         nullptr,
         "ts_A: tm_Green(pl_One pl_Two) tm_Blue | ts_B: tm_Green"},
        {EditTeam, {"ts_A", "tm_Red"}, "tm_Red", nullptr, ""},
        {NewTeam, {"ts_A", "tm_Red", "pl_One"}, "tm_Blue", "Team Name already exists in this Setup!", ""},
        {NewTeam, {"ts_A", "tm_Red", "pl_One"}, "tm_Creep", "Team Name already exists in this Setup!", ""},
        {NewTeam, {"ts_B"}, "tm_Red", nullptr, "ts_A: tm_Red(pl_One pl_Two) tm_Blue | ts_B: tm_Green tm_Red"},
        {NewTeam, {"ts_B"}, "", nullptr, ""},
        {EditPlayer, {"ts_A", "tm_Red", "pl_One"}, "pl_Two", "Player name already exists in this Team!", ""},
        {EditPlayer, {"ts_A", "tm_Red", "pl_One"}, "pl_One", nullptr, ""},
        {EditPlayer,
         {"ts_A", "tm_Red", "pl_One"},
         "pl_New",
         nullptr,
         "ts_A: tm_Red(pl_New pl_Two) tm_Blue | ts_B: tm_Green"},
        {NewPlayer, {"ts_A", "tm_Red"}, "pl_One", "Player name already exists in this Team!", ""},
        {NewPlayer,
         {"ts_A", "tm_Blue"},
         "pl_One",
         nullptr,
         "ts_A: tm_Red(pl_One pl_Two) tm_Blue(pl_One) | ts_B: tm_Green"},
    };
    const std::string unchanged = "ts_A: tm_Red(pl_One pl_Two) tm_Blue | ts_B: tm_Green";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " " + c.input);
        // Accepted cases alter the data, so the mask is hidden, the setups are rebuilt and the
        // mask is shown again, which gives the tree rows that match the new data.
        mask->SetVisible(false);
        CLogTeamSetupList& setups = map.logic->GetTeamSetups();
        while (setups.GetCount() > 0) setups.RemoveSetup(setups.GetSetup(0).GetName());
        AddSetup("ts_A", {"tm_Red", "tm_Blue"});
        AddSetup("ts_B", {"tm_Green"});
        AddPlayer("ts_A", "tm_Red", "pl_One");
        AddPlayer("ts_A", "tm_Red", "pl_Two");
        // Drops the prompts of the previous case, which Errors() would otherwise report again.
        prompt.Clear();
        mask->SetVisible(true);
        if (!c.row.empty())
            Select(c.row[0], c.row.size() > 1 ? c.row[1] : "", c.row.size() > 2 ? c.row[2] : "");
        switch (c.action) {
            case NewSetup:
                // Calls the slot with the name directly, so no prompt needs an answer here.
                mask->OnTeamSetupCreated(QString::fromLatin1(c.input));
                break;
            case RenameSetup:
                // The rename asks for its name inside OnEdit, so the reply must be waiting
                // beforehand. The team and player edits below work the other way round: their
                // dialogs stay open after OnEdit and are then confirmed.
                prompt.PushText(QString::fromLatin1(c.input));
                mask->OnEdit();
                break;
            case EditTeam:
            case EditPlayer:
                mask->OnEdit();
                (c.action == EditTeam ? ConfirmTeam(c.input) : ConfirmPlayer(c.input));
                break;
            case NewTeam:
                Button("m_pCreateTeam")->click();
                ConfirmTeam(c.input);
                break;
            case NewPlayer:
                Button("m_pCreatePlayer")->click();
                ConfirmPlayer(c.input);
                break;
        }
        // Compares the full list, so an accepted case fails on any error at all and a refused one
        // on a second message.
        EXPECT_EQ(Errors(), c.error ? QStringList{QString::fromLatin1(c.error)} : QStringList{});
        if (c.error) {
            EXPECT_EQ(prompt.Last().boxKind, CEdPrompt::EBoxKind::Warning);
            EXPECT_EQ(prompt.Last().parent, nullptr);
            EXPECT_EQ(prompt.Last().buttons, EdTexts({"OK"}));
        }
        // Holds for refusals too: an edit that was turned down must not leave the mask in an edit
        // mode, or the next creation would be taken for an edit.
        EXPECT_EQ(mask->GetEditMode(), CEdTsEditModeOwner::kEditModeCreate);
        EXPECT_EQ(Describe(), c.result.empty() ? unchanged : c.result);
        // A refusal stores no undo state; an accepted change does, even when it changes nothing visible.
        EXPECT_EQ(ClosingPushes(), c.error == nullptr && std::string(c.input) != "");
    }
}

// Compares a newly created team with an edited one: both must carry the chosen colour into the
// relations and send one signal, while player changes send none.
TEST_F(EdTsTeamSetupMaskTest, ANewTeamIsNeutralWithNeutralAndAnimalsAndAnnouncedLikeAnEditedOne) {
    AddSetup("ts_A", {"tm_Red"});
    AddPlayer("ts_A", "tm_Red", "pl_One");
    mask->SetVisible(true);
    QSignalSpy changes(mask.get(), &CEdTsTeamSetupMask::Sig_GameDataChanged);
    Select("ts_A");
    Button("m_pCreateTeam")->click();
    ConfirmTeam("tm_Blue", 8);
    ASSERT_EQ(changes.count(), 1);
    // This reference and the one to the relations are kept across the edit below, so they see the
    // live values; nothing is undone in this test.
    const CLogTeamSetup& setup = Setup("ts_A");
    const uint8_t blue = Number("ts_A", "tm_Blue");
    const CGdTeamManager& relations = setup.GetRelations();
    // Relations are held per direction, so each pair is read both ways. Zero is neutral and a
    // negative value is hostile.
    for (uint8_t builtIn : {1, 2}) {
        EXPECT_EQ(relations.GetRelation(builtIn, blue), 0) << int(builtIn);
        EXPECT_EQ(relations.GetRelation(blue, builtIn), 0) << int(builtIn);
    }
    // The creeps and the other teams stay as the setup made them: hostile.
    EXPECT_LT(relations.GetRelation(3, blue), 0);
    EXPECT_LT(relations.GetRelation(blue, 3), 0);
    EXPECT_LT(relations.GetRelation(Number("ts_A", "tm_Red"), blue), 0);
    // The colour is kept in two places, in the relations' record of the team and in the team
    // itself. Index 8 has to arrive as 9 in both.
    EXPECT_EQ(relations.FindTeam("tm_Blue").color, 9);
    EXPECT_EQ(access.TeamGet(Logic(), "ts_A", "tm_Blue")->colour, 9);

    Select("ts_A", "tm_Red");
    mask->OnEdit();
    ConfirmTeam("tm_Rose", 2);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(relations.FindTeam("tm_Rose").color, 3);
    // The team's player is still there after the rename, so the edit changes the team in place
    // instead of replacing it.
    EXPECT_EQ(Describe(), "ts_A: tm_Rose(pl_One) tm_Blue");
    // The edited row stays current.
    EXPECT_EQ(Label("m_pTeam"), QStringLiteral("tm_Rose"));

    // After a refused player edit the next confirmation creates.
    Select("ts_A", "tm_Rose", "pl_One");
    // The clashing name is added through the access object while the mask is open, so the check
    // has to look at the setup as it is stored now.
    AddPlayer("ts_A", "tm_Rose", "pl_Two");
    mask->OnEdit();
    ConfirmPlayer("pl_Two");
    EXPECT_EQ(Errors(), EdTexts({"Player name already exists in this Team!"}));
    // If the refused edit were still active, this confirmation would rename pl_One to pl_Three;
    // the expected text has all three players.
    Button("m_pCreatePlayer")->click();
    ConfirmPlayer("pl_Three");
    EXPECT_EQ(Describe(), "ts_A: tm_Rose(pl_One pl_Two pl_Three) tm_Blue");
    EXPECT_EQ(changes.count(), 2);
}

// The question depends on entities, not on players: tm_Red goes silently although it has a player,
// while tm_Blue needs an answer because a figure carries its number.
TEST_F(EdTsTeamSetupMaskTest, RemovalAsksOnlyForTeamsThatEntitiesBelongTo) {
    AddSetup("ts_A", {"tm_Red", "tm_Blue"});
    AddSetup("ts_B", {"tm_Red"});
    AddPlayer("ts_A", "tm_Red", "pl_One");
    Entity(CGdEntity::CATEGORY_FIGURE, "ts_A", "tm_Blue");
    Entity(CGdEntity::CATEGORY_BUILDING, "ts_B", "tm_Neutral");
    // Players and kits belong to no team; nor does a number the setup does not have.
    Entity(CGdEntity::CATEGORY_OBJECT, "ts_A", "tm_Red");
    // Built directly because Number() could not look up a team that does not exist.
    entities.push_back(std::make_unique<TeamEntity>(CGdEntity::CATEGORY_FIGURE, 200));
    mask->SetVisible(true);
    QSignalSpy changes(mask.get(), &CEdTsTeamSetupMask::Sig_GameDataChanged);
    const QString teamQuestion = QStringLiteral("That team is assigned entities.\nReally delete the team?");
    const QString setupQuestion = QStringLiteral(
        "That TeamSetup has a team that has assigned entities.\nReally delete the Team Setup?");

    // The built-in teams stay, without a question.
    Select("ts_A", "tm_Creep");
    Button("m_pRemove")->click();
    EXPECT_TRUE(prompt.Records().empty());
    // A player goes without a question or a signal.
    Select("ts_A", "tm_Red", "pl_One");
    Button("m_pRemove")->click();
    EXPECT_TRUE(prompt.Records().empty());
    EXPECT_EQ(changes.count(), 0);
    // A team that no entity belongs to goes at once, announced.
    Select("ts_A", "tm_Red");
    Button("m_pRemove")->click();
    EXPECT_TRUE(prompt.Records().empty());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(Describe(), "ts_A: tm_Blue | ts_B: tm_Red");

    // A team a figure belongs to: Escape keeps it, Yes removes it.
    Select("ts_A", "tm_Blue");
    // Escape has to count as No, so the escape button is expected to be index 1, the same as the
    // default button.
    prompt.PushEscape();
    Button("m_pRemove")->click();
    ASSERT_EQ(prompt.Records().size(), 1u);
    const CEdScriptedPrompt::SRecord question = prompt.Last();
    EXPECT_EQ(question.caption, QStringLiteral("Confirm"));
    EXPECT_EQ(question.text, teamQuestion);
    EXPECT_EQ(question.buttons, EdTexts({"Yes", "No"}));
    EXPECT_EQ(question.defaultButton, 1);
    EXPECT_EQ(question.escapeButton, 1);
    EXPECT_EQ(question.parent, nullptr);
    EXPECT_EQ(Describe(), "ts_A: tm_Blue | ts_B: tm_Red");
    // Button 0 is Yes; the same click that was turned down before now removes the team and sends
    // the second signal.
    prompt.PushButton(0);
    Button("m_pRemove")->click();
    EXPECT_EQ(Describe(), "ts_A: | ts_B: tm_Red");
    EXPECT_EQ(changes.count(), 2);

    // A setup whose neutral team owns a building asks the setup question.
    Select("ts_B");
    // Accepting the default must be harmless for a setup as well: the question appears and ts_B
    // stays.
    prompt.PushDefault();
    Button("m_pRemove")->click();
    EXPECT_EQ(prompt.Last().text, setupQuestion);
    EXPECT_EQ(Describe(), "ts_A: | ts_B: tm_Red");
    prompt.PushButton(0);
    Button("m_pRemove")->click();
    EXPECT_EQ(Describe(), "ts_A:");
    // Removing the setup leaves no row current, so the labels are blank and the creating buttons
    // are off, as after opening.
    EXPECT_EQ(Details(), QStringList(6));
    EXPECT_FALSE(Button("m_pCreateTeam")->isEnabled());
    // The building's number is every setup's neutral team; without it, ts_A's figure keeps a number that no
    // team of ts_A has now: nothing to ask.
    prompt.Clear();
    // Position 1 is the neutral building, added second. The order of the Entity() calls above has
    // to stay in step with this index.
    entities.erase(entities.begin() + 1);
    Select("ts_A");
    Button("m_pRemove")->click();
    EXPECT_TRUE(prompt.Records().empty());
    EXPECT_EQ(Describe(), "");
    // Still two from the two teams: removing a whole setup sends no signal, even though its teams
    // go with it.
    EXPECT_EQ(changes.count(), 2);
    // Nothing current: nothing happens.
    Button("m_pRemove")->click();
    mask->OnEdit();
    EXPECT_TRUE(prompt.Records().empty());
}

// Enters the same value twice, first rejecting and then accepting the dialog, so the difference in
// the stored relation comes from the answer alone.
TEST_F(EdTsTeamSetupMaskTest, TheAggressionTableWritesOnlyOnSave) {
    AddSetup("ts_A", {"tm_Red"});
    mask->SetVisible(true);
    // No setup shown: nothing opens.
    Button("m_pEditAggroTable")->click();
    EXPECT_TRUE(prompt.Records().empty());
    Select("ts_A", "tm_Red");
    const uint8_t red = Number("ts_A", "tm_Red");
    // Builds the action that the scripted prompt runs on the open dialog. Row 3 is tm_Red, after
    // the three built-in teams, and column 0 is team 1, so the cell stands for the relation of
    // tm_Red towards team 1.
    auto enter = [](const char* text) {
        return [text](QDialog& dialog) {
            dialog.findChild<QTableWidget*>(QStringLiteral("m_pTeamAggroTable"))
                ->item(3, 0)
                ->setText(QString::fromLatin1(text));
        };
    };
    prompt.PushDialog(QDialog::Rejected, enter("1"));
    Button("m_pEditAggroTable")->click();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("Edit TeamAggro"));
    EXPECT_LT(Setup("ts_A").GetRelations().GetRelation(red, 1), 0);
    // The rejected dialog must not have stored an undo state either. This call closes the mask, so
    // it is shown again below.
    EXPECT_FALSE(ClosingPushes());

    mask->SetVisible(true);
    Select("ts_A");
    prompt.PushDialog(QDialog::Accepted, enter("1"));
    Button("m_pEditAggroTable")->click();
    // The text "1" is stored as the number 1, a value that differs from the hostile starting one.
    EXPECT_EQ(Setup("ts_A").GetRelations().GetRelation(red, 1), 1);
    ASSERT_TRUE(ClosingPushes());
    CEdUndoRedoManager::GetInstance().Undo();
    EXPECT_LT(Setup("ts_A").GetRelations().GetRelation(red, 1), 0);
}

// Three kits are created so that the choice can be told apart: the first two are handed out in
// order and pk_Third is left over.
TEST_F(EdTsTeamSetupMaskTest, TheSinglePlayerSetupGivesTheFirstKitToTheHumanAndTheSecondToTheComputer) {
    CEdPlayerKitAccess& kits = CEdPlayerKitAccess::GetInstance();
    kits.PlayerKitCreate("pk_First");
    kits.PlayerKitCreate("pk_Second");
    kits.PlayerKitCreate("pk_Third");
    mask->SetVisible(true);
    prompt.PushText(QStringLiteral("ts_Single"));
    Button("m_pCreateTeamSetup_Single")->click();
    EXPECT_EQ(prompt.Last().caption, QStringLiteral("New Team Setup"));
    EXPECT_EQ(prompt.Last().text, QStringLiteral("Enter TeamSetup Name:"));
    EXPECT_EQ(prompt.Last().defaultText, QString());
    EXPECT_EQ(Describe(), "ts_Single: tm_Team 1(pl_Human) tm_Team 2(pl_Player 2)");
    // The generated setup becomes the current row without a selection by the test.
    EXPECT_EQ(Label("m_pSetup"), QStringLiteral("ts_Single"));

    CLogTeamPlayer human, computer;
    ASSERT_TRUE(access.PlayerGet(Logic(), "ts_Single", "tm_Team 1", "pl_Human", human));
    ASSERT_TRUE(access.PlayerGet(Logic(), "ts_Single", "tm_Team 2", "pl_Player 2", computer));
    // Compares four fields in one go, in the order fraction, type, colour, kit; a failure prints
    // both tuples.
    EXPECT_EQ(std::tie(human.fraction, human.playerType, human.colour, human.playerKit),
              std::make_tuple(4, 3, uint8_t(1), std::string("pk_First")));
    EXPECT_EQ(std::tie(computer.fraction, computer.playerType, computer.colour, computer.playerKit),
              std::make_tuple(4, 2, uint8_t(2), std::string("pk_Second")));
    EXPECT_EQ(access.TeamGet(Logic(), "ts_Single", "tm_Team 1")->colour, 1);
    EXPECT_EQ(access.TeamGet(Logic(), "ts_Single", "tm_Team 2")->colour, 2);

    // Neutral with teams 1 and 2 both ways; with the creeps only the computer's team.
    const CGdTeamManager& relations = Setup("ts_Single").GetRelations();
    const uint8_t t1 = Number("ts_Single", "tm_Team 1");
    const uint8_t t2 = Number("ts_Single", "tm_Team 2");
    // Covers eight values: two teams, two built-in numbers and both directions.
    for (uint8_t team : {t1, t2})
        for (uint8_t builtIn : {1, 2}) {
            EXPECT_EQ(relations.GetRelation(team, builtIn), 0);
            EXPECT_EQ(relations.GetRelation(builtIn, team), 0);
        }
    EXPECT_EQ(relations.GetRelation(t2, 3), 0);
    EXPECT_EQ(relations.GetRelation(3, t2), 0);
    EXPECT_LT(relations.GetRelation(t1, 3), 0);
    EXPECT_LT(relations.GetRelation(3, t1), 0);
    EXPECT_LT(relations.GetRelation(t1, t2), 0);

    // One undo entry takes the whole generation back.
    ASSERT_TRUE(ClosingPushes());
    // Setup, teams, players and relations came from one click, and a single undo must leave no
    // part of them behind.
    CEdUndoRedoManager::GetInstance().Undo();
    EXPECT_EQ(Describe(), "");
}

// Starts without kits. The first two generators then make teams with no players, while coop
// creates four kits by itself.
TEST_F(EdTsTeamSetupMaskTest, WithoutKitsTheGeneratorsMakeEmptyTeamsAndCoopMakesItsKits) {
    mask->SetVisible(true);
    prompt.PushText(QStringLiteral("ts_Single"));
    Button("m_pCreateTeamSetup_Single")->click();
    prompt.PushText(QStringLiteral("ts_Versus"));
    Button("m_pCreateTeamSetup_PvP")->click();
    EXPECT_EQ(Describe(), "ts_Single: tm_Team 1 tm_Team 2 | ts_Versus: tm_Team 1 tm_Team 2");
    const CGdTeamManager& versus = Setup("ts_Versus").GetRelations();
    const uint8_t t2 = Number("ts_Versus", "tm_Team 2");
    EXPECT_EQ(versus.GetRelation(1, t2), 0);
    EXPECT_EQ(versus.GetRelation(t2, 2), 0);
    // Here the second team is hostile to team 3, whereas the single player setup makes it neutral;
    // the two generators differ in this relation.
    EXPECT_LT(versus.GetRelation(t2, 3), 0);

    // Attached after the first two generators have run, so the counts below concern coop alone.
    QSignalSpy changes(mask.get(), &CEdTsTeamSetupMask::Sig_GameDataChanged);
    prompt.PushText(QStringLiteral("ts_Coop"));
    Button("m_pCreateTeamSetup_Coop")->click();
    std::vector<std::string> names;
    CEdPlayerKitAccess::GetInstance().PlayerKitGetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"pk_Human01", "pk_Human02", "pk_Human03", "pk_Enemy"}));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(Describe(),
              "ts_Single: tm_Team 1 tm_Team 2 | ts_Versus: tm_Team 1 tm_Team 2 | "
              "ts_Coop: tm_Human(pl_Human02 pl_Human03) tm_Enemy");
    CLogTeamPlayer third;
    ASSERT_TRUE(access.PlayerGet(Logic(), "ts_Coop", "tm_Human", "pl_Human03", third));
    EXPECT_EQ(std::tie(third.fraction, third.playerType, third.colour, third.playerKit),
              std::make_tuple(4, 1, uint8_t(3), std::string("pk_Human03")));
    EXPECT_EQ(access.TeamGet(Logic(), "ts_Coop", "tm_Enemy")->colour, 4);
    const CGdTeamManager& coop = Setup("ts_Coop").GetRelations();
    // The relations and the setup must know the team under the same number, or relations set by
    // number would land on another team.
    EXPECT_EQ(coop.FindTeam("tm_Enemy").id, Number("ts_Coop", "tm_Enemy"));
    EXPECT_EQ(coop.GetRelation(Number("ts_Coop", "tm_Enemy"), 2), 0);

    // A second coop setup finds the kits and fills both teams with them.
    prompt.PushText(QStringLiteral("ts_Coop2"));
    Button("m_pCreateTeamSetup_Coop")->click();
    CEdPlayerKitAccess::GetInstance().PlayerKitGetNames(names);
    // The names are still four, so the second run reuses the kits instead of making more, and the
    // signal count below stays at one.
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(changes.count(), 1);
    CLogTeamPlayer enemy;
    ASSERT_TRUE(access.PlayerGet(Logic(), "ts_Coop2", "tm_Enemy", "pl_Enemy", enemy));
    EXPECT_EQ(std::tie(enemy.fraction, enemy.playerType, enemy.colour, enemy.playerKit),
              std::make_tuple(4, 2, uint8_t(4), std::string("pk_Enemy")));
    CEdTsTeamSetupAccess::NameList players;
    access.PlayerGetNames(Logic(), "ts_Coop2", "tm_Human", players);
    EXPECT_EQ(players, (CEdTsTeamSetupAccess::NameList{"pl_Human01", "pl_Human02", "pl_Human03"}));
}

// Tries the ways a name can fail to arrive: cancelled with and without text, confirmed but empty,
// and confirmed with a name already taken. The model must stay the same after each.
TEST_F(EdTsTeamSetupMaskTest, ACancelledOrRefusedNameGeneratesNothing) {
    AddSetup("ts_A", {"tm_Red"});
    mask->SetVisible(true);
    Select("ts_A", "tm_Red");
    const std::string before = Describe();
    const struct {
        const char* button;
        QString text;
        bool confirmed;
    } cases[] = {{"m_pCreateTeamSetup_PvP", QString(), false},
                 {"m_pCreateTeamSetup_Single", QStringLiteral("ts_X"), false},
                 {"m_pCreateTeamSetup_Coop", QString(), true},
                 {"m_pCreateTeamSetup_Coop", QStringLiteral("ts_A"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        prompt.PushText(c.text, c.confirmed);
        Button(c.button)->click();
        EXPECT_EQ(Describe(), before);
    }
    // Errors add up over the four rounds, so a single text shows that just the duplicate name is
    // reported; a cancelled or empty name is dropped silently.
    EXPECT_EQ(Errors(), EdTexts({"Setup Name already in list!"}));
    std::vector<std::string> kits;
    CEdPlayerKitAccess::GetInstance().PlayerKitGetNames(kits);
    // Coop would create kits when there are none, and it was clicked twice here. Having none now
    // shows that the name is settled before any kit is made.
    EXPECT_TRUE(kits.empty());
    EXPECT_FALSE(ClosingPushes());
}

}  // namespace
