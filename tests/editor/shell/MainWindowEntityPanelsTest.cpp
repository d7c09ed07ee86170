// The main window's entity list, mass level change and resource totals: the dock and dialogs they live in,
// the commands that show them, and the list following map changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "DockWindow.h"
#include "EdEntityListWidget.h"
#include "EdMassChangeLevelMask.h"
#include "EdResourceDisplay.h"
#include "EdScriptGroupWidget.h"
#include "EdSetAnimationMask.h"
#include "EdSetEffectMask.h"
#include "GdScriptGroup.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"
#include "SignalHandler.h"

namespace {

// Drives a real main window through its own actions and checks the entity list, the dialogs and
// the docks behind them. The fixture's constructor opens the window, so the tests start with it in
// place. They reach panels through the window's getters, fire commands with trigger() or simulated
// input, then compare visibility and displayed text. Each test ends by requiring that g_Warnings
// is empty.
class MainWindowEntityPanelsTest : public MainWindowFixture {
protected:
    MainWindowEntityPanelsTest() { Open(); }
    // Reads the count as the row displays it, so callers compare with strings such as "1", not
    // with numbers.
    QString ScriptGroupCount() const {
        return window->GetEntityList()
            ->GetGroupRow(CEdEntityListWidget::eScriptGroups)
            ->text(CEdEntityListWidget::eColCount);
    }
};

}  // namespace

TEST_F(MainWindowEntityPanelsTest, TheEntitiesDockListsTheMapAndARebuildFollowsEveryMapChange) {
    CEdEntityListWidget* list = window->GetEntityList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(window->GetDock(CMainWindow::kDockEntities)->GetPanelWidget(), list);
    // The creation signal is emitted by hand. "sg_quiet" below gets no such call, so there the
    // command has to bring the row up to date.
    CSignalHandler::GetInstance().EmitEntityCreated(CreateScriptGroup("sg_old"));
    EXPECT_EQ(ScriptGroupCount(), QStringLiteral("1"));

    // A new map deletes the old entities without any entity signal.
    window->OnCreateMap(256, 256);
    EXPECT_EQ(ScriptGroupCount(), QStringLiteral("0"));
    // The count text and the child rows are checked separately, since one could be right while the
    // other is stale.
    EXPECT_EQ(list->GetGroupRow(CEdEntityListWidget::eScriptGroups)->childCount(), 0);

    CreateScriptGroup("sg_quiet");
    Action("m_pToolsEntityList")->trigger();
    // isHidden() asks about the dock's own state; isVisible() would also need its parent window to
    // be shown.
    EXPECT_FALSE(window->GetDock(CMainWindow::kDockEntities)->isHidden());
    EXPECT_EQ(ScriptGroupCount(), QStringLiteral("1"));
    // GoogleTest evaluates the streamed part only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowEntityPanelsTest, TheMassChangeAndTotalsDialogsAreTheRealOnes) {
    // The cast yields null if the dialog is of another class, so the assertion below checks the
    // type as well as the presence.
    auto* mass =
        dynamic_cast<CEdMassChangeLevelMask*>(window->GetDialog(CMainWindow::kDialogMassChangeLevel));
    ASSERT_NE(mass, nullptr);
    EXPECT_TRUE(mass->isHidden());
    Action("m_pActionMassLevelTool")->trigger();
    EXPECT_TRUE(mass->isVisible());

    CEdResourceDisplay* totals = window->GetResourceDisplay();
    ASSERT_NE(totals, nullptr);
    // Being a child of the window also ties its lifetime to it: Qt deletes children with their
    // parent.
    EXPECT_EQ(totals->parent(), window.get());
    EXPECT_TRUE(totals->isHidden());
    Action("m_pActionCalculateResources")->trigger();
    EXPECT_TRUE(totals->isVisible());
    EXPECT_EQ(totals->findChild<QLineEdit*>(QStringLiteral("m_pStone"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowEntityPanelsTest, TheAnimationAndEffectDocksHoldThePreviewPanelsTheirCommandsShow) {
    const std::pair<CMainWindow::EDock, const char*> rows[] = {
        {CMainWindow::kDockSetAnimation, "m_pActionAnimTool"}, {CMainWindow::kDockSetEffect, "m_pActionEffectTool"}};
    for (const auto& [which, action] : rows) {
        CDockWindowBase* dock = window->GetDock(which);
        // Checked before the trigger, so that the shown state afterwards is the command's doing.
        EXPECT_TRUE(dock->isHidden()) << action;
        Action(action)->trigger();
        EXPECT_FALSE(dock->isHidden()) << action;
    }
    auto* animation =
        dynamic_cast<CEdSetAnimationMask*>(window->GetDock(CMainWindow::kDockSetAnimation)->GetPanelWidget());
    auto* effect = dynamic_cast<CEdSetEffectMask*>(window->GetDock(CMainWindow::kDockSetEffect)->GetPanelWidget());
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(effect, nullptr);
    // Nothing is selected on a new map: both lists are off; the effect list starts with "<none>".
    auto* effects = effect->findChild<QComboBox*>(QStringLiteral("m_pLstAnims"));
    EXPECT_FALSE(effects->isEnabled());
    EXPECT_EQ(effects->itemText(0), QStringLiteral("<none>"));
    // Both panels have a combo box of this name, so each search starts at its own panel.
    EXPECT_FALSE(animation->findChild<QComboBox*>(QStringLiteral("m_pLstAnims"))->isEnabled());
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

// A click on a row gives the Entities list the keyboard; the window's letter commands fire there all the same.
TEST_F(MainWindowEntityPanelsTest, LetterCommandsFireWhileTheEntitiesListHasTheKeyboard) {
    ShowActive();
    Action("m_pToolsEntityList")->trigger();
    auto* rows = window->GetEntityList()->findChild<QTreeWidget*>(QStringLiteral("m_pLstEntities"));
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rows));
    QTreeWidgetItem* row = window->GetEntityList()->GetGroupRow(CEdEntityListWidget::eScriptGroups);
    // visualItemRect() answers in viewport coordinates, which is why the click below goes to the
    // viewport and not to the tree.
    const QRect at = rows->visualItemRect(row);
    ASSERT_FALSE(at.isEmpty());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at.center());
    ASSERT_TRUE(rows->hasFocus());

    CDockWindowBase* placement = window->GetDock(CMainWindow::kDockEntityPlacement);
    ASSERT_TRUE(placement->isHidden());
    QTest::keyClick(rows, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_FALSE(placement->isHidden());
    CDockWindowBase* grass = window->GetDock(CMainWindow::kDockGrassSettings);
    ASSERT_TRUE(grass->isHidden());
    // Puts the keyboard back on the list, so the second key starts from the same focus even if
    // showing the first dock moved it.
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_G, Qt::ShiftModifier);
    EXPECT_FALSE(grass->isHidden());
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}
