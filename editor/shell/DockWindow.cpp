#include "DockWindow.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr int kNoLimit = QWIDGETSIZE_MAX;
// What a new column (or row) of docks leaves the view at least; a dock that would take more shares tabs instead.
constexpr int kLeastViewLength = 240;

bool IsSideArea(Qt::DockWidgetArea area) {
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

QSize LeastSize(const QWidget& widget) {
    return widget.minimumSize().expandedTo(widget.minimumSizeHint());
}

}  // namespace

CDockWindowBase::CDockWindowBase(QWidget* parent) : QDockWidget(parent) {
    connect(this, &QDockWidget::dockLocationChanged, this, &CDockWindowBase::OnDockStateChanged);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (!floating) return;
        setOrientation(Qt::Horizontal);
        // A dock being dragged floats: wherever it lands next, it takes its panel's size there.
        m_SizePending = true;
    });
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    hide();
}

void CDockWindowBase::SetPanel(QWidget* panel, const std::string& caption) {
    setWindowTitle(QString::fromLatin1(caption.c_str()));
    // The title shows whole beside the title bar's buttons.
    const int titleWidth = TitleWidth();
    m_DockedSize = QSize(std::max(panel->width(), titleWidth), panel->height() + kTitleHeight);
    // A panel placed by coordinates needs its whole size; one with a layout at least what its layout needs,
    // whatever least size its form names.
    QSize least = LeastSize(*panel);
    if (!panel->layout()) least = least.expandedTo(panel->size());
    panel->setMinimumSize(least.expandedTo(QSize(titleWidth, 0)));
    setWidget(panel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int CDockWindowBase::TitleWidth() const {
    QStyleOptionDockWidget option;
    initStyleOption(&option);
    // Measured on a wide title bar: what the text does not get of it goes to the buttons and margins.
    constexpr int kProbeWidth = 1000;
    option.rect = QRect(0, 0, kProbeWidth, kTitleHeight);
    option.verticalTitleBar = false;
    const QRect text = style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &option, this);
    return fontMetrics().horizontalAdvance(windowTitle()) + kProbeWidth - text.width();
}

void CDockWindowBase::setOrientation(Qt::Orientation orientation) {
    if (orientation == Qt::Horizontal) {
        setMaximumSize(kNoLimit, kNoLimit);
    } else if (orientation == Qt::Vertical) {
        // Never below what the panel and the title need.
        setMaximumSize(kNoLimit, std::max(m_DockedSize.height(), LeastSize(*this).height()));
    }
}

void CDockWindowBase::OnDockStateChanged(Qt::DockWidgetArea area) {
    if (isFloating()) {
        setOrientation(Qt::Horizontal);
        return;
    }
    setOrientation(IsSideArea(area) ? Qt::Vertical : Qt::Horizontal);
    // The dock area would size a dock from its panel's hint. Only a first placement or a drop after a drag
    // sets the size: a restored layout moves docks too and keeps its own sizes.
    const bool pending = m_SizePending;
    m_SizePending = false;
    if (pending && isVisible()) TakePreferredSize(area);
}

void CDockWindowBase::TakePreferredSize(Qt::DockWidgetArea area) {
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    if (!window || area == Qt::NoDockWidgetArea) return;
    if (IsSideArea(area))
        window->resizeDocks({this}, {std::max(m_DockedSize.width(), LeastSize(*this).width())}, Qt::Horizontal);
    else
        window->resizeDocks({this}, {std::max(m_DockedSize.height(), LeastSize(*this).height())}, Qt::Vertical);
}

void CDockWindowBase::Open() {
    show();
    raise();
}

namespace {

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

// What a tab bar adds to the height of the docks tabbed in a column.
int TabBarHeight(const QWidget& widget) {
    return widget.fontMetrics().height() + 12;
}

constexpr const char* kPinned = "kv2DocksPinned";

// The size the window may take while docks open: a maximised or full-screen window keeps its own; another may
// grow to what the screen leaves it (its frame included), and never has to shrink.
QSize WindowBudget(const QMainWindow& window) {
    if (window.isMaximized() || window.isFullScreen() || !window.screen()) return window.size();
    const QSize frame = window.frameGeometry().size() - window.size();
    return window.size().expandedTo(window.screen()->availableGeometry().size() - frame);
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
    window.setProperty(kPinned, true);
}

// Lets the layout set the window's least size again when the docks' least sizes fit `budget` (a window that grows
// to them stays on the screen); otherwise the window stays pinned, at most at the budget.
void ReleaseWindow(QMainWindow& window, const QSize& budget) {
    window.layout()->invalidate();
    const QSize need = window.layout()->totalMinimumSize();
    if (need.width() <= budget.width() && need.height() <= budget.height()) {
        window.setMinimumSize(0, 0);
        window.setProperty(kPinned, false);
    } else {
        SetExplicitMinimum(window, need.boundedTo(budget));
    }
    window.layout()->activate();
    if (window.isMaximized() || window.isFullScreen() || !window.screen()) return;
    const QRect free = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (free.contains(frame)) return;
    window.move(std::clamp(frame.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())),
                std::clamp(frame.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
}

}  // namespace

void CDockWindowBase::setVisible(bool visible) {
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    const Qt::DockWidgetArea area = window ? window->dockWidgetArea(this) : Qt::NoDockWidgetArea;
    const bool placed = !m_Placing && window && window->isVisible() && !isFloating() && area != Qt::NoDockWidgetArea;
    if (!placed || visible == !isHidden()) {
        QDockWidget::setVisible(visible);
        return;
    }
    m_Placing = true;
    if (!visible) {
        HideKeepingSizes(*window, area);
        if (window->property(kPinned).toBool()) ReleaseWindow(*window, WindowBudget(*window));
        m_Placing = false;
        return;
    }
    const QSize budget = WindowBudget(*window);
    // The docks are fitted to the window as it is; only what cannot fit it makes it grow, up to the budget.
    const QSize size = window->size();
    PinWindow(*window);
    const bool ownLine = JoinALine(*window, area);
    QDockWidget::setVisible(true);
    window->layout()->activate();
    if (ownLine) TakePreferredSize(area);
    FitLines(*window, size);
    ReleaseWindow(*window, budget);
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
    // A line of its own, unless that would leave the view too little room: then it shares the tabs of the
    // area's widest dock whose line still fits with it, else of the widest (raised, it shows whole).
    const int across = side ? m_DockedSize.width() : m_DockedSize.height();
    const QWidget* view = window.centralWidget();
    if (view && (side ? view->width() : view->height()) - across - separator < kLeastViewLength) {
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

void CDockWindowBase::FitLines(QMainWindow& window, const QSize& size) {
    const int separator = window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
    // Each pass moves one dock; a handful of docks share an area at most.
    for (int pass = 0; pass < 16; ++pass) {
        window.layout()->invalidate();
        const QSize need = window.layout()->totalMinimumSize();
        // Too high: the columns at the sides give up docks; too wide: the rows at the top and bottom.
        const bool side = need.height() > size.height();
        const int over = side ? need.height() - size.height() : need.width() - size.width();
        if (over <= 0) return;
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
        Qt::DockWidgetArea movedArea = Qt::NoDockWidgetArea;
        int movedNeed = 0;
        for (int a = 0; a < 2; ++a)
            for (const auto& [position, docks] : lines[a]) {
                if (docks.size() < 2) continue;
                const auto [lineNeed, last] = LineNeed(docks, side, separator);
                if (lineNeed > length && lineNeed > movedNeed && qobject_cast<CDockWindowBase*>(last)) {
                    moved = static_cast<CDockWindowBase*>(last);
                    movedArea = areas[a];
                    movedNeed = lineNeed;
                }
            }
        if (moved) {
            if (moved->JoinALine(window, movedArea, length)) moved->TakePreferredSize(movedArea);
        } else if (!side || !TabARow(window)) {
            return;
        }
        window.layout()->activate();
    }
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

void CDockWindowBase::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
