#pragma once

#include "EdMassChangeLevelMaskBase.h"

// Applies one change to every selected entity of the chosen kind at once, as one undo entry: the level of
// all selected units or buildings, or roaming on or off for all selected units. A box reports the outcome,
// with the dialog as parent. Selected entities that are gone are passed over. Made hidden by the main
// window, shown on demand. GUI thread only.
class CEdMassChangeLevelMask : public CEdMassChangeLevelMaskBase {
    Q_OBJECT
public:
    explicit CEdMassChangeLevelMask(QWidget* parent);
    ~CEdMassChangeLevelMask() override;

public slots:
    // Roaming can be applied to units only.
    void OnTypeChanged() override;
    // "Undo mass change level".
    void OnSetLevel() override;
    // "Undo mass change roaming"; every selected figure counts, changed or not.
    void OnSetRoaming() override;

private:
    void Report(int count);
};
