#pragma once

#include "EdGrassSettingsBase.h"
#include "EdMouseToolPropertyWidget.h"

// The grass tool's panel ("Grass Settings"): every change sends one record to tool 15 (slot[0] the amount
// of the chosen density type, slot[1] the layer, snapToGrid 1 for "Fixed", spray 1 for density manipulation,
// stepMode 1 for "Single Step"); nothing at construction. Choosing a layer also makes it the session's grass
// layer; "Fine Tuner" disables the density group. GUI thread only.
class CEdGrassSettings : public CEdGrassSettingsBase, public CEdMouseToolPropertyWidget {
    Q_OBJECT
public:
    // Parent: the dock window.
    explicit CEdGrassSettings(QWidget* parent);
    ~CEdGrassSettings() override;

    CEdMouseTool::EMouseTool GetToolType() const override { return CEdMouseTool::eGrass; }
    // Sends the settings to the grass tool, whatever `type` is.
    void OnMouseToolChange(CEdMouseTool::EMouseTool type) override;

public slots:
    void OnValueChanged(int value) override;
    void OnTypeSelected(int id) override;
    void OnSingleStepModeChanged(bool on) override;
    void OnLayerChanged(int layer) override;
    void OnModeChanged(int id) override;
    void OnDensityModeChanged() override;
};
