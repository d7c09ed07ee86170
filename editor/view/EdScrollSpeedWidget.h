#pragma once

#include <array>

#include "EdScrollSpeedWidgetBase.h"

// The scroll-speed panel: each slider step picks a camera speed factor, shown in the label and handed to the
// central view (CVisWidget::SetSpeed). Starts at step 6, factor 1, which is the view's own start; nothing is
// applied until the slider moves, and the step is not kept in the settings. GUI thread only.
class CEdScrollSpeedWidget : public CEdScrollSpeedWidgetBase {
    Q_OBJECT
public:
    static constexpr std::array<float, 9> kSpeeds = {0.01f, 0.05f, 0.1f, 0.25f, 0.5f,
                                                     0.75f, 1.0f,  1.5f, 2.0f};

    // Parent: the dock window.
    explicit CEdScrollSpeedWidget(QWidget* parent);
    ~CEdScrollSpeedWidget() override;

public slots:
    // Reads the slider's current step (the argument is not used).
    void OnSliderMoved(int position) override;
};
