// Quitting and starting the editor again gives the window and its docks as the user left them. The entry
// kv2_editor_restart runs this on a bare X server, kv2_editor_restart_wm under a window manager, which frames,
// places and stacks the windows as a desktop does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BaseSingleton.h"
#include "DockWindow.h"
#include "MainWindow.h"
#include "MainWindowTestKit.h"

namespace {

// What a restart must give back: the window's client area and frame, its state and the place it goes back to
// from maximised, and each floating dock's place (by the dock's caption).
struct SRestartWindowState {
    QRect geometry;
    QRect frame;
    bool maximised = false;
    QRect normal;
    std::vector<std::pair<QString, QRect>> floating;

    bool operator==(const SRestartWindowState&) const = default;
};

std::string RestartDescribe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

std::string RestartDescribe(const SRestartWindowState& s) {
    std::string text = "client " + RestartDescribe(s.geometry) + ", frame " + RestartDescribe(s.frame) +
                       (s.maximised ? ", maximised from " + RestartDescribe(s.normal) : std::string());
    for (const auto& [caption, place] : s.floating) text += ", " + caption.toStdString() + " " + RestartDescribe(place);
    return text;
}

class MainWindowRestartTest : public MainWindowFixture {
protected:
    // Started as the start-up routine shows the window, and on the screen.
    void Start() {
        Open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Wait(300);
    }
    // Quit as the user quits (the close writes the settings), everything torn down.
    void Quit() {
        ASSERT_TRUE(window->close());
        window.reset();
        CBaseSingleton::DestroyAll();
    }
    SRestartWindowState Now() const {
        SRestartWindowState state{window->geometry(), window->frameGeometry(), window->isMaximized(),
                                  window->normalGeometry(), {}};
        for (int d = 0; d < CMainWindow::kDockCount; ++d) {
            const CDockWindowBase& dock = *window->GetDock(CMainWindow::EDock(d));
            if (dock.isFloating() && dock.isVisible()) state.floating.emplace_back(dock.windowTitle(), dock.geometry());
        }
        return state;
    }
    // The floating docks that do not stand above everything else at their middle (the main window among it).
    std::vector<QString> FloatingDocksCovered() const {
        std::vector<QString> covered;
        for (int d = 0; d < CMainWindow::kDockCount; ++d) {
            CDockWindowBase& dock = *window->GetDock(CMainWindow::EDock(d));
            if (dock.isFloating() && dock.isVisible() && QApplication::topLevelAt(dock.geometry().center()) != &dock)
                covered.push_back(dock.windowTitle());
        }
        return covered;
    }
};

// Quit placed with floating docks over the window, or maximised, then started three times: each start gives the
// same window at the same place (a frame's corner handed back as the client area's moved it by its title every
// time), maximised again with the place it goes back to, and the docks floating where they were, above the
// window (shown before it, they came back behind it).
TEST_F(MainWindowRestartTest, EachStartGivesTheWindowAndItsDocksAsTheUserLeftThem) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed(free.x() + 100, free.y() + 100, std::min(free.width() - 200, 1000),
                       std::min(free.height() - 200, 720));
    const struct {
        const char* name;
        bool maximised;
        std::function<void(CMainWindow&)> leave;
    } cases[] = {
        {"placed, with floating docks", false,
         [&](CMainWindow& w) {
             w.setGeometry(placed);
             int offset = 0;
             for (CMainWindow::EDock which : {CMainWindow::kDockScrollSpeed, CMainWindow::kDockGotoCoordinates}) {
                 CDockWindowBase& dock = *w.GetDock(which);
                 dock.Open();
                 dock.setFloating(true);
                 // Over the window's middle, where the window would hide it.
                 dock.move(placed.center() + QPoint(offset - 150, offset - 100));
                 offset += 120;
             }
         }},
        {"maximised", true,
         [&](CMainWindow& w) {
             w.setGeometry(placed);
             w.showMaximized();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings().clear();
        Start();
        c.leave(*window);
        Wait(600);
        const SRestartWindowState left = Now();
        ASSERT_EQ(left.maximised, c.maximised);
        ASSERT_EQ(left.floating.size(), c.maximised ? 0u : 2u);
        ASSERT_TRUE(FloatingDocksCovered().empty());
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            Quit();
            Start();
            // The window manager frames and places the window, and the docks follow it, after it shows.
            (void)QTest::qWaitFor([&] { return Now() == left && FloatingDocksCovered().empty(); }, 5000);
            EXPECT_EQ(RestartDescribe(Now()), RestartDescribe(left));
            EXPECT_EQ(FloatingDocksCovered(), std::vector<QString>{});
        }
        Quit();
    }
}

}  // namespace
