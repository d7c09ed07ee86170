#pragma once

#include <QWidget>

#include "EdMouseTool.h"

// Stands in a dock window for a panel whose own class is not built yet: an empty widget of the panel's
// docked size that answers the slots the main window connects panels to, doing nothing. The dock keeps the
// real panel's class name as its object name, so saved layouts stay valid when the panel arrives.
class CEdPlaceholderPanel : public QWidget {
    Q_OBJECT
public:
    explicit CEdPlaceholderPanel(QWidget* parent) : QWidget(parent) { resize(250, 300); }

public slots:
    void OnMapChanged() {}
    void OnRequestMapChange() {}
    void OnGameDataChanged() {}
    void OnSnapToGridChanged(bool) {}
    void OnMouseToolChange(CEdMouseTool::EMouseTool) {}
};
