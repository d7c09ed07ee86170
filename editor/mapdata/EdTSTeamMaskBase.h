#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The form of the team entry dialog: name and colour of a team. The slots only warn here.
class CEdTSTeamMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdTSTeamMaskBase" when `name` is null.
    explicit CEdTSTeamMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                               Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdTSTeamMaskBase() override;

signals:
    void Sig_ReturnPressed();

public slots:
    virtual void OnOk();
    virtual void OnCancel();
    virtual void languageChange();

protected:
    QLabel* m_pNameLabel = nullptr;
    QLineEdit* m_pName = nullptr;
    QLabel* m_pLabelColor = nullptr;
    QComboBox* m_pComboColor = nullptr;
    QPushButton* m_pOK = nullptr;
    QPushButton* m_pCancel = nullptr;
};

// The form of the player entry dialog: name, fraction, player type, player kit and colour of a player.
class CEdTSPlayerMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdTSPlayerMaskBase" when `name` is null.
    explicit CEdTSPlayerMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdTSPlayerMaskBase() override;

signals:
    void Sig_ReturnPressed();

public slots:
    virtual void OnOk();
    virtual void OnCancel();
    virtual void languageChange();

protected:
    QLabel* m_pNameLabel = nullptr;
    QLineEdit* m_pName = nullptr;
    QLabel* m_pFractionLabel = nullptr;
    QComboBox* m_pFractionCombo = nullptr;
    QLabel* m_pPlayerTypeLabel = nullptr;
    QComboBox* m_pPlayerTypeCombo = nullptr;
    QLabel* m_pPlayerKitLabel = nullptr;
    QComboBox* m_pPlayerKitCombo = nullptr;
    QLabel* m_pLabelColor = nullptr;
    QComboBox* m_pComboColor = nullptr;
    QPushButton* m_pOK = nullptr;
    QPushButton* m_pCancel = nullptr;
};
