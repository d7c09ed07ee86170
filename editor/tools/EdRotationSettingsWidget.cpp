/*
 * Translates the panel's controls into settings records and sends them to the tools concerned.
 * Nearly every slot ends in SendSettings, which builds a fresh record from the current control
 * states, so a tool receives the whole record and not just the changed field. The selection filter
 * is the exception: it is kept in m_SelectionFilter and flipped bit by bit, so it has to stay in
 * step with the filter buttons.
 */
#include "EdRotationSettingsWidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "EdToolView.h"
#include "EdSessionData.h"
#include "SignalHandler.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kCentimetresToMetres = 0.01f;

// An unknown id yields 0, which leaves the filter unchanged when OnFilterChanged applies it.
uint16_t FilterBit(int id) {
    switch (id) {
        case CEdRotationSettingsWidgetBase::eBuildings:
            return CEdRotationSettingsWidget::kFilterBuildings;
        case CEdRotationSettingsWidgetBase::eFigures:
            return CEdRotationSettingsWidget::kFilterFigures;
        case CEdRotationSettingsWidgetBase::eObjects:
            return CEdRotationSettingsWidget::kFilterObjects;
        case CEdRotationSettingsWidgetBase::eResources:
            return CEdRotationSettingsWidget::kFilterResources;
        default:
            return 0;
    }
}

}  // namespace

CEdRotationSettingsWidget::CEdRotationSettingsWidget(QWidget* parent) : CEdRotationSettingsWidgetBase(parent) {
    // The filter must start empty, because OnSelectAll flips the bit of each button it switches
    // on: from all buttons off, 2 + 4 + 8 + 16 gives 30.
    m_SelectionFilter = 0;
    OnSelectAll();
    connect(&CSignalHandler::GetInstance(), &CSignalHandler::SigSecureZonesChanged, this,
            &CEdRotationSettingsWidget::OnSecureZonesSet);
}

CEdRotationSettingsWidget::~CEdRotationSettingsWidget() = default;

CEdMouseTool::SToolValue CEdRotationSettingsWidget::MakeSettings() const {
    CEdMouseTool::SToolValue value;
    const bool stepped = m_prbRotateStep->isChecked();
    // The spin box counts degrees: 45 is sent as about 0.785 radians. In free mode its value is
    // ignored.
    value.rotationStep = stepped ? float(m_pRotationStep->value()) * kDegreesToRadians : kFreeRotationStep;
    value.snapToGrid = m_pChkSnapToGrid->isChecked() ? 1 : 0;
    value.spray = m_pBtnToggleChangeMode->isChecked() ? 1 : 0;
    value.categoryFilter = m_SelectionFilter;
    value.stepMode = stepped ? 1 : 0;
    // The sender tells a receiving tool which fields to take; the unit tool, for one, reads only
    // stepping and snapping from this panel.
    value.sender = GetToolType();
    value.heightStep = float(m_pHeightStepping->value()) * kCentimetresToMetres;
    value.ctrlToggles = m_pChkCtrlToggles->isChecked() ? 1 : 0;
    return value;
}

void CEdRotationSettingsWidget::SendSettings(CEdMouseTool::EMouseTool tool) {
    IEdToolView::Get().SetMouseToolValue(int(tool), MakeSettings());
}

void CEdRotationSettingsWidget::SendTo(std::initializer_list<CEdMouseTool::EMouseTool> tools) {
    for (CEdMouseTool::EMouseTool tool : tools) SendSettings(tool);
}

void CEdRotationSettingsWidget::OnRotationTypeChanged(int) {
    SendTo({CEdMouseTool::eSelect, CEdMouseTool::eUnit, CEdMouseTool::eBuilding, CEdMouseTool::eObject});
}

void CEdRotationSettingsWidget::OnRotationAngleChanged(int) {
    SendTo({CEdMouseTool::eSelect, CEdMouseTool::eUnit, CEdMouseTool::eBuilding, CEdMouseTool::eObject});
}

// The height step goes only to the select and object tools, whereas rotation changes also reach
// the unit and building tools.
void CEdRotationSettingsWidget::OnHeightStepping(int) {
    SendTo({CEdMouseTool::eSelect, CEdMouseTool::eObject});
}

void CEdRotationSettingsWidget::OnMouseToolChange(CEdMouseTool::EMouseTool) {
    SendTo({CEdMouseTool::eSelect, CEdMouseTool::eObject});
}

void CEdRotationSettingsWidget::OnCtrlToggles(bool) {
    SendTo({CEdMouseTool::eSelect, CEdMouseTool::eObject, CEdMouseTool::eBuilding});
}

void CEdRotationSettingsWidget::OnSnapToGrid(bool on) {
    // Without a session the setting still reaches the select tool.
    if (CEdSessionData* session = IEdToolView::Get().GetSessionData()) session->SetSnapToGrid(on);
    SendSettings(CEdMouseTool::eSelect);
}

void CEdRotationSettingsWidget::OnChangeModeChanged(bool on) {
    // Sent before the tool switch, so the select tool already knows the mode when it becomes
    // active.
    SendSettings(CEdMouseTool::eSelect);
    // Only switching on picks the select tool: switching off follows a change to another tool
    // (OnMouseToolUpdate), which must stand. The tool change this causes must not end the mode again.
    if (!on) return;
    m_bActivatingSelect = true;
    IEdToolView::Get().SetMouseTool(CEdMouseTool::eSelect);
    m_bActivatingSelect = false;
}

void CEdRotationSettingsWidget::OnFilterChanged(int id) {
    // Exclusive or flips the bit without looking at the button: 30 with figures (4) becomes 26,
    // and the next call restores 30. One call per button change is therefore essential.
    m_SelectionFilter ^= FilterBit(id);
    SendSettings(CEdMouseTool::eSelect);
}

void CEdRotationSettingsWidget::ToggleFilterButtons(bool on) {
    const int count = int(m_pFilterButtons->buttons().size());
    // Relies on the group's ids running from 0 to count - 1; an id without a button is skipped.
    for (int id = 0; id < count; ++id) {
        QAbstractButton* button = m_pFilterButtons->button(id);
        if (!button || button->isChecked() != on) continue;
        // In Qt toggle() emits toggled but not clicked, so the filter is updated by the explicit
        // call below. A handler hooked to toggled as well would flip the bit twice and cancel the
        // change.
        button->toggle();
        OnFilterChanged(id);
    }
}

void CEdRotationSettingsWidget::OnSelectAll() {
    ToggleFilterButtons(false);
}

void CEdRotationSettingsWidget::OnSelectNone() {
    ToggleFilterButtons(true);
}

void CEdRotationSettingsWidget::OnSecureZonesChanged() {
    CSignalHandler::GetInstance().EmitSecureZonesChanged(m_pChkSecureZones->isChecked() ? 1 : 0);
}

void CEdRotationSettingsWidget::OnSecureZonesSet(b32 on) {
    // Setting a box to the state it already has emits nothing in Qt, so the echo of the panel's
    // own change ends here.
    m_pChkSecureZones->setChecked(on != 0);
}

void CEdRotationSettingsWidget::OnMouseToolUpdate(CEdMouseTool::EMouseTool) {
    if (m_bActivatingSelect) return;
    m_pBtnToggleChangeMode->setChecked(false);
}

void CEdRotationSettingsWidget::OnSnapToGridChanged(bool on) {
    m_pChkSnapToGrid->setChecked(on);
}
