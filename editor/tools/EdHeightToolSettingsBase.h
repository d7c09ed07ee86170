#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The form of the height tool panel: the tool type (radio ids 0 additive, 1 fixed) with their centimetre
// values, "Single Step", Raise World with its value and "Ignore Ground", Scale Terrain with its factor. The
// handlers only warn here; CEdHeightToolSettings implements them.
class CEdHeightToolSettingsBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdHeightToolSettingsBase" when `name` is null.
    explicit CEdHeightToolSettingsBase(QWidget* parent = nullptr, const char* name = nullptr,
                                       Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdHeightToolSettingsBase() override;

public slots:
    virtual void languageChange();
    virtual void OnValueChanged(int value);
    virtual void OnTypeSelected(int id);
    virtual void OnSingleStepModeChanged(bool on);
    virtual void OnSetGlobalHeight();
    virtual void OnIgnoreGroundModeChanged(bool on);
    virtual void OnScaleTerrain();

protected:
    QGroupBox* m_pTypeBox = nullptr;  // the titled frame of m_pButtonGroup
    QButtonGroup* m_pButtonGroup = nullptr;
    QRadioButton* m_pAdditiveHeight = nullptr;
    QSpinBox* m_pAdditiveValue = nullptr;
    QLabel* m_pLabelCM1 = nullptr;
    QRadioButton* m_pFixedHeight = nullptr;
    QSpinBox* m_pFixedHeightValue = nullptr;
    QLabel* m_pLabelCM1_2 = nullptr;
    QCheckBox* m_pCheckBoxSingleStep = nullptr;
    QPushButton* m_pBtnRaiseWorld = nullptr;
    QSpinBox* m_pRaiseWorldValue = nullptr;
    QLabel* m_pLabelCM = nullptr;
    QCheckBox* m_pCheckBoxIgnoreGround = nullptr;
    QPushButton* m_pBtnScaleTerrain = nullptr;
    QLineEdit* m_pScaleFactor = nullptr;
};
