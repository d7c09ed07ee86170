/*
 * Passes status texts to a Qt status bar; without a bar they are dropped.
 */
#include "EdStatusBarQt.h"

#include <QStatusBar>

CEdStatusBarQt::CEdStatusBarQt(QStatusBar* statusBar) : m_StatusBar(statusBar) {}

void CEdStatusBarQt::SetText(const char* text) {
    if (m_StatusBar) m_StatusBar->showMessage(QString::fromLatin1(text ? text : ""), 0);
}
