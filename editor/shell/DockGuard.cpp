#include "DockGuard.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "DockWindow.h"

using DockLayout::IsSideArea;
using DockLayout::kNoLimit;
using DockLayout::LeastSize;

namespace {

// What a new column (or row) of docks leaves the view at least; a dock that would take more shares tabs instead.
constexpr int kLeastViewLength = CDockWindowBase::kLeastViewSize.width();

using DockLines = std::map<int, std::vector<QDockWidget*>>;

// The open docks of the area but `except`, by line: columns at a side (same left edge), rows at the top or bottom.
// A dock behind another's tab is moved off the window by the layout: the tab group counts once.
DockLines OpenLines(QMainWindow& window, Qt::DockWidgetArea area, const QWidget* except) {
    QCoreApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    window.layout()->activate();
    DockLines lines;
    for (QDockWidget* other : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != except && other->isVisible() && !other->isFloating() && window.dockWidgetArea(other) == area &&
            other->geometry().intersects(window.rect()))
            lines[IsSideArea(area) ? other->x() : other->y()].push_back(other);
    return lines;
}

// The area's length: a side area stands beside the view, as high as it; the top and bottom areas span the view
// and both side areas.
int AreaLength(const QMainWindow& window, bool side) {
    const QWidget* view = window.centralWidget();
    QRect span = view ? view->geometry() : QRect();
    if (!side)
        for (QDockWidget* other : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (other->isVisible() && !other->isFloating() && IsSideArea(window.dockWidgetArea(other)))
                span |= other->geometry() & window.rect();
    return side ? span.height() : span.width();
}

int LeastLength(const QWidget& widget, bool side) {
    return side ? LeastSize(widget).height() : LeastSize(widget).width();
}

// What the docks of a line need along it, and the last of them.
std::pair<int, QDockWidget*> LineNeed(const std::vector<QDockWidget*>& docks, bool side, int separator) {
    int need = -separator;
    QDockWidget* last = nullptr;
    for (QDockWidget* dock : docks) {
        need += LeastLength(*dock, side) + separator;
        const QRect r = dock->geometry();
        if (!last || (side ? r.bottom() > last->geometry().bottom() : r.right() > last->geometry().right()))
            last = dock;
    }
    return {need, last};
}

// The dock of a line that stands just before `dock` (above it in a column, left of it in a row), or null.
QDockWidget* DockBefore(const std::vector<QDockWidget*>& docks, const QDockWidget& dock, bool side) {
    // By their tops (lefts): a line squeezed below what its docks need lets them overlap.
    QDockWidget* before = nullptr;
    for (QDockWidget* other : docks) {
        const int start = side ? other->y() : other->x();
        if (other != &dock && start < (side ? dock.y() : dock.x()) &&
            (!before || start > (side ? before->y() : before->x())))
            before = other;
    }
    return before;
}

// What a tab bar adds to the height of the docks tabbed in a column.
int TabBarHeight(const QWidget& widget) {
    return widget.fontMetrics().height() + 12;
}

// The size the window may take: a maximised or full-screen window keeps its own; another what the screen leaves
// it (its frame included). Never more than the screen.
QSize WindowBudget(const QMainWindow& window) {
    if (!window.screen()) return window.size();
    const QSize free = window.screen()->availableGeometry().size();
    if (window.isMaximized() || window.isFullScreen()) return window.size().boundedTo(free);
    const QSize frame = window.frameGeometry().size() - window.size();
    return (free - frame).expandedTo(QSize(1, 1));
}

bool Fits(const QSize& size, const QSize& room) {
    return size.width() <= room.width() && size.height() <= room.height();
}

// An explicit least size of the window, which QLayout keeps. (QWidget marks a least size explicit only when it
// changes.)
void SetExplicitMinimum(QWidget& window, const QSize& size) {
    window.setMinimumSize(0, 0);
    window.setMinimumSize(size.expandedTo(QSize(1, 1)));
}

// While docks move, the layout may not grow the window to their least sizes (a maximised window would lose its
// state, any window could leave the screen).
void PinWindow(QMainWindow& window) {
    SetExplicitMinimum(window, window.minimumSize().boundedTo(window.size()));
}

// Moves a window (a main window, a floating dock) whose frame leaves the screen's free area back onto it.
void KeepOnScreen(QWidget& window) {
    if (window.isMaximized() || window.isFullScreen() || !window.screen()) return;
    const QRect free = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (free.contains(frame)) return;
    window.move(std::clamp(frame.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())),
                std::clamp(frame.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
}

// Gives each dock of `sizes` that is still docked and shown on the window its size across its area: its width at
// a side, its height at the top or bottom. (A dock behind a tab keeps a size of old, which is not its group's.)
void ResizeAcross(QMainWindow& window, const std::vector<std::pair<QPointer<QDockWidget>, QSize>>& sizes) {
    window.layout()->activate();
    for (const bool side : {true, false}) {
        QList<QDockWidget*> docks;
        QList<int> across;
        for (const auto& [dock, size] : sizes)
            if (dock && dock->isVisible() && !dock->isFloating() && dock->geometry().intersects(window.rect()) &&
                window.dockWidgetArea(dock) != Qt::NoDockWidgetArea &&
                IsSideArea(window.dockWidgetArea(dock)) == side) {
                docks << dock;
                across << (side ? size.width() : size.height());
            }
        if (docks.isEmpty()) continue;
        const Qt::Orientation orientation = side ? Qt::Horizontal : Qt::Vertical;
        window.resizeDocks(docks, across, orientation);
        window.layout()->activate();
        // The size asked for a tab group is the group's, its tab bar included: asked again, such a dock gets
        // what it misses.
        QList<int> again = across;
        bool missing = false;
        for (qsizetype i = 0; i < docks.size(); ++i) {
            if (window.tabifiedDockWidgets(docks[i]).isEmpty()) continue;
            again[i] += across[i] - (side ? docks[i]->width() : docks[i]->height());
            missing = missing || again[i] != across[i];
        }
        if (missing) window.resizeDocks(docks, again, orientation);
    }
    window.layout()->activate();
}

// What the view and the side columns need across: each column as wide as its widest dock's least width.
int ColumnsWidth(QMainWindow& window, int separator) {
    int width = window.centralWidget() ? LeastSize(*window.centralWidget()).width() : 0;
    for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea})
        for (const auto& [position, docks] : OpenLines(window, area, nullptr)) {
            int column = 0;
            for (const QDockWidget* dock : docks) column = std::max(column, LeastSize(*dock).width());
            width += column + separator;
        }
    return width;
}

}  // namespace

CDockGuard& CDockGuard::Of(QMainWindow& window) {
    auto* guard = window.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    return guard ? *static_cast<CDockGuard*>(guard) : *new CDockGuard(window);
}

void CDockGuard::Watch(CDockWindowBase& dock) {
    connect(&dock, &QDockWidget::visibilityChanged, this, [this] { Schedule(); });
    connect(&dock, &QDockWidget::dockLocationChanged, this, [this] { Schedule(); });
    connect(&dock, &QDockWidget::topLevelChanged, this, [this, &dock](bool floating) {
        // Dragged or floated by the user: where it stands now is its own place.
        if (floating) Forget(dock);
        Schedule();
    });
    // A floating dock moved (dropped after a drag) or grown keeps to the screen.
    dock.installEventFilter(this);
}

void CDockGuard::AfterHide(CDockWindowBase& dock) {
    m_Hidden.emplace_back(&dock);
    Schedule();
}

void CDockGuard::Fit(CDockWindowBase* cause) {
    QMainWindow& window = m_Window;
    // A panel settles its least size once shown, so later fits may still make room for the dock last opened.
    if (cause) m_LastOpened = cause;
    if (!cause && m_LastOpened && m_LastOpened->isVisible()) cause = m_LastOpened;
    KeepViewLeast();
    const QSize budget = WindowBudget(window);
    const QSize size = window.size().boundedTo(budget);
    PinWindow(window);
    // Docks scroll only while moving and tabbing cannot make them fit.
    for (CDockWindowBase* dock :
         window.findChildren<CDockWindowBase*>(QString(), Qt::FindDirectChildrenOnly))
        dock->SetRoom(QSize(kNoLimit, kNoLimit));
    CDockWindowBase::FitLines(window, size, cause);
    window.layout()->invalidate();
    QSize need = window.layout()->totalMinimumSize();
    if (!Fits(need, size)) {
        CDockWindowBase::FitLines(window, need.expandedTo(size).boundedTo(budget), cause);
        window.layout()->invalidate();
        need = window.layout()->totalMinimumSize();
    }
    if (!Fits(need, budget)) {
        need = Squeeze(budget);
        FollowRooms();
    }
    m_Minimum = need.boundedTo(budget);
    SetExplicitMinimum(window, m_Minimum);
    window.layout()->activate();
    if (!window.isMaximized() && !window.isFullScreen() && !Fits(window.size(), budget))
        window.resize(window.size().boundedTo(budget));
    KeepOnScreen(window);
    m_Fitted = {window.layout()->totalMinimumSize(), window.geometry()};
}

void CDockGuard::FollowRooms() {
    std::vector<std::pair<QPointer<QDockWidget>, QSize>> sizes;
    for (CDockWindowBase* dock : m_Window.findChildren<CDockWindowBase*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dock->isHidden() || dock->isFloating() || dock->GetRoom() == QSize(kNoLimit, kNoLimit)) continue;
        // The dock's layout measures its panel again (with the scroll bars the room gives it).
        dock->widget()->updateGeometry();
        QCoreApplication::sendPostedEvents(dock, QEvent::LayoutRequest);
        if (IsSideArea(m_Window.dockWidgetArea(dock))) dock->setOrientation(Qt::Vertical);
        sizes.emplace_back(dock, LeastSize(*dock));
    }
    ResizeAcross(m_Window, sizes);
}

QSize CDockGuard::Squeeze(const QSize& room) {
    const int separator = m_Window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
    std::vector<std::pair<const CDockWindowBase*, bool>>
        spent;  // docks at their least room, and along which side
    for (int pass = 0; pass < 80; ++pass) {
        m_Window.layout()->invalidate();
        const QSize need = m_Window.layout()->totalMinimumSize();
        const bool across = need.width() > room.width();
        const int over = across ? need.width() - room.width() : need.height() - room.height();
        if (over <= 0) return need;
        // The lines that add up along the side that is over: columns across, and the longest row along it
        // (or the other way round).
        std::vector<QDockWidget*> candidates;
        int longest = -1;
        for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                        Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
            const bool side = IsSideArea(area);
            for (const auto& [position, docks] : OpenLines(m_Window, area, nullptr)) {
                std::vector<QDockWidget*> line;
                for (QDockWidget* dock : docks) {
                    line.push_back(dock);
                    for (QDockWidget* tab : m_Window.tabifiedDockWidgets(dock)) line.push_back(tab);
                }
                if (side != across) {
                    // A line along the side that is over: only the longest counts.
                    const int length = LineNeed(docks, side, separator).first;
                    if (length < longest) continue;
                    if (length > longest)
                        candidates.erase(
                            std::remove_if(candidates.begin(), candidates.end(),
                                           [&](QDockWidget* d) {
                                               return IsSideArea(m_Window.dockWidgetArea(d)) == side;
                                           }),
                            candidates.end());
                    longest = length;
                }
                candidates.insert(candidates.end(), line.begin(), line.end());
            }
        }
        CDockWindowBase* largest = nullptr;
        int largestLength = 0;
        for (QDockWidget* dock : candidates) {
            auto* ours = qobject_cast<CDockWindowBase*>(dock);
            if (!ours || ours->isHidden() || ours->isFloating() ||
                std::find(spent.begin(), spent.end(),
                          std::pair<const CDockWindowBase*, bool>(ours, across)) != spent.end())
                continue;
            const QSize least = LeastSize(*ours);
            const int length = across ? least.width() : least.height();
            const int floor =
                across ? kLeastRoom.width() : kLeastRoom.height() + CDockWindowBase::kTitleHeight;
            if (length > largestLength && length > floor) {
                largest = ours;
                largestLength = length;
            }
        }
        if (!largest) return need;
        const QSize panel = LeastSize(*largest->GetPanelWidget());
        QSize cap = largest->GetRoom().boundedTo(panel);
        if (across)
            cap.setWidth(std::max(kLeastRoom.width(), cap.width() - over));
        else
            cap.setHeight(std::max(kLeastRoom.height(), cap.height() - over));
        const QSize before = largest->GetRoom();
        largest->SetRoom(QSize(cap.width() < panel.width() ? cap.width() : before.width(),
                               cap.height() < panel.height() ? cap.height() : before.height()));
        if (largest->GetRoom() == before) spent.emplace_back(largest, across);
    }
    m_Window.layout()->invalidate();
    return m_Window.layout()->totalMinimumSize();
}

void CDockGuard::Record(CDockWindowBase& moved, CDockWindowBase* cause, Qt::DockWidgetArea area,
                        QDockWidget* anchor) {
    if (!cause || !anchor || cause == &moved) return;
    Forget(moved);
    SMove move{&moved, cause, area, anchor, {}, {}};
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    for (QDockWidget* other : m_Window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != &moved && other->isVisible() && !other->isFloating() && m_Window.dockWidgetArea(other) == area) {
            move.docks << other;
            move.sizes << (side ? other->width() : other->height());
        }
    m_Moves.push_back(std::move(move));
}

CDockGuard::CDockGuard(QMainWindow& window) : QObject(&window), m_Window(window) {
    setObjectName(QLatin1String(kName));
    m_Timer.setSingleShot(true);
    m_Timer.setInterval(0);
    connect(&m_Timer, &QTimer::timeout, this, &CDockGuard::Run);
    window.installEventFilter(this);
}

bool CDockGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_Window) {
        const auto* dock = qobject_cast<QDockWidget*>(watched);
        if (dock && dock->isFloating() &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
             event->type() == QEvent::MouseButtonRelease ||
             event->type() == QEvent::NonClientAreaMouseButtonRelease))
            Schedule();
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
        case QEvent::LayoutRequest: Schedule(); break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

void CDockGuard::Schedule() {
    if (!m_Running && !m_Timer.isActive()) m_Timer.start(0);
}

bool CDockGuard::Dragging() const {
    const QWidget* grabber = QWidget::mouseGrabber();
    return grabber && grabber->parentWidget() == &m_Window && qobject_cast<const QDockWidget*>(grabber);
}

bool CDockGuard::Reachable(QDockWidget& dock) const {
    if (m_Window.dockWidgetArea(&dock) == Qt::NoDockWidgetArea) return false;
    if (!dock.geometry().isEmpty() && m_Window.rect().contains(dock.geometry())) return true;
    for (const QTabBar* bar : m_Window.findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->isVisible())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabData(i).value<quintptr>() == quintptr(&dock)) return true;
    return false;
}

void CDockGuard::PlaceLostDocks() {
    QCoreApplication::sendPostedEvents(&m_Window, QEvent::LayoutRequest);
    m_Window.layout()->activate();
    for (CDockWindowBase* dock :
         m_Window.findChildren<CDockWindowBase*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dock->isHidden() || dock->isFloating() || Reachable(*dock)) continue;
        const Qt::DockWidgetArea area = m_Window.dockWidgetArea(dock);
        m_Window.removeDockWidget(dock);
        m_Window.addDockWidget(area == Qt::NoDockWidgetArea ? Qt::RightDockWidgetArea : area, dock);
        dock->Open();
    }
}

void CDockGuard::Forget(const CDockWindowBase& dock) {
    std::erase_if(m_Moves, [&](const SMove& move) { return move.moved == &dock || !move.moved; });
}

void CDockGuard::KeepViewLeast() {
    QWidget* view = m_Window.centralWidget();
    if (view && !Fits(CDockWindowBase::kLeastViewSize, view->minimumSize()))
        view->setMinimumSize(view->minimumSize().expandedTo(CDockWindowBase::kLeastViewSize));
}

bool CDockGuard::Settled() const {
    // What Fit could not mend, it cannot mend again while nothing changed.
    if (m_Window.minimumSize() == m_Minimum &&
        m_Fitted == std::pair{m_Window.layout()->totalMinimumSize(), m_Window.geometry()})
        return true;
    const QWidget* view = m_Window.centralWidget();
    if (view && view->isVisible() && !Fits(CDockWindowBase::kLeastViewSize, view->size())) return false;
    const QSize budget = WindowBudget(m_Window);
    const QSize need = m_Window.layout()->totalMinimumSize();
    if (!Fits(need, m_Window.size()) || m_Window.minimumSize() != m_Minimum ||
        m_Minimum != need.boundedTo(budget))
        return false;
    if (!m_Window.isMaximized() && !m_Window.isFullScreen() && m_Window.screen() &&
        !m_Window.screen()->availableGeometry().contains(m_Window.frameGeometry()))
        return false;
    return true;
}

void CDockGuard::Run() {
    if (m_Running || !m_Window.isVisible()) return;
    // While a dock is dragged, Qt keeps a copy of the layout that each move starts from: nothing may
    // change the layout until the dock is dropped.
    if (Dragging()) {
        m_Timer.start(kDragPollMs);
        return;
    }
    m_Running = true;
    for (const QPointer<CDockWindowBase>& dock : std::exchange(m_Hidden, {}))
        if (dock && (dock->isHidden() || dock->isFloating())) ReturnMovedBy(*dock);
    KeepViewLeast();
    PlaceLostDocks();
    if (!Settled()) Fit(nullptr);
    for (QDockWidget* dock : m_Window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (dock->isFloating() && dock->isVisible()) {
            if (const QScreen* screen = dock->screen()) {
                const QSize frame = dock->frameGeometry().size() - dock->size();
                const QSize room = screen->availableGeometry().size() - frame;
                if (!Fits(dock->size(), room)) dock->resize(dock->size().boundedTo(room));
            }
            KeepOnScreen(*dock);
        }
    m_Running = false;
}

void CDockGuard::ReturnMovedBy(const CDockWindowBase& cause) {
    if (m_LastOpened == &cause) m_LastOpened = nullptr;
    for (size_t i = m_Moves.size(); i-- > 0;) {
        if (i >= m_Moves.size() || m_Moves[i].cause != &cause) continue;
        const SMove move = m_Moves[i];
        m_Moves.erase(m_Moves.begin() + static_cast<std::ptrdiff_t>(i));
        CDockWindowBase* moved = move.moved;
        QDockWidget* anchor = move.anchor;
        if (!moved || !anchor || moved->isHidden() || moved->isFloating() || anchor->isHidden() ||
            anchor->isFloating() || m_Window.dockWidgetArea(anchor) != move.area ||
            m_Window.dockWidgetArea(moved) == Qt::NoDockWidgetArea)
            continue;
        const bool side = IsSideArea(move.area);
        // The anchor's line must hold the dock whole again. Sharing the anchor's tabs, the dock stands in that
        // line already, and one of the two is behind the other (off the window).
        const bool tabbed = m_Window.tabifiedDockWidgets(moved).contains(anchor);
        const bool anchorShown = anchor->geometry().intersects(m_Window.rect());
        const QDockWidget& inLine = tabbed && !anchorShown ? static_cast<QDockWidget&>(*moved) : *anchor;
        const int separator = moved->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, moved);
        const DockLines lines = OpenLines(m_Window, move.area, moved);
        const auto line = lines.find(side ? inLine.x() : inLine.y());
        int need = 0;
        if (line != lines.end())
            need = LineNeed(line->second, side, separator).first + separator;
        else if (!tabbed)
            continue;
        if (tabbed && !anchorShown) need += LeastLength(*anchor, side) + separator;
        if (need + LeastLength(*moved, side) > AreaLength(m_Window, side)) continue;
        const Qt::Orientation along = side ? Qt::Vertical : Qt::Horizontal;
        if (tabbed) {
            // A dock split off a tabbed one joins its tabs, even when it is the only one left: both leave the
            // tabs and come back after the line's dock before them, or as the area's outer line.
            QDockWidget* before = line != lines.end() ? DockBefore(line->second, inLine, side) : nullptr;
            const bool outer = std::all_of(lines.begin(), lines.end(), [&](const auto& other) {
                const int mine = side ? inLine.x() : inLine.y();
                const bool far = move.area == Qt::RightDockWidgetArea || move.area == Qt::BottomDockWidgetArea;
                return far ? other.first <= mine : other.first >= mine;
            });
            if (!before && (line != lines.end() || !outer)) continue;
            m_Window.removeDockWidget(moved);
            m_Window.removeDockWidget(anchor);
            if (before)
                m_Window.splitDockWidget(before, anchor, along);
            else
                m_Window.addDockWidget(move.area, anchor, side ? Qt::Horizontal : Qt::Vertical);
            anchor->QDockWidget::setVisible(true);
        }
        m_Window.splitDockWidget(anchor, moved, along);
        moved->QDockWidget::setVisible(true);
        m_Window.layout()->activate();
        QList<QDockWidget*> docks;
        QList<int> sizes;
        for (qsizetype d = 0; d < move.docks.size(); ++d)
            if (QDockWidget* dock = move.docks[d];
                dock && dock->isVisible() && !dock->isFloating() && m_Window.dockWidgetArea(dock) == move.area) {
                docks << dock;
                sizes << move.sizes[d];
            }
        if (!docks.isEmpty()) m_Window.resizeDocks(docks, sizes, side ? Qt::Horizontal : Qt::Vertical);
        m_Window.layout()->activate();
    }
}

void CDockWindowBase::setVisible(bool visible) {
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    const Qt::DockWidgetArea area = window ? window->dockWidgetArea(this) : Qt::NoDockWidgetArea;
    // Qt shows a dock it docks again (a double click, the float button, a drop) before it announces the
    // change: it puts the dock back in its place itself, and the guard fits the docks once it is done.
    const bool redocking = m_Floating && !isFloating();
    const bool placed = !m_Placing && !redocking && window && window->isVisible() && !isFloating() &&
                        area != Qt::NoDockWidgetArea;
    if (!placed || visible == !isHidden()) {
        QDockWidget::setVisible(visible);
        return;
    }
    CDockGuard& guard = CDockGuard::Of(*window);
    m_Placing = true;
    if (!visible) {
        // Qt also hides a dock it is about to float, while it holds the dock's place in the layout: the docks
        // are only resized now, moved at the next turn of the event loop.
        HideKeepingSizes(*window, area);
        guard.AfterHide(*this);
        m_Placing = false;
        return;
    }
    PinWindow(*window);
    const bool ownLine = JoinALine(*window, area);
    QDockWidget::setVisible(true);
    window->layout()->activate();
    if (ownLine) TakePreferredSize(area);
    guard.Fit(this);
    m_Placing = false;
}

void CDockWindowBase::HideKeepingSizes(QMainWindow& window, Qt::DockWidgetArea area) {
    // The area would give the room of a closed column (row) to the docks left in it; they keep their sizes and
    // the view takes the room.
    const bool side = IsSideArea(area);
    QList<QDockWidget*> docks;
    QList<int> sizes;
    for (QDockWidget* other : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != this && !other->isHidden() && !other->isFloating() && window.dockWidgetArea(other) == area) {
            // A dock tabbed with this one takes its place, at its size.
            const bool tab = window.tabifiedDockWidgets(this).contains(other);
            docks << other;
            sizes << (side ? (tab ? width() : other->width()) : (tab ? height() : other->height()));
        }
    QDockWidget::setVisible(false);
    if (docks.isEmpty()) return;
    window.layout()->activate();
    window.resizeDocks(docks, sizes, side ? Qt::Horizontal : Qt::Vertical);
    // The docks' geometry is what the next dock that closes measures.
    window.layout()->activate();
}

bool CDockWindowBase::JoinALine(QMainWindow& window, Qt::DockWidgetArea area, int length) {
    const bool side = IsSideArea(area);
    const DockLines lines = OpenLines(window, area, this);
    if (lines.empty()) return true;
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const int areaLength = length >= 0 ? length : AreaLength(window, side);
    const int mine = LeastLength(*this, side);
    for (const auto& [position, docks] : lines) {
        const auto [need, last] = LineNeed(docks, side, separator);
        if (need + separator + mine <= areaLength) {
            window.splitDockWidget(last, this, side ? Qt::Vertical : Qt::Horizontal);
            return false;
        }
    }
    // A line of its own, unless that would leave the view too little room: then it shares the tabs of the area's
    // widest dock whose line still fits with it, else of the widest (raised, it shows whole).
    const int across = side ? m_DockedSize.width() : m_DockedSize.height();
    const QWidget* view = window.centralWidget();
    const int viewLeast = view ? std::max(kLeastViewLength, side ? view->minimumWidth() : view->minimumHeight()) : 0;
    if (view && (side ? view->width() : view->height()) - across - separator < viewLeast) {
        const auto wider = [side](const QDockWidget* a, const QDockWidget* b) {
            return !b || (side ? a->width() > b->width() : a->height() > b->height());
        };
        QDockWidget* widest = nullptr;
        QDockWidget* fitting = nullptr;
        for (const auto& [position, docks] : lines) {
            const int need = LineNeed(docks, side, separator).first;
            for (QDockWidget* dock : docks) {
                const int other = LeastLength(*dock, side);
                const int tabbed = need - other + std::max(other, mine) + (side ? TabBarHeight(*this) : 0);
                if (wider(dock, widest)) widest = dock;
                if (tabbed <= areaLength && wider(dock, fitting)) fitting = dock;
            }
        }
        window.tabifyDockWidget(fitting ? fitting : widest, this);
        return false;
    }
    window.addDockWidget(area, this, side ? Qt::Horizontal : Qt::Vertical);
    return true;
}

void CDockWindowBase::FitLines(QMainWindow& window, const QSize& size, CDockWindowBase* cause) {
    const int separator = window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
    CDockGuard& guard = CDockGuard::Of(window);
    // Each pass moves one dock (or one column); 19 docks at most share the areas. Once nothing more can move for
    // the height, the width still gets its turn.
    bool heightDone = false;
    for (int pass = 0; pass < 40; ++pass) {
        window.layout()->invalidate();
        const QSize need = window.layout()->totalMinimumSize();
        // Too high: the columns at the sides give up docks; too wide: the rows at the top and bottom, or the side
        // columns when they and the view need more than the window has.
        const bool side = !heightDone && need.height() > size.height();
        const int over = side ? need.height() - size.height() : need.width() - size.width();
        if (over <= 0) return;
        if (!side && ColumnsWidth(window, separator) > size.width() && MergeAColumn(window)) {
            window.layout()->activate();
            continue;
        }
        const Qt::DockWidgetArea areas[2] = {side ? Qt::LeftDockWidgetArea : Qt::TopDockWidgetArea,
                                             side ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea};
        DockLines lines[2];
        // The longest line sets what the window needs: every line may need `over` less than that.
        int longest = side && window.centralWidget() ? LeastLength(*window.centralWidget(), true) : 0;
        for (int a = 0; a < 2; ++a) {
            lines[a] = OpenLines(window, areas[a], nullptr);
            for (const auto& [position, docks] : lines[a])
                longest = std::max(longest, LineNeed(docks, side, separator).first);
        }
        const int length = longest - over;
        CDockWindowBase* moved = nullptr;
        QDockWidget* anchor = nullptr;
        Qt::DockWidgetArea movedArea = Qt::NoDockWidgetArea;
        int movedNeed = 0;
        for (int a = 0; a < 2; ++a)
            for (const auto& [position, docks] : lines[a]) {
                if (docks.size() < 2) continue;
                const auto [lineNeed, last] = LineNeed(docks, side, separator);
                if (lineNeed > length && lineNeed > movedNeed && qobject_cast<CDockWindowBase*>(last)) {
                    moved = static_cast<CDockWindowBase*>(last);
                    anchor = DockBefore(docks, *last, side);
                    movedArea = areas[a];
                    movedNeed = lineNeed;
                }
            }
        if (moved) {
            guard.Record(*moved, cause, movedArea, anchor);
            if (moved->JoinALine(window, movedArea, length)) moved->TakePreferredSize(movedArea);
        } else if (side ? !TabARow(window) : !MergeAColumn(window)) {
            if (!side) return;
            heightDone = true;
        }
        window.layout()->activate();
    }
}

bool CDockWindowBase::MergeAColumn(QMainWindow& window) {
    // The narrowest column of an area with two or more joins the tabs of the highest dock of the column beside it.
    const std::vector<QDockWidget*>* narrowest = nullptr;
    const std::vector<QDockWidget*>* beside = nullptr;
    int narrowestWidth = 0;
    DockLines columns[2];
    int a = 0;
    for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea}) {
        columns[a] = OpenLines(window, area, nullptr);
        const DockLines& lines = columns[a++];
        if (lines.size() < 2) continue;
        for (auto line = lines.begin(); line != lines.end(); ++line) {
            int width = 0;
            for (const QDockWidget* dock : line->second) width = std::max(width, LeastSize(*dock).width());
            if (narrowest && width >= narrowestWidth) continue;
            narrowest = &line->second;
            narrowestWidth = width;
            // The neighbour nearer the view: a left area's columns run left to right, a right area's right to left.
            beside = line == lines.begin() ? &std::next(line)->second : &std::prev(line)->second;
        }
    }
    if (!narrowest) return false;
    QDockWidget* host = nullptr;
    for (QDockWidget* dock : *beside)
        if (!host || dock->height() > host->height()) host = dock;
    for (QDockWidget* dock : *narrowest) window.tabifyDockWidget(host, dock);
    host->raise();
    return true;
}

bool CDockWindowBase::TabARow(QMainWindow& window) {
    // Rows at the top or bottom add their heights to the columns': the dock of them that needs the least height
    // joins the tabs of the highest dock of another row.
    for (Qt::DockWidgetArea area : {Qt::BottomDockWidgetArea, Qt::TopDockWidgetArea}) {
        const DockLines rows = OpenLines(window, area, nullptr);
        if (rows.size() < 2) continue;
        QDockWidget* smallest = nullptr;
        QDockWidget* highest = nullptr;
        for (const auto& [position, docks] : rows)
            for (QDockWidget* dock : docks)
                if (!smallest || LeastLength(*dock, true) < LeastLength(*smallest, true)) smallest = dock;
        for (const auto& [position, docks] : rows)
            for (QDockWidget* dock : docks)
                if (dock->y() != smallest->y() && (!highest || dock->height() > highest->height())) highest = dock;
        if (!highest) continue;
        window.tabifyDockWidget(highest, smallest);
        return true;
    }
    return false;
}
