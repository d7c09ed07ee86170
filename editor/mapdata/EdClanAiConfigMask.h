#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EdClanAiConfigMaskBase.h"
#include "EdTsTeamSetupAccess.h"

class CEdListView;
class CEdUndoRedoAiConfig;
class CLogTypeBase;
class QCloseEvent;

// Edits the AI data store's configuration of every computer-controlled player (AI player, a clan to the AI)
// of the map's team setups, keyed by the player's name: personality parameters, the buildings, upgrades and
// unit upgrades it must not build, the units it builds as a military-only AI and its enemies' script tags.
// Every change goes straight into the store; one undo entry per opening collects the clans' configurations
// from before their first change and goes to the undo list whenever the dialog is closed or hidden. Modal;
// made hidden by the main window, kept for the whole run. Boxes and the tag chooser go through CEdPrompt.
// Clan settings the store keeps as read (CAiDataStore::HasUnreadClanSettings) are not offered: no AI player
// is listed, nothing is written and the notice label says why.
// GUI thread only.
class CEdClanAiConfigMask : public CEdClanAiConfigMaskBase {
    Q_OBJECT
public:
    // The most enemies the insert button adds; the store keeps any number (a map may bring more).
    static constexpr int kMaxEnemies = 10;

    // `access` (not owned): the team setup dialog's; null takes a private one (the access keeps no state).
    // `logType` (not owned): null means the central view's current logic type, looked up at each use.
    CEdClanAiConfigMask(QWidget* parent, CEdTsTeamSetupAccess* access, CLogTypeBase* logType = nullptr);
    // Drops an undo entry it still holds.
    ~CEdClanAiConfigMask() override;

    // True: refills the AI players, tag chooser and controls, selects the first AI player, starts a new undo
    // entry and shows the dialog. False: pushes the undo entry and hides the dialog.
    void Show(bool show);

    CEdListView* GetTagChooser() const { return m_pTagChooser; }
    const std::string& GetCurrentClan() const { return m_CurrentClan; }
    const CEdUndoRedoAiConfig* GetUndoEntry() const { return m_pUndo.get(); }

public slots:
    void OnConstructionExistsChanged(int index) override;
    void OnMilitaryPassiveChanged(int index) override;
    void OnDoubleClickedUnitUpgradeTechTree(QTreeWidgetItem* item) override;
    void OnLevelChanged() override;
    void OnConstructionValueChanged(int value) override;
    void OnMilitaryValueChanged(int value) override;
    void OnTroupSizeChanged(int index) override;
    void OnAttackFrequencyChanged() override;
    // Adds a tag picked in the tag chooser; refused while kMaxEnemies are listed, and a tag listed already
    // (exact text) is refused with a warning.
    void OnInsertEnemy() override;
    void OnRemoveEnemy() override;
    void OnSelectClan(int index) override;
    void OnDoubleClickedTechTree(QTreeWidgetItem* item) override;
    void OnDoubleClickedMilitaryOnlyUnits(QTreeWidgetItem* item) override;
    void OnMilitaryOnlyUnitTimerChanged() override;
    void OnStartTroupsizeChanged(int index) override;
    void OnEndTimeTroupsizeChanged() override;
    void OnResourceModChanged() override;
    // Escape hides like the close button: the undo entry is pushed.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CLogTypeBase* LogType() const;
    void Refill();
    // Fills the personality controls and the enemy list from the store, writing the defaults a new or
    // incomplete configuration lacks.
    void LoadClanDataGeneral();
    void LoadClanDataConstruction();
    void LoadClanDataMilitaryOnly();
    // The page of the AI type (0 with construction, 1 military only) is enabled, the other one disabled.
    void EnableTypePage(int type);
    void FillTypePage(int type);
    // Records the current clan on the undo entry and writes the parameter; nothing while loading or without
    // a clan.
    void WriteParameter(int32_t id, int32_t value);
    bool CanWrite() const { return !m_Loading && !m_CurrentClan.empty(); }
    void RecordClan();
    uint16_t CurrentFraction() const;
    void PushPending();

    CEdTsTeamSetupAccess m_OwnAccess;
    CEdTsTeamSetupAccess* m_pAccess;
    CEdListView* m_pTagChooser = nullptr;
    std::string m_CurrentClan;
    std::vector<uint16_t> m_Fractions;
    int m_Loading = 0;
    QString m_AiTypeConstruction;
    QString m_AiTypeMilitaryOnly;
    QString m_NoAiPlayersText;  // the notice's own text
    std::unique_ptr<CEdUndoRedoAiConfig> m_pUndo;
    CLogTypeBase* m_pLogType;
};
