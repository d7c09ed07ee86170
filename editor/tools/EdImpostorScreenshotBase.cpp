/*
 * Lays out the form's widgets at fixed positions and connects the buttons and the check box to
 * virtual slots, which here only log a warning so that a derived class can supply the behaviour.
 * The constructor creates the children first, then has languageChange fill in their texts, and
 * fits the texts last, because that step needs them in place.
 */
#include "EdImpostorScreenshotBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {
QString TrImpostorScreenshot(const char* text) {
    // The context string has to stay equal to the one in the translation files; when no entry is
    // found, Qt returns the source text itself.
    return QCoreApplication::translate("CEdImpostorScreenshotBase", text);
}
}  // namespace

CEdImpostorScreenshotBase::CEdImpostorScreenshotBase(QWidget* parent, const char* name, bool modal,
                                                     Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdImpostorScreenshotBase"));
    setModal(modal);

    m_pLabelWidth = EdMakeChild<QLabel>(this, "m_pLabelWidth", QRect(10, 10, 60, 22));
    m_pWidthCombo = EdMakeChild<QComboBox>(this, "m_pWidthCombo", QRect(80, 10, 80, 22));
    m_pLabelHeight = EdMakeChild<QLabel>(this, "m_pLabelHeight", QRect(180, 10, 60, 22));
    m_pHeightCombo = EdMakeChild<QComboBox>(this, "m_pHeightCombo", QRect(250, 10, 80, 22));
    m_pExistingNameCheck = EdMakeChild<QCheckBox>(this, "m_pExistingNameCheck", QRect(10, 42, 150, 22));
    m_pExistingNameCombo = EdMakeChild<QComboBox>(this, "m_pExistingNameCombo", QRect(10, 68, 320, 22));
    m_pLabelName = EdMakeChild<QLabel>(this, "m_pLabelName", QRect(10, 100, 140, 22));
    m_pName = EdMakeChild<QLineEdit>(this, "m_pName", QRect(160, 100, 170, 22));
    m_pCancel = EdMakeChild<QPushButton>(this, "m_pCancel", QRect(10, 136, 100, 26));
    m_pMake = EdMakeChild<QPushButton>(this, "m_pMake", QRect(230, 136, 100, 26));

    // Needs all children to exist, since it dereferences them. Being called from a constructor, it
    // runs this class's version even when a derived class overrides it.
    languageChange();
    // The lowest button ends at 136 + 26 = 162 and the right column at 330, so 340 by 172 leaves a
    // margin of 10.
    resize(QSize(340, 172).expandedTo(minimumSizeHint()));
    // The lambdas call virtual slots at click time, when the derived object is complete, so its
    // overrides run.
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_pMake, &QPushButton::clicked, this, [this] { OnMake(); });
    connect(m_pExistingNameCheck, &QCheckBox::toggled, this, [this](bool) { OnUseExistingName(); });
    EdFitTexts(*this);
}

CEdImpostorScreenshotBase::~CEdImpostorScreenshotBase() = default;

void CEdImpostorScreenshotBase::languageChange() {
    setWindowTitle(TrImpostorScreenshot("Backdrop Screenshot"));
    m_pLabelWidth->setText(TrImpostorScreenshot("Width"));
    m_pLabelHeight->setText(TrImpostorScreenshot("Height"));
    // Clearing first keeps a repeated call from listing the sizes twice; it also puts both choices
    // back to the first entry, 32.
    for (QComboBox* sizes : {m_pWidthCombo, m_pHeightCombo}) {
        sizes->clear();
        // OnMake of the derived dialog parses these texts as numbers, so a translation must remain
        // plain digits.
        for (const char* size : {"32", "64", "128", "256", "512", "1024", "2048"})
            sizes->addItem(TrImpostorScreenshot(size));
        sizes->setCurrentIndex(0);
    }
    m_pExistingNameCheck->setText(TrImpostorScreenshot("use existing name"));
    m_pLabelName->setText(TrImpostorScreenshot("Name (without path)"));
    m_pCancel->setText(TrImpostorScreenshot("Cancel"));
    m_pMake->setText(TrImpostorScreenshot("Make"));
}

void CEdImpostorScreenshotBase::OnUseExistingName() {
    qWarning("CEdImpostorScreenshotBase::OnUseExistingName(): Not implemented yet");
}

void CEdImpostorScreenshotBase::OnCancel() {
    qWarning("CEdImpostorScreenshotBase::OnCancel(): Not implemented yet");
}

void CEdImpostorScreenshotBase::OnMake() {
    qWarning("CEdImpostorScreenshotBase::OnMake(): Not implemented yet");
}
