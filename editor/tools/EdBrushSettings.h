#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "EdBrushSettingsBase.h"

class CEdBrush;

// The brush settings panel: owns one brush of each shape (keys 0 square, 1 circle, 2 spray, 3 diamond) and,
// on every change, configures the chosen one and makes it the central view's current brush. The main window
// calls IncreaseSize / DecreaseSize for its "." and "," keys. GUI thread only.
class CEdBrushSettings : public CEdBrushSettingsBase {
    Q_OBJECT
public:
    // Parent: the dock window. Makes the square of size 1 without rim the view's brush (when a view exists).
    explicit CEdBrushSettings(QWidget* parent);
    ~CEdBrushSettings() override;

    // One size step up or down (2 for the circle, else 1), within 1 to 20.
    void IncreaseSize();
    void DecreaseSize();

    // Configures the chosen brush from the controls and hands it to the view.
    void ApplyBrush();
    // Checks the preset button of the spin box's size (1, 3, 5, 8), none for other sizes.
    void UpdateSizeButtons();
    // The chosen brush's four size icons onto the preset buttons; a bad index is reported.
    void LoadBrushIconSet();

    // The brush of `key`, or null.
    CEdBrush* GetBrushByKey(uint32_t key) const;

public slots:
    void OnBrushChosen(int index) override;
    void OnSizeChosen(int size) override;
    void OnRangeInTilesChanged(int range) override;
    void OnFunctionChanged(int function) override;
    void OnRangeInTilesActivated(bool active) override;
    void OnBrushIconClicked() override;

private:
    void StepSize(int direction);

    std::map<uint32_t, std::unique_ptr<CEdBrush>> m_Brushes;
};
