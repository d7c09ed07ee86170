/*
 * Fills in the slots of the "Set Weather" form and gives the caller its two texts. Data runs from
 * SetFields through the edits to the getters, which the caller reads after the dialog was
 * accepted; nothing is converted here.
 */
#include "EdWeatherDialog.h"

#include <QLineEdit>

#include "EdDataFileDialog.h"
#include "EdIntValidator.h"
#include "EdPrompt.h"

CEdWeatherDialog::CEdWeatherDialog() : CEdWeatherDialogBase(nullptr, nullptr, true) {
    m_pProbability->setValidator(new CEdIntValidator(0, 100, m_pProbability));
}

CEdWeatherDialog::~CEdWeatherDialog() = default;

QString CEdWeatherDialog::GetFileName() const {
    return m_pFileName->text();
}

QString CEdWeatherDialog::GetProbability() const {
    return m_pProbability->text();
}

void CEdWeatherDialog::SetFields(const QString& fileName, const QString& probability) {
    // setText does not consult the validator, so a preset of 200 is shown as it is.
    m_pFileName->setText(fileName);
    m_pProbability->setText(probability);
}

void CEdWeatherDialog::OnChooseFile() {
    m_pFileName->setText(EdAskDataFile(this, QStringLiteral("Enter Filename"), QStringLiteral("base/data/weather"),
                                       QStringLiteral("*.xml"), QStringLiteral("Open Weatherfile")));
}

void CEdWeatherDialog::OnOkPressed() {
    // Neither field may be empty when accept() runs, so an accepted dialog has two texts to read.
    if (m_pFileName->text().isEmpty() || m_pProbability->text().isEmpty()) {
        CEdPrompt::Information(nullptr, QStringLiteral("Error"), QStringLiteral("Please fill all fields with data"));
        return;
    }
    accept();
}

void CEdWeatherDialog::OnCancelPressed() {
    reject();
}
