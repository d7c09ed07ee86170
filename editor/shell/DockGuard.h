#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <utility>
#include <vector>

class CDockWindowBase;
class QDockWidget;
class QMainWindow;

// What the dock window and the guard both measure docks by.
namespace DockLayout {

constexpr int kNoLimit = QWIDGETSIZE_MAX;

inline bool IsSideArea(Qt::DockWidgetArea area) {
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

// A widget's least size: what it says it needs, or its minimum size when that is larger.
inline QSize LeastSize(const QWidget& widget) {
    return widget.minimumSize().expandedTo(widget.minimumSizeHint());
}

}  // namespace DockLayout

// The layout rules of a main window's docks, in one place: this guard, and the dock's own placing when it is
// shown or hidden (CDockWindowBase::setVisible and the line rules it uses, defined in DockGuard.cpp).
// One per main window, its child: fits the docks, the view and the window again after whatever changed them, and
// remembers which docks moved to make room for which, to put them back. GUI thread only.
class CDockGuard : public QObject {
public:
    // The window's guard, made on first use.
    static CDockGuard& Of(QMainWindow& window);
    // Follows the dock's showing, moving and floating.
    void Watch(CDockWindowBase& dock);

    // After `dock` was hidden (by the user, or by Qt floating it): the docks moved to make room for it go
    // back and the docks are fitted, at the next turn of the event loop.
    void AfterHide(CDockWindowBase& dock);

    // Whether a fitting is still to run (asked for, or waiting for a dragged dock to be dropped).
    bool IsFitPending() const { return m_Running || m_Timer.isActive(); }

    // Fits the docks to the window as it is; only what cannot fit makes it grow, up to what the screen leaves it.
    // Then the window keeps to the screen and may not become smaller than its docks need.
    void Fit(CDockWindowBase* cause);

    // What the docks need when those that the room cannot hold scroll: while the window needs more than
    // `room` along a side, the dock that needs most along it (of the longest line, or of any column across
    // it) gets that much less room, down to kLeastRoom, its tabs with it.
    QSize Squeeze(const QSize& room);

    // `moved` left its line, where it stood after `anchor`, to make room for `cause`.
    void Record(CDockWindowBase& moved, CDockWindowBase* cause, Qt::DockWidgetArea area, QDockWidget* anchor);

    // The docks that moved to make room for `cause` go back beside the dock they stood under, newest move first,
    // when their old line has the room again; the area's other docks get back the sizes they had then.
    void ReturnMovedBy(const CDockWindowBase& cause);

private:
    static constexpr const char* kName = "kv2DockGuard";
    static constexpr int kDragPollMs = 50;
    // The least a scrolling dock's content keeps.
    static constexpr QSize kLeastRoom{120, 90};

    struct SMove {
        QPointer<CDockWindowBase> moved;
        QPointer<CDockWindowBase> cause;
        Qt::DockWidgetArea area;
        QPointer<QDockWidget> anchor;
        QList<QPointer<QDockWidget>> docks;  // the area's other docks and their sizes across it, before the move
        QList<int> sizes;
    };
    explicit CDockGuard(QMainWindow& window);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A run at the next turn of the event loop.
    void Schedule();
    // Whether the user drags a dock of the window (Qt's docks take the mouse while they are dragged).
    bool Dragging() const;
    // Whether the user can reach the docked, shown dock: it stands whole on the window, or behind a tab the
    // window shows. (Measured on the laid-out window.)
    bool Reachable(QDockWidget& dock) const;
    // After Squeeze: the docks given less room keep their sizes in the dock areas until asked; each takes what its
    // room leaves it, and one at a side may grow by the scroll bar across its panel.
    void FollowRooms();
    // A dock shown and docked that the user cannot reach is placed again as a dock that opens is.
    void PlaceLostDocks();
    void Forget(const CDockWindowBase& dock);
    void KeepViewLeast();
    // Whether everything stands as Fit leaves it, so that nothing needs to be done.
    bool Settled() const;
    void Run();

    QMainWindow& m_Window;
    QPointer<CDockWindowBase> m_LastOpened;
    QTimer m_Timer;
    bool m_Running = false;
    // The explicit least size Fit gave the window, and what the docks needed and where the window stood then.
    QSize m_Minimum;
    std::pair<QSize, QRect> m_Fitted;
    std::vector<SMove> m_Moves;
    // Docks hidden since the last run, whose moved docks go back.
    std::vector<QPointer<CDockWindowBase>> m_Hidden;
};
