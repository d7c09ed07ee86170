#pragma once

#include <QWidget>
#include <vector>

#include "EdTypes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The form of the grass parameter panel ("Grass Tool"): the layer shown, its texture file with the "->"
// chooser, the number fields of the layer record, the blade colour button and "Wipe Grass Density". Return
// and every focus loss of a field call its slot, so leaving an unchanged field applies it too. Ctrl+W clicks
// the wipe button only while the focus is inside the panel (the main window's Wireframe keeps the keys
// everywhere else). The handlers only warn here; CEdGrassParameterWidget implements them. The widget itself
// takes no focus.
class CEdGrassParameterWidgetBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdGrassParameterWidgetBase" when `name` is null.
    explicit CEdGrassParameterWidgetBase(QWidget* parent = nullptr, const char* name = nullptr,
                                         Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdGrassParameterWidgetBase() override;

public slots:
    virtual void languageChange();
    virtual void OnLayerSelected(int layer);
    virtual void OnSelectTextureFile();
    virtual void OnValueChanged();
    virtual void OnTextureFileChanged();
    virtual void OnWipeGrassDensity();
    virtual void OnBaseColorChanged();
    virtual void OnMapChanged();
    virtual void OnGrassLayerParamsChanged(u32 layer);

protected:
    QComboBox* m_pComboGrassLayer = nullptr;
    QLabel* m_pLabelTextureFile = nullptr;
    QLineEdit* m_pTextureFile = nullptr;
    QPushButton* m_pBtnSelectTexture = nullptr;
    QLabel* m_pLabelMaxGrassCount = nullptr;
    QLineEdit* m_pMaxGrassCount = nullptr;
    QLabel* m_pLabelGrassWidth = nullptr;
    QLineEdit* m_pGrassWidth = nullptr;
    QLabel* m_pLabelGrassScale = nullptr;
    QLineEdit* m_pGrassHeight = nullptr;
    QLabel* m_pLabelGrassHeightVariance = nullptr;
    QLineEdit* m_pGrassHeightVariance = nullptr;
    QLabel* m_pLabelWindInfluenceRadius = nullptr;
    QLineEdit* m_pWindInfluenceRadius = nullptr;
    QLabel* m_pLabelWindSpeed = nullptr;
    QLineEdit* m_pWindSpeed = nullptr;
    QLabel* m_pLabelWindLuminanceModulator = nullptr;
    QLineEdit* m_pWindLuminanceModulator = nullptr;
    QLabel* m_pLabelColorVariance = nullptr;
    QLineEdit* m_pColorVariance = nullptr;
    QLabel* m_pLabelGrassLuminanceMin = nullptr;
    QLineEdit* m_pGrassLuminanceMin = nullptr;
    QLabel* m_pLabelGrassLuminanceMax = nullptr;
    QLineEdit* m_pGrassLuminanceMax = nullptr;
    QLabel* m_pLabelColorVariance_2 = nullptr;
    QPushButton* m_pColorButton = nullptr;
    QLabel* m_pLabelColorVariance_2_2 = nullptr;
    QLineEdit* m_pWeightUpper = nullptr;
    QLabel* m_pLabelColorVariance_2_2_2 = nullptr;
    QLineEdit* m_pWeightLower = nullptr;
    QPushButton* m_pWipeGrassDensity = nullptr;

private:
    // The fields' focus-out relays, removed first at destruction: a field that loses the focus while the
    // panel is torn down must not call into it.
    std::vector<QObject*> m_Relays;
};
