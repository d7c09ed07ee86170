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
    const bool ownLine = JoinALine(*window, area);
    QDockWidget::setVisible(true);
    window->layout()->activate();
    if (ownLine) TakePreferredSize(area);
    m_Placing = false;
}

bool CDockWindowBase::JoinALine(QMainWindow& window, Qt::DockWidgetArea area) {
    // The open docks of the area by line: columns at a side (same left edge), rows at the top or bottom.
    const bool side = IsSideArea(area);
    QCoreApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    window.layout()->activate();
    std::map<int, std::vector<QDockWidget*>> lines;
    for (QDockWidget* other : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != this && other->isVisible() && !other->isFloating() && window.dockWidgetArea(other) == area)
            lines[side ? other->x() : other->y()].push_back(other);
    if (lines.empty()) return true;
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    // The area's length: a side area stands beside the view, as high as it; the top and bottom areas span the
    // view and both side areas.
    const QWidget* view = window.centralWidget();
    QRect span = view ? view->geometry() : QRect();
    if (!side)
        for (QDockWidget* other : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (other->isVisible() && !other->isFloating() && IsSideArea(window.dockWidgetArea(other)))
                span |= other->geometry();
    const int areaLength = side ? span.height() : span.width();
    auto end = [side](const QWidget* w) { return side ? w->geometry().bottom() : w->geometry().right(); };
    auto least = [side](const QWidget* w) { return side ? LeastSize(*w).height() : LeastSize(*w).width(); };
    for (const auto& [position, docks] : lines) {
        int need = least(this);
        QDockWidget* last = nullptr;
        for (QDockWidget* dock : docks) {
            need += least(dock) + separator;
            if (!last || end(dock) > end(last)) last = dock;
        }
        if (need <= areaLength) {
            window.splitDockWidget(last, this, side ? Qt::Vertical : Qt::Horizontal);
            return false;
        }
    }
    // A line of its own, unless that would leave the view too little room: then it shares the tabs of the
    // area's widest dock (raised, it shows whole).
    const int across = side ? m_DockedSize.width() : m_DockedSize.height();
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

void CDockWindowBase::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
