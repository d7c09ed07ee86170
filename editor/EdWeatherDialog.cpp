/*
 * Edits one weather entry as two plain texts, an XML file name and a probability. SetFields fills
 * both before the dialog is shown, and the getters hand them back unconverted. Ok closes the
 * dialog with acceptance once neither field is empty; Cancel rejects it without looking at them.
 */
#include "EdWeatherDialog.h"

#include <QIntValidator>
#include <QLineEdit>

#include "EdDataFileDialog.h"
#include "EdPrompt.h"

namespace {

// Qt's integer validator lets numbers above the top through as intermediate input (so that Ok would take
// "150"); a probability stops at 100 while it is typed.
class CProbabilityValidator final : public QIntValidator {
public:
    explicit CProbabilityValidator(QObject* parent) : QIntValidator(0, 100, parent) {}
    State validate(QString& input, int& pos) const override {
        const State state = QIntValidator::validate(input, pos);
        // With "15" typed, a further 0 gives "150", which the base calls Intermediate; turned into
        // Invalid, the keystroke is refused. Empty text stays Intermediate so that the field can
        // be cleared.
        return state == Intermediate && !input.isEmpty() ? Invalid : state;
    }
};

}  // namespace

CEdWeatherDialog::CEdWeatherDialog() : CEdWeatherDialogBase(nullptr, nullptr, true) {
    // The line edit does not take ownership of a validator, so it is also made the parent that
    // deletes it.
    m_pProbability->setValidator(new CProbabilityValidator(m_pProbability));
}

CEdWeatherDialog::~CEdWeatherDialog() = default;

QString CEdWeatherDialog::GetFileName() const {
    return m_pFileName->text();
}

QString CEdWeatherDialog::GetProbability() const {
    return m_pProbability->text();
}

void CEdWeatherDialog::SetFields(const QString& fileName, const QString& probability) {
    m_pFileName->setText(fileName);
    // Setting text from code bypasses the validator: the caller answers for the range.
    m_pProbability->setText(probability);
}

void CEdWeatherDialog::OnChooseFile() {
    m_pFileName->setText(EdAskDataFile(this, QStringLiteral("Enter Filename"), QStringLiteral("base/data/weather"),
                                       QStringLiteral("*.xml"), QStringLiteral("Open Weatherfile")));
}

void CEdWeatherDialog::OnOkPressed() {
    // The validator lets the probability be empty, so that is tested here, and the dialog stays
    // open.
    if (m_pFileName->text().isEmpty() || m_pProbability->text().isEmpty()) {
        CEdPrompt::Information(nullptr, QStringLiteral("Error"), QStringLiteral("Please fill all fields with data"));
        return;
    }
    accept();
}

void CEdWeatherDialog::OnCancelPressed() {
    reject();
}
