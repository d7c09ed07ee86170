// The main window's settings, caption and recent files.
#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

#include "DockWindow.h"
#include "EdGameWidget.h"
#include "EdRenderFilter.h"
#include "EdText.h"
#include "FsFileSystem.h"
#include "MainWindow.h"
#include "OsMessageBox.h"

namespace {

constexpr int kSettingsFileWritable = 4;

// Floating docks that a restored layout shows while the window is still hidden are mapped before it, and a
// window manager then keeps them behind it for good (it stacks a dock above the window it belongs to only when
// that window was on the screen first). They are held back and shown once the window is first exposed, or when
// it closes before that, so that the layout written then still holds them.
class CFloatingDocksAfterWindow : public QObject {
public:
    CFloatingDocksAfterWindow(QWidget& window, std::vector<QPointer<QDockWidget>> docks)
        : QObject(&window), m_Window(window), m_Docks(std::move(docks)) {
        for (const QPointer<QDockWidget>& dock : m_Docks) dock->hide();
        window.installEventFilter(this);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWindow* handle = m_Window.windowHandle();
        if (watched == &m_Window && event->type() == QEvent::Show && handle) {
            handle->installEventFilter(this);
        } else if (watched == &m_Window && event->type() == QEvent::Close) {
            ShowDocks();
        } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
            // Not inside the window's own expose.
            QMetaObject::invokeMethod(this, &CFloatingDocksAfterWindow::ShowDocks, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    void ShowDocks() {
        if (m_Docks.empty()) return;
        for (const QPointer<QDockWidget>& dock : m_Docks)
            if (dock) dock->show();
        m_Docks.clear();
        deleteLater();
    }

    QWidget& m_Window;
    std::vector<QPointer<QDockWidget>> m_Docks;
};

}  // namespace

std::array<std::pair<const char*, QAction*>, 6> CMainWindow::ViewFlags() const {
    return {{{"viewSettings/Fog", m_pSettingsFog},
             {"viewSettings/Lod", m_pSettingsLOD},
             {"viewSettings/Shadow", m_pSettingsTerrainShadow},
             {"viewSettings/Ocean", m_pSettingsWater},
             {"viewSettings/Blocking", m_pShowBlocking},
             {"viewSettings/HighQuality", m_pSettingsUltraHigh}}};
}

void CMainWindow::ReadSettings() {
    QSettings settings(QSettings::UserScope, QString::fromLatin1(kOrganisation),
                       QString::fromLatin1(kApplication));
    settings.beginGroup(QStringLiteral("editor"));
    const QVariant layout = settings.value(QStringLiteral("applicationSettings"));
    if (layout.isValid()) restoreState(layout.toByteArray());
    std::vector<QPointer<QDockWidget>> floating;
    for (CDockWindowBase* dock : m_Docks)
        if (dock && dock->isFloating() && !dock->isHidden()) floating.emplace_back(dock);
    if (!floating.empty()) new CFloatingDocksAfterWindow(*this, std::move(floating));
    const int x = settings.value(QStringLiteral("applicationSettings/x"), 200).toInt();
    const int y = settings.value(QStringLiteral("applicationSettings/y"), 200).toInt();
    const int width = settings.value(QStringLiteral("applicationSettings/width"), 400).toInt();
    const int height = settings.value(QStringLiteral("applicationSettings/height"), 400).toInt();
    const bool maximised = settings.value(QStringLiteral("applicationSettings/maximized"), false).toBool();
    // Each entry as it was written: an earlier version's code-page name is found again when it is opened.
    for (int i = kRecentCount - 1; i >= 0; --i)
        AddRecentEntry(
            settings.value(QStringLiteral("applicationSettings/lru%1").arg(i), QString()).toString());
    for (const auto& [key, action] : ViewFlags())
        action->setChecked(settings.value(QString::fromLatin1(key), false).toBool());
    CEdRenderFilter::GetInstance().SetAll(
        settings.value(QStringLiteral("viewSettings/RenderFilter"), 0).toUInt());
    CEdSessionData& session = CEdGameWidget::GetInstance()->GetSessionData();
    session.SetWaterQuality(uint8_t(settings.value(QStringLiteral("viewSettings/WaterQuality"), 1).toInt()));
    session.SetShadowMapFilter(
        uint8_t(settings.value(QStringLiteral("viewSettings/ShadowMapFilter"), 0).toInt()));
    settings.endGroup();

    // The view takes the restored switches.
    OnChangeFog();
    OnChangeLOD();
    OnChangeTerrainShadow();
    OnChangeWater();
    if (m_pShowBlocking->isChecked()) OnShowBlocking();
    OnChangeQuality();
    // The place and size are the client area's (without the window manager's frame), as written. A saved
    // geometry may not fit this screen (another screen, or a window once grown by its docks): it is cut to the
    // free area of the screen it starts on.
    QRect geometry(x, y, width, height);
    const QScreen* screen = QGuiApplication::screenAt(geometry.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect free = screen->availableGeometry();
        geometry.setSize(geometry.size().boundedTo(free.size()));
        geometry.moveLeft(std::clamp(geometry.left(), free.left(), free.right() + 1 - geometry.width()));
        geometry.moveTop(std::clamp(geometry.top(), free.top(), free.bottom() + 1 - geometry.height()));
    }
    setGeometry(geometry);
    // The geometry above is the one the window goes back to from its maximised state.
    if (maximised) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void CMainWindow::WriteSettings() {
    QSettings settings(QSettings::UserScope, QString::fromLatin1(kOrganisation),
                       QString::fromLatin1(kApplication));
    settings.beginGroup(QStringLiteral("editor"));
    settings.setValue(QStringLiteral("applicationSettings"), saveState());
    // The client area's place, not the frame's: handed back as the client area's, the frame's corner would move
    // the window by the frame's border and title at every start. A maximised window keeps the geometry it goes
    // back to.
    const bool maximised = windowState().testFlag(Qt::WindowMaximized);
    QRect geometry = normalGeometry();
    if (!geometry.isValid()) geometry = this->geometry();
    settings.setValue(QStringLiteral("applicationSettings/x"), geometry.x());
    settings.setValue(QStringLiteral("applicationSettings/y"), geometry.y());
    settings.setValue(QStringLiteral("applicationSettings/width"), geometry.width());
    settings.setValue(QStringLiteral("applicationSettings/height"), geometry.height());
    settings.setValue(QStringLiteral("applicationSettings/maximized"), maximised);
    for (int i = 0; i < kRecentCount; ++i)
        settings.setValue(QStringLiteral("applicationSettings/lru%1").arg(i),
                          i < m_RecentFiles.size() ? m_RecentFiles[i] : QString());
    for (const auto& [key, action] : ViewFlags())
        settings.setValue(QString::fromLatin1(key), action->isChecked());
    const CEdSessionData& session = CEdGameWidget::GetInstance()->GetSessionData();
    settings.setValue(QStringLiteral("viewSettings/WaterQuality"), int(session.GetWaterQuality()));
    settings.setValue(QStringLiteral("viewSettings/ShadowMapFilter"), int(session.GetShadowMapFilter()));
    settings.setValue(QStringLiteral("viewSettings/RenderFilter"),
                      int(CEdRenderFilter::GetInstance().GetFilter()));
    settings.endGroup();
}

void CMainWindow::closeEvent(QCloseEvent* event) {
    if (!MayDropMap()) {
        event->ignore();
        return;
    }
    WriteSettings();
    event->accept();
}

void CMainWindow::AddRecentFile(const std::string& path) {
    AddRecentEntry(EdPathText(path));
}

void CMainWindow::AddRecentEntry(const QString& entry) {
    if (entry.isEmpty()) return;
    m_RecentFiles.removeAll(entry);
    m_RecentFiles.prepend(entry);
    while (m_RecentFiles.size() > kRecentCount) m_RecentFiles.removeLast();

    QMenu* file = m_pMenuFile;
    for (int i = 0; i < int(m_RecentFiles.size()); ++i) {
        // A menu text's "&" marks the next letter as the shortcut: the name's own show as typed.
        QString name = QFileInfo(m_RecentFiles[i]).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(name);
        if (m_RecentActions[i]) {
            m_RecentActions[i]->setText(text);
            continue;
        }
        // Between a separator of their own and the menu's closing separator and "Quit".
        const QList<QAction*> items = file->actions();
        QAction* before = items.at(items.size() - 2);
        if (i == 0) file->insertSeparator(before);
        auto* action = new QAction(text, file);
        file->insertAction(before, action);
        connect(action, &QAction::triggered, this, [this, i] { OnOpenRecentFile(i); });
        m_RecentActions[i] = action;
    }
}

void CMainWindow::SetEditorCaption() {
    SetEditorCaption(std::string(), 0, 0);
}

void CMainWindow::SetEditorCaption(const std::string& path) {
    SetEditorCaption(path, 0, 0);
}

void CMainWindow::SetEditorCaption(const std::string& path, u32 width) {
    SetEditorCaption(path, width, 0);
}

void CMainWindow::SetEditorCaption(const std::string& path, u32 width, u32 height) {
    const QString size = width != 0 ? QStringLiteral(" [%1x%2]").arg(width).arg(height) : QString();
    if (path.empty()) {
        setWindowTitle(QStringLiteral("Korvath 2 Emberfall Editor - New Map ") + size);
        return;
    }
    QString readOnly;
    if (!(CFsFileSystem::GetInstance().GetFileAccess(path) & kSettingsFileWritable)) {
        os::MessageBoxRequest box;
        box.title = "Warning!";
        box.text = "File is read only.";
        box.icon = os::MessageBoxIcon::Information;
        os::ShowMessageBox(box);
        readOnly = QStringLiteral(" (Read Only) ");
    }
    setWindowTitle(QStringLiteral("Korvath 2 Emberfall Editor - ") + EdPathText(path) + readOnly + size);
}
