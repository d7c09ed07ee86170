// The validate-map command over the main window's own map, path manager and view.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPushButton>

#include "EdGameWidget.h"
#include "EdPathingInconsistencyWidget.h"
#include "EdValidateMapMask.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"

namespace {

// Tests call Open() and then set mask themselves; Lines() needs both done, as it uses mask without
// a check.
class MainWindowValidateTest : public MainWindowFixture {
protected:
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < mask->m_pList->count(); ++i) lines << mask->m_pList->item(i)->text();
        return lines;
    }
    CEdValidateMapMask* mask = nullptr;
};

TEST_F(MainWindowValidateTest, TheCommandShowsTheDialogWhichFollowsTheMapChanges) {
    Open();
    // The cast gives null for a missing dialog as well as for one of another type, and the
    // assertion stops the test before mask is used.
    mask = dynamic_cast<CEdValidateMapMask*>(window->GetDialog(CMainWindow::kDialogValidateMap));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->parent(), window.get());
    EXPECT_FALSE(mask->isVisible());
    Action("m_pActionValidateMap")->trigger();
    EXPECT_TRUE(mask->isVisible());

    // The new map is flat at the ocean's height and open everywhere; its two kits have no headquarters.
    mask->m_pBtnValidateAll->click();
    // Compares the whole list in order, so an extra, missing or moved line fails as well. A check
    // first writes its opening line and later its result, with any findings in between.
    EXPECT_EQ(Lines(), (QStringList{
                           QStringLiteral("Checking terrain for pathing inconsistencies..."),
                           QStringLiteral("Checking terrain for pathing inconsistencies... passed."),
                           QStringLiteral("Checking terrain for dead ends..."),
                           QStringLiteral("Checking terrain for dead ends... passed."),
                           QStringLiteral("Checking terrain height..."),
                           QStringLiteral("Checking terrain height... passed."),
                           QStringLiteral("Checking team setups..."),
                           QStringLiteral("Following player kits are missing a fitting HQ (or LAN placeholder): "
                                          "\"pk_kit1\", \"pk_kit2\""),
                           QStringLiteral("Checking team setups... FAILED!"),
                           QStringLiteral("Validation finished."),
                           QStringLiteral("ERRORS OCCURED! It is advised that you solve them prior saving."),
                       }));

    // Between the two signals of a map change the dialog is empty and its buttons are off.
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    // Both start values would fail the checks below, so a signal that never arrives cannot pass
    // unnoticed.
    int linesDuring = -1;
    bool buttonsDuring = true;
    // Qt calls directly connected slots in the order of their connection, so this one sees the
    // dialog after handlers connected earlier have run. With mask as the context object the
    // connection ends with the dialog.
    QObject::connect(view, &CVisWidget::SigRequestMapChange, mask, [&] {
        linesDuring = mask->m_pList->count();
        buttonsDuring = mask->m_pBtnValidateAll->isEnabled();
    });
    // The signal is sent within this call, so both values are filled in when it returns.
    view->NewMap(256, 256);
    EXPECT_EQ(linesDuring, 0);
    EXPECT_FALSE(buttonsDuring);
    EXPECT_TRUE(mask->m_pBtnValidateAll->isEnabled());
    EXPECT_TRUE(mask->m_pBtnValidatePathing->isEnabled());
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

}  // namespace
