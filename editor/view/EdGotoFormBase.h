#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The form of the go-to panel: an X and a Y field (the world's x and z) side by side. Return in either field
// calls OnReturnPressed; the slots only warn here, CEdGotoForm implements them.
class CEdGotoFormBase : public QWidget {
    Q_OBJECT
public:
    // Named "CEdGotoFormBase" when `name` is null.
    explicit CEdGotoFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdGotoFormBase() override;

public slots:
    virtual void languageChange();
    virtual void OnReturnPressed();
    virtual void OnMapChanged();

protected:
    QLabel* m_pLabelX = nullptr;
    QLineEdit* m_pLineX = nullptr;
    QLabel* m_pLabelY = nullptr;
    QLineEdit* m_pLineY = nullptr;
};
