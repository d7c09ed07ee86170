#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "EdMouseToolPropertyWidget.h"
#include "EdRotationSettingsWidgetBase.h"


// The select tool's settings panel (dock "Select Tool Settings"): every change is packed into a tool settings
// record and handed to the tools that read it; the only state of its own is the selection filter. The
// "Secure Zones" box mirrors the signal hub's flag whoever sets it. GUI thread only.
class CEdRotationSettingsWidget : public CEdRotationSettingsWidgetBase, public CEdMouseToolPropertyWidget {
    Q_OBJECT
public:
    // Selection filter bits by entity kind.
    static constexpr uint16_t kFilterBuildings = 2;
    static constexpr uint16_t kFilterFigures = 4;
    static constexpr uint16_t kFilterObjects = 8;
    static constexpr uint16_t kFilterResources = 16;
    // Rotation step sent in free mode, radians.
    static constexpr float kFreeRotationStep = 0.02f;

    // Selects every filter box (the select tool gets the filter 30) and follows the hub's secure-zones
    // flag. Records and tool switches go to IEdToolView::Get() at the time of each call.
    explicit CEdRotationSettingsWidget(QWidget* parent = nullptr);
    ~CEdRotationSettingsWidget() override;

    uint16_t GetSelectionFilter() const { return m_SelectionFilter; }
    // The record the panel's controls stand for.
    CEdMouseTool::SToolValue MakeSettings() const;
    // Hands MakeSettings() to `tool`.
    void SendSettings(CEdMouseTool::EMouseTool tool);

    CEdMouseTool::EMouseTool GetToolType() const override { return CEdMouseTool::eSelect; }
    // Whatever `tool` is, the select and object tools get the record.
    void OnMouseToolChange(CEdMouseTool::EMouseTool tool) override;
    // Any tool change ends the change mode, except the panel's own switch to the select tool.
    void OnMouseToolUpdate(CEdMouseTool::EMouseTool tool) override;
    void OnSnapToGridChanged(bool on) override;

protected slots:
    void OnRotationTypeChanged(int id) override;
    void OnRotationAngleChanged(int degrees) override;
    void OnSnapToGrid(bool on) override;
    void OnSelectAll() override;
    void OnSelectNone() override;
    void OnFilterChanged(int id) override;
    void OnChangeModeChanged(bool on) override;
    void OnHeightStepping(int centimetres) override;
    void OnCtrlToggles(bool on) override;
    void OnSecureZonesChanged() override;
    void OnSecureZonesSet(b32 on) override;

private:
    void SendTo(std::initializer_list<CEdMouseTool::EMouseTool> tools);
    // Clicks through the filter buttons that are `on` (false: off), by id.
    void ToggleFilterButtons(bool on);

    uint16_t m_SelectionFilter = 0;
    // Set while the panel itself makes the select tool active.
    bool m_bActivatingSelect = false;
};
