#pragma once

#include <QDialog>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The form of the new-map dialog: a fixed 220 × 220 modal dialog with four map sizes (button ids 0 to 3 in
// m_pSizeButtons, 256 x 256 selected) and Create and Cancel. Its slots only warn; CNewMapMask implements
// them.
class CNewMapMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CNewMapMaskBase" when `name` is null. The form is modal whatever `modal` says.
    explicit CNewMapMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CNewMapMaskBase() override;

protected slots:
    virtual void languageChange();
    virtual void OnOkPressed();
    virtual void OnCancelPressed();

protected:
    QFrame* m_Frame = nullptr;
    QGroupBox* m_pSizeBox = nullptr;
    QButtonGroup* m_pSizeButtons = nullptr;
    QRadioButton* m_pMapSize256 = nullptr;
    QRadioButton* m_pMapSize512 = nullptr;
    QRadioButton* m_pMapSize256x512 = nullptr;
    QRadioButton* m_pMapSize512x256 = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
