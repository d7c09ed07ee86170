#pragma once

#include "BaseSingleton.h"
#include "EdStatusMaskBase.h"
#include "GtLoadProgressListener.h"

// The modal progress dialog of long operations on the GUI thread. Start opens a run of n steps (ignored while
// one runs), each OnProgress advances the bar, the last step closes the dialog; both let the application
// process pending events so the dialog stays drawn. The user cannot close it. One instance, made without a
// parent on first GetInstance and destroyed through the singleton registry (or Release), which must happen
// while the application object still exists. GUI thread only.
class CEdStatusMask : public CEdStatusMaskBase,
                      public TBaseSingleton<CEdStatusMask>,
                      public CGtLoadProgressListener {
    Q_OBJECT
public:
    CEdStatusMask();
    ~CEdStatusMask() override;

    static void Release() { DestroyTheInstance(); }

    // `title`: a zero-terminated byte string in the game's code page. A run with no steps ends at its first
    // reported step.
    void Start(const char* title, int steps);
    void OnProgress() override;
    bool IsRunning() const { return m_Running; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    // Escape would dismiss a dialog: ignored like the close button.
    void reject() override {}

private:
    bool m_Running = false;
};
