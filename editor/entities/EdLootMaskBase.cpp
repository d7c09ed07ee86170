/*
 * Builds the fixed-layout "Add Loot" form and routes its button clicks to virtual slots. The
 * constructor creates the widgets, sets their texts through languageChange, fits the sizes to
 * those texts and connects the signals last. From then on a click ends in a slot that a subclass
 * overrides, except "Cancel", which goes straight to QDialog::reject. The id of the chosen type
 * button is the one value handed along; other input stays in the protected widgets for the
 * subclass to read.
 */
#include "EdLootMaskBase.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// The context is the literal class name, so a subclass object still finds its texts under it.
// Without a translation Qt returns the source text itself.
QString TrLootMaskBase(const char* text) {
    return QCoreApplication::translate("CEdLootMaskBase", text);
}

// A chooser's button: flat, on white.
QPushButton* MakeFlatButton(QWidget* parent, const char* name, const QRect& geometry) {
    QPushButton* button = EdMakeFlatButton(parent, name, geometry);
    EdSetBackground(*button, QColor(255, 255, 255));
    return button;
}

}  // namespace

CEdLootMaskBase::CEdLootMaskBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdLootMaskBase"));
    setModal(modal);

    // Child positions count from the parent widget: the button at (10, 20) in this box stands at
    // (20, 30) in the dialog.
    m_pGrpItemType = EdMakeChild<QGroupBox>(this, "m_pGrpItemType", {10, 10, 120, 95});
    m_pItemTypeButtons = new QButtonGroup(m_pGrpItemType);
    m_pItemTypeButtons->setObjectName(QStringLiteral("m_pItemTypeButtons"));
    m_pBtnEquipment = EdMakeChild<QRadioButton>(m_pGrpItemType, "m_pBtnEquipment", {10, 20, 100, 22});
    m_pBtnMisc = EdMakeChild<QRadioButton>(m_pGrpItemType, "m_pBtnMisc", {10, 44, 100, 22});
    m_pBtnGeneric = EdMakeChild<QRadioButton>(m_pGrpItemType, "m_pBtnGeneric", {10, 68, 100, 22});
    // The ids do not follow the order on screen: "Misc" is second but has id 3, "Generic" is third
    // with id 2. OnItemTypeChanged receives these numbers.
    m_pItemTypeButtons->addButton(m_pBtnEquipment, 1);
    m_pItemTypeButtons->addButton(m_pBtnMisc, 3);
    m_pItemTypeButtons->addButton(m_pBtnGeneric, 2);
    m_pBtnEquipment->setChecked(true);

    m_pLabelDrop = EdMakeChild<QLabel>(this, "m_pLabelDrop", {140, 15, 128, 20});
    m_pLineDrop = EdMakeChild<QSpinBox>(this, "m_pLineDrop", {140, 40, 128, 24});
    // The range must come before the value: a fresh QSpinBox ends at 99 and would clamp 100 to 99.
    m_pLineDrop->setRange(1, 100);
    m_pLineDrop->setValue(100);

    m_pGrpEquipment = EdMakeChild<QGroupBox>(this, "m_pGrpEquipment", {10, 110, 125, 52});
    m_pBtnEquipmentItem = MakeFlatButton(m_pGrpEquipment, "m_pBtnEquipmentItem", {8, 20, 109, 24});
    m_pGrpMiscItem = EdMakeChild<QGroupBox>(this, "m_pGrpMiscItem", {143, 110, 125, 52});
    m_pBtnMiscItem = MakeFlatButton(m_pGrpMiscItem, "m_pBtnMiscItem", {8, 20, 109, 24});

    m_pGrpGeneric = EdMakeChild<QGroupBox>(this, "m_pGrpGeneric", {10, 166, 258, 52});
    m_pLblLevel = EdMakeChild<QLabel>(m_pGrpGeneric, "m_pLblLevel", {8, 20, 38, 24});
    m_pLevel = EdMakeChild<QLineEdit>(m_pGrpGeneric, "m_pLevel", {46, 20, 34, 24});
    m_pMinLevel = EdMakeChild<QLabel>(m_pGrpGeneric, "m_pMinLevel", {84, 20, 50, 24});
    m_pBtnSkill = MakeFlatButton(m_pGrpGeneric, "m_pBtnSkill", {134, 20, 92, 24});
    m_pBtnClrSkill = EdMakeChild<QPushButton>(m_pGrpGeneric, "m_pBtnClrSkill", {228, 20, 24, 24});

    m_pBtnRemove = EdMakeChild<QPushButton>(this, "m_pBtnRemove", {100, 222, 80, 24});
    m_pBtnAdd = EdMakeChild<QPushButton>(this, "m_pBtnAdd", {188, 222, 80, 24});

    // The texts go in before the sizes are worked out, since EdFitTexts can only fit texts that
    // are already there.
    languageChange();
    resize(QSize(278, 249).expandedTo(minimumSizeHint()));
    EdFitTexts(*this);

    // idClicked reports user clicks, not setChecked, so code that presets a type button must call
    // OnItemTypeChanged itself. The lambdas call virtual methods, so a click reaches the
    // subclass's override.
    connect(m_pItemTypeButtons, &QButtonGroup::idClicked, this, [this](int id) { OnItemTypeChanged(id); });
    connect(m_pBtnRemove, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pBtnAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_pBtnEquipmentItem, &QPushButton::clicked, this, [this] { OnSelectEquipmentItem(); });
    connect(m_pBtnMiscItem, &QPushButton::clicked, this, [this] { OnSelectMiscItem(); });
    connect(m_pBtnSkill, &QPushButton::clicked, this, [this] { OnAddGenericSkill(); });
    connect(m_pBtnClrSkill, &QPushButton::clicked, this, [this] { OnClearSkill(); });
}

CEdLootMaskBase::~CEdLootMaskBase() = default;

// The constructor's call runs this version even if a subclass overrides it, because the subclass
// part does not exist yet. A later call also puts the level back to "1" and the three chooser
// buttons back to their default captions, so names shown there are lost. m_pMinLevel gets no text
// here.
void CEdLootMaskBase::languageChange() {
    setWindowTitle(TrLootMaskBase("Add Loot"));
    m_pGrpItemType->setTitle(TrLootMaskBase("Item Type"));
    m_pBtnEquipment->setText(TrLootMaskBase("Equipment"));
    m_pBtnMisc->setText(TrLootMaskBase("Misc"));
    m_pBtnGeneric->setText(TrLootMaskBase("Generic"));
    m_pLabelDrop->setText(TrLootMaskBase("Drop Chance"));
    m_pBtnRemove->setText(TrLootMaskBase("Cancel"));
    m_pBtnAdd->setText(TrLootMaskBase("Add"));
    m_pGrpEquipment->setTitle(TrLootMaskBase("Equipment Item"));
    m_pBtnEquipmentItem->setText(TrLootMaskBase("Select"));
    m_pGrpMiscItem->setTitle(TrLootMaskBase("Misc Item"));
    m_pBtnMiscItem->setText(TrLootMaskBase("Select"));
    m_pGrpGeneric->setTitle(TrLootMaskBase("Generic Item"));
    m_pLblLevel->setText(TrLootMaskBase("Level:"));
    m_pLevel->setText(TrLootMaskBase("1"));
    m_pBtnSkill->setText(TrLootMaskBase("Required Skill"));
    m_pBtnClrSkill->setText(TrLootMaskBase("X"));
}

// The slots have bodies instead of being pure virtual, so the form can be created on its own; a
// click then just logs a warning.
void CEdLootMaskBase::OnSelectEquipmentItem() {
    qWarning("CEdLootMaskBase::OnSelectEquipmentItem(): Not implemented yet");
}

void CEdLootMaskBase::OnSelectMiscItem() {
    qWarning("CEdLootMaskBase::OnSelectMiscItem(): Not implemented yet");
}

void CEdLootMaskBase::OnAddGenericSkill() {
    qWarning("CEdLootMaskBase::OnAddGenericSkill(): Not implemented yet");
}

// Does not call accept, so without an override "Add" leaves the dialog open.
void CEdLootMaskBase::OnAdd() {
    qWarning("CEdLootMaskBase::OnAdd(): Not implemented yet");
}

void CEdLootMaskBase::OnItemTypeChanged(int) {
    qWarning("CEdLootMaskBase::OnItemTypeChanged(int): Not implemented yet");
}

void CEdLootMaskBase::OnClearSkill() {
    qWarning("CEdLootMaskBase::OnClearSkill(): Not implemented yet");
}
