// The validate-map command over the main window's own map, path manager and view.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include "EdGameWidget.h"
#include "EdPathingInconsistencyWidget.h"
#include "EdValidateMapMask.h"
#include "GdBitGrid.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdWorld.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"

namespace {

// The window owns the dialog, so the fixture keeps just a plain pointer. Each test fetches it
// after Open() and checks it for null before calling Lines(), which dereferences it without a test
// of its own.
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
    // The cast gives null both for an absent dialog and for one of another type, so the assertion
    // below covers both cases.
    mask = dynamic_cast<CEdValidateMapMask*>(window->GetDialog(CMainWindow::kDialogValidateMap));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->parent(), window.get());
    EXPECT_FALSE(mask->isVisible());
    Action("m_pActionValidateMap")->trigger();
    EXPECT_TRUE(mask->isVisible());

    // The new map is flat at the ocean's height and open everywhere; its two kits have no headquarters.
    mask->m_pBtnValidateAll->click();
    // The whole list is compared, so the order and number of lines matter too. A check writes its
    // opening line first and its verdict last, with any details between them, as the kit names
    // show. One failed check is enough for the closing error line.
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
    // Both start values are ones that the expectations below refuse, so the test also fails if the
    // signal never arrives.
    int linesDuring = -1;
    bool buttonsDuring = true;
    // Direct connections run in the order they were made, so this lambda sees the dialog after
    // handlers connected earlier to the same signal.
    QObject::connect(view, &CVisWidget::SigRequestMapChange, mask, [&] {
        linesDuring = mask->m_pList->count();
        buttonsDuring = mask->m_pBtnValidateAll->isEnabled();
    });
    view->NewMap(256, 256);
    EXPECT_EQ(linesDuring, 0);
    EXPECT_FALSE(buttonsDuring);
    EXPECT_TRUE(mask->m_pBtnValidateAll->isEnabled());
    EXPECT_TRUE(mask->m_pBtnValidatePathing->isEnabled());
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowValidateTest, AnIsleOfThePathingListIsDrawnInTheViewsOverlay) {
    Open();
    mask = dynamic_cast<CEdValidateMapMask*>(window->GetDialog(CMainWindow::kDialogValidateMap));
    ASSERT_NE(mask, nullptr);
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    view->NewMap(64, 64);
    // A wall along tile column 32 with a one-tile gap: both sides share a sector but fall apart. The path
    // manager is made afresh over the new blocking.
    CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    // Adding 0.5 aims at tile centres: y = 0 sets the flag at (32.5, 0.5). With y = 32 left out,
    // 63 of the 64 rows are set.
    for (int y = 0; y < 64; ++y)
        if (y != 32) world->SetWorldFlags(CMatVector2(32.5f, float(y) + 0.5f), 0x2);
    // The merged blocking has to be recomputed first, because the path manager created next is
    // given it as input.
    world->RecomputeBlockMerged();
    CGdPathManager::Create(64, 64, world->GetBlockMerged()).ApplyPendingBlocking(0);

    Action("m_pActionValidateMap")->trigger();
    mask->m_pBtnValidatePathing->click();
    // This guards item(1), which is null in a shorter list.
    ASSERT_GE(mask->m_pList->count(), 2);
    EXPECT_EQ(mask->m_pList->item(1)->text(),
              QStringLiteral("Checking terrain for pathing inconsistencies... FAILED!"));
    CEdPathingInconsistencyWidget* list = mask->GetPathingList();
    ASSERT_EQ(list->m_pSector->count(), 1);
    const auto& isles = list->GetResult().begin()->second;
    ASSERT_EQ(isles.size(), 2u);
    // The pointer is kept for the rest of the test, so the later visibility checks read the same
    // overlay after the hide button and close().
    const CEdGameWidget::SOverlay* overlay = view->GetOverlay(0);
    EXPECT_EQ(overlay->visible, 1);
    size_t set = 0;
    for (uint32_t y = 0; y < overlay->cells->GetHeight(); ++y)
        for (uint32_t x = 0; x < overlay->cells->GetWidth(); ++x) set += overlay->cells->GetBit(x, y);
    // The count alone would also fit an equally large wrong area, so a cell of the first isle is
    // checked as well.
    EXPECT_EQ(set, isles[0].size());
    EXPECT_TRUE(overlay->cells->GetBit(uint32_t(isles[0].front().x), uint32_t(isles[0].front().y)));
    EXPECT_EQ(view->GetOverlay(1)->visible, 0);

    list->m_pHide->click();
    EXPECT_EQ(overlay->visible, 0);
    list->m_pHide->click();
    // Whatever the second click on the hide button leaves behind, closing the dialog must end with
    // the overlay not visible.
    mask->close();
    EXPECT_EQ(overlay->visible, 0);
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

}  // namespace
