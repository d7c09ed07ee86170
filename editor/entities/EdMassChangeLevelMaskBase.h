#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The form of the "Mass Change Level" dialog: the kind of entity ("Units" or "Buildings"), the level (1 to
// 30) with its "Apply", and the roaming switch with its own "Apply". The slots only warn here;
// CEdMassChangeLevelMask implements them.
class CEdMassChangeLevelMaskBase : public QDialog {
    Q_OBJECT
public:
    // The ids of the type buttons.
    enum EType { eUnits = 0, eBuildings = 1 };

    // Named "CEdMassChangeLevelMaskBase" when `name` is null.
    explicit CEdMassChangeLevelMaskBase(QWidget* parent = nullptr, const char* name = nullptr,
                                        bool modal = false, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdMassChangeLevelMaskBase() override;

public slots:
    virtual void languageChange();
    virtual void OnSetLevel();
    virtual void OnSetRoaming();
    virtual void OnTypeChanged();

protected:
    QGroupBox* m_pGroupType = nullptr;
    QButtonGroup* m_pTypeButtons = nullptr;
    QRadioButton* m_pBtnFigures = nullptr;
    QRadioButton* m_pBtnBuildings = nullptr;
    QLabel* m_pLabelLevel = nullptr;
    QSpinBox* m_pLevel = nullptr;
    QPushButton* m_pBtnApplyLevel = nullptr;
    QFrame* m_pFrameRoaming = nullptr;
    QLabel* m_pLabelRoaming = nullptr;
    QCheckBox* m_pRoaming = nullptr;
    QPushButton* m_pBtnApplyRoaming = nullptr;
};
