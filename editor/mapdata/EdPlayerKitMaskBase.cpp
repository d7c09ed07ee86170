/*
 * Lays out the player kit dialog at fixed coordinates, gives it its texts and shortcuts, and
 * routes list and button signals to virtual slots. The constructor creates the children, then sets
 * the texts, then sizes the dialog and makes the connections, and last fits the widgets to their
 * texts. The slots print a warning until a derived class overrides them.
 */
#include "EdPlayerKitMaskBase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// All texts of the form share this one translation context. Without a loaded translation the
// source text comes back unchanged.
QString TrPlayerKitMask(const char* text) {
    return QCoreApplication::translate("CEdPlayerKitMaskBase", text);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& geometry) {
    auto* edit = EdMakeChild<QLineEdit>(parent, name, geometry);
    edit->setFrame(true);
    return edit;
}

}  // namespace

CEdPlayerKitMaskBase::CEdPlayerKitMaskBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdPlayerKitMaskBase"));
    setModal(modal);

    m_pPlayerKitList = EdMakeChild<QListWidget>(this, "m_pPlayerKitList", QRect(10, 10, 160, 270));
    m_pPlayerKitGroup = EdMakeChild<QGroupBox>(this, "m_pPlayerKitGroup", QRect(180, 10, 310, 235));
    // Children of the group are placed relative to its corner, not the dialog's: the Save button
    // at (199, 200) lies at (180 + 199, 10 + 200) = (379, 210) in the dialog.
    QWidget* group = m_pPlayerKitGroup;
    m_pPlayerKitNameLabel = EdMakeCaptionLabel(group, "m_pPlayerKitNameLabel", QRect(10, 20, 70, 21));
    m_pPlayerKitName = MakeEdit(group, "m_pPlayerKitName", QRect(90, 20, 161, 21));
    m_pStoneLabel = EdMakeCaptionLabel(group, "m_pStoneLabel", QRect(10, 80, 70, 21));
    m_pStone = MakeEdit(group, "m_pStone", QRect(90, 80, 61, 21));
    m_pIronLabel = EdMakeCaptionLabel(group, "m_pIronLabel", QRect(10, 110, 70, 21));
    m_pIron = MakeEdit(group, "m_pIron", QRect(90, 110, 61, 21));
    m_pLenyaLabel = EdMakeCaptionLabel(group, "m_pLenyaLabel", QRect(10, 140, 70, 21));
    m_pLenya = MakeEdit(group, "m_pLenya", QRect(90, 140, 61, 21));
    m_pActiveFlag = EdMakeChild<QCheckBox>(group, "m_pActiveFlag", QRect(10, 170, 77, 20));
    m_pSave = EdMakeChild<QPushButton>(group, "m_pSave", QRect(199, 200, 101, 26));
    // The three buttons are 101 wide and start 105 apart, which leaves gaps of 4: 180, 285, 390.
    // Moving one means moving its neighbours.
    m_pDelete = EdMakeChild<QPushButton>(this, "m_pDelete", QRect(180, 255, 101, 26));
    m_pNew = EdMakeChild<QPushButton>(this, "m_pNew", QRect(285, 255, 101, 26));
    m_pClose = EdMakeChild<QPushButton>(this, "m_pClose", QRect(390, 255, 101, 26));

    languageChange();
    // The last button ends at 390 + 101 = 491 and at 255 + 26 = 281, so this size leaves 8 on the
    // right and 9 below.
    resize(QSize(499, 290).expandedTo(minimumSizeHint()));

    // The signal also carries the previous item, which the lambda leaves out. The item is null
    // when the list has no current one. Handlers are called virtually, so a derived class must not
    // connect them again.
    connect(m_pPlayerKitList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { OnPlayerKitSelected(item); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_pNew, &QPushButton::clicked, this, [this] { OnOpenCreationDialog(); });
    connect(m_pClose, &QPushButton::clicked, this, [this] { OnClose(); });
    EdFitTexts(*this);
}

CEdPlayerKitMaskBase::~CEdPlayerKitMaskBase() = default;

// Needs all captioned children to exist, so the constructor calls it after creating them.
void CEdPlayerKitMaskBase::languageChange() {
    setWindowTitle(TrPlayerKitMask("Player Kit"));
    m_pPlayerKitGroup->setTitle(TrPlayerKitMask("Player Kit"));
    m_pPlayerKitNameLabel->setText(TrPlayerKitMask("Name"));
    m_pStoneLabel->setText(TrPlayerKitMask("Stone"));
    m_pIronLabel->setText(TrPlayerKitMask("Silver"));
    m_pLenyaLabel->setText(TrPlayerKitMask("Lenya"));
    m_pActiveFlag->setText(TrPlayerKitMask("Active"));
    m_pSave->setText(TrPlayerKitMask("&Save changes"));
    // Has to follow setText: setting a button's text replaces its shortcut with the one marked by
    // "&". The same order holds for the buttons below, and it lets a translation choose the key
    // apart from the marked letter.
    m_pSave->setShortcut(QKeySequence(TrPlayerKitMask("Alt+S")));
    m_pDelete->setText(TrPlayerKitMask("&Delete"));
    m_pDelete->setShortcut(QKeySequence(TrPlayerKitMask("Alt+D")));
    m_pNew->setText(TrPlayerKitMask("C&reate playerkit"));
    m_pNew->setShortcut(QKeySequence(TrPlayerKitMask("Alt+R")));
    m_pClose->setText(TrPlayerKitMask("&Close"));
    m_pClose->setShortcut(QKeySequence(TrPlayerKitMask("Alt+C")));
}

void CEdPlayerKitMaskBase::OnPlayerKitSelected(QListWidgetItem*) {
    qWarning("CEdPlayerKitMaskBase::OnPlayerKitSelected(QListBoxItem*): Not implemented yet");
}

void CEdPlayerKitMaskBase::OnOpenCreationDialog() {
    qWarning("CEdPlayerKitMaskBase::OnOpenCreationDialog(): Not implemented yet");
}

void CEdPlayerKitMaskBase::OnDelete() {
    qWarning("CEdPlayerKitMaskBase::OnDelete(): Not implemented yet");
}

void CEdPlayerKitMaskBase::OnSave() {
    qWarning("CEdPlayerKitMaskBase::OnSave(): Not implemented yet");
}

void CEdPlayerKitMaskBase::OnClose() {
    qWarning("CEdPlayerKitMaskBase::OnClose(): Not implemented yet");
}

void CEdPlayerKitMaskBase::OnCreate(QString) {
    qWarning("CEdPlayerKitMaskBase::OnCreate(QString): Not implemented yet");
}

void CEdPlayerKitMaskBase::OnToggleActive(bool) {
    qWarning("CEdPlayerKitMaskBase::OnToggleActive(bool): Not implemented yet");
}
