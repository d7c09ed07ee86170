// The main window's settings, caption and recent files.
#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "EdGameWidget.h"
#include "EdRenderFilter.h"
#include "EdText.h"
#include "FsFileSystem.h"
#include "MainWindow.h"
#include "OsMessageBox.h"

namespace {

constexpr int kSettingsFileWritable = 4;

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
    const int x = settings.value(QStringLiteral("applicationSettings/x"), 200).toInt();
    const int y = settings.value(QStringLiteral("applicationSettings/y"), 200).toInt();
    const int width = settings.value(QStringLiteral("applicationSettings/width"), 400).toInt();
    const int height = settings.value(QStringLiteral("applicationSettings/height"), 400).toInt();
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
    // A saved geometry may not fit this screen (another screen, or a window once grown by its docks): it is cut
    // to the free area of the screen it starts on.
    QRect geometry(x, y, width, height);
    const QScreen* screen = QGuiApplication::screenAt(geometry.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect free = screen->availableGeometry();
        geometry.setSize(geometry.size().boundedTo(free.size()));
        geometry.moveLeft(std::clamp(geometry.left(), free.left(), free.right() + 1 - geometry.width()));
        geometry.moveTop(std::clamp(geometry.top(), free.top(), free.bottom() + 1 - geometry.height()));
    }
    move(geometry.topLeft());
    resize(geometry.size());
}

void CMainWindow::WriteSettings() {
    QSettings settings(QSettings::UserScope, QString::fromLatin1(kOrganisation),
                       QString::fromLatin1(kApplication));
    settings.beginGroup(QStringLiteral("editor"));
    settings.setValue(QStringLiteral("applicationSettings"), saveState());
    settings.setValue(QStringLiteral("applicationSettings/x"), pos().x());
    settings.setValue(QStringLiteral("applicationSettings/y"), pos().y());
    settings.setValue(QStringLiteral("applicationSettings/width"), size().width());
    settings.setValue(QStringLiteral("applicationSettings/height"), size().height());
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
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(m_RecentFiles[i]).fileName());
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
