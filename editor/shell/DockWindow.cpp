#include "DockWindow.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QStyle>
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
    m_DockedSize = QSize(panel->width(), panel->height() + kTitleHeight);
    // A panel placed by coordinates needs its whole size; one with a layout at least what its layout needs,
    // whatever least size its form names.
    QSize least = LeastSize(*panel);
    if (!panel->layout()) least = least.expandedTo(panel->size());
    panel->setMinimumSize(least);
    setWidget(panel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(QString::fromLatin1(caption.c_str()));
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

void CDockWindowBase::setVisible(bool visible) {
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    const Qt::DockWidgetArea area = window ? window->dockWidgetArea(this) : Qt::NoDockWidgetArea;
    if (!visible || !isHidden() || m_Placing || !window || !window->isVisible() || isFloating() ||
        area == Qt::NoDockWidgetArea) {
        QDockWidget::setVisible(visible);
        return;
    }
    m_Placing = true;
    const QSize before = window->size();
    const bool ownLine = JoinALine(*window, area);
    QDockWidget::setVisible(true);
    window->layout()->activate();
    if (ownLine) TakePreferredSize(area);
    // A dock at the top or bottom shortens the columns at the sides.
    if (!IsSideArea(area)) SpreadOverfullColumns(*window, before);
    m_Placing = false;
}

namespace {

using DockLines = std::map<int, std::vector<QDockWidget*>>;

// The open docks of the area but `except`, by line: columns at a side (same left edge), rows at the top or bottom.
DockLines OpenLines(QMainWindow& window, Qt::DockWidgetArea area, const QWidget* except) {
    QCoreApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    window.layout()->activate();
    DockLines lines;
    for (QDockWidget* other : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != except && other->isVisible() && !other->isFloating() && window.dockWidgetArea(other) == area)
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
                span |= other->geometry();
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

}  // namespace

bool CDockWindowBase::JoinALine(QMainWindow& window, Qt::DockWidgetArea area, int grown) {
    const bool side = IsSideArea(area);
    const DockLines lines = OpenLines(window, area, this);
    if (lines.empty()) return true;
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const int areaLength = AreaLength(window, side) - (side ? grown : 0);
    for (const auto& [position, docks] : lines) {
        const auto [need, last] = LineNeed(docks, side, separator);
        if (need + separator + LeastLength(*this, side) <= areaLength) {
            window.splitDockWidget(last, this, side ? Qt::Vertical : Qt::Horizontal);
            return false;
        }
    }
    // A line of its own, unless that would leave the view too little room: then it shares the tabs of the
    // area's widest dock (raised, it shows whole).
    const int across = side ? m_DockedSize.width() : m_DockedSize.height();
    const QWidget* view = window.centralWidget();
    if (view && (side ? view->width() : view->height()) - across - separator < kLeastViewLength) {
        QDockWidget* widest = nullptr;
        for (const auto& [position, docks] : lines)
            for (QDockWidget* dock : docks)
                if (!widest || (side ? dock->width() > widest->width() : dock->height() > widest->height()))
                    widest = dock;
        window.tabifyDockWidget(widest, this);
        return false;
    }
    window.addDockWidget(area, this, side ? Qt::Horizontal : Qt::Vertical);
    return true;
}

void CDockWindowBase::SpreadOverfullColumns(QMainWindow& window, const QSize& before) {
    for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea}) {
        // Each pass moves one dock; a handful of docks share a side at most.
        for (int pass = 0; pass < 8; ++pass) {
            CDockWindowBase* moved = nullptr;
            // A window that grew to hold the new dock measures its columns at the height it had.
            const int grown = std::max(0, window.height() - before.height());
            const int length = AreaLength(window, true) - grown;
            for (const auto& [position, docks] : OpenLines(window, area, nullptr)) {
                if (docks.size() < 2) continue;
                const auto [need, last] =
                    LineNeed(docks, true, window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent));
                if (need > length) moved = qobject_cast<CDockWindowBase*>(last);
                if (moved) break;
            }
            if (!moved) break;
            if (moved->JoinALine(window, area, grown)) moved->TakePreferredSize(area);
            window.layout()->activate();
        }
    }
    if (window.height() > before.height() && !window.isMaximized() && !window.isFullScreen()) {
        window.layout()->activate();
        window.resize(window.width(), std::max(before.height(), window.minimumSizeHint().height()));
    }
}

void CDockWindowBase::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
