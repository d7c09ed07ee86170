#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;
class QToolButton;

// The form of the brush settings panel: three titled bands (brush choice; size presets and size; range in
// tiles with its weight function). Each band is a QGroupBox; the size presets are a QButtonGroup with ids 1
// to 4. The six handlers only warn here; CEdBrushSettings implements them.
class CEdBrushSettingsBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdBrushSettingsBase" when `name` is null.
    explicit CEdBrushSettingsBase(QWidget* parent = nullptr, const char* name = nullptr,
                                  Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdBrushSettingsBase() override;

public slots:
    virtual void languageChange();
    virtual void OnBrushChosen(int index);
    virtual void OnSizeChosen(int size);
    virtual void OnRangeInTilesChanged(int range);
    virtual void OnFunctionChanged(int function);
    virtual void OnRangeInTilesActivated(bool active);
    virtual void OnBrushIconClicked();

public:
    // What a click on size button `id` does: remembers the id for OnBrushIconClicked and calls it.
    void ClickBrushIcon(int id);

protected:
    // The id of the size button clicked last (0 before any click).
    int m_ClickedIconId = 0;

    QGroupBox* m_BtnGrpBrush = nullptr;
    QComboBox* m_pBrushType = nullptr;
    QGroupBox* m_BtnGrpSize = nullptr;
    QButtonGroup* m_pBrushIcons = nullptr;
    QToolButton* m_pBrushButton1 = nullptr;
    QToolButton* m_pBrushButton2 = nullptr;
    QToolButton* m_pBrushButton3 = nullptr;
    QToolButton* m_pBrushButton4 = nullptr;
    QSpinBox* m_pSpinBoxSize = nullptr;
    QGroupBox* m_BtnGrpRangeInTiles = nullptr;
    QCheckBox* m_pCheckBoxRangeActive = nullptr;
    QSpinBox* m_pSpinBoxRangeInTiles = nullptr;
    QComboBox* m_pBoxFunction = nullptr;
};
