#pragma once

#include <QMouseEvent>
#include <cstdint>

#include "EdGameWidget.h"
#include "EdMouseTool.h"

// Mouse input for one tool of the central view, without a window.
// Puts the view's pick over cell (x, z), as a mouse move there would, and tells the tool of the move.
inline void EdMoveMouseTo(CEdGameWidget& view, CEdMouseTool& tool, uint16_t x, uint16_t z) {
    SPickResult pick;
    pick.cellX = x;
    pick.cellY = z;
    pick.hitX = float(x) * 1.4f;
    pick.hitZ = float(z) * 1.4f;
    view.SetPick(pick);
    QMouseEvent event(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    tool.MouseMove(&event);
}

// A press or a release of the button, straight to the tool.
inline void EdMouseButton(CEdMouseTool& tool, Qt::MouseButton button, bool press) {
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1),
                      QPointF(1, 1), button, press ? button : Qt::NoButton, Qt::NoModifier);
    if (press)
        tool.MousePress(&event);
    else
        tool.MouseRelease(&event);
}
