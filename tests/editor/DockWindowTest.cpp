/*
 * Checks how a CDockWindow wrapped around a plain panel behaves inside a real QMainWindow: its
 * first state, its height limit, its context menu, closing and layout saving. Tests build their
 * own window and share nothing but the application object that SetUp provides. The panels have
 * fixed sizes, so the expected dock sizes can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include "DockWindow.h"
#include "EdFormTestKit.h"

namespace {

// Its 300 rows lead to the 325 expected below: the dock adds 25 to the panel's height and leaves
// the width of 200 alone.
class CTallPanel : public QWidget {
public:
    explicit CTallPanel(QWidget* parent) : QWidget(parent) { resize(200, 300); }
};

class CSmallPanel : public QWidget {
public:
    explicit CSmallPanel(QWidget* parent) : QWidget(parent) { resize(180, 120); }
};

class DockWindowTest : public ::testing::Test {
protected:
    // No QWidget may be built before a QApplication exists; the first call creates it and later
    // calls return the same one.
    void SetUp() override { EdFormApplication(); }
};

TEST_F(DockWindowTest, StartsHiddenClosableWithThePanelInside) {
    QMainWindow window;
    auto* dock = new CDockWindow<CTallPanel>(&window, "Texture Settings", "CEdTextureSettings");
    EXPECT_TRUE(dock->isHidden());
    EXPECT_TRUE(dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Texture Settings"));
    EXPECT_EQ(dock->objectName(), QStringLiteral("CEdTextureSettings"));
    EXPECT_EQ(dock->widget(), dock->GetPanel());
    EXPECT_EQ(dock->GetDockedSize(), QSize(200, 325));
    // The hint is wider than the panel's 200, so it differs from the docked size above.
    EXPECT_EQ(dock->sizeHint().width(), 250);
}

TEST_F(DockWindowTest, HeightIsCappedOnlyWhileDockedAtASide) {
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    auto* dock = new CDockWindow<CTallPanel>(&window, "Brush settings", "CEdBrushSettings");
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->show();
    window.show();
    EXPECT_EQ(dock->maximumHeight(), 325);
    // Adding a dock the window already holds moves it, so one dock passes through left, top, right
    // and floating, and the cap must go and come back.
    window.addDockWidget(Qt::TopDockWidgetArea, dock);
    EXPECT_EQ(dock->maximumHeight(), QWIDGETSIZE_MAX);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    EXPECT_EQ(dock->maximumHeight(), 325);
    dock->setFloating(true);
    EXPECT_EQ(dock->maximumHeight(), QWIDGETSIZE_MAX);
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
    // An ignored context menu event climbs to the parent widgets, and QMainWindow would answer it
    // with its menu of docks.
    QApplication::sendEvent(dock->GetPanel(), &event);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Over the window itself the dock menu does open: the panel's silence is the dock's doing.
    QContextMenuEvent outside(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
    QApplication::sendEvent(&window, &outside);
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_NE(popup, nullptr);
    // An open popup would stay active into the steps below; the check is needed because EXPECT_NE
    // does not stop the test.
    if (popup) popup->close();

    dock->close();  // its close button
    EXPECT_FALSE(dock->isVisible());
    dock->toggleViewAction()->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->isFloating());
    EXPECT_EQ(dock->maximumHeight(), 325);
}

TEST_F(DockWindowTest, SavedLayoutIsRestoredByANewWindowWithoutWarnings) {
    QByteArray state;
    // Declared ahead of both windows so that it also hears warnings from saving and from the first
    // window's destruction.
    CEdWarningCatcher warnings;
    {
        QMainWindow window;
        window.setCentralWidget(new QWidget(&window));
        auto* tall = new CDockWindow<CTallPanel>(&window, "Height Settings", "CEdHeightToolSettings");
        auto* small = new CDockWindow<CSmallPanel>(&window, "Goto Coordinates", "CEdGotoForm");
        auto* hidden = new CDockWindow<CSmallPanel>(&window, "Scroll Speed", "CEdScrollSpeedWidget");
        for (auto* d : {static_cast<QDockWidget*>(tall), static_cast<QDockWidget*>(small),
                        static_cast<QDockWidget*>(hidden)})
            window.addDockWidget(Qt::LeftDockWidgetArea, d);
        tall->show();
        small->show();
        // Moved before saving, so the state differs from the plain all-left placement that the
        // second window starts with.
        window.addDockWidget(Qt::RightDockWidgetArea, small);  // moved
        window.show();
        state = window.saveState();
    }
    QMainWindow restored;
    restored.setCentralWidget(new QWidget(&restored));
    // restoreState matches docks by object name, so these names must equal those of the first
    // window.
    auto* tall = new CDockWindow<CTallPanel>(&restored, "Height Settings", "CEdHeightToolSettings");
    auto* small = new CDockWindow<CSmallPanel>(&restored, "Goto Coordinates", "CEdGotoForm");
    auto* hidden = new CDockWindow<CSmallPanel>(&restored, "Scroll Speed", "CEdScrollSpeedWidget");
    for (auto* d : {static_cast<QDockWidget*>(tall), static_cast<QDockWidget*>(small),
                    static_cast<QDockWidget*>(hidden)})
        restored.addDockWidget(Qt::LeftDockWidgetArea, d);
    ASSERT_TRUE(restored.restoreState(state));
    restored.show();
    // Neither dock was shown in this window, so their visibility can come only from the saved
    // state.
    EXPECT_TRUE(tall->isVisible());
    EXPECT_TRUE(small->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(restored.dockWidgetArea(small), Qt::RightDockWidgetArea);
    EXPECT_EQ(restored.dockWidgetArea(tall), Qt::LeftDockWidgetArea);
    EXPECT_EQ(warnings.Take(), QStringList());
}

}  // namespace
