#pragma once

#include <QDialog>

class QGridLayout;
class QPushButton;
class QTableWidget;

// The form of the team aggression dialog: the relation table above Save (accept) and Close (reject). The
// cell slot only warns here; CEdTeamAggroTable implements it.
class CEdTeamAggroTableBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdTeamAggroTableBase" when `name` is null.
    explicit CEdTeamAggroTableBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                   Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdTeamAggroTableBase() override;

protected slots:
    virtual void languageChange();
    virtual void OnValueChanged(int row, int column);

protected:
    QWidget* m_pWidgetLayout = nullptr;
    QGridLayout* m_pLayout = nullptr;
    QTableWidget* m_pTeamAggroTable = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pClose = nullptr;
};
