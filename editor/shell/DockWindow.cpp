#include "DockWindow.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <algorithm>

#include "DockGuard.h"

using DockLayout::IsSideArea;
using DockLayout::kNoLimit;
using DockLayout::LeastSize;

namespace {

// Holds a dock's panel. While the panel gets its least size it shows as the panel alone (no frame, no scroll
// bars, no focus of its own, keys go on to the window); given less room (SetRoom) it scrolls the panel.
class CDockScroller : public QScrollArea {
public:
    explicit CDockScroller(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("kv2DockScroller"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint().expandedTo(LeastSize(*widget())) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        if (!widget()) return QScrollArea::minimumSizeHint();
        const QSize least = LeastSize(*widget());
        QSize shown = least.boundedTo(m_Room);
        // A scroll bar across the side that is cut.
        if (shown.width() < least.width()) shown.rheight() += horizontalScrollBar()->sizeHint().height();
        if (shown.height() < least.height()) shown.rwidth() += verticalScrollBar()->sizeHint().width();
        return shown;
    }
    void SetRoom(const QSize& room) {
        if (room == m_Room) return;
        m_Room = room;
        updateGeometry();
    }
    const QSize& GetRoom() const { return m_Room; }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }

private:
    QSize m_Room{kNoLimit, kNoLimit};
};

}  // namespace

CDockWindowBase::CDockWindowBase(QWidget* parent) : QDockWidget(parent) {
    connect(this, &QDockWidget::dockLocationChanged, this, &CDockWindowBase::OnDockStateChanged);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        m_Floating = floating;
        if (!floating) return;
        setOrientation(Qt::Horizontal);
        // Rooms are shares of the dock areas: a floating panel scrolls only when the screen cannot hold it.
        SetRoom(QSize(kNoLimit, kNoLimit));
        // A dock being dragged floats: wherever it lands next, it takes its panel's size there.
        m_SizePending = true;
    });
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    if (auto* window = qobject_cast<QMainWindow*>(parent)) CDockGuard::Of(*window).Watch(*this);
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
    auto* scroller = new CDockScroller(this);
    scroller->setMaximumSize(panel->maximumSize());
    scroller->setWidget(panel);
    setWidget(scroller);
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
        // Never below what the panel (with the scroll bar its room may add) and the title need. A dock's least
        // size is bounded by its maximum, so it is measured without the old cap.
        setMaximumSize(kNoLimit, kNoLimit);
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

QWidget* CDockWindowBase::GetPanelWidget() const {
    // A widget set in place of the scroller is the panel itself.
    const auto* scroller = dynamic_cast<const CDockScroller*>(widget());
    return scroller ? scroller->widget() : widget();
}

void CDockWindowBase::SetRoom(const QSize& room) {
    auto* scroller = dynamic_cast<CDockScroller*>(widget());
    if (!scroller || scroller->GetRoom() == room) return;
    scroller->SetRoom(room);
    // At a side the height cap follows the room: a scroll bar across the panel makes the dock taller, and goes
    // with the room that brought it.
    const auto* window = qobject_cast<QMainWindow*>(parentWidget());
    if (window && !isFloating() && IsSideArea(window->dockWidgetArea(this))) setOrientation(Qt::Vertical);
}

QSize CDockWindowBase::GetRoom() const {
    const auto* scroller = dynamic_cast<const CDockScroller*>(widget());
    return scroller ? scroller->GetRoom() : QSize(kNoLimit, kNoLimit);
}

void CDockWindowBase::Open() {
    show();
    raise();
}

void CDockWindowBase::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
