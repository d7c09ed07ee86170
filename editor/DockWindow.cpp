/*
 * A dock window whose height limit follows its place: capped at the panel's height plus title at
 * the left or right, free elsewhere or when floating. SetPanel records the size that the cap uses,
 * and Qt's dock signals drive the switch.
 */
#include "DockWindow.h"

#include <QContextMenuEvent>

namespace {
constexpr int kNoLimit = QWIDGETSIZE_MAX;
}

CDockWindowBase::CDockWindowBase(QWidget* parent) : QDockWidget(parent) {
    connect(this, &QDockWidget::dockLocationChanged, this, &CDockWindowBase::OnDockStateChanged);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating) setOrientation(Qt::Horizontal);
    });
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    hide();
}

void CDockWindowBase::SetPanel(QWidget* panel, const std::string& caption) {
    // Read before setWidget, after which the dock's layout may resize the panel.
    m_DockedSize = QSize(panel->width(), panel->height() + kTitleHeight);
    setWidget(panel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(QString::fromLatin1(caption.c_str()));
}

QSize CDockWindowBase::sizeHint() const {
    QSize hint = QDockWidget::sizeHint();
    hint.setWidth(kDockedWidth);
    return hint;
}

void CDockWindowBase::setOrientation(Qt::Orientation orientation) {
    if (orientation == Qt::Horizontal) {
        setMaximumSize(kNoLimit, kNoLimit);
    } else if (orientation == Qt::Vertical) {
        setMaximumSize(kNoLimit, m_DockedSize.height());
    }
}

void CDockWindowBase::OnDockStateChanged(Qt::DockWidgetArea area) {
    // Floating is checked first because the area says nothing about a window that is not docked.
    if (isFloating()) {
        setOrientation(Qt::Horizontal);
        return;
    }
    setOrientation(area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ? Qt::Vertical
                                                                                     : Qt::Horizontal);
}

// Accepting the event keeps it from reaching the main window, which would open its own menu of
// docks and toolbars.
void CDockWindowBase::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }
