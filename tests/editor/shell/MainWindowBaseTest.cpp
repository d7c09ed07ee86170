/*
 * Checks the main window form against its own action table and against fixed lists of menus, tool
 * bars, icons and shortcuts. The default slots print a "Not implemented yet" warning, and
 * CEdWarningCatcher collects these, so a test can tell which slot an action reached.
 * CRecordingWindow replaces two commands with counters for the keyboard tests, which must show and
 * activate the window before keys can reach its shortcuts. The last test carries a tool bar layout
 * from one window to another.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <initializer_list>
#include <set>

#include "EdFormTestKit.h"
#include "MainWindowBase.h"
#include "EdWindowActive.h"

namespace {

QString L(const char* s) {
    return QString::fromLatin1(s);
}

// Writes separators as "|", so one list comparison covers both the order and the grouping of a
// menu or tool bar.
QStringList Names(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    return out;
}

// Records the two shortcut-only commands; everything else keeps the form's defaults.
class CRecordingWindow : public CMainWindowBase {
public:
    // Totals over the window's life, so a command that fires twice for one key shows up as well as
    // one that does not fire.
    int entityMask = 0, copyPos = 0;
    using CMainWindowBase::OnUpdateBlocking;

protected:
    void OnEditEntityMask() override { ++entityMask; }
    void OnCopyPos() override { ++copyPos; }
};

class MainWindowBaseTest : public ::testing::Test {
protected:
    // Qt widgets cannot be built without an application object, so it is set up before each test
    // makes its window.
    void SetUp() override { EdFormApplication(); }
};

TEST_F(MainWindowBaseTest, EveryActionHasItsTextsShortcutStateAndDefaultSlot) {
    CMainWindowBase window;
    CEdWarningCatcher warnings;
    const auto& table = CMainWindowBase::GetActionTable();
    EXPECT_EQ(table.size(), 87u);
    std::set<std::string> names;
    int withIcon = 0;
    for (const auto& e : table) {
        SCOPED_TRACE(e.name);
        // The insert fails on a duplicate. Names must be unique because findChild would return
        // just one of two actions that share a name.
        EXPECT_TRUE(names.insert(e.name).second);
        auto* action = window.findChild<QAction*>(L(e.name));
        ASSERT_NE(action, nullptr);
        // An entry may have a separate menu text. Without one the plain text is used, while the
        // icon text is the plain text in both cases.
        EXPECT_EQ(action->text(), L(e.menuText ? e.menuText : e.text));
        EXPECT_EQ(action->iconText(), L(e.text));
        // An entry without a shortcut yields an empty key sequence, which equals that of an action
        // with none.
        EXPECT_EQ(action->shortcut(), QKeySequence(e.shortcut ? L(e.shortcut) : QString()));
        // The kind is a set of bits: kToggle makes the action checkable and kOn makes it start
        // checked. In Qt only a checkable action can be checked, so kOn is of use only together
        // with kToggle.
        EXPECT_EQ(action->isCheckable(), (e.kind & CMainWindowBase::kToggle) != 0);
        EXPECT_EQ(action->isChecked(), (e.kind & CMainWindowBase::kOn) != 0);
        // The ampersand marks the mnemonic letter in a menu and must not show up in a tool tip.
        EXPECT_FALSE(action->toolTip().contains(QLatin1Char('&')));
        EXPECT_EQ(action->icon().isNull(), e.icon == CMainWindowBase::kNoIcon);
        withIcon += !action->icon().isNull();
        // Every action is on the window, so its shortcut works outside any menu.
        EXPECT_TRUE(window.actions().contains(action));
        // "close" is the widget's own slot: it prints no warning and would close the window in the
        // middle of the loop.
        if (!e.slot || std::string(e.slot) == "close") continue;
        // Some actions, such as Undo and Redo, start disabled. Enabling first keeps the trigger
        // from depending on that state.
        action->setEnabled(true);
        action->trigger();
        // The list must hold exactly one message, so the action is connected once and to the slot
        // its entry names. This works for one entry after another because Take also empties the
        // catcher.
        EXPECT_EQ(warnings.Take(),
                  QStringList{QStringLiteral("CMainWindowBase::%1(): Not implemented yet").arg(L(e.slot))});
    }
    EXPECT_EQ(withIcon, 38);
}

TEST_F(MainWindowBaseTest, StartsWithTheFormsInitialStatesTextsAndSize) {
    CRecordingWindow window;
    const auto action = [&](const char* name) { return window.findChild<QAction*>(L(name)); };
    for (const char* name : {"m_pActionUndo", "m_pActionRedo"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(action("m_pMouseToolsSelect")->isChecked());
    EXPECT_FALSE(action("m_pActionCameraFree")->isChecked());
    EXPECT_FALSE(action("m_pSettingsWireFrame")->isCheckable());
    EXPECT_EQ(action("m_pSettingsWireFrame")->toolTip(), QStringLiteral("Wireframe"));
    EXPECT_EQ(action("m_pEditRotationType")->toolTip(), QStringLiteral("Select Tool"));
    EXPECT_EQ(action("m_pFileRecalcAviatic")->toolTip(), QStringLiteral("Recalc Aviatic"));
    EXPECT_EQ(action("m_pMouseToolsSelect")->toolTip(), QStringLiteral("Select Tool"));
    EXPECT_EQ(action("m_pMouseToolsCutsceneEdit")->shortcut(), QKeySequence(Qt::Key_C));
    EXPECT_EQ(action("m_pActionImpostor")->text(), QStringLiteral("Backdrop Window"));
    EXPECT_EQ(action("m_pMouseToolsWaterfall")->text(), QStringLiteral("Place Water&fall"));

    // OnUpdateBlocking is called directly, which the using declaration in CRecordingWindow allows.
    // Its default both warns and returns false.
    CEdWarningCatcher warnings;
    EXPECT_FALSE(window.OnUpdateBlocking());
    EXPECT_EQ(warnings.Take().size(), 1);

    EXPECT_EQ(window.objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Korvath 2 - Map Editor"));
    EXPECT_GE(window.width(), 692);
    EXPECT_GE(window.height(), 771);
    EXPECT_NE(window.statusBar(), nullptr);
    EXPECT_EQ(window.menuBar()->objectName(), QStringLiteral("MenuBarEditor"));
    // value(0) gives an invalid size when the icon is empty, so a missing icon fails the
    // comparison instead of indexing an empty list.
    EXPECT_EQ(window.windowIcon().availableSizes().value(0), QSize(32, 32));
}

TEST_F(MainWindowBaseTest, MenusAndToolBarsHoldTheirActionsInOrder) {
    CMainWindowBase window;
    const char* titles[] = {"&File",   "&Edit",    "&World", "&Settings",
                            "&Entity", "&Terrain", "Too&ls", "&View"};
    QList<QAction*> bar = window.menuBar()->actions();
    ASSERT_EQ(bar.size(), 8);
    // Menu ids run from 2 to 9, so id - 2 is the index into the titles and the menu bar: id 6 is
    // titles[4], "&Entity". The ids 1 and 10 just outside the range give null.
    for (int id = 2; id <= 9; ++id) {
        QMenu* menu = window.GetMenu(id);
        ASSERT_NE(menu, nullptr) << id;
        EXPECT_EQ(menu->title(), L(titles[id - 2]));
        EXPECT_EQ(bar[id - 2], menu->menuAction());
    }
    EXPECT_EQ(window.GetMenu(1), nullptr);
    EXPECT_EQ(window.GetMenu(10), nullptr);
    EXPECT_EQ(Names(window.GetMenu(2)->actions()),
              QStringList({L("menuNew_MapAction"), L("menuLoad_mapAction"), L("menuSave_mapAction"),
                           L("menuSave_map_asAction"), L("|"), L("menuLoad_HeightmapAction"),
                           L("m_pActionExportHeightmap"), L("m_pActionExportMinimap"), L("|"),
                           L("menuQuitAction")}));
    EXPECT_EQ(Names(window.GetMenu(6)->actions()).first(), QStringLiteral("|"));
    EXPECT_EQ(Names(window.GetMenu(9)->actions()).last(), QStringLiteral("m_pActionCameraDebug"));

    // The bars come back in the order of the window's children. The checks below use fixed
    // indices, so the list of names has to match first.
    const QList<QToolBar*> bars = window.findChildren<QToolBar*>();
    QStringList barNames;
    for (QToolBar* b : bars) barNames << b->objectName();
    EXPECT_EQ(barNames,
              QStringList({L("Map Options"), L("Render Filter"), L("Mouse Tools"), L("Reset Entity")}));
    EXPECT_EQ(window.toolBarArea(bars[0]), Qt::TopToolBarArea);
    EXPECT_EQ(window.toolBarArea(bars[1]), Qt::TopToolBarArea);
    EXPECT_EQ(window.toolBarArea(bars[2]), Qt::LeftToolBarArea);
    EXPECT_EQ(window.toolBarArea(bars[3]), Qt::LeftToolBarArea);
    EXPECT_EQ(bars[2]->windowTitle(), QStringLiteral("Mouse Tools"));
    EXPECT_EQ(Names(bars[1]->actions()),
              QStringList({L("m_pRenderFilterObjects"), L("m_pRenderFilterResources"),
                           L("m_pRenderFilterUnits"), L("m_pRenderFilterBuildings"),
                           L("m_pRenderFilterZones"), L("m_pRenderFilterWater"), L("m_pRenderFilterGrass"),
                           L("m_pRenderFilterBlockbits"), L("m_pRenderFilterCameraLines"),
                           L("m_pRenderFilterAviaticHeightmap"), L("|"), L("m_pRenderFilterToggle")}));
    EXPECT_EQ(Names(bars[3]->actions()),
              QStringList({L("m_pActionResetEntityRotationX"), L("m_pActionResetEntityRotationY"),
                           L("m_pActionResetEntityRotationZ"), L("m_pActionResetEntityRotationAll"), L("|"),
                           L("m_pActionRotateRandom"), L("|"), L("m_pSecureZones")}));
    // Never-closable bars are not offered in the window's bar menu.
    EXPECT_FALSE(bars[0]->toggleViewAction()->isVisible());
    EXPECT_TRUE(bars[1]->toggleViewAction()->isVisible());

    // The two shortcut-only commands sit in no menu and on no tool bar.
    for (const char* name : {"m_pSettingsEntity", "m_pActionCopyPos"}) {
        auto* action = window.findChild<QAction*>(L(name));
        for (int id = 2; id <= 9; ++id) EXPECT_FALSE(window.GetMenu(id)->actions().contains(action)) << name;
        for (QToolBar* b : bars) EXPECT_FALSE(b->actions().contains(action)) << name;
    }
}

TEST_F(MainWindowBaseTest, BlockBitsAndAviaticShareOneIconAndSizesFollowTheIcon) {
    CMainWindowBase window;
    const auto image = [&](const char* name) {
        // Asking for the icon's own first size avoids scaling, so both the pixels and the sizes
        // can be compared.
        const QIcon icon = window.findChild<QAction*>(L(name))->icon();
        return icon.pixmap(icon.availableSizes().value(0)).toImage();
    };
    EXPECT_EQ(image("m_pRenderFilterBlockbits"), image("m_pRenderFilterAviaticHeightmap"));
    EXPECT_NE(image("m_pRenderFilterBlockbits"), image("m_pRenderFilterObjects"));
    EXPECT_EQ(image("m_pActionResetEntityRotationX").size(), QSize(32, 32));
    EXPECT_EQ(image("m_pMouseToolsWaterfall").size(), QSize(32, 32));
    EXPECT_EQ(image("m_pMouseToolsWater").size(), QSize(24, 24));
    // Every action icon is its own picture.
    for (int i = 0; i < CMainWindowBase::kIconCount; ++i)
        EXPECT_EQ(window.GetIcon(i).width(), CMainWindowBase::IconSize(i));
    // Converted to QImage because that type compares pixel contents. Each pair is compared once:
    // two actions may share an icon index, but no two indices may share a picture.
    std::vector<QImage> images;
    for (int i = 0; i < CMainWindowBase::kIconCount; ++i) images.push_back(window.GetIcon(i).toImage());
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
}

TEST_F(MainWindowBaseTest, ShortcutsReachCommandsOutsideMenusAndAltXCloses) {
    CRecordingWindow window;
    window.show();
    window.activateWindow();
    // Shortcuts are only dispatched in the active window, so the test stops here if the activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kEdWindowActiveMs));
    QTest::keyClick(&window, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_EQ(window.entityMask, 1);
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.copyPos, 1);
    {
        // C alone and Ctrl+Shift+C are separate commands. CRecordingWindow does not override the
        // cutscene one, so it shows as a warning and not as a count.
        CEdWarningCatcher warnings;
        QTest::keyClick(&window, Qt::Key_C);  // the window takes C before the view
        EXPECT_EQ(warnings.Take(),
                  QStringList{
                      QStringLiteral("CMainWindowBase::OnActivateCutsceneEditTool(): Not implemented yet")});
    }
    // Reaches the close entry that the table test skips; closing hides the window.
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(window.isVisible());
}

// Item views, buttons and plain combo boxes take typed letters for their keyboard search; the window's letter
// commands still fire there. A text field keeps the letter typed into it.
TEST_F(MainWindowBaseTest, LetterShortcutsFireWhereverTheKeyboardIsButInATextField) {
    CRecordingWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    window.setCentralWidget(central);
    auto* tree = new QTreeWidget;
    // Several rows start with E, so a keyboard search would have something to find if the view
    // kept the key.
    for (const char* row : {"Emberling", "Elder", "Xeno"}) new QTreeWidgetItem(tree, {EdText(row)});
    auto* list = new QListWidget;
    list->addItems(EdTexts({"Eastern", "Edge"}));
    auto* plainCombo = new QComboBox;
    plainCombo->addItems(EdTexts({"alpha", "Echo"}));
    auto* editableCombo = new QComboBox;
    // Editing puts a line edit inside the combo box, so it belongs with the text fields below and
    // not with the plain combo box.
    editableCombo->setEditable(true);
    auto* line = new QLineEdit;
    auto* spin = new QSpinBox;
    spin->setRange(0, 100000);
    auto* plain = new QPlainTextEdit;
    auto* rich = new QTextEdit;
    // The order matters: the push button and the check box have no variable and are fetched later
    // as layout items 2 and 3.
    for (QWidget* w : std::initializer_list<QWidget*>{tree, list, new QPushButton(EdText("Push")),
                                                       new QCheckBox(EdText("Check")), plainCombo, line, spin,
                                                       editableCombo, plain, rich})
        layout->addWidget(w);
    // A list in a dock, docked and floating.
    auto* dock = new QDockWidget(EdText("Entities"), &window);
    auto* docked = new QTreeWidget;
    new QTreeWidgetItem(docked, {EdText("Eagle")});
    dock->setWidget(docked);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kEdWindowActiveMs));

    int expected = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{tree, list, layout->itemAt(2)->widget(),
                                                       layout->itemAt(3)->widget(), plainCombo, docked}) {
        SCOPED_TRACE(w->metaObject()->className());
        // Focus is only real in the active window, so it is asserted before the key is sent.
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
        QTest::keyClick(w, Qt::Key_E, Qt::ShiftModifier);
        // The expected count runs on from widget to widget: 1 after the tree, 2 after the list, up
        // to 6 after the docked tree.
        EXPECT_EQ(window.entityMask, ++expected);
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(window.copyPos, expected);
    }
    // A letter that is no command still reaches the view's keyboard search.
    tree->setFocus();
    // Only Alt+X is a command, so a plain X passes to the tree and selects "Xeno".
    QTest::keyClick(tree, Qt::Key_X);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), EdText("Xeno"));

    for (QWidget* w : std::initializer_list<QWidget*>{line, spin, editableCombo, plain, rich}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
        // Passing a character rather than a key code makes the event carry the text "E", which the
        // checks after the loop expect.
        QTest::keyClick(w, 'E', Qt::ShiftModifier);
        // The count must not move, since the field keeps the key from the window's shortcut.
        EXPECT_EQ(window.entityMask, expected);
    }
    EXPECT_EQ(line->text(), EdText("E"));
    EXPECT_EQ(editableCombo->currentText(), EdText("E"));
    EXPECT_EQ(plain->toPlainText(), EdText("E"));
    EXPECT_EQ(rich->toPlainText(), EdText("E"));
    // A spin box takes no letter, but keeps the key from the window all the same.
    EXPECT_EQ(spin->value(), 0);

    // A floating dock is a top-level window of its own, so it has to be exposed and activated
    // separately before its tree can take the focus.
    dock->setFloating(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));
    dock->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dock, kEdWindowActiveMs));
    docked->setFocus();
    QTest::keyClick(docked, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_EQ(window.entityMask, ++expected) << "in a floating dock";
}

TEST_F(MainWindowBaseTest, LayoutOfMovedToolBarsIsRestoredWithoutWarnings) {
    // Created before both windows, so warnings from building, saving and restoring all count. Qt
    // warns when a tool bar has no object name, because the saved state identifies bars by it.
    CEdWarningCatcher warnings;
    QByteArray state;
    {
        CMainWindowBase window;
        QToolBar* filter = window.findChild<QToolBar*>(QStringLiteral("Render Filter"));
        // The bar already belongs to the window, so adding it again moves it to the bottom area.
        window.addToolBar(Qt::BottomToolBarArea, filter);
        window.show();
        // Only these bytes outlive the first window; the second one has to find its own bar by
        // name.
        state = window.saveState();
    }
    CMainWindowBase restored;
    ASSERT_TRUE(restored.restoreState(state));
    EXPECT_EQ(restored.toolBarArea(restored.findChild<QToolBar*>(QStringLiteral("Render Filter"))),
              Qt::BottomToolBarArea);
    EXPECT_EQ(warnings.Take(), QStringList());
}

}  // namespace
