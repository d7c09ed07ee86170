/*
 * Sends the smoothing form's slider and mode to the tool view; both change handlers end in
 * OnMouseToolChange(), which reads the widgets afresh and ignores its argument.
 */
#include "EdSmoothSettings.h"

#include <QRadioButton>
#include <QSlider>

#include "EdToolView.h"

CEdSmoothSettings::CEdSmoothSettings(QWidget* parent) : CEdSmoothSettingsBase(parent) {}

CEdSmoothSettings::~CEdSmoothSettings() = default;

void CEdSmoothSettings::OnMouseToolChange(CEdMouseTool::EMouseTool) {
    CEdMouseTool::SToolValue value;
    value.value = float(m_pSmoothSlider->value()) * 0.01f;
    value.isRts = m_pCheckSmoothHeight->isChecked() ? 1 : 0;
    IEdToolView::Get().SetMouseToolValue(CEdMouseTool::eSmooth, value);
}

void CEdSmoothSettings::OnSmoothLevelChanged(int) {
    OnMouseToolChange(CEdMouseTool::eSmooth);
}

// setChecked() emits no idClicked, so this does not call itself again.
void CEdSmoothSettings::OnSmoothModeChanged(int id) {
    m_pCheckSmoothGrass->setChecked(id == 0);
    m_pCheckSmoothHeight->setChecked(id != 0);
    OnMouseToolChange(CEdMouseTool::eSmooth);
}
