#pragma once

#include <QWidget>

class QLabel;
class QSlider;

// The form of the scroll-speed panel: a slider of nine steps (0 to 8, at 6) and a bold label. A change of
// the slider calls OnSliderMoved, which only warns here; CEdScrollSpeedWidget implements it.
class CEdScrollSpeedWidgetBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdScrollSpeedWidgetBase" when `name` is null.
    explicit CEdScrollSpeedWidgetBase(QWidget* parent = nullptr, const char* name = nullptr,
                                      Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdScrollSpeedWidgetBase() override;

public slots:
    virtual void languageChange();
    virtual void OnSliderMoved(int position);

protected:
    QSlider* m_pScrollSpeed = nullptr;
    QLabel* m_pScrollSpeedLabel = nullptr;
};
