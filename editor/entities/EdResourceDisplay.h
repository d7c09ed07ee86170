#pragma once

#include "EdResourceDisplayBase.h"

// "Total resources": how much stone (kind 1), silver (kind 4) and lenya (kind 5) the map's resource objects
// hold at most; other kinds are not counted. The main window makes it once and recounts on demand. GUI
// thread only.
class CEdResourceDisplay : public CEdResourceDisplayBase {
    Q_OBJECT
public:
    explicit CEdResourceDisplay(QWidget* parent);
    ~CEdResourceDisplay() override;

    // Recounts the maximal amounts of every resource object of the map, then shows the dialog.
    void CalculateTotals();
};
