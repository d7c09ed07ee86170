#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The form of the "Total resources" dialog: three read-only fields, "Stone", "Silver" and "Lenya".
class CEdResourceDisplayBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdResourceDisplayBase" when `name` is null.
    explicit CEdResourceDisplayBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdResourceDisplayBase() override;

protected slots:
    virtual void languageChange();

protected:
    QLabel* m_pStoneLabel = nullptr;
    QLineEdit* m_pStone = nullptr;
    QLabel* m_pSilverLabel = nullptr;
    QLineEdit* m_pSilver = nullptr;
    QLabel* m_pLenyaLabel = nullptr;
    QLineEdit* m_pLenya = nullptr;
};
