#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "EdTSTeamSetupMaskBase.h"
#include "EdTsEntryDialogs.h"
#include "EdTsTeamSetupAccess.h"

class CEdUndoRedoTeamSetup;
class CLogTypeBase;
class QCloseEvent;

// The team setup dialog: the map's team setups as a tree of setups, teams and players, the details of the
// current row, and the commands that create, rename, edit and remove setups, teams and players, generate the
// single-player, versus and co-operative setups and open a setup's aggression table. Setup names are unique
// in the map, team names in their setup, player names in their team; the built-in teams are never edited or
// removed. Each showing starts one undo entry that takes the state before the first change and is pushed when
// the dialog closes. Boxes and prompts go through CEdPrompt. GUI thread only.
class CEdTsTeamSetupMask : public CEdTSTeamSetupMaskBase, public CEdTsEditModeOwner {
    Q_OBJECT
public:
    static constexpr uint32_t kEditRenameSetup = 0;
    static constexpr uint32_t kEditTeam = 1;
    static constexpr uint32_t kEditPlayer = 2;
    // The numbers of the built-in teams "tm_Neutral", "tm_Animal" and "tm_Creep" in every setup.
    static constexpr uint8_t kTeamNeutral = 1;
    static constexpr uint8_t kTeamAnimal = 2;
    static constexpr uint8_t kTeamCreep = 3;

    // `access` (not owned): null takes the session data's of the central view, or a private one without a
    // view. `logType` (not owned): null means the central view's current logic type, looked up anew each
    // time.
    explicit CEdTsTeamSetupMask(QWidget* parent = nullptr, CEdTsTeamSetupAccess* access = nullptr,
                                CLogTypeBase* logType = nullptr);
    // Drops a pending undo entry without pushing it.
    ~CEdTsTeamSetupMask() override;

    // True: drops a pending undo entry unpushed, starts a new one, clears the details, rebuilds the tree and
    // shows the dialog. False only hides it.
    void SetVisible(bool visible);
    CEdTsTeamSetupAccess* GetTeamSetupAccess() const { return m_pAccess; }

    void SetEditMode(uint32_t mode) override { m_EditMode = mode; }
    uint32_t GetEditMode() const { return m_EditMode; }
    // The colour table both entry dialogs offer (the visualisation's by default).
    void SetPlayerColours(const SEdPlayerColours& colours);

public slots:
    void OnCreateTeamSetupPvP() override;
    void OnCreatePlayer() override;
    void OnCreateTeam() override;
    void OnCreateTeamSetupSinglePlayer() override;
    void OnEdit() override;
    void OnViewPress(QTreeWidgetItem* item) override;
    void OnPlayerCreated() override;
    bool OnTeamSetupCreated(QString name) override;
    void OnTeamCreated() override;
    void OnRemove() override;
    void OnSelectionChanged(QTreeWidgetItem* item) override;
    void OnItemDoubleClicked(QTreeWidgetItem* item) override;
    void OnEditAggroTable() override;
    void OnCreateTeamSetupCoop() override;
    // Escape closes like the window's close button: the undo entry is pushed.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The names a row stands for; empty where the row is above that level.
    struct SRowNames {
        std::string setup;
        std::string team;
        std::string player;
    };

    CLogTypeBase* LogType() const;
    void StoreState();
    void PushPending();
    // Refills the tree from the data and makes the deepest row of `keep` that still exists current (and its
    // details shown); none when nothing of it exists.
    void RebuildTree(const SRowNames& keep = {});
    // The name in `column` of the row or the nearest row above it; empty when there is none.
    static std::string FindName(const QTreeWidgetItem* item, int column);
    SRowNames CurrentNames() const;
    bool IsBuiltInTeam(const std::string& team) const;
    // Whether a building or a figure belongs to the team by its number in that setup.
    bool TeamHasEntities(const std::string& setup, const std::string& team) const;
    bool Confirm(const char* question) const;
    void ShowError(const char* message) const;
    // Teams a and b neutral towards and from the neutral and animal teams, and b with the creeps when asked.
    void SetTeamsNeutral(const std::string& setup, uint8_t a, uint8_t b, bool creepWithB) const;
    uint8_t TeamNumber(const std::string& setup, const std::string& team) const;
    // Asks for a name and creates the setup with "tm_Team 1" and "tm_Team 2" and a player for each of the
    // map's first two kits. The new setup's name, empty when nothing was created.
    std::string CreateBaseSetup();

    CEdTsTeamSetupAccess m_OwnAccess;
    CEdTsTeamSetupAccess* m_pAccess;
    CLogTypeBase* m_pLogType;
    uint32_t m_EditMode = kEditModeCreate;
    CEdTsPlayerMask* m_pPlayerMask = nullptr;
    CEdTSTeamMask* m_pTeamMask = nullptr;
    std::unique_ptr<CEdUndoRedoTeamSetup> m_pUndo;
};
