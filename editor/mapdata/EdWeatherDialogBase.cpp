/*
 * Builds the fixed-position form, names its texts and routes the three button clicks to virtual
 * slots. The constructor creates the widgets first, then sets their texts through languageChange,
 * then connects the buttons and fits the texts; languageChange uses the widget pointers, so it
 * cannot run earlier.
 */
#include "EdWeatherDialogBase.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "EdFormFit.h"
#include "EdFormKit.h"

namespace {

QString TrWeatherDialog(const char* text) {
    return QCoreApplication::translate("CEdWeatherDialogBase", text);
}

}  // namespace

CEdWeatherDialogBase::CEdWeatherDialogBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QString::fromLatin1(name ? name : "CEdWeatherDialogBase"));
    setModal(modal);

    m_pLabelFileName = EdMakeCaptionLabel(this, "m_pLabelFileName", QRect(10, 10, 80, 20));
    m_pFileName = EdMakeChild<QLineEdit>(this, "m_pFileName", QRect(100, 10, 232, 20));
    // Disabling stops typing only; setText from code still changes the text.
    m_pFileName->setEnabled(false);
    m_pLabelProbability = EdMakeCaptionLabel(this, "m_pLabelProbability", QRect(10, 40, 80, 20));
    m_pProbability = EdMakeChild<QLineEdit>(this, "m_pProbability", QRect(100, 40, 60, 20));
    m_pBtnChooseFile = EdMakeChild<QPushButton>(this, "m_pBtnChooseFile", QRect(10, 75, 100, 27));
    m_pBtnOk = EdMakeChild<QPushButton>(this, "m_pBtnOk", QRect(170, 75, 75, 27));
    m_pBtnOk->setDefault(true);
    m_pBtnCancel = EdMakeChild<QPushButton>(this, "m_pBtnCancel", QRect(257, 75, 75, 27));

    languageChange();
    // The margins are 10 pixels: the widest row ends at 100 + 232 = 332 of 342, the buttons at 75
    // + 27 = 102 of 112.
    resize(QSize(342, 112).expandedTo(minimumSizeHint()));
    // The lambdas call the slots virtually at click time, so an override in a derived class is
    // what runs.
    connect(m_pBtnChooseFile, &QPushButton::clicked, this, [this] { OnChooseFile(); });
    connect(m_pBtnOk, &QPushButton::clicked, this, [this] { OnOkPressed(); });
    connect(m_pBtnCancel, &QPushButton::clicked, this, [this] { OnCancelPressed(); });

    // Tab goes Ok, Cancel, Choose File, probability; the file name is in the chain but is skipped
    // while disabled.
    setTabOrder(m_pBtnOk, m_pBtnCancel);
    setTabOrder(m_pBtnCancel, m_pBtnChooseFile);
    setTabOrder(m_pBtnChooseFile, m_pFileName);
    setTabOrder(m_pFileName, m_pProbability);
    EdFitTexts(*this);
}

CEdWeatherDialogBase::~CEdWeatherDialogBase() = default;

void CEdWeatherDialogBase::languageChange() {
    setWindowTitle(TrWeatherDialog("Set Weather"));
    m_pLabelFileName->setText(TrWeatherDialog("Filename"));
    m_pLabelProbability->setText(TrWeatherDialog("Probability"));
    m_pBtnChooseFile->setText(TrWeatherDialog("Choose File"));
    m_pBtnOk->setText(TrWeatherDialog("Ok"));
    m_pBtnCancel->setText(TrWeatherDialog("Cancel"));
}

void CEdWeatherDialogBase::OnChooseFile() {
    // Reached only when a derived class does not override the slot.
    qWarning("CEdWeatherDialogBase::OnChooseFile(): Not implemented yet");
}

void CEdWeatherDialogBase::OnOkPressed() {
    qWarning("CEdWeatherDialogBase::OnOkPressed(): Not implemented yet");
}

void CEdWeatherDialogBase::OnCancelPressed() {
    qWarning("CEdWeatherDialogBase::OnCancelPressed(): Not implemented yet");
}
