#pragma once

#include <QMouseEvent>
#include <cstdint>

#include "EdGameWidget.h"

// Drives a grid tool of the central view by code: the pick over a cell, then synthetic mouse events.

// Puts the mouse over cell (x, z) and tells the tool.
inline void EdMoveTo(CEdGameWidget& widget, CEdMouseTool& tool, uint16_t x, uint16_t z) {
    SPickResult pick;
    pick.cellX = x;
    pick.cellY = z;
    pick.hitX = float(x) * 1.4f;
    pick.hitZ = float(z) * 1.4f;
    widget.SetPick(pick);
    QMouseEvent event(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    tool.MouseMove(&event);
}

inline void EdPress(CEdMouseTool& tool, Qt::MouseButton button) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), button, button,
                      Qt::NoModifier);
    tool.MousePress(&event);
}

inline void EdRelease(CEdMouseTool& tool, Qt::MouseButton button) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), button, Qt::NoButton,
                      Qt::NoModifier);
    tool.MouseRelease(&event);
}

// Press, `updates` updates while held, release.
inline void EdStroke(CEdMouseTool& tool, Qt::MouseButton button, int updates) {
    EdPress(tool, button);
    for (int i = 0; i < updates; ++i) tool.Update();
    EdRelease(tool, button);
}
