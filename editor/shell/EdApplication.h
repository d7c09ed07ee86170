#pragma once

#include <QApplication>

// The editor's application object. Exceptions must not cross Qt's event loop: a std::runtime_error (or a
// class derived from it) that leaves an event handler or slot is caught here, shown in the box "Editor
// exception caught" with its text, and the loop is ended with exit(0). Other exceptions pass. A main widget
// set with SetMainWidget ends the loop when it is closed, whatever other windows are open. The number format
// of the C library (LC_NUMERIC) is "C" once the object exists, so the engine writes decimal points under any
// desktop locale. GUI thread only.
class CEdApplication : public QApplication {
    Q_OBJECT
public:
    // argc must outlive the application (Qt keeps a reference).
    CEdApplication(int& argc, char** argv);
    ~CEdApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Not owned; may be null.
    void SetMainWidget(QWidget* widget) {
        m_MainWidget = widget;
        m_MainWidgetClosed = false;
    }
    // Set once the main widget accepted a close (also before the loop ran, when quit has nothing to end).
    bool IsMainWidgetClosed() const { return m_MainWidgetClosed; }
    // Set once a runtime error was caught in the loop (the loop was asked to end).
    bool HasCaughtException() const { return m_CaughtException; }

    // Shows the box of an escaped runtime error (the start-up routine uses it for errors outside the loop).
    static void ShowException(const char* what);

private:
    QWidget* m_MainWidget = nullptr;
    bool m_CaughtException = false;
    bool m_MainWidgetClosed = false;
};
