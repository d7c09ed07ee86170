/*
 * Lays out two fixed-size entry dialogs, one for a team and one for a player, from absolute
 * rectangles. Each constructor creates the widgets, fills in their texts through languageChange,
 * sets the tab order, connects the buttons and lastly passes the form to EdFitTexts. The buttons
 * lead to virtual slots, so a derived dialog supplies what OK and Cancel do.
 */
#include "EdTSTeamMaskBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

// The context is the class name under which the translations are looked up. Without a translation
// Qt returns the English text itself.
QString TrTSTeamMask(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

// Combos share one column, 90 from the left and 120 wide, in line with the name field; only the
// row differs.
QComboBox* MakeCombo(QWidget* parent, const char* name, int y) {
    auto* combo = EdMakeChild<QComboBox>(parent, name, QRect(90, y, 120, 21));
    combo->setEditable(false);
    return combo;
}

// The order within each pair matters: setText derives a shortcut from the ampersand and replaces
// the existing one, so setShortcut has to follow it.
void SetButtonTexts(const char* context, QPushButton* ok, QPushButton* cancel) {
    ok->setText(TrTSTeamMask(context, "&OK"));
    ok->setShortcut(QKeySequence(TrTSTeamMask(context, "Alt+O")));
    cancel->setText(TrTSTeamMask(context, "&Cancel"));
    cancel->setShortcut(QKeySequence(TrTSTeamMask(context, "Alt+C")));
}

}  // namespace

CEdTSTeamMaskBase::CEdTSTeamMaskBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdTSTeamMaskBase"));
    setModal(modal);
    setFixedSize(225, 110);

    m_pNameLabel = EdMakeCaptionLabel(this, "m_pNameLabel", QRect(10, 10, 70, 21));
    m_pName = EdMakeChild<QLineEdit>(this, "m_pName", QRect(90, 10, 120, 21));
    m_pLabelColor = EdMakeCaptionLabel(this, "m_pLabelColor", QRect(10, 40, 70, 21));
    m_pComboColor = MakeCombo(this, "m_pComboColor", 40);
    m_pOK = EdMakeChild<QPushButton>(this, "m_pOK", QRect(60, 70, 75, 26));
    m_pCancel = EdMakeChild<QPushButton>(this, "m_pCancel", QRect(140, 70, 75, 26));

    // Needs the labels and buttons created above. Called from a constructor, it runs this class's
    // version even if a derived class overrides it.
    languageChange();
    setTabOrder(m_pName, m_pComboColor);
    setTabOrder(m_pComboColor, m_pOK);
    setTabOrder(m_pOK, m_pCancel);
    // The lambda makes a virtual call at the time of the click, so an override in a derived class
    // is reached.
    connect(m_pOK, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // Comes after languageChange, so the texts are already in place when the form is fitted.
    EdFitTexts(*this);
}

CEdTSTeamMaskBase::~CEdTSTeamMaskBase() = default;

// Sets texts only and creates nothing, so it can run again after a change of language. The combo
// entries are not touched.
void CEdTSTeamMaskBase::languageChange() {
    const char* context = "CEdTSTeamMaskBase";
    setWindowTitle(TrTSTeamMask(context, "Add Team"));
    m_pNameLabel->setText(TrTSTeamMask(context, "Name"));
    m_pLabelColor->setText(TrTSTeamMask(context, "Color"));
    SetButtonTexts(context, m_pOK, m_pCancel);
}

void CEdTSTeamMaskBase::OnOk() {
    qWarning("CEdTSTeamMaskBase::OnOk(): Not implemented yet");
}

void CEdTSTeamMaskBase::OnCancel() {
    qWarning("CEdTSTeamMaskBase::OnCancel(): Not implemented yet");
}

// The combo rows lie 30 apart, from 50 to 140, and the buttons follow at 170. Another row means
// moving the buttons and raising the fixed height of 210 as well.
CEdTSPlayerMaskBase::CEdTSPlayerMaskBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdTSPlayerMaskBase"));
    setModal(modal);
    setFixedSize(225, 210);

    m_pNameLabel = EdMakeCaptionLabel(this, "m_pNameLabel", QRect(10, 10, 70, 21));
    m_pName = EdMakeChild<QLineEdit>(this, "m_pName", QRect(90, 10, 120, 21));
    m_pFractionLabel = EdMakeCaptionLabel(this, "m_pFractionLabel", QRect(10, 50, 70, 21));
    m_pFractionCombo = MakeCombo(this, "m_pFractionCombo", 50);
    m_pPlayerTypeLabel = EdMakeCaptionLabel(this, "m_pPlayerTypeLabel", QRect(10, 80, 70, 21));
    m_pPlayerTypeCombo = MakeCombo(this, "m_pPlayerTypeCombo", 80);
    m_pPlayerKitLabel = EdMakeCaptionLabel(this, "m_pPlayerKitLabel", QRect(10, 110, 70, 21));
    m_pPlayerKitCombo = MakeCombo(this, "m_pPlayerKitCombo", 110);
    m_pLabelColor = EdMakeCaptionLabel(this, "m_pLabelColor", QRect(10, 140, 70, 21));
    m_pComboColor = MakeCombo(this, "m_pComboColor", 140);
    m_pOK = EdMakeChild<QPushButton>(this, "m_pOK", QRect(60, 170, 75, 26));
    m_pCancel = EdMakeChild<QPushButton>(this, "m_pCancel", QRect(140, 170, 75, 26));

    languageChange();
    QWidget* order[] = {m_pName,         m_pFractionCombo, m_pPlayerTypeCombo, m_pPlayerKitCombo,
                        m_pComboColor,   m_pOK,            m_pCancel};
    // Links each widget to the one before it, from first to last: 7 widgets give 6 links,
    // beginning with the name field and the fraction combo. A new input has to be put into the
    // array at its place on the form.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    connect(m_pOK, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    EdFitTexts(*this);
}

CEdTSPlayerMaskBase::~CEdTSPlayerMaskBase() = default;

// The button texts are translated under this class's own context, so they can differ from those of
// the team dialog.
void CEdTSPlayerMaskBase::languageChange() {
    const char* context = "CEdTSPlayerMaskBase";
    setWindowTitle(TrTSTeamMask(context, "Add player"));
    m_pNameLabel->setText(TrTSTeamMask(context, "Name"));
    m_pFractionLabel->setText(TrTSTeamMask(context, "Fraction"));
    m_pPlayerTypeLabel->setText(TrTSTeamMask(context, "Player Type"));
    m_pPlayerKitLabel->setText(TrTSTeamMask(context, "Player Kit"));
    m_pLabelColor->setText(TrTSTeamMask(context, "Color"));
    SetButtonTexts(context, m_pOK, m_pCancel);
}

void CEdTSPlayerMaskBase::OnOk() {
    qWarning("CEdTSPlayerMaskBase::OnOk(): Not implemented yet");
}

void CEdTSPlayerMaskBase::OnCancel() {
    qWarning("CEdTSPlayerMaskBase::OnCancel(): Not implemented yet");
}
