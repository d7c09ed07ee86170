#pragma once

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cstdint>

#include "BaseTimer.h"
#include "DspTestDoubles.h"
#include "EdBrush.h"
#include "EdGameWidget.h"
#include "EdUndoRedoManager.h"
#include "EdWidgetTestKit.h"
#include "GdIdAdministration.h"
#include "TestMessageBox.h"
#include "VisGrass.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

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

// The central view on a flat 64 × 64 map, a square brush (size 1) and an empty undo list; the grass visual
// removed at the end. The tools are the view's.
class EdGridToolFixture : public ::testing::Test {
protected:
    EdGridToolFixture() {
        EdTestApplication();
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        widget = CEdGameWidget::NewInstance(64, 64, nullptr);
        widget->SetBrush(&square);
        Undo().Clear();
    }
    ~EdGridToolFixture() override {
        Undo().Clear();
        IVisGrass::Set(nullptr);
        if (CEdGameWidget::GetInstance()) CEdGameWidget::ReleaseInstance();
        CBaseTimer::DestroyTheInstance();
    }
    static CEdUndoRedoManager& Undo() { return CEdUndoRedoManager::GetInstance(); }
    static CGdWorld& World() { return *CGdIdAdministration::GetInstance().GetWorld(); }
    void MoveTo(CEdMouseTool& tool, uint16_t x, uint16_t z) { EdMoveTo(*widget, tool, x, z); }
    static void Press(CEdMouseTool& tool, Qt::MouseButton button) { EdPress(tool, button); }
    static void Release(CEdMouseTool& tool, Qt::MouseButton button) { EdRelease(tool, button); }
    static void Stroke(CEdMouseTool& tool, Qt::MouseButton button, int updates) { EdStroke(tool, button, updates); }

    CTestLog testLog;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    CEdBrushSquare square;
    CEdGameWidget* widget = nullptr;
};
