#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The form of the team setup dialog: the setup tree (setup, team, player) on the left, the create buttons,
// the details of the current row and the remove, edit and aggression-table buttons on the right. The tree
// is sorted by its first column and shows root decoration. Space on a row reaches OnViewPress. The slots
// only warn here; CEdTsTeamSetupMask implements them.
class CEdTSTeamSetupMaskBase : public QDialog {
    Q_OBJECT
public:
    // Named "CEdTSTeamSetupMaskBase" when `name` is null.
    explicit CEdTSTeamSetupMaskBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CEdTSTeamSetupMaskBase() override;

signals:
    void Sig_GameDataChanged();

public slots:
    virtual void OnCreateTeamSetupPvP();
    virtual void languageChange();
    virtual void OnCreatePlayer();
    virtual void OnCreateTeam();
    virtual void OnCreateTeamSetupSinglePlayer();
    virtual void OnEdit();
    virtual void OnClose();
    virtual void OnViewPress(QTreeWidgetItem* item);
    virtual void OnInsert();
    virtual void OnPlayerCreated();
    // True when the setup was created or renamed; false here.
    virtual bool OnTeamSetupCreated(QString name);
    virtual void OnTeamCreated();
    virtual void OnRemove();
    virtual void OnSelectionChanged(QTreeWidgetItem* item);
    virtual void OnItemDoubleClicked(QTreeWidgetItem* item);
    virtual void OnEditAggroTable();
    virtual void OnCreateTeamSetupCoop();

protected:
    // Space on the tree's current row.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QTreeWidget* m_pView = nullptr;
    QPushButton* m_pCreateTeamSetup_Single = nullptr;
    QPushButton* m_pCreateTeamSetup_PvP = nullptr;
    QPushButton* m_pCreateTeamSetup_Coop = nullptr;
    QPushButton* m_pCreateTeam = nullptr;
    QPushButton* m_pCreatePlayer = nullptr;
    QGroupBox* m_pGroup = nullptr;
    QLabel* m_pSetup = nullptr;
    QLabel* m_pTeam = nullptr;
    QLabel* m_pPlayer = nullptr;
    QLabel* m_pFraction = nullptr;
    QLabel* m_pType = nullptr;
    QLabel* m_pPlayerKit = nullptr;
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pEdit = nullptr;
    QPushButton* m_pEditAggroTable = nullptr;
};
