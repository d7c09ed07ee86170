// The placement palette in the shown editor on the sample root: the search row, and a record click that
// changes the type of the selected units while the select tool's change mode is on (xvfb-run -a).
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdlib>

#include "EdEntityMask.h"
#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "EdMouseTool.h"
#include "EdMouseToolUnit.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "EdViewWindow.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "MainWindowTestKit.h"
#include "ResMain.h"
#include "ResUnitID.h"
#include "ResUnitRTS.h"

namespace {

// Numbers of two unit records in the sample root. UnitGetRTS, the unit tool's typeId and a
// figure's GetUnitID().GetNumber() are all compared against the same numbering below.
enum : uint32_t { kSampleWorker = 1, kSampleArcher = 2 };

class MainWindowPaletteTest : public MainWindowFixture {
protected:
    // gtest builds a new fixture object for each test, so Open() runs again before each test body.
    MainWindowPaletteTest() { Open(); }
    CEdGameWidget& View() const { return *CEdGameWidget::GetInstance(); }
    // A widget of the palette, or of the window when the palette has none of that name.
    template <class T>
    T* Child(const char* name) const {
        // The palette is searched first, so its own widget wins when another part of the window
        // has a child of the same type and name. The result is null when neither has one.
        T* child = window->GetEntityMask()->findChild<T*>(QString::fromLatin1(name));
        return child ? child : window->findChild<T*>(QString::fromLatin1(name));
    }
    // The record item whose name ends with `name`.
    QTreeWidgetItem* UnitItem(const char* name) const {
        // The iterator also walks nested items, so records below group nodes are found. The
        // comparison is case-sensitive and the first match wins.
        for (QTreeWidgetItemIterator it(Child<QTreeWidget>("m_UnitsListBox")); *it; ++it)
            if ((*it)->text(0).endsWith(QString::fromLatin1(name))) return *it;
        return nullptr;
    }
    // Does nothing unless KV2_SCREENSHOT_DIR is set. Window id 0 grabs the whole screen the widget
    // is on, not just the widget.
    static void SaveScreen(const QWidget& widget, const char* file) {
        if (const char* folder = std::getenv("KV2_SCREENSHOT_DIR"))
            widget.screen()->grabWindow(0).toImage().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                                                           QString::fromLatin1(file));
    }
    // Collects the figures alive at the moment of the call. A type change or an undo swaps
    // figures, so the tests call this again afterwards instead of keeping the old list.
    static std::vector<CGdFigure*> Figures() {
        std::vector<CGdFigure*> figures;
        CGdEntityIterator it(CGdEntity::CATEGORY_FIGURE);
        while (CGdEntity* entity = it.Next()) figures.push_back(dynamic_cast<CGdFigure*>(entity));
        return figures;
    }
};

}  // namespace

TEST_F(MainWindowPaletteTest, TypingASearchTextSelectsAndHandsOverTheFirstRecord) {
    window->setGeometry(0, 0, 1200, 800);
    window->show();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    Action("m_pMouseToolsUnit")->trigger();
    QLineEdit* search = Child<QLineEdit>("m_pSearchUnits");
    ASSERT_NE(search, nullptr);
    search->setFocus();
    // The typed text is upper case while the record's name ends in lower-case "archer", so the
    // search has to ignore case for this test to pass.
    QTest::keyClicks(search, QStringLiteral("ARCH"));
    // Keeps the event loop running, so work that the typing has queued or put on a timer can
    // finish before the checks.
    QTest::qWait(200);
    SaveScreen(*window, "palette-search.png");
    QTreeWidgetItem* archer = UnitItem("archer");
    ASSERT_NE(archer, nullptr);
    // A tree's current item and its selection are separate states in Qt, so both are checked.
    EXPECT_EQ(Child<QTreeWidget>("m_UnitsListBox")->currentItem(), archer);
    EXPECT_TRUE(archer->isSelected());
    // The record reached the unit tool.
    EXPECT_EQ(dynamic_cast<CEdMouseToolUnit&>(*View().GetMouseTool(CEdMouseTool::eUnit)).GetToolValue().typeId,
              kSampleArcher);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(g_Warnings.empty()) << g_Warnings.front();
}

TEST_F(MainWindowPaletteTest, WithTheChangeModeOnAClickedRecordReplacesTheSelectedUnit) {
    window->setGeometry(0, 0, 1200, 800);
    window->show();
    ASSERT_TRUE(EdWaitForExposure(*View().GetViewWindow()));
    CGdFigure* worker = CGdFigure::CreateAndRegister(CMatVector3(20.0f, 0.0f, 20.0f), 0,
                                                     CResMain::GetInstance().UnitGetRTS(kSampleWorker), 0, 1, 0);
    // Copied by value, because the click below replaces the figure and `worker` must not be used
    // after that.
    const CGdID workerRef = worker->GetRef();
    Action("m_pMouseToolsUnit")->trigger();
    CEdEntitySelection::GetInstance().SetSelection({workerRef});
    // The select tool settings' toggle makes the select tool active; the palette keeps its page.
    QPushButton* changeMode = Child<QPushButton>("m_pBtnToggleChangeMode");
    ASSERT_NE(changeMode, nullptr);
    changeMode->click();
    ASSERT_EQ(View().GetCurrentMouseTool(), View().GetMouseTool(CEdMouseTool::eSelect));
    EXPECT_EQ(Child<QTabWidget>("m_pTab")->currentIndex(), CEdEntityMaskBase::PAGE_UNITS);

    auto* tree = Child<QTreeWidget>("m_UnitsListBox");
    QTreeWidgetItem* archer = UnitItem("archer");
    ASSERT_NE(archer, nullptr);
    // visualItemRect gives viewport coordinates. A record scrolled out of view would have its
    // centre outside the viewport, and the click would miss it.
    tree->scrollToItem(archer);
    QTest::qWait(50);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(archer).center());
    QTest::qWait(50);
    SaveScreen(*window, "palette-type-change.png");

    const std::vector<CGdFigure*> figures = Figures();
    // One figure with a new ref means the worker was replaced by another entity, neither kept
    // beside the archer nor altered in place. The selection therefore has to move to the new ref.
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0]->GetUnitID().GetNumber(), kSampleArcher);
    EXPECT_NE(figures[0]->GetRef(), workerRef);
    std::vector<CGdID> selected;
    CEdEntitySelection::GetInstance().GetEntities(selected);
    EXPECT_EQ(selected, std::vector<CGdID>{figures[0]->GetRef()});
    ASSERT_NE(CEdUndoRedoManager::GetInstance().GetUndoEntry(), nullptr);
    EXPECT_EQ(CEdUndoRedoManager::GetInstance().GetUndoEntry()->GetLabel(), "Undo change entity types");
    EXPECT_EQ(View().GetCurrentMouseTool(), View().GetMouseTool(CEdMouseTool::eSelect));

    // A single undo step has to take back the whole replacement: one figure again, with the
    // worker's type.
    CEdUndoRedoManager::GetInstance().Undo();
    ASSERT_EQ(Figures().size(), 1u);
    EXPECT_EQ(Figures()[0]->GetUnitID().GetNumber(), kSampleWorker);
}
