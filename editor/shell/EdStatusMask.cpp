/*
 * Drives the progress dialog by counting steps. Start sets the bar's range and shows the window,
 * OnProgress moves the bar and ends the run at the maximum, and m_Running turns calls outside that
 * order into no-ops.
 */
#include "EdStatusMask.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>

CEdStatusMask::CEdStatusMask() : CEdStatusMaskBase(nullptr) {}

CEdStatusMask::~CEdStatusMask() = default;

void CEdStatusMask::Start(const char* title, int steps) {
    if (m_Running) return;
    m_Running = true;
    m_pText->setText(QString::fromLatin1(title ? title : ""));
    m_pProgress->setRange(0, steps > 0 ? steps : 0);
    m_pProgress->setValue(0);
    show();
    QCoreApplication::processEvents();
}

void CEdStatusMask::OnProgress() {
    if (!m_Running) return;
    const int progress = m_pProgress->value() + 1;
    m_pProgress->setValue(progress);
    if (progress >= m_pProgress->maximum()) {
        // Cleared before events are processed, so a handler may already start the next run.
        m_Running = false;
        hide();
    }
    QCoreApplication::processEvents();
}

void CEdStatusMask::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void CEdStatusMask::resizeEvent(QResizeEvent* event) {
    CEdStatusMaskBase::resizeEvent(event);
    // No layout of the dialog sizes this child, so it is resized by hand.
    m_pLayoutWidget->setFixedSize(event->size());
}
