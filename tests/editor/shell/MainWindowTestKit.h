#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "BaseTimer.h"
#include "EdWidgetTestKit.h"
#include "EdWindowActive.h"
#include "MainWindow.h"
#include "SampleData.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"

// Qt's warnings and errors while a main-window test runs.
inline std::vector<std::string> g_Warnings;

inline void RecordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) g_Warnings.push_back(text.toStdString());
}

// The sample data root, generated once per test process: under the sanitizers generating it costs seconds,
// a copy of it a fraction of that. Removed at exit.
inline const std::filesystem::path& MainWindowSampleRoot() {
    static const TestTempDir root;
    static const bool generated = (SampleGenerate(root.Path()), true);
    (void)generated;
    return root.Path();
}

// The main window as ./run.sh starts it: a fresh copy of the generated sample data root per suite (tests
// save, edit and remove files in it), empty settings and no warnings at the start of every test, all
// singletons gone after it (xvfb-run -a).
class MainWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Root = new TestTempDir;
        std::filesystem::copy(MainWindowSampleRoot(), s_Root->Path(), std::filesystem::copy_options::recursive);
    }
    static void TearDownTestSuite() {
        delete s_Root;
        s_Root = nullptr;
    }
    MainWindowFixture() {
        std::filesystem::current_path(s_Root->Path());
        EdTestApplication();
        CBaseTimer::GetInstance().SetFixedDelta(0.04f);
        Settings().clear();
        g_Warnings.clear();
        m_PreviousHandler = qInstallMessageHandler(&RecordWarnings);
    }
    ~MainWindowFixture() override {
        window.reset();
        qInstallMessageHandler(m_PreviousHandler);
        CBaseSingleton::DestroyAll();
    }
    static QSettings Settings() {
        QSettings settings(QSettings::UserScope, QString::fromLatin1(CMainWindow::kOrganisation),
                           QString::fromLatin1(CMainWindow::kApplication));
        return QSettings(settings.fileName(), QSettings::NativeFormat);
    }
    void Open() { window = std::make_unique<CMainWindow>(); }
    // Shown and holding the keyboard, as the window the user works in: the pointer over the view gives the view
    // the keyboard, so a click into it reaches the tools (a click that only gives it the keyboard does not).
    void ShowActive() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kEdWindowActiveMs));
    }
    // Runs the event loop for about `ms` milliseconds (frames, key polls, timers).
    static void Wait(int ms) { EdWaitEvents(ms); }
    QAction* Action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }

    static inline TestTempDir* s_Root = nullptr;
    TestMessageBoxRecorder boxes;
    std::unique_ptr<CMainWindow> window;

private:
    QtMessageHandler m_PreviousHandler = nullptr;
};
