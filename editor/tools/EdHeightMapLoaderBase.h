#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

// The form beside the height-map file dialog: the picture's size, a 256 × 256 preview and the height factor
// (1 to 99 centimetres per step of red) as a slider and a spin box. The handlers only warn here;
// CEdHeightMapLoader implements them.
class CEdHeightMapLoaderBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdHeightMapLoaderBase" when `name` is null.
    explicit CEdHeightMapLoaderBase(QWidget* parent = nullptr, const char* name = nullptr,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdHeightMapLoaderBase() override;

public slots:
    virtual void languageChange();
    virtual void OnSliderMoved(int value);
    virtual void OnValueChanged(int value);

protected:
    QLabel* m_pLabelSize = nullptr;
    QLabel* m_pHeightMapPreview = nullptr;
    QLabel* m_pLabelFactor = nullptr;
    QSlider* m_pSliderFactor = nullptr;
    QSpinBox* m_pSpinFactor = nullptr;
};
