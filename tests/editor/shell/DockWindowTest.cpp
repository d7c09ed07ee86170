#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

#include <vector>

#include "DockWindow.h"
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

// A panel whose layout needs 600 pixels of height.
class CLongPanel : public QWidget {
public:
    explicit CLongPanel(QWidget* parent) : QWidget(parent) {
        setMinimumSize(200, 600);
        resize(200, 600);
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
    auto* scroller = qobject_cast<QScrollArea*>(dock->widget());
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->widget(), dock->GetPanel());
    EXPECT_EQ(dock->GetDockedSize(), QSize(200, 325));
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

TEST_F(DockWindowTest, DockedAtASideItIs250Wide) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* dock = new CDockWindow<CSmallPanel>(&window, "Scroll Speed", "CEdScrollSpeedWidget");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->show();
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(dock->width(), 250);
    // Dragged off and dropped at the other side, it is 250 wide again.
    window.resizeDocks({dock}, {330}, Qt::Horizontal);
    dock->setFloating(true);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setFloating(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->width(), 250);
}

// Three long panels at one side share the window's 700 pixels: the window keeps its height and the panels
// scroll, each keeping its own size.
TEST_F(DockWindowTest, LongPanelsAtOneSideShareTheWindowsHeightAndScroll) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    std::vector<CDockWindow<CLongPanel>*> docks;
    for (const char* name : {"CEdEntityMask", "CEdEntityListWidget", "CEdEntityPropertyWidget"}) {
        docks.push_back(new CDockWindow<CLongPanel>(&window, name, name));
        window.addDockWidget(Qt::RightDockWidgetArea, docks.back());
        docks.back()->show();
    }
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.height(), 700);
    for (CDockWindow<CLongPanel>* dock : docks) {
        EXPECT_LT(dock->height(), 600);
        EXPECT_EQ(dock->GetPanel()->height(), 600);
    }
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

}  // namespace
