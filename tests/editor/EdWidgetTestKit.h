#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

// The one application of the widget tests (xcb: the GL view needs a real window system).
inline QApplication& EdTestApplication() {
    static int argc = 1;
    static char name[] = "kv2_editor_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Processes events until the window is exposed (false after two seconds).
inline bool EdWaitForExposure(QWindow& window) {
    QElapsedTimer timer;
    timer.start();
    while (!window.isExposed() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window.isExposed();
}

// Runs the event loop for about ms milliseconds, so timers (key polls, repaints) fire as in use.
inline void EdWaitEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
