/*
 * Builds the merchant goods form from children at fixed positions and turns their signals into
 * calls of virtual slots, which a derived dialog overrides to do the work. The constructor makes
 * the widgets, has languageChange() fill in texts and start values, sizes the window and makes the
 * connections last. An id field reaches its slot in two ways: Return through a connection, focus
 * loss through eventFilter(). No item data is kept here; what the user enters stays in the
 * widgets.
 */
#include "EdMerchantMaskBase.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

QString TrMerchantMaskBase(const char* text) {
    return QCoreApplication::translate("CEdMerchantMaskBase", text);
}

}  // namespace

CEdMerchantMaskBase::CEdMerchantMaskBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdMerchantMaskBase"));
    setModal(modal);
    setMinimumSize(315, 280);

    m_pGrpItemType = EdMakeChild<QGroupBox>(this, "m_pGrpItemType", {10, 10, 140, 125});
    // A QButtonGroup is no widget and draws nothing: it keeps the three buttons exclusive and
    // gives them ids. Its parent, the group box, deletes it.
    m_pItemTypeButtons = new QButtonGroup(m_pGrpItemType);
    m_pItemTypeButtons->setObjectName(QStringLiteral("m_pItemTypeButtons"));
    m_pBtnEquipment = EdMakeChild<QRadioButton>(m_pGrpItemType, "m_pBtnEquipment", {10, 20, 120, 22});
    m_pBtnMisc = EdMakeChild<QRadioButton>(m_pGrpItemType, "m_pBtnMisc", {10, 44, 120, 22});
    m_pBtnGeneric = EdMakeChild<QRadioButton>(m_pGrpItemType, "m_pBtnGeneric", {10, 68, 120, 22});
    // The ids do not follow the order on screen: Misc, second from the top, has id 3, so clicking
    // it runs OnItemTypeChanged(3).
    m_pItemTypeButtons->addButton(m_pBtnEquipment, 1);
    m_pItemTypeButtons->addButton(m_pBtnMisc, 3);
    m_pItemTypeButtons->addButton(m_pBtnGeneric, 2);
    m_pLblCount = EdMakeCaptionLabel(m_pGrpItemType, "m_pLblCount", {10, 95, 50, 22});
    m_pCount = EdMakeChild<QLineEdit>(m_pGrpItemType, "m_pCount", {64, 95, 66, 22});

    m_pGrpEquipment = EdMakeChild<QGroupBox>(this, "m_pGrpEquipment", {160, 10, 145, 58});
    m_pBtnEquipmentItem = EdMakeFlatButton(m_pGrpEquipment, "m_pBtnEquipmentItem", {8, 24, 129, 24});
    m_pGrpMiscItem = EdMakeChild<QGroupBox>(this, "m_pGrpMiscItem", {160, 77, 145, 58});
    m_pBtnMiscItem = EdMakeFlatButton(m_pGrpMiscItem, "m_pBtnMiscItem", {8, 24, 129, 24});

    m_pGrpGeneric = EdMakeChild<QGroupBox>(this, "m_pGrpGeneric", {10, 142, 295, 160});
    // Positions count from the group box, itself at x 10, so this button starts at 18 in the
    // dialog. The three columns are 90 wide with gaps of 4: 8 + 90 + 4 = 102 and 102 + 90 + 4 =
    // 196. Each part's id field sits under its button.
    m_pBtnPrefix = EdMakeFlatButton(m_pGrpGeneric, "m_pBtnPrefix", {8, 22, 90, 24});
    m_pBtnGenItem = EdMakeFlatButton(m_pGrpGeneric, "m_pBtnGenItem", {102, 22, 90, 24});
    m_pBtnSuffix = EdMakeFlatButton(m_pGrpGeneric, "m_pBtnSuffix", {196, 22, 90, 24});
    m_pGenPrefixId = EdMakeChild<QLineEdit>(m_pGrpGeneric, "m_pGenPrefixId", {8, 50, 90, 22});
    m_pGenBaseId = EdMakeChild<QLineEdit>(m_pGrpGeneric, "m_pGenBaseId", {102, 50, 90, 22});
    m_pGenSuffixId = EdMakeChild<QLineEdit>(m_pGrpGeneric, "m_pGenSuffixId", {196, 50, 90, 22});
    m_pLblLevel_2 = EdMakeCaptionLabel(m_pGrpGeneric, "m_pLblLevel_2", {8, 82, 60, 22});
    m_pProductComboBox = EdMakeChild<QComboBox>(m_pGrpGeneric, "m_pProductComboBox", {72, 82, 120, 22});
    m_pLblLevel = EdMakeCaptionLabel(m_pGrpGeneric, "m_pLblLevel", {8, 114, 60, 22});
    m_pLevel = EdMakeChild<QLineEdit>(m_pGrpGeneric, "m_pLevel", {72, 114, 60, 22});
    m_pSlotMachine = EdMakeChild<QPushButton>(m_pGrpGeneric, "m_pSlotMachine", {196, 113, 90, 24});

    m_pBtnCancel = EdMakeChild<QPushButton>(this, "m_pBtnCancel", {135, 312, 80, 26});
    m_pBtnAdd = EdMakeChild<QPushButton>(this, "m_pBtnAdd", {225, 312, 80, 26});

    // Must follow the last child, since it uses the pointers set above. A call from a constructor
    // does not reach an override in a derived class, so this class's version runs.
    languageChange();
    resize(QSize(315, 347).expandedTo(minimumSizeHint()));
    EdFitTexts(*this);

    // idClicked comes from a click, not from setChecked(), so code that presets a type must bring
    // the form in line itself. The lambdas call the slots virtually, which runs the derived
    // class's override.
    connect(m_pItemTypeButtons, &QButtonGroup::idClicked, this, [this](int id) { OnItemTypeChanged(id); });
    connect(m_pBtnEquipmentItem, &QPushButton::clicked, this, [this] { OnSelectEquipmentItem(); });
    connect(m_pBtnMiscItem, &QPushButton::clicked, this, [this] { OnSelectMiscItem(); });
    connect(m_pBtnGenItem, &QPushButton::clicked, this, [this] { OnSelectGenItem(); });
    connect(m_pBtnPrefix, &QPushButton::clicked, this, [this] { OnSelectPrefix(); });
    connect(m_pBtnSuffix, &QPushButton::clicked, this, [this] { OnSelectSuffix(); });
    connect(m_pGenBaseId, &QLineEdit::returnPressed, this, [this] { OnGenBaseIdChanged(); });
    connect(m_pGenPrefixId, &QLineEdit::returnPressed, this, [this] { OnGenPrefixIdChanged(); });
    connect(m_pGenSuffixId, &QLineEdit::returnPressed, this, [this] { OnGenSuffixIdChanged(); });
    // Only the id fields are watched; count and level lose the focus without a call.
    for (QLineEdit* field : {m_pGenBaseId, m_pGenPrefixId, m_pGenSuffixId}) field->installEventFilter(this);
    connect(m_pSlotMachine, &QPushButton::clicked, this, [this] { OnSlotMachine(); });
    // Cancel closes through reject() directly, while Add only calls OnAdd(): the override decides
    // whether to accept the dialog or leave it open.
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pBtnAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
}

CEdMerchantMaskBase::~CEdMerchantMaskBase() = default;

// Calls the slot of the id field that loses the focus, before the field itself handles the event.
// The slot runs whether or not the text changed: Return and then Tab in the base field calls
// OnGenBaseIdChanged() twice, so an override must bear repeated calls.
bool CEdMerchantMaskBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_pGenBaseId) OnGenBaseIdChanged();
        if (watched == m_pGenPrefixId) OnGenPrefixIdChanged();
        if (watched == m_pGenSuffixId) OnGenSuffixIdChanged();
    }
    return QDialog::eventFilter(watched, event);
}

// Sets start values along with the captions: a later call puts the ids back to "0" and count and
// level to "1", over what was typed. The product box gets no entries here.
void CEdMerchantMaskBase::languageChange() {
    setWindowTitle(TrMerchantMaskBase("Add Merchant Item"));
    m_pGrpItemType->setTitle(TrMerchantMaskBase("Item Type"));
    m_pBtnEquipment->setText(TrMerchantMaskBase("Equipment"));
    m_pBtnMisc->setText(TrMerchantMaskBase("Misc"));
    m_pBtnGeneric->setText(TrMerchantMaskBase("Generic"));
    m_pLblCount->setText(TrMerchantMaskBase("Count"));
    m_pCount->setText(TrMerchantMaskBase("1"));
    m_pGrpEquipment->setTitle(TrMerchantMaskBase("Equipment Item"));
    m_pBtnEquipmentItem->setText(TrMerchantMaskBase("Select"));
    m_pGrpMiscItem->setTitle(TrMerchantMaskBase("Misc Item"));
    m_pBtnMiscItem->setText(TrMerchantMaskBase("Select"));
    m_pGrpGeneric->setTitle(TrMerchantMaskBase("Generic Item"));
    m_pBtnPrefix->setText(TrMerchantMaskBase("Prefix"));
    m_pBtnGenItem->setText(TrMerchantMaskBase("Base"));
    m_pBtnSuffix->setText(TrMerchantMaskBase("Suffix"));
    for (QLineEdit* field : {m_pGenPrefixId, m_pGenBaseId, m_pGenSuffixId})
        field->setText(TrMerchantMaskBase("0"));
    m_pLblLevel_2->setText(TrMerchantMaskBase("Product"));
    m_pLblLevel->setText(TrMerchantMaskBase("Level"));
    m_pLevel->setText(TrMerchantMaskBase("1"));
    m_pSlotMachine->setText(TrMerchantMaskBase("Slot Machine"));
    m_pSlotMachine->setToolTip(TrMerchantMaskBase("Are you lucky?"));
    m_pBtnCancel->setText(TrMerchantMaskBase("Cancel"));
    m_pBtnAdd->setText(TrMerchantMaskBase("Add"));
}

// A placeholder like the slots below: it logs a warning and leaves the form as it is.
void CEdMerchantMaskBase::OnSelectEquipmentItem() {
    qWarning("CEdMerchantMaskBase::OnSelectEquipmentItem(): Not implemented yet");
}

void CEdMerchantMaskBase::OnSelectMiscItem() {
    qWarning("CEdMerchantMaskBase::OnSelectMiscItem(): Not implemented yet");
}

void CEdMerchantMaskBase::OnItemTypeChanged(int) {
    qWarning("CEdMerchantMaskBase::OnItemTypeChanged(int): Not implemented yet");
}

void CEdMerchantMaskBase::OnSelectGenItem() {
    qWarning("CEdMerchantMaskBase::OnSelectGenItem(): Not implemented yet");
}

void CEdMerchantMaskBase::OnSelectPrefix() {
    qWarning("CEdMerchantMaskBase::OnSelectPrefix(): Not implemented yet");
}

void CEdMerchantMaskBase::OnSelectSuffix() {
    qWarning("CEdMerchantMaskBase::OnSelectSuffix(): Not implemented yet");
}

// No text is passed, so an override has to read m_pGenBaseId itself; the prefix and suffix slots
// work the same way.
void CEdMerchantMaskBase::OnGenBaseIdChanged() {
    qWarning("CEdMerchantMaskBase::OnGenBaseIdChanged(): Not implemented yet");
}

void CEdMerchantMaskBase::OnGenPrefixIdChanged() {
    qWarning("CEdMerchantMaskBase::OnGenPrefixIdChanged(): Not implemented yet");
}

void CEdMerchantMaskBase::OnGenSuffixIdChanged() {
    qWarning("CEdMerchantMaskBase::OnGenSuffixIdChanged(): Not implemented yet");
}

// Without an override, Add leaves the dialog open, as nothing here accepts it.
void CEdMerchantMaskBase::OnAdd() {
    qWarning("CEdMerchantMaskBase::OnAdd(): Not implemented yet");
}

void CEdMerchantMaskBase::OnSlotMachine() {
    qWarning("CEdMerchantMaskBase::OnSlotMachine(): Not implemented yet");
}
