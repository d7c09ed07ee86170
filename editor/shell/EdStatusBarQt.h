#pragma once

#include "EdStatusBarBase.h"

class QStatusBar;

// The status line on the main window's status bar (not owned; it must outlive this object). A message stays
// until the next one replaces it.
class CEdStatusBarQt : public CEdStatusBarBase {
public:
    explicit CEdStatusBarQt(QStatusBar* statusBar);
    void SetText(const char* text) override;

private:
    QStatusBar* m_StatusBar;
};
