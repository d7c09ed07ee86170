// The map validation dialog: the button runs and their lines, the terrain-height check, busy and map-change
// states, and the two inconsistency lists inside it.
#include "EdValidateMapFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "EdPathingInconsistencyWidget.h"
#include "GdWorldGrid.h"

namespace {

// A step announces itself with one line, then repeats that text with its result. A run ends with
// kFinished, followed by kErrors if a step failed.
const QString kPathingAnnounce = QStringLiteral("Checking terrain for pathing inconsistencies...");
const QString kPathingPassed = QStringLiteral("Checking terrain for pathing inconsistencies... passed.");
const QString kPathingFailed = QStringLiteral("Checking terrain for pathing inconsistencies... FAILED!");
const QString kDeadEndAnnounce = QStringLiteral("Checking terrain for dead ends...");
const QString kDeadEndPassed = QStringLiteral("Checking terrain for dead ends... passed.");
const QString kDeadEndFailed = QStringLiteral("Checking terrain for dead ends... FAILED!");
const QString kFinished = QStringLiteral("Validation finished.");
const QString kErrors = QStringLiteral("ERRORS OCCURED! It is advised that you solve them prior saving.");

class ValidateMapMaskTest : public ValidateMapTest {
protected:
    // A PvP map whose one kit has a headquarters of its own fraction: nothing to find.
    void MakeCleanMap() {
        // The player's fraction 1 equals that of the kRealmHeadquarters record, so the kit has a
        // fitting headquarters and no building of a wrong fraction.
        AddPlayer("setup", "team", "one", 1, 1, "pk_a");
        NewRtsBuilding(kRealmHeadquarters, "pk_a");
        // The test building has no locators, which its creation reports.
        boxes.Clear();
    }
    // Changes one height sample. The new height is set on a grid access and reaches the world
    // through Commit.
    void SetHeight(uint16_t x, uint16_t y, float height) {
        CGdWorldGrid access;
        world->GetGridAccess(access);
        access.SetHeight(CMatVector2(x, y), height);
        world->Commit(access);
    }
    // Not the opposite of ButtonsDisabled: each helper asks for the same state on all three
    // buttons, so a mixed state fails both.
    bool ButtonsEnabled() const {
        return mask->m_pBtnValidateAll->isEnabled() && mask->m_pBtnValidatePathing->isEnabled() &&
               mask->m_pBtnValidateDeadEnds->isEnabled();
    }
    bool ButtonsDisabled() const {
        return !mask->m_pBtnValidateAll->isEnabled() && !mask->m_pBtnValidatePathing->isEnabled() &&
               !mask->m_pBtnValidateDeadEnds->isEnabled();
    }
};

TEST_F(ValidateMapMaskTest, ValidateAllOnACleanMapWritesNineLines) {
    // Without the player's headquarters the team step would add a line, and without the cleared
    // boxes the message check at the end would fail.
    MakeCleanMap();
    mask->Show();
    mask->m_pBtnValidateAll->click();
    EXPECT_EQ(Lines(), (QStringList{kPathingAnnounce, kPathingPassed, kDeadEndAnnounce, kDeadEndPassed,
                                       QStringLiteral("Checking terrain height..."),
                                       QStringLiteral("Checking terrain height... passed."),
                                       QStringLiteral("Checking team setups..."),
                                       QStringLiteral("Checking team setups... passed."), kFinished}));
    // Four steps of two lines plus the closing line give nine, so the newest line is row 8, and
    // the list has moved its current row there.
    EXPECT_EQ(List().currentRow(), 8);
    EXPECT_FALSE(mask->IsBusy());
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(ResDatabaseTest::Messages(), std::vector<std::string>{});
}

TEST_F(ValidateMapMaskTest, EachButtonWritesOnlyItsOwnStep) {
    // Sector 3 consists of two separate isles, which the pathing check reports as a failure. No
    // dead ends are set, so that check passes.
    view->isles = {{3, {TestIsle(1, 1, 2), TestIsle(8, 8, 1)}}};
    mask->m_pBtnValidatePathing->click();
    EXPECT_EQ(Lines(), (QStringList{kPathingAnnounce, kPathingFailed, kFinished, kErrors}));
    EXPECT_TRUE(mask->GetPathingList()->m_pSector->isEnabled());

    // Show empties the message list, so the three lines expected below come from the second run
    // alone.
    mask->Show();
    mask->m_pBtnValidateDeadEnds->click();
    EXPECT_EQ(Lines(), (QStringList{kDeadEndAnnounce, kDeadEndPassed, kFinished}));
    // The pathing findings stay until the pathing check runs again.
    EXPECT_EQ(mask->GetPathingList()->m_pSector->count(), 1);
    // A passed check has no sectors to offer, so its list stays disabled.
    EXPECT_FALSE(mask->GetDeadEndList()->m_pSector->isEnabled());
}

TEST_F(ValidateMapMaskTest, ValidateAllRunsEveryStepAfterAFailure) {
    MakeCleanMap();
    // Both terrain searches get a finding, while the height and team steps have nothing to report.
    // The later steps must still run after the two failures.
    view->isles = {{3, {TestIsle(1, 1, 2), TestIsle(8, 8, 1)}}};
    view->deadEnds = {{5, {TestIsle(2, 2, 4)}}};
    mask->OnValidateAll();
    const QStringList lines = Lines();
    // Four steps of two lines make eight, and the two closing lines make ten. Results stand at the
    // odd indexes: 1 pathing, 3 dead ends, 5 height, 7 team setups.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[1], kPathingFailed);
    EXPECT_EQ(lines[3], kDeadEndFailed);
    EXPECT_EQ(lines[7], QStringLiteral("Checking team setups... passed."));
    EXPECT_EQ(lines.mid(8), (QStringList{kFinished, kErrors}));
    // The list shows the sector's id, 5, and not its position.
    EXPECT_EQ(mask->GetDeadEndList()->m_pSector->currentText(), QStringLiteral("5"));
}

TEST_F(ValidateMapMaskTest, TerrainPassesAtTheFirstSampleAtOrAboveTheOcean) {
    const QString failedLines[] = {QStringLiteral("No point of the terrain was found that's above the ocean's height."),
                                   QStringLiteral("Checking terrain height... FAILED!")};
    // The comparison includes equality: a sample of 1.0 passes at ocean 1.0, while 0.5 does not.
    // In the last case the sample of -1.0 lies below the ocean at -0.5, yet the untouched samples
    // at 0 are above it, so the check passes.
    struct Case {
        const char* name;
        float ocean;
        float sample;  // at (9, 12); every other sample is 0
        bool passes;
    } cases[] = {
        {"all below", 1.0f, 0.5f, false},
        {"one equal", 1.0f, 1.0f, true},
        {"one above", 1.0f, 3.0f, true},
        {"flat at the ocean", 0.0f, 0.0f, true},
        {"under a negative ocean", -0.5f, -1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world. Each overwrites the same sample, so nothing of the case
        // before it remains.
        SetHeight(9, 12, c.sample);
        view->ocean = c.ocean;
        EXPECT_EQ(mask->CheckTerrainHeight(), c.passes);
    }

    view->ocean = 1.0f;
    // The last case left -1.0 here. With the whole terrain back at 0 and the ocean at 1.0, no
    // sample reaches the ocean.
    SetHeight(9, 12, 0.0f);
    // Empties the message list, so the indexes below count from the first line of this run.
    mask->Show();
    mask->OnValidateAll();
    const QStringList lines = Lines();
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[4], QStringLiteral("Checking terrain height..."));
    EXPECT_EQ(lines[5], failedLines[0]);
    EXPECT_EQ(lines[6], failedLines[1]);
    EXPECT_EQ(lines.last(), kErrors);

    // Without a world there is no sample that could pass, and the check answers false.
    view->world = nullptr;
    EXPECT_FALSE(mask->CheckTerrainHeight());
}

TEST_F(ValidateMapMaskTest, WhileBusyCloseAndASecondRunAreRefused) {
    view->isles = {{3, {TestIsle(1, 1, 2), TestIsle(8, 8, 1)}}};
    mask->Show();
    // Starts false and is set inside the callback, so the later check also proves that the
    // callback ran. Otherwise the expectations in it could be skipped unnoticed.
    bool sawBusy = false;
    // The view calls this in the middle of the report, when the dialog is busy. From there the
    // test tries the ways in which a user could interfere: closing, Escape and starting another
    // run.
    view->duringReport = [&] {
        sawBusy = mask->IsBusy() && ButtonsDisabled() && !mask->GetPathingList()->m_pSector->isEnabled();
        EXPECT_FALSE(mask->close());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers at once and does not take ownership, so an event on the stack is
        // fine. A posted event would arrive after the busy state had ended.
        QApplication::sendEvent(mask.get(), &escape);
        mask->OnValidateAll();
    };
    mask->OnValidatePathing();
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(mask->isVisible());
    // Four lines are those of the pathing run alone; a nested full run would have added its own.
    EXPECT_EQ(Lines(), (QStringList{kPathingAnnounce, kPathingFailed, kFinished, kErrors}));

    // Closing afterwards empties both lists and hides their overlays, but keeps the messages.
    view->duringReport = nullptr;
    // Drops the calls of the run, so that the list below holds just what closing does.
    view->calls.clear();
    EXPECT_TRUE(mask->close());
    EXPECT_FALSE(mask->isVisible());
    EXPECT_EQ(mask->GetPathingList()->m_pSector->count(), 0);
    // The first number is the list's kind, 0 for pathing and 1 for dead ends; the second is the
    // visibility. Both overlays are hidden, although only the pathing list had a finding.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"visible 0 0", "visible 1 0"}));
    EXPECT_EQ(List().count(), 4);
    // The messages go when the dialog is shown again, not when it closes.
    mask->Show();
    EXPECT_EQ(List().count(), 0);

    // Escape closes it the same way.
    mask->OnValidatePathing();
    // The run before this put a sector back into the list, so the empty list at the end is the
    // work of Escape.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(mask.get(), &escape);
    EXPECT_FALSE(mask->isVisible());
    EXPECT_EQ(mask->GetPathingList()->m_pSector->count(), 0);
}

TEST_F(ValidateMapMaskTest, AMapChangeEmptiesEverythingAndDisablesTheButtonsUntilTheNewMap) {
    view->isles = {{3, {TestIsle(1, 1, 2), TestIsle(8, 8, 1)}}};
    view->deadEnds = {{5, {TestIsle(2, 2, 4)}}};
    // Both lists must hold a finding first, or the checks for emptiness would prove nothing.
    mask->OnValidatePathing();
    mask->OnValidateDeadEnds();
    view->calls.clear();

    // Called before the old map goes. The dialog has to let go of what it found there, and the
    // disabled buttons prevent a run until OnMapChanged.
    mask->OnRequestMapChange();
    EXPECT_EQ(List().count(), 0);
    EXPECT_TRUE(ButtonsDisabled());
    for (CEdPathingInconsistencyWidget* list : {mask->GetPathingList(), mask->GetDeadEndList()}) {
        // The stored result must be gone as well as the entries in the boxes, since isles of the
        // old map mean nothing on the new one.
        EXPECT_TRUE(list->GetResult().empty());
        EXPECT_EQ(list->m_pSector->count(), 0);
        EXPECT_FALSE(list->m_pSector->isEnabled());
    }
    EXPECT_FALSE(view->shown[0]);
    EXPECT_FALSE(view->shown[1]);

    mask->OnMapChanged();
    EXPECT_TRUE(ButtonsEnabled());
    // The new map brings back the buttons but not the lists, which stay disabled until a check
    // finds something.
    EXPECT_FALSE(mask->GetPathingList()->m_pSector->isEnabled());
}

TEST_F(ValidateMapMaskTest, FormsAndTheirDefaultSlots) {
    EXPECT_EQ(mask->objectName(), QStringLiteral("CEdValidateMapMask"));
    EXPECT_EQ(mask->windowTitle(), QStringLiteral("Validate Map..."));
    EXPECT_EQ(mask->minimumSize(), QSize(400, 175));
    EXPECT_EQ(mask->size(), QSize(501, 302));
    EXPECT_FALSE(mask->isModal());
    EXPECT_EQ(mask->parentWidget(), parent.get());
    EXPECT_EQ(mask->m_pBtnValidatePathing->text(), QStringLiteral("Validate Pathing"));
    EXPECT_EQ(mask->m_pBtnValidateDeadEnds->text(), QStringLiteral("Validate Dead Ends"));
    EXPECT_EQ(mask->m_pBtnValidateAll->text(), QStringLiteral("Validate All"));
    // Ties each list to its title, kind and frame. The kind is the number that tells the two
    // overlays apart in the view's recorded calls, so swapped kinds would draw one list's isles in
    // the other's overlay.
    const struct {
        CEdPathingInconsistencyWidget* list;
        const char* title;
        int kind;
        QWidget* frame;
    } lists[] = {{mask->GetPathingList(), "Pathing Sectors", 0, mask->m_pFramePathing},
                 {mask->GetDeadEndList(), "Dead End Sectors", 1, mask->m_pFrameDeadEnds}};
    for (const auto& l : lists) {
        EXPECT_EQ(l.list->m_pDesc->text(), QString::fromLatin1(l.title));
        EXPECT_EQ(l.list->GetKind(), l.kind);
        EXPECT_EQ(l.list->parentWidget(), l.frame);
        EXPECT_EQ(l.list->m_pHide->text(), QStringLiteral("Hide"));
        EXPECT_FALSE(l.list->m_pSector->isEnabled());
        EXPECT_FALSE(l.list->m_pIsle->isEnabled());
        EXPECT_FALSE(l.list->m_pHide->isEnabled());
    }

    // Created before the base forms, so that it also catches a warning raised while they are
    // constructed.
    CEdWarningCatcher warnings;
    // The base form is used without a view. Its slots do nothing but warn, which shows that each
    // button is connected and that a derived class has to override the slot.
    CEdValidateMapMaskBase form;
    EXPECT_EQ(form.objectName(), QStringLiteral("CEdValidateMapMaskBase"));
    form.m_pBtnValidateAll->click();
    form.m_pBtnValidateDeadEnds->click();
    form.m_pBtnValidatePathing->click();
    form.OnRequestMapChange();
    form.OnMapChanged();
    CEdPathingInconsistencyWidgetBase row;
    EXPECT_EQ(row.objectName(), QStringLiteral("CEdPathingInconsistencyWidgetBase"));
    EXPECT_EQ(row.size(), QSize(400, 30));
    row.OnSelectSector();
    row.OnSelectIsle();
    row.m_pHide->click();
    // The whole list is compared, so the order follows the calls above, and a slot connected twice
    // would show up as an extra line.
    EXPECT_EQ(warnings.Take(), (QStringList{
                                   QStringLiteral("CEdValidateMapMaskBase::OnValidateAll(): Not implemented yet"),
                                   QStringLiteral("CEdValidateMapMaskBase::OnValidateDeadEnds(): Not implemented yet"),
                                   QStringLiteral("CEdValidateMapMaskBase::OnValidatePathing(): Not implemented yet"),
                                   QStringLiteral("CEdValidateMapMaskBase::OnRequestMapChange(): Not implemented yet"),
                                   QStringLiteral("CEdValidateMapMaskBase::OnMapChanged(): Not implemented yet"),
                                   QStringLiteral("CEdPathingInconsistencyWidgetBase::OnSelectSector(): Not "
                                                  "implemented yet"),
                                   QStringLiteral("CEdPathingInconsistencyWidgetBase::OnSelectIsle(): Not "
                                                  "implemented yet"),
                                   QStringLiteral("CEdPathingInconsistencyWidgetBase::OnHide(): Not implemented yet"),
                               }));
}

// --- the inconsistency lists ---

class PathingListTest : public ValidateMapMaskTest {
protected:
    CEdPathingInconsistencyWidget& Pathing() { return *mask->GetPathingList(); }
    QStringList Sectors() {
        QStringList ids;
        for (int i = 0; i < Pathing().m_pSector->count(); ++i) ids << Pathing().m_pSector->itemText(i);
        return ids;
    }
    // Stands in for a user's choice. Qt emits activated for user actions but not for
    // setCurrentIndex, so the signal is emitted by hand after the index is set.
    void ChooseSector(int index) {
        Pathing().m_pSector->setCurrentIndex(index);
        emit Pathing().m_pSector->activated(index);
    }
};

TEST_F(PathingListTest, AnEmptyResultLeavesTheListEmptyDisabledAndHidden) {
    Pathing().SetResult({});
    EXPECT_EQ(Pathing().m_pSector->count(), 0);
    EXPECT_EQ(Pathing().m_pIsle->count(), 0);
    EXPECT_FALSE(Pathing().m_pSector->isEnabled());
    // Enabling has no effect while there is no result. It makes no view call either, since the
    // list below still holds the single hide from SetResult.
    Pathing().SetEnabled(true);
    EXPECT_FALSE(Pathing().m_pIsle->isEnabled());
    EXPECT_EQ(view->calls, (std::vector<std::string>{"visible 0 0"}));
}

TEST_F(PathingListTest, SectorsAreListedLargestFirstAndTheFirstIsleIsDrawn) {
    // 5 cells, 12 cells, 5 cells, 1 cell.
    Pathing().SetResult({{4, {TestIsle(1, 1, 3), TestIsle(6, 1, 2)}},
                         {9, {TestIsle(20, 2, 7), TestIsle(30, 2, 5)}},
                         {-1, {TestIsle(0, 0, 1)}},
                         {2, {TestIsle(40, 5, 5)}}});
    // The order follows the cells of all isles of a sector together: 7 + 5 = 12 puts 9 first.
    // Sectors 2 and 4 tie at 5, the latter with 3 + 2, and the smaller id comes first.
    EXPECT_EQ(Sectors(), (QStringList{QStringLiteral("9"), QStringLiteral("2"), QStringLiteral("4"),
                                      QStringLiteral("-1")}));
    EXPECT_EQ(Pathing().m_pIsle->count(), 2);
    EXPECT_EQ(Pathing().m_pIsle->currentIndex(), 0);
    // An isle has no text; its entry is told apart by the colour of its icon.
    EXPECT_TRUE(Pathing().m_pIsle->itemText(0).isEmpty());
    EXPECT_TRUE(Pathing().m_pHide->isEnabled());
    // SetResult hides the overlay once, as with an empty result. Selecting the first isle adds
    // three calls: hide, show with kind, position and cell count, then make visible.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"visible 0 0", "visible 0 0", "show 0 20,2 7", "visible 0 1"}));

    view->calls.clear();
    Pathing().m_pIsle->setCurrentIndex(1);
    emit Pathing().m_pIsle->activated(1);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"visible 0 0", "show 0 30,2 5", "visible 0 1"}));
}

TEST_F(PathingListTest, IsleColoursDependOnlyOnTheIslesPosition) {
    // Sector 1 has 11 cells and sector 2 has 3, so they stand at index 0 and 1. Their isle counts
    // differ on purpose, to show that colours do not depend on them.
    Pathing().SetResult({{1, {TestIsle(1, 1, 9), TestIsle(2, 2, 1), TestIsle(3, 3, 1)}},
                         {2, {TestIsle(5, 5, 2), TestIsle(6, 6, 1)}}});
    const auto first = Pathing().GetIsleColours();
    ASSERT_EQ(first.size(), 3u);
    // The generator's first three draws d1, d2, d3 give (d3, d2, d1).
    const uint32_t m = 0xEA8965F5u;
    // Each state is the one before times m, and the unsigned 32-bit product wraps around, which is
    // part of the generator.
    const uint32_t d1 = m, d2 = d1 * m, d3 = d2 * m;
    // Divides by 2^32 in double, which holds every 32-bit state exactly, and narrows to float
    // afterwards.
    auto draw = [](uint32_t state) { return float(state / 4294967296.0); };
    EXPECT_EQ(first[0], (CEdPathingInconsistencyWidget::TColour{draw(d3), draw(d2), draw(d1)}));
    EXPECT_NEAR(first[0][0], 0.99877, 1e-5);
    EXPECT_NEAR(first[0][1], 0.17513, 1e-5);
    EXPECT_NEAR(first[0][2], 0.91616, 1e-5);
    EXPECT_EQ(view->colours.back(), (std::vector<float>{first[0][0], first[0][1], first[0][2]}));
    const QImage swatch = Pathing().m_pIsle->itemIcon(0).pixmap(Pathing().m_pIsle->iconSize()).toImage();
    // The channels are cut off, not rounded: 0.99877 × 255 = 254.69 gives 254, 0.17513 × 255 =
    // 44.66 gives 44, and 0.91616 × 255 = 233.62 gives 233.
    EXPECT_EQ(QColor(swatch.pixel(0, 0)), QColor(254, 44, 233));
    EXPECT_NE(first[1], first[0]);

    ChooseSector(1);
    const auto second = Pathing().GetIsleColours();
    ASSERT_EQ(second.size(), 2u);
    // The generator starts again for each sector, so the first isle has the same colour in both,
    // and so has the second.
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(second[1], first[1]);
    ChooseSector(0);
    EXPECT_EQ(Pathing().GetIsleColours(), first);
}

TEST_F(PathingListTest, HideHidesTheOverlayAndClearingItShowsTheIsleAgain) {
    Pathing().SetResult({{1, {TestIsle(1, 1, 3)}}});
    // The button toggles: the first click hides the overlay, the next one shows it.
    Pathing().m_pHide->click();
    EXPECT_FALSE(view->shown[0]);
    Pathing().m_pHide->click();
    EXPECT_TRUE(view->shown[0]);

    // A hidden list stays hidden when another isle is chosen.
    Pathing().m_pHide->click();
    view->calls.clear();
    emit Pathing().m_pIsle->activated(0);
    // The isle is still sent to the view while hidden; just the last call carries 0 instead of 1.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"visible 0 0", "show 0 1,1 3", "visible 0 0"}));
}

TEST_F(PathingListTest, ResizingKeepsTheSectorAndSelectsItsFirstIsleAgain) {
    Pathing().SetResult({{1, {TestIsle(1, 1, 9)}}, {2, {TestIsle(5, 5, 2), TestIsle(6, 6, 1)}}});
    // Sector 2, with 3 cells, stands behind sector 1 with 9. The second isle is chosen next, so
    // that falling back to the first one is visible after the resize.
    ChooseSector(1);
    Pathing().m_pIsle->setCurrentIndex(1);
    emit Pathing().m_pIsle->activated(1);
    view->calls.clear();

    // The dialog itself is not resized. The event alone carries 640 × 320, and the layout has to
    // take its size from there.
    QResizeEvent resize(QSize(640, 320), mask->size());
    QApplication::sendEvent(mask.get(), &resize);
    // As wide as the frame it lies in, inside the grid's margins of 5.
    EXPECT_EQ(Pathing().width(), 630);
    EXPECT_EQ(mask->m_pLayout->size(), QSize(640, 320));
    EXPECT_EQ(Pathing().m_pSector->currentText(), QStringLiteral("2"));
    EXPECT_EQ(Pathing().m_pIsle->currentIndex(), 0);
    EXPECT_EQ(view->calls.back(), "visible 0 1");
    // Searched for instead of comparing the whole list, so the number of calls a resize makes is
    // left open. The position 5,5 is that of the sector's first isle.
    EXPECT_NE(std::find(view->calls.begin(), view->calls.end(), "show 0 5,5 2"), view->calls.end());
}

}  // namespace
