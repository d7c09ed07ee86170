/*
 * Runs the window side of the team setup dialog: it shows the stored setups as a three-level tree,
 * fills the detail labels for the current row and opens an entry dialog or a prompt to create or
 * edit. Rows hold nothing but names, so a command reads the names of the current row, passes them
 * to the access object and has RebuildTree read the result back. m_EditMode tells the confirmation
 * slots whether an entry is new or changes the current row. StoreState has to come before a
 * change, because the pending undo entry needs the old state; closing the dialog hands that entry
 * to the undo manager.
 */
#include "EdTsTeamSetupMask.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "EdGameWidget.h"
#include "EdPrompt.h"
#include "EdSessionData.h"
#include "EdTeamAggroTable.h"
#include "EdText.h"
#include "EdUndoRedoAccess.h"
#include "EdUndoRedoManager.h"
#include "EdUndoRedoTeamSetup.h"
#include "LogTeamSetup.h"

namespace {

CEdTsTeamSetupAccess* SessionAccess() {
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? view->GetSessionData().GetTeamSetupAccess() : nullptr;
}

// The first child of `parent` (the tree itself when null) whose text in `column` is `name`.
QTreeWidgetItem* FindChild(QTreeWidget& tree, QTreeWidgetItem* parent, int column, const std::string& name) {
    // An empty name means the row to keep was above this level. The search ends here instead of
    // matching a row whose column is blank.
    if (name.empty()) return nullptr;
    const QString text = EdText(name);
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : tree.topLevelItem(i);
        if (item->text(column) == text) return item;
    }
    return nullptr;
}

}  // namespace

CEdTsTeamSetupMask::CEdTsTeamSetupMask(QWidget* parent, CEdTsTeamSetupAccess* access, CLogTypeBase* logType)
    : CEdTSTeamSetupMaskBase(parent, "CEdTsTeamSetupMask", true), m_pLogType(logType) {
    // The passed access wins, then the session's, then the private member. m_pAccess is therefore
    // set for the dialog's whole life and the other methods use it without a check.
    m_pAccess = access ? access : SessionAccess();
    if (!m_pAccess) m_pAccess = &m_OwnAccess;
    setModal(true);
    m_pView->setRootIsDecorated(true);
    // The double-click handler toggles the row itself before it edits.
    m_pView->setExpandsOnDoubleClick(false);
    // Delete takes the place of the button's Alt+R; like any button shortcut it is live while this dialog is the
    // active window, not from the entry dialogs.
    m_pRemove->setShortcut(QKeySequence(Qt::Key_Delete));

    m_pPlayerMask = new CEdTsPlayerMask(this, this, m_pAccess);
    m_pTeamMask = new CEdTSTeamMask(this, this, m_pAccess);
    // Both entry dialogs only report that an entry was confirmed; the slots fetch the record
    // themselves with Exchange(record, true).
    connect(m_pPlayerMask, &CEdTsPlayerMask::Sig_ReturnPressed, this, &CEdTsTeamSetupMask::OnPlayerCreated);
    connect(m_pTeamMask, &CEdTSTeamMask::Sig_ReturnPressed, this, &CEdTsTeamSetupMask::OnTeamCreated);
}

// Defined here and not in the header, because the unique_ptr member needs the complete
// CEdUndoRedoTeamSetup, which the header only declares.
CEdTsTeamSetupMask::~CEdTsTeamSetupMask() = default;

void CEdTsTeamSetupMask::SetPlayerColours(const SEdPlayerColours& colours) {
    m_pPlayerMask->SetPlayerColours(colours);
    m_pTeamMask->SetPlayerColours(colours);
}

// The result can be null when there is no map; OnTeamSetupCreated tests for that before it adds a
// setup.
CLogTypeBase* CEdTsTeamSetupMask::LogType() const {
    return EdUndoRedoAccess::LogType(m_pLogType);
}

void CEdTsTeamSetupMask::SetVisible(bool visible) {
    if (!visible) {
        hide();
        return;
    }
    m_pUndo = std::make_unique<CEdUndoRedoTeamSetup>("Undo team setup modifications", m_pLogType);
    OnSelectionChanged(nullptr);
    RebuildTree();
    show();
}

// Call it after the checks have passed and right before the data changes. Without a pending entry,
// as after PushPending, it does nothing.
void CEdTsTeamSetupMask::StoreState() {
    if (m_pUndo) m_pUndo->StoreState();
}

// A second call pushes nothing, since the first one leaves m_pUndo empty. StoreState relies on
// that null as well.
void CEdTsTeamSetupMask::PushPending() {
    // The undo list drops an entry without changes.
    if (m_pUndo) CEdUndoRedoManager::GetInstance().Push(std::move(m_pUndo));
    m_pUndo.reset();
}

// The event is accepted without calling the base's handler, so this path does not run through
// reject(), and each of the two pushes the entry itself.
void CEdTsTeamSetupMask::closeEvent(QCloseEvent* event) {
    PushPending();
    event->accept();
}

void CEdTsTeamSetupMask::reject() {
    PushPending();
    CEdTSTeamSetupMaskBase::reject();
}

// Rows are found again by name, because clear() deletes the old items. If keep is {S, T, P} and P
// was just removed, the search finds S, then T, and stays on T. After a rename the caller has to
// put the new name into keep, or the row is not found.
void CEdTsTeamSetupMask::RebuildTree(const SRowNames& keep) {
    CLogTypeBase* logType = LogType();
    {
        // No handler may run on a half-filled tree. The details are refreshed by the explicit
        // OnSelectionChanged call at the end, which also clears them when no row was found.
        const QSignalBlocker block(m_pView);
        // Sorting while filling would only be scheduled; it is done once at the end.
        m_pView->setSortingEnabled(false);
        m_pView->clear();
        CEdTsTeamSetupAccess::NameList setups;
        CEdTsTeamSetupAccess::NameList teams;
        CEdTsTeamSetupAccess::NameList players;
        m_pAccess->TeamSetupGetNames(logType, setups);
        for (const std::string& setup : setups) {
            auto* setupItem = new QTreeWidgetItem(m_pView);
            setupItem->setText(0, EdText(setup));
            m_pAccess->TeamGetNames(logType, setup, teams);
            for (const std::string& team : teams) {
                auto* teamItem = new QTreeWidgetItem(setupItem);
                teamItem->setText(1, EdText(team));
                setupItem->setExpanded(true);
                m_pAccess->PlayerGetNames(logType, setup, team, players);
                for (const std::string& player : players) {
                    auto* playerItem = new QTreeWidgetItem(teamItem);
                    playerItem->setText(2, EdText(player));
                    teamItem->setExpanded(true);
                }
            }
        }
        m_pView->setSortingEnabled(true);
    }
    // Keep the user's place: the row of the same names, else the nearest one above it.
    QTreeWidgetItem* row = FindChild(*m_pView, nullptr, 0, keep.setup);
    if (QTreeWidgetItem* team = row ? FindChild(*m_pView, row, 1, keep.team) : nullptr) {
        row = team;
        if (QTreeWidgetItem* player = FindChild(*m_pView, row, 2, keep.player)) row = player;
    }
    if (row) {
        const QSignalBlocker block(m_pView);
        m_pView->setCurrentItem(row);
    }
    OnSelectionChanged(row);
}

// Each row fills only the column of its own level, so the other names come from its parents. For a
// team row "A" under setup "S", column 0 gives "S" from the parent, column 1 gives "A" and column
// 2 gives an empty string.
std::string CEdTsTeamSetupMask::FindName(const QTreeWidgetItem* item, int column) {
    for (; item; item = item->parent())
        if (!item->text(column).isEmpty()) return EdBytes(item->text(column));
    return {};
}

CEdTsTeamSetupMask::SRowNames CEdTsTeamSetupMask::CurrentNames() const {
    const QTreeWidgetItem* current = m_pView->currentItem();
    return {FindName(current, 0), FindName(current, 1), FindName(current, 2)};
}

// The comparison is exact and by name, so "tm_creep" would not count as built in. OnEdit and
// OnRemove use it to leave these teams alone.
bool CEdTsTeamSetupMask::IsBuiltInTeam(const std::string& team) const {
    return team == "tm_Creep" || team == "tm_Animal" || team == "tm_Neutral";
}

// Everything is cleared and disabled first, then filled level by level until a name is missing. A
// setup row thus enables only team creation, and a team row player creation too. OnEditAggroTable
// reads the setup name back from the m_pSetup label, so that text has to match the current row.
void CEdTsTeamSetupMask::OnSelectionChanged(QTreeWidgetItem* item) {
    for (QLabel* label : {m_pSetup, m_pTeam, m_pPlayer, m_pFraction, m_pType, m_pPlayerKit}) label->clear();
    m_pCreatePlayer->setEnabled(false);
    m_pCreateTeam->setEnabled(false);
    if (!item) return;
    auto name = [item](int column) { return FindName(item, column); };
    const std::string setup = name(0);
    if (setup.empty()) return;
    m_pSetup->setText(EdText(setup));
    m_pCreateTeam->setEnabled(true);
    const std::string team = name(1);
    if (team.empty()) return;
    m_pCreatePlayer->setEnabled(true);
    m_pTeam->setText(EdText(team));
    const std::string playerName = name(2);
    if (playerName.empty()) return;
    CLogTeamPlayer player;
    m_pAccess->PlayerGet(LogType(), setup, team, playerName, player);
    m_pPlayer->setText(EdText(player.name));
    m_pFraction->setText(EdText(CEdTsTeamSetupAccess::FractionGetName(uint32_t(player.fraction))));
    m_pType->setText(EdText(CEdTsTeamSetupAccess::PlayerTypeGetName(uint32_t(player.playerType))));
    m_pPlayerKit->setText(EdText(player.playerKit));
}

void CEdTsTeamSetupMask::OnItemDoubleClicked(QTreeWidgetItem* item) {
    // Toggle before editing: a confirmed rename in OnEdit rebuilds the tree, which deletes this
    // item.
    if (item) item->setExpanded(!item->isExpanded());
    OnEdit();
}

void CEdTsTeamSetupMask::OnViewPress(QTreeWidgetItem*) {
    OnEdit();
}

void CEdTsTeamSetupMask::OnEdit() {
    QTreeWidgetItem* item = m_pView->currentItem();
    if (!item) return;
    CLogTypeBase* logType = LogType();
    const SRowNames names = CurrentNames();
    // The row's own column tells its level, since names also holds the parents' names. Testing
    // names.team alone would take a player row for a team row.
    if (!item->text(2).isEmpty() && !names.player.empty()) {
        m_EditMode = kEditPlayer;
        CLogTeamPlayer player;
        m_pAccess->PlayerGet(logType, names.setup, names.team, names.player, player);
        m_pPlayerMask->SetVisible(true);
        m_pPlayerMask->Exchange(player, false);
    } else if (!item->text(1).isEmpty() && !names.team.empty()) {
        if (IsBuiltInTeam(names.team)) return;
        const CLogTeam* team = m_pAccess->TeamGet(logType, names.setup, names.team);
        if (!team) return;
        m_EditMode = kEditTeam;
        // Exchange works on a modifiable record in both directions, while TeamGet gives a pointer
        // to const, so the dialog is filled from a copy.
        CLogTeam record = *team;
        m_pTeamMask->SetVisible(true);
        m_pTeamMask->Exchange(record, false);
    } else if (!item->text(0).isEmpty()) {
        m_EditMode = kEditRenameSetup;
        const CEdPrompt::STextAnswer answer = CEdPrompt::GetTextInput(
            this, QStringLiteral("Edit Team Setup"), QStringLiteral("Enter New Team Setup Name:"));
        // OnTeamSetupCreated resets the mode itself. A cancelled or empty prompt has to do it
        // here, or the next new setup would be handled as a rename of the current one.
        if (answer.confirmed && !answer.text.isEmpty())
            OnTeamSetupCreated(answer.text);
        else
            m_EditMode = kEditModeCreate;
    }
}

void CEdTsTeamSetupMask::OnCreateTeam() {
    m_pTeamMask->SetVisible(true);
}

void CEdTsTeamSetupMask::OnCreatePlayer() {
    m_pPlayerMask->SetVisible(true);
}

void CEdTsTeamSetupMask::OnEditAggroTable() {
    if (m_pSetup->text().isEmpty()) return;
    CEdTeamAggroTable table(m_pSetup->text(), m_pLogType);
    if (CEdPrompt::Exec(table) != QDialog::Accepted) return;
    // The state is stored only once the table was accepted, so cancelling leaves the undo entry as
    // it was.
    StoreState();
    table.StoreValues();
}
