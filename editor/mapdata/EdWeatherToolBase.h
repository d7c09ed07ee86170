#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

// The form of the weather tool: the pages "Basic" (colours, densities, exposure, fog blueshift and the fog
// warning), "Lighting" (day and night modifiers) and "Clouds" (ambient influence and the four layer pages,
// filled by CEdWeatherTool), and six buttons below. The colour sliders reach OnColorChange, the buttons
// their slots; the other controls take effect only with "Preview". The slots only warn here;
// CEdWeatherTool implements them.
class CEdWeatherToolBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdWeatherToolBase" when `name` is null.
    explicit CEdWeatherToolBase(QWidget* parent = nullptr, const char* name = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdWeatherToolBase() override;

public slots:
    virtual void OnFogSettingsChanged(bool on);
    virtual void languageChange();
    virtual void OnPreview();
    virtual void OnSave();
    virtual void OnColorChange(int value);
    virtual void OnLoad();
    virtual void OnUndo();
    virtual void OnRedo();
    virtual void OnDefault();

protected:
    QTabWidget* m_pSectionTab = nullptr;
    QWidget* m_pTabBasic = nullptr;
    QWidget* m_pTabLighting = nullptr;
    QWidget* m_pTabClouds = nullptr;

    // "Basic".
    QGroupBox* m_pAlbedoGroup = nullptr;
    QSlider* m_pAlbedoRed = nullptr;
    QSlider* m_pAlbedoGreen = nullptr;
    QSlider* m_pAlbedoBlue = nullptr;
    QLabel* m_pAllbedoColorField = nullptr;
    QGroupBox* m_pAircolorGroup = nullptr;
    QSlider* m_pAircolorRed = nullptr;
    QSlider* m_pAircolorGreen = nullptr;
    QSlider* m_pAircolorBlue = nullptr;
    QLabel* m_pAircolorField = nullptr;
    QGroupBox* m_pFogcolorGroup = nullptr;
    QSlider* m_pFogcolorRed = nullptr;
    QSlider* m_pFogcolorGreen = nullptr;
    QSlider* m_pFogcolorBlue = nullptr;
    QLabel* m_pFogcolorField = nullptr;
    QLabel* m_pLabelAtmoDensity = nullptr;
    QLineEdit* m_pAtmoDensity = nullptr;
    QLabel* m_pLabelExposureAdjust = nullptr;
    QLineEdit* m_pExposureAdjust = nullptr;
    QLabel* m_pLabelFog = nullptr;
    QLineEdit* m_pFog = nullptr;
    QLabel* m_pLabelFogBlueshift = nullptr;
    QLabel* m_pLabelWater = nullptr;
    QSlider* m_pFogBlueshift = nullptr;
    QLabel* m_pLabelDust = nullptr;
    QLabel* m_pFogWarningLabel = nullptr;

    // "Lighting".
    QGroupBox* m_pSkyModifierGroup = nullptr;
    QLineEdit* m_pSkyModifierDay = nullptr;
    QLineEdit* m_pSkyModifierNight = nullptr;
    QGroupBox* m_pAmbientModifierGroup = nullptr;
    QLineEdit* m_pAmbientModifierDay = nullptr;
    QLineEdit* m_pAmbientModifierNight = nullptr;
    QGroupBox* m_pDirectModifierGroup = nullptr;
    QLineEdit* m_pDirectModifierDay = nullptr;
    QLineEdit* m_pDirectModifierNight = nullptr;
    QGroupBox* m_pExposureTargetGroup = nullptr;
    QLineEdit* m_pExposureTargetDay = nullptr;
    QLineEdit* m_pExposureTargetNight = nullptr;

    // "Clouds".
    QLabel* m_pLabelAmbientInfluence = nullptr;
    QLineEdit* m_pCloudsAmbientInfluence = nullptr;
    QTabWidget* m_pTabLayer = nullptr;
    QWidget* m_pLayer1 = nullptr;
    QWidget* m_pLayer2 = nullptr;
    QWidget* m_pLayer3 = nullptr;
    QWidget* m_pLayer4 = nullptr;

    QPushButton* m_pLoad = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pUndo = nullptr;
    QPushButton* m_pRedo = nullptr;
    QPushButton* m_pDefault = nullptr;
    QPushButton* m_pPreview = nullptr;

private:
    // The "red", "green", "blue" labels of the three colour groups, and the "Day"/"Night" labels of the four
    // modifier groups, for languageChange.
    QLabel* m_ColorLabels[3][3]{};
    QLabel* m_DayNightLabels[4][2]{};
};
