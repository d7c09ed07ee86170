#pragma once

#include "EdHeightToolSettingsBase.h"
#include "EdMouseToolPropertyWidget.h"

// The panel of the two height tools (radio id 0 the additive tool 2, id 1 the fixed-height tool 3): sends
// the centimetre value × 0.01 and the single-step switch to the chosen tool, and runs the whole-map
// operations Raise World and Scale Terrain, each as one undo entry. Sends nothing at construction. GUI
// thread only.
class CEdHeightToolSettings : public CEdHeightToolSettingsBase, public CEdMouseToolPropertyWidget {
    Q_OBJECT
public:
    // Parent: the dock window.
    explicit CEdHeightToolSettings(QWidget* parent);
    ~CEdHeightToolSettings() override;

    // The tool of the selected radio button.
    CEdMouseTool::EMouseTool GetToolType() const override;
    // Sends the settings of tool 2 or 3; other types send nothing.
    void OnMouseToolChange(CEdMouseTool::EMouseTool type) override;

    // Tool 3 for id 1, tool 2 for every other id.
    static CEdMouseTool::EMouseTool ToolOfId(int id);

public slots:
    void OnValueChanged(int value) override;
    void OnTypeSelected(int id) override;
    void OnSingleStepModeChanged(bool on) override;
    void OnSetGlobalHeight() override;
    void OnIgnoreGroundModeChanged(bool on) override;
    void OnScaleTerrain() override;

private:
    void RecreateWaters(class CEdUndoRedoRaiseWorld& undo);
};
