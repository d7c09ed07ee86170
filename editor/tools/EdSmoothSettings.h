#pragma once

#include "EdMouseToolPropertyWidget.h"
#include "EdSmoothSettingsBase.h"

// The smoothing tool's panel: sends the strength (slider × 0.01) and the mode (isRts: 1 height, 0 grass) to
// tool 4 on every change; nothing at construction. GUI thread only.
class CEdSmoothSettings : public CEdSmoothSettingsBase, public CEdMouseToolPropertyWidget {
    Q_OBJECT
public:
    // Parent: the dock window.
    explicit CEdSmoothSettings(QWidget* parent);
    ~CEdSmoothSettings() override;

    CEdMouseTool::EMouseTool GetToolType() const override { return CEdMouseTool::eSmooth; }
    void OnMouseToolChange(CEdMouseTool::EMouseTool type) override;

public slots:
    void OnSmoothLevelChanged(int level) override;
    void OnSmoothModeChanged(int id) override;
};
