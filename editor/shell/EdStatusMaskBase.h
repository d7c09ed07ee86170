#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class QProgressBar;

// The form of the progress dialog: a modal "Please wait..." window with a text above a progress bar (no
// percentage), laid out in the child widget "m_pLayout".
class CEdStatusMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdStatusMaskBase" when `name` is null. The form is modal whatever `modal` says.
    explicit CEdStatusMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                               Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdStatusMaskBase() override;

protected slots:
    virtual void languageChange();

protected:
    QWidget* m_pLayoutWidget = nullptr;  // object name "m_pLayout"
    QGridLayout* m_pLayout = nullptr;
    QLabel* m_pText = nullptr;
    QProgressBar* m_pProgress = nullptr;
};
