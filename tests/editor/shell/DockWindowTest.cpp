#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>

#include <vector>

#include "DockWindow.h"
#include "EdCutWidgetKit.h"
#include "EdDockTestKit.h"
#include "EdFormTestKit.h"

namespace {

class CTallPanel : public QWidget {
public:
    explicit CTallPanel(QWidget* parent) : QWidget(parent) { resize(200, 300); }
};

class CSmallPanel : public QWidget {
public:
    explicit CSmallPanel(QWidget* parent) : QWidget(parent) { resize(180, 120); }
};

// A panel that needs 600 pixels of height.
class CLongPanel : public QWidget {
public:
    explicit CLongPanel(QWidget* parent) : QWidget(parent) {
        setMinimumSize(200, 600);
        resize(200, 600);
    }
};

// A panel placed by coordinates that needs 300 x 200 pixels.
class CWidePanel : public QWidget {
public:
    explicit CWidePanel(QWidget* parent) : QWidget(parent) { resize(300, 200); }
};

// A form that names a least size of 200 x 60 while its layout needs three rows of buttons.
class CLaidOutPanel : public QWidget {
public:
    explicit CLaidOutPanel(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        for (int i = 0; i < 3; ++i) column->addWidget(new QPushButton(QStringLiteral("Choose brush"), this));
        setMinimumSize(200, 60);
        resize(200, 60);
    }
};

class DockWindowTest : public ::testing::Test {
protected:
    void SetUp() override { EdFormApplication(); }
};

TEST_F(DockWindowTest, StartsHiddenClosableWithThePanelInside) {
    QMainWindow window;
    auto* dock = new CDockWindow<CTallPanel>(&window, "Texture Settings", "CEdTextureSettings");
    EXPECT_TRUE(dock->isHidden());
    EXPECT_TRUE(dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Texture Settings"));
    EXPECT_EQ(dock->objectName(), QStringLiteral("CEdTextureSettings"));
    EXPECT_EQ(dock->GetPanelWidget(), dock->GetPanel());
    // The dock's widget holds the panel (and scrolls it only when the dock gets less room than it needs).
    ASSERT_NE(dock->widget(), nullptr);
    EXPECT_TRUE(dock->widget()->isAncestorOf(dock->GetPanel()));
    EXPECT_EQ(dock->GetDockedSize(), QSize(200, 325));
    // A panel placed by coordinates keeps its whole size.
    EXPECT_EQ(dock->GetPanel()->minimumSize(), QSize(200, 300));
}

TEST_F(DockWindowTest, HeightIsCappedOnlyWhileDockedAtASide) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* dock = new CDockWindow<CTallPanel>(&window, "Brush settings", "CEdBrushSettings");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->show();
    window.show();
    EXPECT_EQ(dock->maximumHeight(), 325);
    window.addDockWidget(Qt::TopDockWidgetArea, dock);
    EXPECT_EQ(dock->maximumHeight(), QWIDGETSIZE_MAX);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    EXPECT_EQ(dock->maximumHeight(), 325);
    dock->setFloating(true);
    EXPECT_EQ(dock->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(DockWindowTest, DockedAtASideItOpensAtItsPanelsWidth) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* dock = new CDockWindow<CSmallPanel>(&window, "Scroll Speed", "CEdScrollSpeedWidget");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dock->Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->width(), 180);
    // Dragged off and dropped at the other side, it takes its panel's width again.
    window.resizeDocks({dock}, {330}, Qt::Horizontal);
    dock->setFloating(true);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setFloating(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->width(), 180);
}

// Three long panels opened at one side of a 700 pixels high window do not fit one column: each opens beside the
// others, whole, and the window keeps its size.
TEST_F(DockWindowTest, LongPanelsOpenInColumnsOfTheirOwnAndShowWhole) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    std::vector<CDockWindow<CLongPanel>*> docks;
    for (const char* name : {"CEdEntityMask", "CEdEntityListWidget", "CEdEntityPropertyWidget"}) {
        docks.push_back(new CDockWindow<CLongPanel>(&window, name, name));
        window.addDockWidget(Qt::RightDockWidgetArea, docks.back());
    }
    window.resize(1200, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (CDockWindow<CLongPanel>* dock : docks) {
        dock->Open();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(window.size(), QSize(1200, 700));
    for (size_t i = 0; i < docks.size(); ++i) {
        EXPECT_TRUE(docks[i]->isVisible());
        EXPECT_GE(docks[i]->GetPanel()->height(), 600) << i;
        EXPECT_EQ(docks[i]->GetPanel()->width(), 200) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(docks[i]->x(), docks[j]->x()) << i << " beside " << j;
    }
    EXPECT_EQ(EdCutWidgets(window), QStringList());
}

// Short panels share a column; a panel's layout gives its least size, whatever its form names.
TEST_F(DockWindowTest, ShortPanelsShareAColumnAndALayoutsLeastSizeHolds) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* small = new CDockWindow<CSmallPanel>(&window, "Goto Coordinates", "CEdGotoForm");
    auto* laidOut = new CDockWindow<CLaidOutPanel>(&window, "Brush settings", "CEdBrushSettings");
    for (QDockWidget* dock : {static_cast<QDockWidget*>(small), static_cast<QDockWidget*>(laidOut)})
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    small->Open();
    laidOut->Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(small->x(), laidOut->x());
    EXPECT_GE(laidOut->GetPanel()->height(), laidOut->GetPanel()->layout()->minimumSize().height());
    EXPECT_GT(laidOut->GetPanel()->minimumHeight(), 60);
    EXPECT_EQ(EdCutWidgets(window), QStringList());
}

TEST_F(DockWindowTest, RightClickOpensNoDockMenuAndAClosedDockShowsAgain) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* dock = new CDockWindow<CTallPanel>(&window, "Entities", "CEdEntityListWidget");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->show();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, dock->GetPanel()->mapToGlobal(at));
    QApplication::sendEvent(dock->GetPanel(), &event);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Over the window itself the dock menu does open: the panel's silence is the dock's doing.
    QContextMenuEvent outside(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
    QApplication::sendEvent(&window, &outside);
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_NE(popup, nullptr);
    if (popup) popup->close();

    dock->close();  // its close button
    EXPECT_FALSE(dock->isVisible());
    dock->toggleViewAction()->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->isFloating());
    EXPECT_EQ(dock->maximumHeight(), 325);
}

// Maximised, two docks in the right column and a bottom dock opening that leaves the column too short: the window
// keeps its size and state; the column's last dock moves beside the other, and every panel shows whole.
TEST_F(DockWindowTest, AMaximisedWindowKeepsItsSizeWhenABottomDockShortensItsColumns) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* first = new CDockWindow<CTallPanel>(&window, "Entities", "CEdEntityListWidget");
    auto* second = new CDockWindow<CTallPanel>(&window, "Set Effect", "CEdSetEffectMask");
    auto* bottom = new CDockWindow<CTallPanel>(&window, "Cutscene Tool", "CEdSequenceEdit");
    window.addDockWidget(Qt::RightDockWidgetArea, first);
    window.addDockWidget(Qt::RightDockWidgetArea, second);
    window.addDockWidget(Qt::BottomDockWidgetArea, bottom);
    ASSERT_TRUE(EdShowMaximised(window));
    const QSize maximised = window.size();
    // Both side panels fit one column, but not beside the bottom one.
    ASSERT_GT(maximised.height(), 2 * 325 + 20);
    ASSERT_LT(maximised.height(), 3 * 325);
    first->Open();
    second->Open();
    EdWaitForDocks(window);
    ASSERT_EQ(first->x(), second->x());
    bottom->Open();
    EdWaitForDocks(window);
    EXPECT_EQ(window.size(), maximised);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_NE(first->x(), second->x());
    EXPECT_EQ(EdCutWidgets(window), QStringList());
    bottom->close();
    EdWaitForDocks(window);
    EXPECT_EQ(window.size(), maximised);
}

// Closing the docks of two columns leaves the third its width; the view takes theirs.
TEST_F(DockWindowTest, ClosedColumnsGiveTheirWidthToTheView) {
    QMainWindow window;
    auto* view = new QWidget(&window);
    window.setCentralWidget(view);
    std::vector<CDockWindowBase*> docks;
    for (const char* name : {"CEdEntityMask", "CEdEntityListWidget", "CEdEntityPropertyWidget"}) {
        docks.push_back(new CDockWindow<CLongPanel>(&window, name, name));
        window.addDockWidget(Qt::RightDockWidgetArea, docks.back());
    }
    window.resize(1200, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (CDockWindowBase* dock : docks) dock->Open();
    QCoreApplication::processEvents();
    const int viewWidth = view->width();
    docks[0]->close();
    docks[2]->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(docks[1]->width(), 200);
    EXPECT_GE(view->width(), viewWidth + 2 * 200);
}

// A caption longer than its panel is wide: the dock opens wide enough to show it whole beside its buttons.
TEST_F(DockWindowTest, ADockOpensWideEnoughForItsTitle) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* dock = new CDockWindow<CSmallPanel>(&window, "Smoothing Settings of the Height Tools", "CEdSmoothSettings");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dock->Open();
    QCoreApplication::processEvents();
    EXPECT_GT(dock->width(), 180);
    EXPECT_LE(EdDockTitleNeed(*dock), dock->width());
}

// A floating dock dragged by its title until most of it lies past the screen's corner follows the pointer
// while it is dragged and comes back whole onto the screen when it is dropped.
TEST_F(DockWindowTest, AFloatingDockDroppedMostlyOffTheScreenComesBackOnIt) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* dock = new CDockWindow<CSmallPanel>(&window, "Brush settings", "CEdBrushSettings");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.setGeometry(20, 20, 700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dock->Open();
    dock->setFloating(true);
    dock->move(300, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));
    const QRect free = dock->screen()->availableGeometry();
    const QPoint corner = free.bottomRight() - QPoint(20, 8);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Qt draws the floating title and drags the dock itself.
        QRect dragged;
        EdDragDockTitle(*dock, corner, [&] {
            QTest::qWait(20);
            dragged = dock->frameGeometry();
        });
        EXPECT_FALSE(free.contains(dragged));
    } else {
        // The window system drags it: the dock only learns where it ends.
        dock->move(corner);
    }
    EdWaitForDocks(window, [&] { return free.contains(dock->frameGeometry()); });
    EXPECT_TRUE(dock->isFloating());
    EXPECT_TRUE(free.contains(dock->frameGeometry()))
        << dock->frameGeometry().x() << "," << dock->frameGeometry().y();
}

// A main window as the editor builds it: three docks, all added at the left.
struct SLayoutWindow {
    QMainWindow window;
    CDockWindowBase* tall = new CDockWindow<CTallPanel>(&window, "Height Settings", "CEdHeightToolSettings");
    CDockWindowBase* small = new CDockWindow<CSmallPanel>(&window, "Goto Coordinates", "CEdGotoForm");
    CDockWindowBase* hidden = new CDockWindow<CSmallPanel>(&window, "Scroll Speed", "CEdScrollSpeedWidget");
    SLayoutWindow() {
        window.setCentralWidget(new QWidget(&window));
        for (QDockWidget* d : {tall, small, hidden}) window.addDockWidget(Qt::LeftDockWidgetArea, d);
        window.resize(900, 700);
    }
};

TEST_F(DockWindowTest, SavedLayoutIsRestoredByANewWindowWithoutWarnings) {
    QByteArray state;
    CEdWarningCatcher warnings;
    {
        SLayoutWindow saved;
        saved.tall->show();
        saved.small->show();
        saved.window.addDockWidget(Qt::RightDockWidgetArea, saved.small);  // moved
        saved.window.show();
        saved.window.resizeDocks({saved.small}, {320}, Qt::Horizontal);  // and widened by the user
        QCoreApplication::processEvents();
        state = saved.window.saveState();
    }
    SLayoutWindow l;
    QMainWindow& restored = l.window;
    ASSERT_TRUE(restored.restoreState(state));
    restored.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&restored));
    auto *tall = l.tall, *small = l.small, *hidden = l.hidden;
    EXPECT_EQ(small->width(), 320);
    EXPECT_TRUE(tall->isVisible());
    EXPECT_TRUE(small->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(restored.dockWidgetArea(small), Qt::RightDockWidgetArea);
    EXPECT_EQ(restored.dockWidgetArea(tall), Qt::LeftDockWidgetArea);
    EXPECT_EQ(warnings.Take(), QStringList());
}

// A dock shown that stands in no dock area (so in no place the user can reach, as a layout an earlier version
// saved could leave one) is placed again as a dock that opens is; the layout saved then holds it shown and
// docked.
TEST_F(DockWindowTest, AShownDockInNoPlaceIsPlacedAgainAndSavedSo) {
    QByteArray state;
    {
        SLayoutWindow lost;
        lost.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&lost.window));
        lost.tall->Open();
        lost.small->Open();
        QCoreApplication::processEvents();
        lost.window.removeDockWidget(lost.small);
        lost.small->QDockWidget::setVisible(true);
        EdWaitForDocks(lost.window, [&] {
            return lost.window.dockWidgetArea(lost.small) != Qt::NoDockWidgetArea &&
                   EdUnreachableDocks(lost.window).empty();
        });
        EXPECT_NE(lost.window.dockWidgetArea(lost.small), Qt::NoDockWidgetArea);
        EXPECT_EQ(EdUnreachableDocks(lost.window), "");
        state = lost.window.saveState();
    }
    SLayoutWindow l;
    ASSERT_TRUE(l.window.restoreState(state));
    l.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l.window));
    EdWaitForDocks(l.window, [&] {
        return l.small->isVisible() && l.tall->isVisible() && EdUnreachableDocks(l.window).empty();
    });
    EXPECT_TRUE(l.small->isVisible());
    EXPECT_TRUE(l.tall->isVisible());
    EXPECT_EQ(EdUnreachableDocks(l.window), "");
}

// A maximised main window whose view needs `view`: the room its docks have is what the screen leaves them.
struct SCrowdedWindow {
    QMainWindow window;
    QWidget* view = new QWidget(&window);
    explicit SCrowdedWindow(const QSize& least) {
        view->setMinimumSize(least);
        window.setCentralWidget(view);
    }
    template <typename T>
    CDockWindowBase* Add(Qt::DockWidgetArea area, const char* name) {
        auto* dock = new CDockWindow<T>(&window, name, name);
        window.addDockWidget(area, dock);
        return dock;
    }
    bool Show() { return EdShowMaximised(window); }
};

// Beside a view that leaves a side dock less width than its panel needs, the panel scrolls sideways: the dock
// grows by the scroll bar under the panel, so the panel's whole height stays in view.
TEST_F(DockWindowTest, ADockScrollingItsPanelSidewaysGrowsByTheScrollBar) {
    SCrowdedWindow crowded(QSize(1280 - 200, 300));
    CDockWindowBase* dock = crowded.Add<CWidePanel>(Qt::RightDockWidgetArea, "CEdBrushSettings");
    ASSERT_TRUE(crowded.Show());
    dock->Open();
    auto* scroller = qobject_cast<QScrollArea*>(dock->widget());
    ASSERT_NE(scroller, nullptr);
    EdWaitForDocks(crowded.window, [&] {
        return dock->width() < 300 && scroller->horizontalScrollBar()->isVisible() &&
               scroller->height() >= scroller->minimumSizeHint().height() && scroller->viewport()->height() >= 200;
    });
    ASSERT_LT(dock->width(), 300);
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_GE(scroller->height(), scroller->minimumSizeHint().height());
    EXPECT_GE(scroller->viewport()->height(), 200);
    EXPECT_EQ(EdUnreachableDocks(crowded.window), "");
}

// A view grown so that a bottom row no longer fits under it and the side columns no longer beside it: the height
// cannot be mended by moving docks, but the columns still join tabs rather than scroll sideways.
TEST_F(DockWindowTest, ColumnsThatNoLongerFitBesideAGrownViewJoinTabsWhenTheHeightIsShortToo) {
    SCrowdedWindow crowded(QSize(240, 180));
    std::vector<CDockWindowBase*> columns;
    for (const char* name : {"CEdEntityMask", "CEdEntityListWidget", "CEdSetEffectMask"})
        columns.push_back(crowded.Add<CTallPanel>(Qt::RightDockWidgetArea, name));
    CDockWindowBase* bottom = crowded.Add<CWidePanel>(Qt::BottomDockWidgetArea, "CEdSequenceEdit");
    ASSERT_TRUE(crowded.Show());
    bottom->Open();
    for (CDockWindowBase* dock : columns) {
        dock->Open();
        QCoreApplication::processEvents();
    }
    EdWaitForDocks(crowded.window, [&] {
        return columns[0]->x() != columns[1]->x() && columns[1]->x() != columns[2]->x();
    });
    ASSERT_NE(columns[0]->x(), columns[1]->x());
    ASSERT_NE(columns[1]->x(), columns[2]->x());
    crowded.view->setMinimumSize(700, 600);
    const auto tabbed = [&] {
        int count = 0;
        for (CDockWindowBase* dock : columns) count += crowded.window.tabifiedDockWidgets(dock).isEmpty() ? 0 : 1;
        return count;
    };
    EdWaitForDocks(crowded.window, [&] { return tabbed() >= 2; });
    for (CDockWindowBase* dock : columns)
        EXPECT_EQ(dock->GetRoom().width(), QWIDGETSIZE_MAX) << dock->objectName().toStdString();
    EXPECT_GE(tabbed(), 2);
    EXPECT_EQ(EdUnreachableDocks(crowded.window), "");
}

}  // namespace
