#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <functional>

// The timeline's tests build without the editor library: no prompt, and no view whose tools could ask.
#if __has_include("EdPrompt.h")
#define KV2_EDITOR_PROMPT 1
#include "EdQuietBoxPrompt.h"
#endif

// The one application of the widget tests (xcb: the GL view needs a real window system).
inline QApplication& EdTestApplication() {
    static int argc = 1;
    static char name[] = "kv2_editor_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    // No box may wait for a user: the view's tools report missing game data (the waterfall definitions)
    // when they are made. Tests that look at boxes install their own prompt over this one.
#ifdef KV2_EDITOR_PROMPT
    static CEdQuietBoxPrompt quiet;
#endif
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

// The picture `grab` takes once `shows` holds for it (the X server shows a frame a little later on a loaded
// machine), the event loop running between grabs; the last one after capMs.
inline QImage EdGrabWhen(const std::function<QImage()>& grab, const std::function<bool(const QImage&)>& shows,
                         int capMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    QImage picture = grab();
    while (!shows(picture) && waited.elapsed() < capMs) {
        EdWaitEvents(40);
        picture = grab();
    }
    return picture;
}
