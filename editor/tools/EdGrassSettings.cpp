/*
 * Turns the state of the whole panel into one tool value and sends it again on each change. The
 * handlers all end in OnMouseToolChange(), which reads the widgets afresh, so a handler must bring
 * them up to date before calling it.
 */
#include "EdGrassSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>

#include "EdSessionData.h"
#include "EdToolView.h"

CEdGrassSettings::CEdGrassSettings(QWidget* parent) : CEdGrassSettingsBase(parent) {}

CEdGrassSettings::~CEdGrassSettings() = default;

void CEdGrassSettings::OnMouseToolChange(CEdMouseTool::EMouseTool) {
    const bool fixed = m_pFixedHeight->isChecked();
    CEdMouseTool::SToolValue value;
    // Only the spin box of the chosen density type counts. Both run from 0 to 100, so a byte holds
    // the amount.
    value.slot[0] = uint8_t((fixed ? m_pFixedHeightValue : m_pAdditiveValue)->value());
    value.slot[1] = uint8_t(m_pComboGrassLayer->currentIndex());
    value.snapToGrid = fixed ? 1 : 0;
    value.spray = m_pCheckDensity->isChecked() ? 1 : 0;
    value.stepMode = m_pCheckBoxSingleStep->isChecked() ? 1 : 0;
    IEdToolView::Get().SetMouseToolValue(CEdMouseTool::eGrass, value);
}

void CEdGrassSettings::OnValueChanged(int) {
    OnMouseToolChange(CEdMouseTool::eGrass);
}

void CEdGrassSettings::OnTypeSelected(int) {
    OnMouseToolChange(CEdMouseTool::eGrass);
}

void CEdGrassSettings::OnSingleStepModeChanged(bool) {
    OnMouseToolChange(CEdMouseTool::eGrass);
}

void CEdGrassSettings::OnLayerChanged(int layer) {
    // The grass tool and the smoothing tool's grass mode work on the session's layer.
    if (CEdSessionData* session = IEdToolView::Get().GetSessionData()) session->SetGrassLayer(uint8_t(layer));
    OnMouseToolChange(CEdMouseTool::eGrass);
}

void CEdGrassSettings::OnModeChanged(int id) {
    const bool density = id == 0;
    // The press arrives before the radio button itself is checked, so the new mode is set by hand;
    // otherwise the old one would be sent.
    m_pCheckDensity->setChecked(density);
    m_pCheckErasor->setChecked(!density);
    m_pGroupDensity->setEnabled(density);
    OnMouseToolChange(CEdMouseTool::eGrass);
}

void CEdGrassSettings::OnDensityModeChanged() {
    OnMouseToolChange(CEdMouseTool::eGrass);
}
