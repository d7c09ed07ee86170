#include "DockWindow.h"

#include <QContextMenuEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QStyle>

namespace {
constexpr int kNoLimit = QWIDGETSIZE_MAX;
constexpr const char* kScrollerName = "m_pPanelScroller";
}

CDockWindowBase::CDockWindowBase(QWidget* parent) : QDockWidget(parent) {
    connect(this, &QDockWidget::dockLocationChanged, this, &CDockWindowBase::OnDockStateChanged);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (!floating) return;
        setOrientation(Qt::Horizontal);
        // A dock being dragged floats: wherever it lands next, it takes the docked width there.
        m_WidthPending = true;
    });
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    hide();
}

void CDockWindowBase::SetPanel(QWidget* panel, const std::string& caption) {
    m_DockedSize = QSize(panel->width(), panel->height() + kTitleHeight);
    // A panel placed by coordinates needs its whole size; one with a layout knows its own minimum.
    if (!panel->layout()) panel->setMinimumSize(panel->minimumSize().expandedTo(panel->size()));
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QString::fromLatin1(kScrollerName));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(panel);
    // Only the height is shared: the dock stays as wide as the panel needs, room for the scroll bar included.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setMinimumWidth(panel->minimumSizeHint().expandedTo(panel->minimumSize()).width() +
                              style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    setWidget(scroller);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(QString::fromLatin1(caption.c_str()));
}

QWidget* CDockWindowBase::GetPanelWidget() const {
    auto* scroller = qobject_cast<QScrollArea*>(widget());
    return scroller && scroller->objectName() == QLatin1String(kScrollerName) ? scroller->widget() : widget();
}

void CDockWindowBase::setOrientation(Qt::Orientation orientation) {
    if (orientation == Qt::Horizontal) {
        setMaximumSize(kNoLimit, kNoLimit);
    } else if (orientation == Qt::Vertical) {
        setMaximumSize(kNoLimit, m_DockedSize.height());
    }
}

void CDockWindowBase::OnDockStateChanged(Qt::DockWidgetArea area) {
    if (isFloating()) {
        setOrientation(Qt::Horizontal);
        return;
    }
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    setOrientation(side ? Qt::Vertical : Qt::Horizontal);
    // The dock area would size a dock from its panel's hint. Only a first placement or a drop after a drag
    // sets the width: a restored layout moves docks too and keeps its own widths.
    const bool widthPending = m_WidthPending;
    m_WidthPending = false;
    if (auto* window = qobject_cast<QMainWindow*>(parentWidget()); window && side && widthPending)
        window->resizeDocks({this}, {kDockedWidth}, Qt::Horizontal);
}

void CDockWindowBase::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
