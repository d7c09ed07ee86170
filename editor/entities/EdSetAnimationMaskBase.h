#pragma once

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QPushButton;

// The form both preview panels share ("Set Animation"): a combo box of entries and a fixed-size "Copy"
// button in one row on an inner widget. Its slots only warn; CEdSetAnimationMask and CEdSetEffectMask
// implement them.
class CEdSetAnimationMaskBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdSetAnimationMaskBase" when `name` is null.
    explicit CEdSetAnimationMaskBase(QWidget* parent = nullptr, const char* name = nullptr,
                                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdSetAnimationMaskBase() override;

public slots:
    virtual void languageChange();
    virtual void OnCopy();
    virtual void OnAnimSelected();
    virtual void OnSelectionChanged();

protected:
    // The inner widget follows the panel's size (the derived panels call this on every resize).
    void FitInnerWidget();

    QWidget* m_pLayout = nullptr;
    QHBoxLayout* m_pRowLayout = nullptr;
    QComboBox* m_pLstAnims = nullptr;
    QPushButton* m_pBtnCopy = nullptr;
};
