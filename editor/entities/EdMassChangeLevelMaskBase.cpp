/*
 * Lays out the "Mass Change Level" form and forwards its clicks to virtual slots. Two radio
 * buttons choose the kind of entity, and the level and roaming rows each have their own "Apply",
 * so either can be applied without the other. The constructor sets the texts before it computes
 * sizes, and the slots take no values: an override reads the widgets' state itself.
 */
#include "EdMassChangeLevelMaskBase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// The literal context keeps the look-up the same for subclasses; an untranslated text comes back
// unchanged.
QString TrMassChangeLevelMask(const char* text) {
    return QCoreApplication::translate("CEdMassChangeLevelMaskBase", text);
}

}  // namespace

CEdMassChangeLevelMaskBase::CEdMassChangeLevelMaskBase(QWidget* parent, const char* name, bool modal,
                                                       Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdMassChangeLevelMaskBase"));
    setModal(modal);

    m_pGroupType = EdMakeChild<QGroupBox>(this, "m_pGroupType", QRect(0, 0, 160, 40));
    m_pGroupType->setFlat(true);
    m_pTypeButtons = new QButtonGroup(m_pGroupType);
    m_pTypeButtons->setObjectName(QStringLiteral("m_pTypeButtons"));
    m_pBtnFigures = EdMakeChild<QRadioButton>(m_pGroupType, "m_pBtnFigures", QRect(20, 10, 60, 20));
    // Checked before any signal is connected, so the form starts on "Units" without a call to
    // OnTypeChanged. The roaming frame starts enabled, which matches that choice.
    m_pBtnFigures->setChecked(true);
    m_pBtnBuildings = EdMakeChild<QRadioButton>(m_pGroupType, "m_pBtnBuildings", QRect(90, 10, 70, 20));
    m_pTypeButtons->addButton(m_pBtnFigures, eUnits);
    m_pTypeButtons->addButton(m_pBtnBuildings, eBuildings);

    m_pLabelLevel = EdMakeCaptionLabel(this, "m_pLabelLevel", QRect(10, 40, 50, 20));
    m_pLevel = EdMakeChild<QSpinBox>(this, "m_pLevel", QRect(70, 40, 40, 20));
    // Setting the range also lifts the spin box's initial 0 to 1, so the level is valid from the
    // start.
    m_pLevel->setRange(1, 30);
    m_pBtnApplyLevel = EdMakeChild<QPushButton>(this, "m_pBtnApplyLevel", QRect(120, 40, 40, 20));

    // The frame draws nothing; it groups the roaming row so that one setEnabled call covers it.
    // Positions inside count from the frame: the check box at (70, 0) stands at (70, 70) in the
    // dialog.
    m_pFrameRoaming = EdMakeChild<QFrame>(this, "m_pFrameRoaming", QRect(0, 70, 170, 20));
    m_pFrameRoaming->setFrameShape(QFrame::NoFrame);
    m_pFrameRoaming->setFrameShadow(QFrame::Raised);
    m_pLabelRoaming = EdMakeCaptionLabel(m_pFrameRoaming, "m_pLabelRoaming", QRect(10, 0, 50, 20));
    m_pRoaming = EdMakeChild<QCheckBox>(m_pFrameRoaming, "m_pRoaming", QRect(70, 0, 20, 20));
    m_pBtnApplyRoaming =
        EdMakeChild<QPushButton>(m_pFrameRoaming, "m_pBtnApplyRoaming", QRect(120, 0, 40, 20));

    languageChange();
    resize(QSize(168, 97).expandedTo(minimumSizeHint()));

    // The button id is dropped; an override has to ask the radio buttons which one is checked.
    connect(m_pTypeButtons, &QButtonGroup::idClicked, this, [this] { OnTypeChanged(); });
    connect(m_pBtnApplyLevel, &QPushButton::clicked, this, [this] { OnSetLevel(); });
    connect(m_pBtnApplyRoaming, &QPushButton::clicked, this, [this] { OnSetRoaming(); });
    EdFitTexts(*this);
}

CEdMassChangeLevelMaskBase::~CEdMassChangeLevelMaskBase() = default;

// Touches captions only, so calling it again keeps the chosen type, level and roaming switch.
void CEdMassChangeLevelMaskBase::languageChange() {
    setWindowTitle(TrMassChangeLevelMask("Mass Change Level"));
    m_pBtnFigures->setText(TrMassChangeLevelMask("Units"));
    m_pBtnBuildings->setText(TrMassChangeLevelMask("Buildings"));
    m_pLabelLevel->setText(TrMassChangeLevelMask("Level"));
    m_pBtnApplyLevel->setText(TrMassChangeLevelMask("Apply"));
    m_pLabelRoaming->setText(TrMassChangeLevelMask("Roaming"));
    m_pBtnApplyRoaming->setText(TrMassChangeLevelMask("Apply"));
}

// Reached only if a subclass does not override the slot; the same holds for the two below.
void CEdMassChangeLevelMaskBase::OnSetLevel() {
    qWarning("CEdMassChangeLevelMaskBase::OnSetLevel(): Not implemented yet");
}

void CEdMassChangeLevelMaskBase::OnSetRoaming() {
    qWarning("CEdMassChangeLevelMaskBase::OnSetRoaming(): Not implemented yet");
}

void CEdMassChangeLevelMaskBase::OnTypeChanged() {
    qWarning("CEdMassChangeLevelMaskBase::OnTypeChanged(): Not implemented yet");
}
