#pragma once

#include "EdWeatherDialogBase.h"

// "Set Weather": asks for one schedule entry. A dialog without parent, run through CEdPrompt::Exec; the
// probability takes 0 to 100 only. Ok with an empty field says so and keeps the dialog open. GUI thread only.
class CEdWeatherDialog : public CEdWeatherDialogBase {
public:
    CEdWeatherDialog();
    ~CEdWeatherDialog() override;

    // The texts as they stand (the file name as chosen, the probability as typed).
    QString GetFileName() const;
    QString GetProbability() const;
    // Presets both fields, as for editing an entry.
    void SetFields(const QString& fileName, const QString& probability);

    void OnChooseFile() override;
    void OnOkPressed() override;
    void OnCancelPressed() override;
};
