#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

// The form of the grass tool panel: the mode (radio ids 0 density manipulation, 1 fine tuner) with the layer
// to paint, the density type (radio ids 0 additive, 1 fixed) with their values, and "Single Step". The
// handlers only warn here; CEdGrassSettings implements them.
class CEdGrassSettingsBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdGrassSettingsBase" when `name` is null.
    explicit CEdGrassSettingsBase(QWidget* parent = nullptr, const char* name = nullptr,
                                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdGrassSettingsBase() override;

public slots:
    virtual void languageChange();
    virtual void OnValueChanged(int value);
    virtual void OnTypeSelected(int id);
    virtual void OnSingleStepModeChanged(bool on);
    virtual void OnLayerChanged(int layer);
    virtual void OnModeChanged(int id);
    virtual void OnDensityModeChanged();

protected:
    QGroupBox* m_pGroupModus = nullptr;
    QButtonGroup* m_pModusIds = nullptr;  // the radio ids of m_pGroupModus
    QRadioButton* m_pCheckDensity = nullptr;
    QComboBox* m_pComboGrassLayer = nullptr;
    QRadioButton* m_pCheckErasor = nullptr;
    QGroupBox* m_pGroupDensity = nullptr;
    QButtonGroup* m_pDensityIds = nullptr;  // the radio ids of m_pGroupDensity
    QRadioButton* m_pAdditiveHeight = nullptr;
    QSpinBox* m_pAdditiveValue = nullptr;
    QRadioButton* m_pFixedHeight = nullptr;
    QSpinBox* m_pFixedHeightValue = nullptr;
    QCheckBox* m_pCheckBoxSingleStep = nullptr;
};
