/*
 * Lays out the backdrop dialog at fixed positions and leaves its behaviour to a derived class. The
 * constructor creates the widgets first, then languageChange puts the texts on them, and only then
 * is the dialog sized, wired and fitted to its texts. The three buttons lead to virtual slots, so
 * a subclass changes what they do by overriding these, without touching the connections.
 */
#include "EdImpostorBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
// The context is spelled out, so translations are looked up under this name whichever subclass the
// dialog belongs to; Qt returns the text itself when it finds none.
QString TrImpostor(const char* text) {
    return QCoreApplication::translate("CEdImpostorBase", text);
}
}  // namespace

CEdImpostorBase::CEdImpostorBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdImpostorBase"));
    setModal(modal);

    m_pLabelFilename = EdMakeChild<QLabel>(this, "m_pLabelFilename", QRect(10, 10, 90, 22));
    m_pName = EdMakeChild<QComboBox>(this, "m_pName", QRect(110, 10, 260, 22));
    textLabel4_2 = EdMakeChild<QLabel>(this, "textLabel4_2", QRect(10, 40, 90, 22));
    m_pTag = EdMakeChild<QLineEdit>(this, "m_pTag", QRect(110, 40, 170, 22));
    m_pUpdate = EdMakeChild<QPushButton>(this, "m_pUpdate", QRect(290, 40, 80, 24));
    m_pLabelFogDistance = EdMakeChild<QLabel>(this, "m_pLabelFogDistance", QRect(10, 70, 90, 22));
    m_pFogDistance = EdMakeChild<QLineEdit>(this, "m_pFogDistance", QRect(110, 70, 80, 22));
    m_pLabelSlices = EdMakeChild<QLabel>(this, "m_pLabelSlices", QRect(200, 70, 50, 22));
    m_pSlices = EdMakeChild<QComboBox>(this, "m_pSlices", QRect(260, 70, 110, 22));

    // Positions inside a group box count from the box's own corner: the height field at (95, 22)
    // lies at (105, 122) in the dialog.
    groupBox5 = EdMakeChild<QGroupBox>(this, "groupBox5", QRect(10, 100, 175, 110));
    m_pLabelHeight = EdMakeChild<QLabel>(groupBox5, "m_pLabelHeight", QRect(8, 22, 80, 22));
    m_pHeight = EdMakeChild<QLineEdit>(groupBox5, "m_pHeight", QRect(95, 22, 70, 22));
    m_pLabelWidth = EdMakeChild<QLabel>(groupBox5, "m_pLabelWidth", QRect(8, 50, 80, 22));
    m_pWidth = EdMakeChild<QLineEdit>(groupBox5, "m_pWidth", QRect(95, 50, 70, 22));
    m_pLabelDepth = EdMakeChild<QLabel>(groupBox5, "m_pLabelDepth", QRect(8, 78, 80, 22));
    m_pDepth = EdMakeChild<QLineEdit>(groupBox5, "m_pDepth", QRect(95, 78, 70, 22));

    groupBox6 = EdMakeChild<QGroupBox>(this, "groupBox6", QRect(195, 100, 175, 165));
    m_pLabelDistance = EdMakeChild<QLabel>(groupBox6, "m_pLabelDistance", QRect(8, 22, 85, 22));
    m_pDistance = EdMakeChild<QLineEdit>(groupBox6, "m_pDistance", QRect(95, 22, 70, 22));
    m_pLabelBaseLevel = EdMakeChild<QLabel>(groupBox6, "m_pLabelBaseLevel", QRect(8, 50, 85, 22));
    m_pBaseLevel = EdMakeChild<QLineEdit>(groupBox6, "m_pBaseLevel", QRect(95, 50, 70, 22));
    // Tall enough for the three lines of the bearing text; it ends at 126, so the spin box starts
    // below it at 132.
    m_pLabelAzimuth = EdMakeChild<QLabel>(groupBox6, "m_pLabelAzimuth", QRect(8, 76, 160, 50));
    m_pAzimuth = EdMakeChild<QSpinBox>(groupBox6, "m_pAzimuth", QRect(95, 132, 70, 22));
    // 360 is left out, as it would be the same bearing as 0.
    m_pAzimuth->setRange(0, 359);

    m_pCancel = EdMakeChild<QPushButton>(this, "m_pCancel", QRect(10, 277, 100, 26));
    m_pMake = EdMakeChild<QPushButton>(this, "m_pMake", QRect(270, 277, 100, 26));

    // Needs the widgets above to exist. Called from the constructor, it runs this class's version
    // even when a subclass overrides it.
    languageChange();
    resize(QSize(380, 313).expandedTo(minimumSizeHint()));
    // The slot is looked up at the click, not here, so an override in a subclass is reached. With
    // the dialog as the context, the connection ends with it.
    connect(m_pMake, &QPushButton::clicked, this, [this] { OnMake(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_pUpdate, &QPushButton::clicked, this, [this] { OnUpdate(); });
    EdFitTexts(*this);
}

CEdImpostorBase::~CEdImpostorBase() = default;

void CEdImpostorBase::languageChange() {
    setWindowTitle(TrImpostor("Backdrop Settings"));
    m_pLabelFilename->setText(TrImpostor("Name"));
    textLabel4_2->setText(TrImpostor("Tag"));
    m_pUpdate->setText(TrImpostor("Update"));
    m_pLabelFogDistance->setText(TrImpostor("Fog distance"));
    m_pLabelSlices->setText(TrImpostor("Slices"));
    // addItem appends, so without clearing a second call would leave six entries. The order
    // carries meaning: CEdImpostorMask::OnMake stores the index, Low 0, Mid 1, High 2.
    m_pSlices->clear();
    m_pSlices->addItem(TrImpostor("Low"));
    m_pSlices->addItem(TrImpostor("Mid"));
    m_pSlices->addItem(TrImpostor("High"));
    groupBox5->setTitle(TrImpostor("Size Impostor"));
    m_pLabelHeight->setText(TrImpostor("Height [m]"));
    m_pLabelWidth->setText(TrImpostor("Width [m]"));
    m_pLabelDepth->setText(TrImpostor("Depth [m]"));
    groupBox6->setTitle(TrImpostor("Position"));
    m_pLabelDistance->setText(TrImpostor("Distance [m]"));
    m_pLabelBaseLevel->setText(TrImpostor("Base level [m]"));
    m_pLabelAzimuth->setText(TrImpostor("Compass bearing\n0 = N, 90 = E, \n180 = S, 270 = W"));
    m_pCancel->setText(TrImpostor("Cancel"));
    m_pMake->setText(TrImpostor("Make"));
}

void CEdImpostorBase::OnCancel() {
    qWarning("CEdImpostorBase::OnCancel(): Not implemented yet");
}

void CEdImpostorBase::OnMake() {
    qWarning("CEdImpostorBase::OnMake(): Not implemented yet");
}

void CEdImpostorBase::OnUpdate() {
    qWarning("CEdImpostorBase::OnUpdate(): Not implemented yet");
}
