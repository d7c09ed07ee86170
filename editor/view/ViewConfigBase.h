#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

// The form of the view settings panel: six flat groups one below the other (day time, maximum distance,
// minimum screen area, texture size bias with its apply button, water quality and shadow-map quality, each
// quality with a "Set" button), bold value labels. The sliders and buttons call the virtual slots, which only
// warn here; CViewConfig implements them.
class CViewConfigBase : public QWidget {
    Q_OBJECT
public:
    // Named "CViewConfigBase" when `name` is null.
    explicit CViewConfigBase(QWidget* parent = nullptr, const char* name = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CViewConfigBase() override;

public slots:
    virtual void languageChange();
    virtual void OnDaytimeChanged(int value);
    virtual void OnMaxDistanceChanged(int value);
    virtual void OnTextureSizeBiasChanged(int value);
    virtual void OnApplyTextureSizeBias();
    virtual void OnMinScreenAreaChanged(int value);
    virtual void OnWaterQualitySet();
    virtual void OnShadowMapQualitySet();
    virtual void OnMapChanged();

protected:
    QGroupBox* m_GroupDayTime = nullptr;
    QSlider* m_pSliderDaytime = nullptr;
    QLabel* m_pLabelTime = nullptr;
    QGroupBox* m_GroupMaxDistance = nullptr;
    QSlider* m_pSliderMaxDistance = nullptr;
    QLabel* m_pLabelMaxDistance = nullptr;
    QGroupBox* m_GroupMinScreenArea = nullptr;
    QSlider* m_pSliderMinScreenArea = nullptr;
    QLabel* m_pLabelMinScreenArea = nullptr;
    QGroupBox* m_GroupTextureSizeBias = nullptr;
    QSlider* m_pSliderTextureSizeBias = nullptr;
    QLabel* m_pLabelTextureSizeBias = nullptr;
    QPushButton* m_pButtonApply = nullptr;
    QGroupBox* m_pGroupWaterQuality = nullptr;
    QComboBox* m_pWaterQuality = nullptr;
    QPushButton* m_pButtonSetWaterQuality = nullptr;
    QGroupBox* m_pGroupShadowMapQquality = nullptr;
    QComboBox* m_pShadowMapQuality = nullptr;
    QPushButton* m_pButtonSetShadowmapQuality = nullptr;
};
