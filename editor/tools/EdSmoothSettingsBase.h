#pragma once

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QRadioButton;
class QSlider;

// The form of the smoothing panel: the mode (radio ids 0 grass, 1 height) and the strength slider (1 to 100).
// The handlers only warn here; CEdSmoothSettings implements them.
class CEdSmoothSettingsBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdSmoothSettingsBase" when `name` is null.
    explicit CEdSmoothSettingsBase(QWidget* parent = nullptr, const char* name = nullptr,
                                   Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdSmoothSettingsBase() override;

public slots:
    virtual void languageChange();
    virtual void OnSmoothLevelChanged(int level);
    virtual void OnSmoothModeChanged(int id);

protected:
    QGroupBox* m_pModeBox = nullptr;  // the titled frame of m_pGroupSmoothMode
    QButtonGroup* m_pGroupSmoothMode = nullptr;
    QRadioButton* m_pCheckSmoothGrass = nullptr;
    QRadioButton* m_pCheckSmoothHeight = nullptr;
    QGroupBox* m_pSmoothLevel = nullptr;
    QSlider* m_pSmoothSlider = nullptr;
};
