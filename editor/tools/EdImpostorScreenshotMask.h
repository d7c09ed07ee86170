#pragma once

#include <functional>
#include <string>

#include "EdImpostorScreenshotBase.h"

// The backdrop screenshot dialog: has the game widget render a texture pair of the chosen size under a new
// name in the current product's "gfx/common" folder, or again over an existing pair. Modeless, made once by the
// main window. GUI thread only.
class CEdImpostorScreenshotMask : public CEdImpostorScreenshotBase {
    Q_OBJECT
public:
    // Renders and writes the pair (width, height, name prefix).
    using FCreateImpostor = std::function<void(unsigned width, unsigned height, const std::string& name)>;

    explicit CEdImpostorScreenshotMask(QWidget* parent = nullptr);
    ~CEdImpostorScreenshotMask() override;

    void FillNames();
    // Replaces the renderer (CEdGameWidget::CreateImpostor of the one view by default; null puts it back).
    void SetCreateImpostor(FCreateImpostor create);

public slots:
    void OnUseExistingName() override;
    void OnCancel() override;
    // Refusals are "Error" boxes through CEdPrompt ("Name empty!", "Name already exists!").
    void OnMake() override;

private:
    FCreateImpostor m_Create;
};
