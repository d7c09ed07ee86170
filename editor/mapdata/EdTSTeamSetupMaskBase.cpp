/*
 * Lays out the team setup dialog and routes its input. The constructor creates the tree, the
 * buttons and the detail labels, sets their texts through languageChange and then connects the
 * signals to virtual slots, which a derived class overrides to work on real data. Keyboard input
 * on the tree takes a second path: the event filter catches Space and hands the current row to
 * OnViewPress.
 */
#include "EdTSTeamSetupMaskBase.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTreeWidget>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// The context is fixed to this class, so the texts set here keep their translations when a derived
// class is running.
QString TrTSTeamSetupMask(const char* text) {
    return QCoreApplication::translate("CEdTSTeamSetupMaskBase", text);
}

// Buttons share the right-hand column, 410 from the left and 130 wide; callers choose only the
// row.
QPushButton* MakeButton(QWidget* parent, const char* name, int y) {
    return EdMakeChild<QPushButton>(parent, name, QRect(410, y, 130, 26));
}

// The geometry is relative to the group box, not to the dialog, because the label is created as
// the group's child.
QLabel* MakeDetail(QWidget* group, const char* name, const QRect& geometry) {
    auto* label = EdMakeChild<QLabel>(group, name, geometry);
    label->setFrameShape(QFrame::NoFrame);
    return label;
}

// setText comes first because it replaces the shortcut with the one it finds behind the ampersand,
// or clears it when there is none.
void SetButtonText(QPushButton* button, const char* text, const char* shortcut) {
    button->setText(TrTSTeamSetupMask(text));
    button->setShortcut(QKeySequence(TrTSTeamSetupMask(shortcut)));
}

}  // namespace

CEdTSTeamSetupMaskBase::CEdTSTeamSetupMaskBase(QWidget* parent, const char* name, bool modal,
                                               Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdTSTeamSetupMaskBase"));
    setModal(modal);
    setFixedSize(550, 425);

    m_pView = EdMakeChild<QTreeWidget>(this, "m_pView", QRect(10, 10, 390, 410));
    m_pView->setColumnCount(3);
    m_pView->setAllColumnsShowFocus(true);
    m_pView->setSortingEnabled(true);
    // Switching sorting on uses whatever column and direction the header has at the time; this
    // call fixes both. Rows added later are sorted in at once, so a row's index can change while
    // the tree is being filled.
    m_pView->sortByColumn(0, Qt::AscendingOrder);
    // Lets eventFilter see the tree's key presses before the tree itself handles them.
    m_pView->installEventFilter(this);
    m_pCreateTeamSetup_Single = MakeButton(this, "m_pCreateTeamSetup_Single", 10);
    m_pCreateTeamSetup_PvP = MakeButton(this, "m_pCreateTeamSetup_PvP", 40);
    m_pCreateTeamSetup_Coop = MakeButton(this, "m_pCreateTeamSetup_Coop", 70);
    m_pCreateTeam = MakeButton(this, "m_pCreateTeam", 100);
    m_pCreatePlayer = MakeButton(this, "m_pCreatePlayer", 130);
    m_pGroup = EdMakeChild<QGroupBox>(this, "m_pGroup", QRect(410, 170, 130, 150));
    m_pSetup = MakeDetail(m_pGroup, "m_pSetup", QRect(10, 20, 90, 21));
    m_pTeam = MakeDetail(m_pGroup, "m_pTeam", QRect(10, 40, 90, 21));
    m_pPlayer = MakeDetail(m_pGroup, "m_pPlayer", QRect(10, 60, 90, 21));
    // font() returns a copy, so the weight is changed there and the copy is set back on the label.
    // The other detail labels keep the normal weight.
    QFont bold = m_pPlayer->font();
    bold.setWeight(QFont::Bold);
    m_pPlayer->setFont(bold);
    // This label and the next two start at 20 instead of 10, which indents them below the player's
    // name as its details.
    m_pFraction = MakeDetail(m_pGroup, "m_pFraction", QRect(20, 80, 80, 21));
    m_pType = MakeDetail(m_pGroup, "m_pType", QRect(20, 100, 80, 21));
    m_pPlayerKit = MakeDetail(m_pGroup, "m_pPlayerKit", QRect(20, 120, 80, 21));
    m_pPlayerKit->setMargin(0);
    m_pRemove = MakeButton(this, "m_pRemove", 330);
    // Only the Tab key gives this button the focus. A mouse click leaves it where it was, for
    // example on the tree, so keyboard work there can go on.
    m_pRemove->setFocusPolicy(Qt::TabFocus);
    m_pEdit = MakeButton(this, "m_pEdit", 360);
    m_pEditAggroTable = MakeButton(this, "m_pEditAggroTable", 390);
    m_pEditAggroTable->setFocusPolicy(Qt::TabFocus);

    // Has to follow the creation of the widgets, as it uses them without a null check. From a
    // constructor it runs this class's version, not an override.
    languageChange();

    // The signal also passes the previous row, which the lambda leaves out. The slot is called
    // virtually, so a derived class's version runs.
    connect(m_pView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnSelectionChanged(current); });
    connect(m_pView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnItemDoubleClicked(item); });
    connect(m_pCreateTeamSetup_Single, &QPushButton::clicked, this,
            [this] { OnCreateTeamSetupSinglePlayer(); });
    connect(m_pCreateTeamSetup_PvP, &QPushButton::clicked, this, [this] { OnCreateTeamSetupPvP(); });
    connect(m_pCreateTeamSetup_Coop, &QPushButton::clicked, this, [this] { OnCreateTeamSetupCoop(); });
    connect(m_pCreateTeam, &QPushButton::clicked, this, [this] { OnCreateTeam(); });
    connect(m_pCreatePlayer, &QPushButton::clicked, this, [this] { OnCreatePlayer(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_pEdit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_pEditAggroTable, &QPushButton::clicked, this, [this] { OnEditAggroTable(); });
    EdFitTexts(*this);
}

CEdTSTeamSetupMaskBase::~CEdTSTeamSetupMaskBase() = default;

// Can run again when the language changes. Besides setting the texts it empties the detail labels,
// so the details of the current row have to be filled in again afterwards.
void CEdTSTeamSetupMaskBase::languageChange() {
    setWindowTitle(TrTSTeamSetupMask("Teamsetup"));
    m_pView->setHeaderLabels(
        {TrTSTeamSetupMask("Teamsetup"), TrTSTeamSetupMask("Teams"), TrTSTeamSetupMask("Player")});
    SetButtonText(m_pCreateTeamSetup_Single, "Create &SinglePlayer Setup", "Alt+S");
    SetButtonText(m_pCreateTeamSetup_PvP, "Create P&vP Setup", "Alt+V");
    SetButtonText(m_pCreateTeamSetup_Coop, "Create &Coop Setup", "Alt+C");
    SetButtonText(m_pCreateTeam, "Create &Team", "Alt+T");
    SetButtonText(m_pCreatePlayer, "Create &Player", "Alt+P");
    m_pGroup->setTitle(TrTSTeamSetupMask("Details"));
    for (QLabel* label : {m_pSetup, m_pTeam, m_pPlayer, m_pFraction, m_pType, m_pPlayerKit}) label->clear();
    SetButtonText(m_pRemove, "&Remove Selection", "Alt+R");
    SetButtonText(m_pEdit, "&Edit Selection", "Alt+E");
    SetButtonText(m_pEditAggroTable, "Edit Team&Aggro", "Alt+A");
}

// Takes Space away from the tree only when there is a current row. Returning true ends the
// handling, so the tree does not react to the key as well; other events go on to QDialog. The type
// test stands before the cast, because only a key press is a QKeyEvent.
bool CEdTSTeamSetupMaskBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && m_pView->currentItem()) {
        OnViewPress(m_pView->currentItem());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CEdTSTeamSetupMaskBase::OnCreateTeamSetupPvP() {
    qWarning("CEdTSTeamSetupMaskBase::OnCreateTeamSetupPvP(): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnCreatePlayer() {
    qWarning("CEdTSTeamSetupMaskBase::OnCreatePlayer(): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnCreateTeam() {
    qWarning("CEdTSTeamSetupMaskBase::OnCreateTeam(): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnCreateTeamSetupSinglePlayer() {
    qWarning("CEdTSTeamSetupMaskBase::OnCreateTeamSetupSinglePlayer(): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnEdit() {
    qWarning("CEdTSTeamSetupMaskBase::OnEdit(): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnClose() {
    qWarning("CEdTSTeamSetupMaskBase::OnClose(): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnViewPress(QTreeWidgetItem*) {
    qWarning("CEdTSTeamSetupMaskBase::OnViewPress(QListViewItem*): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnInsert() {
    qWarning("CEdTSTeamSetupMaskBase::OnInsert(): Not implemented yet");
}

// The constructor connects no widget of this form to this slot, so it runs only when something
// else calls or connects it.
void CEdTSTeamSetupMaskBase::OnPlayerCreated() {
    qWarning("CEdTSTeamSetupMaskBase::OnPlayerCreated(): Not implemented yet");
}

bool CEdTSTeamSetupMaskBase::OnTeamSetupCreated(QString) {
    qWarning("CEdTSTeamSetupMaskBase::OnTeamSetupCreated(QString): Not implemented yet");
    return false;
}

void CEdTSTeamSetupMaskBase::OnTeamCreated() {
    qWarning("CEdTSTeamSetupMaskBase::OnTeamCreated(): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnRemove() {
    qWarning("CEdTSTeamSetupMaskBase::OnRemove(): Not implemented yet");
}

// The row is null when the tree no longer has a current one, for instance after it was cleared, so
// an override has to expect that.
void CEdTSTeamSetupMaskBase::OnSelectionChanged(QTreeWidgetItem*) {
    qWarning("CEdTSTeamSetupMaskBase::OnSelectionChanged(QListViewItem*): Not implemented yet");
}

// Gets the row alone; the clicked column, which the signal also carries, is dropped in the
// constructor's lambda.
void CEdTSTeamSetupMaskBase::OnItemDoubleClicked(QTreeWidgetItem*) {
    qWarning("CEdTSTeamSetupMaskBase::OnItemDoubleClicked(QListViewItem*): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnEditAggroTable() {
    qWarning("CEdTSTeamSetupMaskBase::OnEditAggroTable(): Not implemented yet");
}

void CEdTSTeamSetupMaskBase::OnCreateTeamSetupCoop() {
    qWarning("CEdTSTeamSetupMaskBase::OnCreateTeamSetupCoop(): Not implemented yet");
}
