#include "EdStartup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "AiChiefsServices.h"
#include "BaseSingleton.h"
#include "CrashDump.h"
#include "DspBaseMain.h"
#include "EdApplication.h"
#include "EdMessageBoxQt.h"
#include "RPGData.h"
#include "ScriptServices.h"

namespace {

// Puts the previous message-box handler back before the application object goes.
struct SQtMessageBoxScope {
    SQtMessageBoxScope() { InstallQtMessageBoxHandler(); }
    ~SQtMessageBoxScope() { RemoveQtMessageBoxHandler(); }
};

// With a file name the screen is saved once the display has drawn `frames` frames.
void CloseAfterFrames(QWidget& window, std::uint64_t frames, const QString& screenshot) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, frames, screenshot] {
        const CDspBaseMain* display = DspGetDisplay();
        if (!display || display->GetFrameCount() < frames) return;
        poll->stop();
        if (!screenshot.isEmpty())
            if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(screenshot, "PNG");
        window.close();
    });
    poll->start(20);
}

// Steps after the application object: splash, main window, loop, teardown.
void RunWithApplication(CEdApplication& app, const EdMainWindowFactory& makeMainWindow) {
    auto pixmap = std::make_unique<QPixmap>(EdSplashPixmap());
    auto splash = std::make_unique<QSplashScreen>(*pixmap);
    splash->show();
    splash->showMessage(QStringLiteral("Loading Editor... "), Qt::AlignLeft, Qt::black);
    // The window system may map the splash only later; the message must be on screen before the long
    // construction of the main window blocks the loop.
    QElapsedTimer waited;
    waited.start();
    while (!(splash->windowHandle() && splash->windowHandle()->isExposed()) && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    splash->repaint();
    QCoreApplication::processEvents();

    std::unique_ptr<QWidget> window = makeMainWindow();
    app.SetMainWidget(window.get());
    window->show();
    splash->finish(window.get());
    splash.reset();
    if (const char* shot = std::getenv(kEdScreenshotAndClose))
        CloseAfterFrames(*window, 40, QString::fromLocal8Bit(shot));
    else if (std::getenv(kEdCloseAfterFirstFrame))
        CloseAfterFrames(*window, 1, QString());

    // A runtime error or a close handled before the loop (while the splash waited) has ended the run already.
    if (!app.HasCaughtException() && !app.IsMainWidgetClosed()) QApplication::exec();

    app.SetMainWidget(nullptr);
    window.reset();
    // After a runtime error in the loop the engine may be half torn; its singletons are left to the process
    // end.
    if (!app.HasCaughtException()) CBaseSingleton::DestroyAll();
    pixmap.reset();
}

}  // namespace

QPixmap EdSplashPixmap() {
    // The resource table lives in this static library: name it so the linker keeps it.
    Q_INIT_RESOURCE(kv2_editor_images);
    return QPixmap(QStringLiteral(":/images/splash.png"));
}

int RunEditor(int argc, char** argv, const EdMainWindowFactory& makeMainWindow) {
    InstallCrashDumpHandler();
    RpgInstallServices();     // save-game players read their RPG data through it
    AiChiefsInstallServices();    // every map holds the clans' AI configuration; clans, groups, chiefs
    ScriptInstallServices();  // and a script host
    try {
        CEdApplication app(argc, argv);
        SQtMessageBoxScope boxes;
        try {
            RunWithApplication(app, makeMainWindow);
        } catch (const std::runtime_error& error) {
            // Shown while the application still exists, so the box is a real window.
            CEdApplication::ShowException(error.what());
        }
    } catch (const std::runtime_error& error) {
        CEdApplication::ShowException(error.what());
    }
    return 0;
}
