/*
 * Turns the slider's step into a table speed, shown on the label and handed to the 3D view.
 */
#include "EdScrollSpeedWidget.h"

#include <QLabel>
#include <QSlider>

#include "EdGameWidget.h"

CEdScrollSpeedWidget::CEdScrollSpeedWidget(QWidget* parent) : CEdScrollSpeedWidgetBase(parent) {}

CEdScrollSpeedWidget::~CEdScrollSpeedWidget() = default;

void CEdScrollSpeedWidget::OnSliderMoved(int) {
    const int step = m_pScrollSpeed->value();
    // A step outside the table leaves label and speed unchanged.
    if (step < 0 || step >= int(kSpeeds.size())) return;
    const float speed = kSpeeds[size_t(step)];
    m_pScrollSpeedLabel->setText(QString::asprintf("%g", double(speed)));
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetSpeed(speed);
}
