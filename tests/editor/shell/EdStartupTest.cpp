/*
 * Runs the editor's startup function with factories that supply a window, timers or an exception,
 * and checks how the run ends. LookAround fills the global g_Run while the splash screen stands,
 * the destructors of the test window and test singleton add to it during teardown, and the checks
 * read it once RunEditor has returned. The fixture resets g_Run before each test and removes the
 * singleton afterwards, because a run that ends by an exception leaves it alive.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "BaseSingleton.h"
#include "EdStartup.h"
#include "TestMessageBox.h"

namespace {

// What the tests see of a run.
struct SRun {
    bool windowAlive = false;
    // Starts true, so the check for false fails if the singleton's destructor never ran.
    bool windowAliveAtSingletonEnd = true;
    bool singletonDestroyed = false;
    std::string numericLocale;
    std::string half;
    QString splashMessage;
    bool splashVisible = false;
    bool pixmapFromResource = false;
};
SRun g_Run;

class CTestWindow : public QWidget {
public:
    CTestWindow() { g_Run.windowAlive = true; }
    ~CTestWindow() override { g_Run.windowAlive = false; }
};

// A singleton made during the run: it tells whether the window was gone before the singletons.
class CTestLateSingleton : public TBaseSingleton<CTestLateSingleton> {
public:
    ~CTestLateSingleton() override {
        g_Run.singletonDestroyed = true;
        g_Run.windowAliveAtSingletonEnd = g_Run.windowAlive;
    }
};

// What the factory sees while the splash screen stands.
void LookAround() {
    // Called only to create the singleton inside the run, so that the teardown at the end has
    // something to destroy.
    CTestLateSingleton::GetInstance();
    // A null locale only asks for the current setting and changes nothing.
    g_Run.numericLocale = std::setlocale(LC_NUMERIC, nullptr);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    g_Run.half = text;
    // The factory has no pointer to the splash screen, so it is searched among the top-level
    // windows. If none is found, splashVisible stays false and the test fails.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<QSplashScreen*>(widget)) {
            g_Run.splashMessage = splash->message();
            g_Run.splashVisible = splash->isVisible();
            g_Run.pixmapFromResource = splash->pixmap().size() == QSize(785, 375);
        }
}

int RunStartup(const EdMainWindowFactory& factory) {
    static char name[] = "kv2_editor_startup_tests";
    char* argv[] = {name, nullptr};
    return RunEditor(1, argv, factory);
}

// Ends a loop that the code under test failed to end.
void Watchdog() {
    // With qApp as context, the callback is dropped when that application object is destroyed, so
    // a pending watchdog cannot fire in a later run.
    QTimer::singleShot(10000, qApp, [] {
        ADD_FAILURE() << "the loop did not end";
        QCoreApplication::exit(1);
    });
}

class EdStartupTest : public ::testing::Test {
protected:
    EdStartupTest() { g_Run = SRun{}; }
    // After the exception tests the singleton still exists. Destroying it here makes the next test
    // create a new one.
    ~EdStartupTest() override { CTestLateSingleton::DestroyTheInstance(); }
    TestMessageBoxRecorder boxes;
};

TEST_F(EdStartupTest, ClosingTheMainWindowEndsTheLoopThenTheWindowGoesBeforeTheSingletons) {
    // A desktop locale with a decimal comma where the machine has one; any locale but "C" shows the reset.
    const char* desktop = std::setlocale(LC_ALL, "de_DE.UTF-8") ? "de_DE.UTF-8" : "C.UTF-8";
    // The probe above has already switched the process locale, so it is put back. The desktop
    // locale then comes in through LC_ALL, which Qt's application object adopts on Unix. With a
    // decimal comma left in force, 0.5 would print as "0,5".
    std::setlocale(LC_ALL, "C");
    setenv("LC_ALL", desktop, 1);
    const int result = RunStartup([] {
        LookAround();
        auto window = std::make_unique<CTestWindow>();
        // Another open top-level window does not keep the editor running.
        static std::unique_ptr<QWidget> other;
        // Static storage lets the window outlive the factory call and lets the lambda below
        // release it without a capture.
        other = std::make_unique<QWidget>();
        other->show();
        QObject::connect(window.get(), &QObject::destroyed, [] { other.reset(); });
        // The delay puts the close inside the running loop. The window is also the timer's
        // context, so the raw pointer is not used after its destruction.
        QTimer::singleShot(50, window.get(), [w = window.get()] { w->close(); });
        Watchdog();
        return window;
    });
    unsetenv("LC_ALL");
    // The watchdog exits with 1, so 0 goes with a loop ended by the close.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_Run.numericLocale, "C") << desktop;
    EXPECT_EQ(g_Run.half, "0.5");
    EXPECT_TRUE(g_Run.splashVisible);
    EXPECT_EQ(g_Run.splashMessage, QStringLiteral("Loading Editor... "));
    EXPECT_TRUE(g_Run.pixmapFromResource);
    EXPECT_FALSE(g_Run.windowAlive);
    EXPECT_TRUE(g_Run.singletonDestroyed);
    EXPECT_FALSE(g_Run.windowAliveAtSingletonEnd);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(EdStartupTest, ARuntimeErrorFromASlotIsShownAndEndsTheRunWithoutTheSingletonTeardown) {
    const int result = RunStartup([] {
        LookAround();
        auto window = std::make_unique<CTestWindow>();
        // Thrown from a timer callback, so the exception has to travel out through the event loop
        // before it can be shown.
        QTimer::singleShot(20, window.get(),
                           [] { throw std::runtime_error("CCnkFileInput: not a chunk file"); });
        Watchdog();
        return window;
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Editor exception caught");
    EXPECT_EQ(boxes.Requests()[0].text, "CCnkFileInput: not a chunk file");
    EXPECT_EQ(boxes.Requests()[0].icon, os::MessageBoxIcon::Error);
    // The window is destroyed on the error path too; only the singleton teardown is left out.
    EXPECT_FALSE(g_Run.windowAlive);
    EXPECT_FALSE(g_Run.singletonDestroyed);
}

TEST_F(EdStartupTest, ARuntimeErrorWhileTheMainWindowIsMadeIsShownAndTheRunEnds) {
    // The return type is spelled out because a body that only throws would be deduced as void.
    const int result = RunStartup([]() -> std::unique_ptr<QWidget> {
        LookAround();
        throw std::runtime_error("CFsFileSystem: cannot create the home folder");
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].title, "Editor exception caught");
    EXPECT_EQ(boxes.Requests()[0].text, "CFsFileSystem: cannot create the home folder");
    EXPECT_FALSE(g_Run.singletonDestroyed);
}

}  // namespace
