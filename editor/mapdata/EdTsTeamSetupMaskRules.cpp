// The team setup dialog's changes: setup names, the entry dialogs' confirmations and removals.
#include <QLabel>
#include <QTreeWidget>

#include "EdPrompt.h"
#include "EdText.h"
#include "EdTsTeamSetupMask.h"
#include "GdEntity.h"
#include "GdEntityIterator.h"
#include "LogTeamSetup.h"

// The message is read as Latin-1, so literals passed here should stay within that character set.
void CEdTsTeamSetupMask::ShowError(const char* message) const {
    CEdPrompt::Warning(nullptr, QStringLiteral("Error"), QString::fromLatin1(message),
                       {QStringLiteral("OK")});
}

bool CEdTsTeamSetupMask::Confirm(const char* question) const {
    // "No" is the default and the answer to Escape.
    return CEdPrompt::Warning(nullptr, QStringLiteral("Confirm"), QString::fromLatin1(question),
                              {QStringLiteral("Yes"), QStringLiteral("No")}, 1, 1) == 0;
}

// 0 stands for a team that does not exist, so callers can test the result before they use it as a
// number.
uint8_t CEdTsTeamSetupMask::TeamNumber(const std::string& setup, const std::string& team) const {
    const CLogTeam* record = m_pAccess->TeamGet(LogType(), setup, team);
    return record ? record->number : 0;
}

// Serves both new and renamed setups, told apart by m_EditMode. True means the setup now exists
// under that name, which CreateBaseSetup relies on before it adds teams.
bool CEdTsTeamSetupMask::OnTeamSetupCreated(QString text) {
    CLogTypeBase* logType = LogType();
    const std::string name = EdBytes(text);
    if (m_EditMode == kEditModeCreate) {
        if (m_pAccess->TeamSetupExists(logType, name)) {
            ShowError("Setup Name already in list!");
            return false;
        }
        CEdTsTeamSetupAccess::NameList setups;
        m_pAccess->TeamSetupGetNames(logType, setups);
        // A full list (or no map) takes nothing; no state is stored for it.
        if (!logType || setups.size() >= CEdTsTeamSetupAccess::kMaxSetups) return false;
        StoreState();
        m_pAccess->TeamSetupAdd(logType, name);
        RebuildTree({name, {}, {}});
        return true;
    }
    // Reset before the checks, so that a refused rename also leaves the dialog ready to create.
    m_EditMode = kEditModeCreate;
    SRowNames current = CurrentNames();
    if (current.setup.empty()) return false;
    // The row's own name is let through, since it exists by definition. Confirming "A" for setup
    // "A" is no error, while "B" is refused if another setup has it.
    if (name != current.setup && m_pAccess->TeamSetupExists(logType, name)) {
        ShowError("Setup Name already in list!");
        return false;
    }
    StoreState();
    m_pAccess->TeamSetupRename(logType, current.setup, name);
    // RebuildTree searches by name; with the old name it would find no row and clear the details.
    current.setup = name;
    RebuildTree(current);
    return true;
}

// Adds a team to the current setup or changes the current team. The checks come before StoreState,
// so a refused entry leaves data and undo state untouched.
void CEdTsTeamSetupMask::OnTeamCreated() {
    CLogTeam record;
    m_pTeamMask->Exchange(record, true);
    CLogTypeBase* logType = LogType();
    SRowNames current = CurrentNames();
    if (current.setup.empty()) return;
    if (m_EditMode == kEditModeCreate) {
        if (m_pAccess->TeamExists(logType, current.setup, record.name)) {
            ShowError("Team Name already exists in this Setup!");
            return;
        }
        // A team without a name could never be selected again; a full setup takes no team.
        CLogTeamSetup* setup = m_pAccess->TeamSetupGet(logType, current.setup);
        if (record.name.empty() || !setup || setup->FreeTeamNumber() == 0) return;
        StoreState();
        m_pAccess->TeamAdd(logType, current.setup, record.name, record.colour);
        // TeamNumber gives 0 when the add did not take. Stopping here keeps relations from being
        // set for a number that no team has.
        const uint8_t team = TeamNumber(current.setup, record.name);
        if (team == 0) return;
        // Neutral towards and from the neutral and animal teams; the creeps stay as the setup made them.
        CGdTeamManager& relations = setup->GetRelations();
        for (uint8_t builtIn : {kTeamNeutral, kTeamAnimal}) relations.SetRelation(builtIn, team, 0);
        for (uint8_t builtIn : {kTeamNeutral, kTeamAnimal}) relations.SetRelation(team, builtIn, 0);
    } else {
        m_EditMode = kEditModeCreate;
        if (current.team.empty()) return;
        // A changed colour with an unchanged name has to pass, so only a different name is checked
        // for duplicates.
        if (record.name != current.team && m_pAccess->TeamExists(logType, current.setup, record.name)) {
            ShowError("Team Name already exists in this Setup!");
            return;
        }
        if (record.name.empty()) return;
        StoreState();
        m_pAccess->TeamRename(logType, current.setup, current.team, record.name, record.colour);
        current.team = record.name;
    }
    // The relations keep the colour under the team's name, so this comes after the add or rename,
    // when record.name is already the name in the setup.
    if (CLogTeamSetup* setup = m_pAccess->TeamSetupGet(logType, current.setup))
        setup->GetRelations().SetTeamColor(record.name, record.colour);
    RebuildTree(current);
    emit Sig_GameDataChanged();
}

void CEdTsTeamSetupMask::OnPlayerCreated() {
    CLogTeamPlayer record;
    m_pPlayerMask->Exchange(record, true);
    CLogTypeBase* logType = LogType();
    SRowNames current = CurrentNames();
    // The mode is copied and reset at once, because the returns below would otherwise leave the
    // dialog in edit mode and the next new player would overwrite the current one.
    const uint32_t mode = m_EditMode;
    m_EditMode = kEditModeCreate;
    // A player without a name could never be selected again.
    if (current.setup.empty() || current.team.empty() || record.name.empty()) return;
    if (mode == kEditModeCreate) {
        if (m_pAccess->PlayerExists(logType, current.setup, current.team, record.name)) {
            ShowError("Player name already exists in this Team!");
            return;
        }
        StoreState();
        m_pAccess->PlayerAdd(logType, current.setup, current.team, record);
    } else {
        if (current.player.empty()) return;
        // Editing "pl_A" without renaming it passes; renaming it to "pl_B" fails if the team
        // already has a "pl_B".
        if (record.name != current.player &&
            m_pAccess->PlayerExists(logType, current.setup, current.team, record.name)) {
            ShowError("Player name already exists in this Team!");
            return;
        }
        StoreState();
        // The old name finds the player and the record replaces it, new name included.
        // current.player takes the new name afterwards so that the rebuild finds the row.
        m_pAccess->PlayerSet(logType, current.setup, current.team, current.player, record);
    }
    current.player = record.name;
    RebuildTree(current);
}

// Entities carry only a team number, which is turned into a name through the given setup. An
// entity with number 5 counts for whichever team has number 5 in this setup, and may count for a
// differently named team in another one.
bool CEdTsTeamSetupMask::TeamHasEntities(const std::string& setupName, const std::string& team) const {
    CLogTeamSetup* setup = m_pAccess->TeamSetupGet(LogType(), setupName);
    if (!setup) return false;
    for (uint32_t category : {uint32_t(CGdEntity::CATEGORY_BUILDING), uint32_t(CGdEntity::CATEGORY_FIGURE)}) {
        CGdEntityIterator it(category);
        while (CGdEntity* entity = it.Next()) {
            const uint8_t number = entity->GetTeam();
            // A number the setup does not have belongs to none of its teams.
            if (setup->HasTeam(number) && setup->TeamGet(number).name == team) return true;
        }
    }
    return false;
}

// Removes what the current row stands for, player, team or setup, judged by the row's own column.
// Questions are asked before StoreState, so answering "No" changes nothing.
void CEdTsTeamSetupMask::OnRemove() {
    QTreeWidgetItem* item = m_pView->currentItem();
    if (!item) return;
    CLogTypeBase* logType = LogType();
    SRowNames current = CurrentNames();
    if (!item->text(2).isEmpty()) {
        if (current.setup.empty() || current.team.empty()) return;
        StoreState();
        m_pAccess->PlayerRemove(logType, current.setup, current.team, current.player);
        // The removed name is still in current on purpose: it is not found any more, so the team's
        // row becomes current. Another removal then addresses the team.
        RebuildTree(current);
    } else if (!item->text(1).isEmpty() && !current.team.empty()) {
        if (IsBuiltInTeam(current.team)) return;
        if (TeamHasEntities(current.setup, current.team) &&
            !Confirm("That team is assigned entities.\nReally delete the team?"))
            return;
        StoreState();
        m_pAccess->TeamRemove(logType, current.setup, current.team);
        emit Sig_GameDataChanged();
        RebuildTree(current);
    } else if (!item->text(0).isEmpty() && !current.setup.empty()) {
        CEdTsTeamSetupAccess::NameList teams;
        m_pAccess->TeamGetNames(logType, current.setup, teams);
        for (const std::string& team : teams) {
            // One team with entities is enough to ask. After "Yes" the loop ends, so the question
            // appears once however many teams have entities.
            if (!TeamHasEntities(current.setup, team)) continue;
            if (!Confirm(
                    "That TeamSetup has a team that has assigned entities.\nReally delete the Team Setup?"))
                return;
            break;
        }
        StoreState();
        m_pAccess->TeamSetupRemove(logType, current.setup);
        OnSelectionChanged(nullptr);
        // No names are passed because the setup is gone with its teams and players; no row is
        // current afterwards.
        RebuildTree();
    }
}
