#pragma once

// Docks driven as a user drives them (a double click on the title, the float button, a drag by the title), the
// wait for their deferred fitting, and whether a dock the user shows can be reached. Widget tests only (xvfb-run
// -a).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DockGuard.h"

// Dock tests wait for what they look at, never for a time: the event loop runs until `holds` answers true, the
// layouts asked for are done, no dock slides to its place and the window's dock guard has no fitting left to run,
// or until capMs went by (a generous cap: a loaded machine runs the deferred fitting late). → whether it held.
inline bool EdWaitForDocks(QMainWindow& window, const std::function<bool()>& holds, int capMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A dock dropped or moved by the window's layout slides to its place.
        const QList<QPropertyAnimation*> slides = window.findChildren<QPropertyAnimation*>();
        const bool sliding = std::any_of(slides.begin(), slides.end(), [](const QPropertyAnimation* slide) {
            return slide->state() == QAbstractAnimation::Running;
        });
        if (!sliding && !CDockGuard::Of(window).IsFitPending() && holds()) return true;
        if (waited.elapsed() >= capMs) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
inline bool EdWaitForDocks(QMainWindow& window) {
    return EdWaitForDocks(window, [] { return true; });
}

// Shows the window maximised: exposed, then (the window system answers late on a loaded machine) filling the
// screen's free area with its docks at rest. → whether it came to that.
inline bool EdShowMaximised(QMainWindow& window) {
    window.showMaximized();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    return EdWaitForDocks(window, [&window] {
        return window.isMaximized() && window.frameGeometry() == window.screen()->availableGeometry();
    });
}

// A point of the dock's title bar left of its buttons, docked or floating.
inline QPoint EdDockTitlePoint(const QDockWidget& dock) {
    const int frame =
        dock.isFloating() ? dock.style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, &dock) : 0;
    return {frame + std::min(12, dock.width() / 4), frame + 3 + dock.fontMetrics().height() / 2};
}

// A double click on the title: the press and release, then the double click and its release.
inline void EdDoubleClickDockTitle(QDockWidget& dock) {
    const QPoint at = EdDockTitlePoint(dock);
    QTest::mousePress(&dock, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&dock, Qt::LeftButton, {}, at);
    QTest::mouseDClick(&dock, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&dock, Qt::LeftButton, {}, at);
}

// A click on the title bar's float button.
inline bool EdClickDockFloatButton(QDockWidget& dock) {
    auto* button = dock.findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_floatbutton"));
    if (!button || !button->isVisible()) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Drags the dock by its title until the point taken ends at `target` (global), in eight moves with `between`
// run after each, and drops it there.
inline void EdDragDockTitle(QDockWidget& dock, const QPoint& target, const std::function<void()>& between) {
    const QPoint taken = EdDockTitlePoint(dock);
    const QPoint start = dock.mapToGlobal(taken);
    QTest::mousePress(&dock, Qt::LeftButton, {}, taken);
    constexpr int kMoves = 8;
    for (int i = 1; i <= kMoves; ++i) {
        QTest::mouseMove(&dock, dock.mapFromGlobal(start + (target - start) * i / kMoves));
        between();
    }
    QTest::mouseRelease(&dock, Qt::LeftButton, {}, dock.mapFromGlobal(target));
}

// Why the user cannot reach a dock that is not hidden; empty when it is docked whole on the window, stands
// behind a tab of a tab bar the window shows, or floats whole on its screen's free area. A dock that shows (docked
// on the window or floating) must give its panel at least the panel's least size, or the least room it scrolls
// in: a title alone is not reachable.
inline std::string EdUnreachableDock(QMainWindow& window, QDockWidget& dock) {
    if (dock.isHidden()) return {};
    const std::string name = dock.windowTitle().toStdString();
    const QRect r = dock.isFloating() ? dock.frameGeometry() : dock.geometry();
    const std::string at = " (" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                           std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
    if (!dock.isVisible() || r.isEmpty()) return name + " shown but not visible" + at;
    const auto cutPanel = [&]() -> std::string {
        const QWidget* panel = dock.widget();
        if (!panel) return {};
        const QSize least = panel->minimumSizeHint().expandedTo(panel->minimumSize());
        if (panel->isVisible() && panel->width() >= least.width() && panel->height() >= least.height()) return {};
        return name + " shows its panel at " + std::to_string(panel->width()) + "x" +
               std::to_string(panel->height()) + ", less than its least " + std::to_string(least.width()) + "x" +
               std::to_string(least.height()) + at;
    };
    if (dock.isFloating())
        return dock.screen() && dock.screen()->availableGeometry().contains(r)
                   ? cutPanel()
                   : name + " floats off the screen" + at;
    if (window.dockWidgetArea(&dock) == Qt::NoDockWidgetArea) return name + " stands in no dock area" + at;
    if (window.rect().contains(r)) return cutPanel();
    for (const QTabBar* bar : window.findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->isVisible() && window.rect().contains(bar->geometry()))
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabData(i).value<quintptr>() == quintptr(&dock)) return {};
    return name + " stands off the window without a tab" + at;
}

// The first two of the view (the central widget), the status line and the docks shown on the window that cover
// each other, or empty.
inline std::string EdOverlappingParts(QMainWindow& window) {
    std::vector<std::pair<std::string, QRect>> parts;
    if (QWidget* view = window.centralWidget(); view && view->isVisible())
        parts.emplace_back("the view", QRect(view->mapTo(&window, QPoint()), view->size()));
    if (QWidget* status = window.findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        status && status->isVisible())
        parts.emplace_back("the status line", status->geometry());
    for (QDockWidget* dock : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (dock->isVisible() && !dock->isFloating() && window.rect().intersects(dock->geometry()))
            parts.emplace_back(dock->windowTitle().toStdString(), dock->geometry());
    for (size_t a = 0; a < parts.size(); ++a)
        for (size_t b = a + 1; b < parts.size(); ++b)
            if (parts[a].second.intersects(parts[b].second)) {
                const QRect both = parts[a].second & parts[b].second;
                return parts[a].first + " and " + parts[b].first + " overlap (" + std::to_string(both.width()) +
                       "x" + std::to_string(both.height()) + ")";
            }
    return {};
}

// The first dock of the window that is shown but cannot be reached, or empty.
inline std::string EdUnreachableDocks(QMainWindow& window) {
    for (QDockWidget* dock : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (std::string why = EdUnreachableDock(window, *dock); !why.empty()) return why;
    return {};
}

// The controls of a shown dock (buttons, fields, lists, sliders) that the user cannot reach: a control must
// lie within the content each scroll area around it scrolls over, and the outermost of them (or the control
// itself) whole on the window, on the free area of the screen and in its dock. Each as "<caption>: <class>
// <name>".
inline QStringList EdUnreachableControls(QMainWindow& window, QDockWidget& dock) {
    QStringList cut;
    if (!dock.isVisible()) return cut;
    const QRect free = dock.screen()->availableGeometry();
    const QRect onWindow(window.mapToGlobal(QPoint()), window.size());
    for (QWidget* control : dock.findChildren<QWidget*>()) {
        const bool scrollBar = qobject_cast<QScrollBar*>(control);
        if (!control->isVisible() || scrollBar || control->objectName().startsWith(QLatin1String("qt_")) ||
            !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
              qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
              qobject_cast<QAbstractSlider*>(control) || qobject_cast<QAbstractItemView*>(control)))
            continue;
        const QWidget* outer = control;
        bool reached = true;
        for (const QWidget* up = control->parentWidget(); up && up != &dock; up = up->parentWidget()) {
            const auto* area = qobject_cast<const QScrollArea*>(up);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(outer)) continue;
            const QRect inContent(outer->mapTo(area->widget(), QPoint()), outer->size());
            const QSize reach = area->viewport()->size() + QSize(area->horizontalScrollBar()->maximum(),
                                                                 area->verticalScrollBar()->maximum());
            reached = reached && QRect(QPoint(), reach).contains(inContent) &&
                      area->widget()->rect().contains(inContent);
            outer = area;
        }
        const QRect shown(outer->mapToGlobal(QPoint()), outer->size());
        const QRect inDock(dock.mapToGlobal(QPoint()), dock.size());
        if (reached && free.contains(shown) && (dock.isFloating() || onWindow.contains(shown)) &&
            inDock.contains(shown))
            continue;
        cut << dock.windowTitle() + QStringLiteral(": ") +
                   QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') +
                   control->objectName();
    }
    return cut;
}
