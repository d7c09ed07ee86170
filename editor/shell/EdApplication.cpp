/*
 * Passes each event through one try block, so the accepted close of the main widget and a runtime
 * error both lead to an end of the loop, each leaving its own flag behind.
 */
#include "EdApplication.h"

#include <QEvent>
#include <QWidget>
#include <clocale>
#include <stdexcept>

#include "OsMessageBox.h"

CEdApplication::CEdApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // QApplication takes the process locale from the environment; the engine's text formats (config.xml,
    // maps) need decimal points.
    std::setlocale(LC_NUMERIC, "C");
}

CEdApplication::~CEdApplication() = default;

void CEdApplication::ShowException(const char* what) {
    os::MessageBoxRequest request;
    request.title = "Editor exception caught";
    request.text = what;
    request.icon = os::MessageBoxIcon::Error;
    os::ShowMessageBox(request);
}

bool CEdApplication::notify(QObject* receiver, QEvent* event) {
    try {
        const bool handled = QApplication::notify(receiver, event);
        // Tested after delivery, because the widget's own close handler decides whether the event
        // stays accepted.
        if (m_MainWidget && receiver == m_MainWidget && event->type() == QEvent::Close &&
            event->isAccepted()) {
            m_MainWidgetClosed = true;
            quit();
        }
        return handled;
    } catch (const std::runtime_error& error) {
        m_CaughtException = true;
        ShowException(error.what());
        // The exit code is 0, so HasCaughtException has to tell this end from a normal one.
        QCoreApplication::exit(0);
        return false;
    }
}
