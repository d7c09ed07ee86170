// The main window's map roads: New, Open, Save, the pre-save passes, the checks after loading and the exports.
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "DbgLogger.h"
#include "EdCameraManager.h"
#include "EdCreateWater.h"
#include "EdEntityListWidget.h"
#include "EdFileName.h"
#include "EdGameWidget.h"
#include "EdHeightMapExport.h"
#include "EdHeightMapLoader.h"
#include "EdListView.h"
#include "EdMapReportList.h"
#include "EdMapPanels.h"
#include "EdProductHub.h"
#include "EdPrompt.h"
#include "EdRenderFilter.h"
#include "EdReportCollector.h"
#include "EdSequenceEdit.h"
#include "EdStatusMask.h"
#include "EdText.h"
#include "EdUndoRedoManager.h"
#include "FsFileSystem.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdWater.h"
#include "GdWaterRegistry.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "LogMapFile.h"
#include "LogMapInfo.h"
#include "LogMinimap.h"
#include "LogTypeBase.h"
#include "MainWindow.h"
#include "NewMapMask.h"
#include "ResBuildingBase.h"
#include "ResMain.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"
#include "TextureSelectionMask.h"
#include "VisMinimapPainter.h"

namespace {

constexpr uint32_t kIdStateLoading = 7;
constexpr uint32_t kRoadsIdStateEditor = 8;
constexpr int kFileExists = 1;
constexpr int kFileWritable = 4;
// The size of the map the editor starts with, and goes on with when an open has lost the map being edited.
constexpr uint32_t kFallbackMapSize = 256;

// The new map's root starts with every overlay shown and every node visible: the filter's current bits are
// applied to it, and its actions follow.
void RoadsReapplyRenderFilter() {
    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    filter.SetAll(filter.GetFilter());
}

CEdGameWidget& RoadsView() {
    return *CEdGameWidget::GetInstance();
}
IEdViewSettings& ViewSettings() {
    return RoadsView().GetSessionData().GetSettings();
}
CGdWorld* World() {
    return CGdIdAdministration::GetInstance().GetWorld();
}

// The system's file dialog changes the working directory: relative engine paths keep finding their files
// through the fallback directory while it is open.
class CFileDialogGuard {
public:
    CFileDialogGuard() { CFsFileSystem::GetInstance().SetFallbackDirectory(); }
    ~CFileDialogGuard() { CFsFileSystem::GetInstance().ClearFallbackDirectory(); }
    CFileDialogGuard(const CFileDialogGuard&) = delete;
    CFileDialogGuard& operator=(const CFileDialogGuard&) = delete;
};

// The folder part of a path up to and including its last "/"; empty when it has none.
QString FolderOf(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::string MapFolder() {
    return CEdProductHub::GetInstance().GetProductFolder() + "/map/";
}

// A folder names no file to write.
bool NamesFile(const QString& path) {
    return !path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !QFileInfo(path).isDir();
}

// An answer with nothing after its last "/" but the suffix would be saved as "<folder>/.map": a file nobody
// named. A map opened from such a file is still saved back to it.
bool NamesMapFile(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return NamesFile(path) && name != QStringLiteral(".map");
}

// The picture exports write PNG whatever the name: an answer without ".png" gets it, so that no picture takes the
// name of a map (or of any other kind of file). A file of the longer name is replaced only when the user says so,
// as the dialog asked only for the name typed. With `engineWrites`, a name the engine cannot write as typed is
// refused and asked again. Empty when the user cancels.
QString AskPictureName(QWidget* parent, const std::function<QString()>& dialog, bool engineWrites) {
    const QString png = QStringLiteral(".png");
    for (;;) {
        QString answer = dialog();
        if (answer.isEmpty()) return answer;
        const bool append = !answer.endsWith(png, Qt::CaseInsensitive);
        if (engineWrites && EdRefusePath(parent, QStringLiteral("Error"), answer, append ? png : QString())) continue;
        if (!append) return answer;
        answer += png;
        return !QFileInfo::exists(answer) || EdAskOverwrite(parent, answer) ? answer : QString();
    }
}

void RefuseMapName(QWidget* parent, const QString& path) {
    CEdPrompt::Warning(parent, QStringLiteral("Save Map Error!"),
                       path + QStringLiteral("\nnames no map file, please enter a file name to save the map."));
}

const std::string& UnitRecordName(const CGdFigure& figure) {
    const CResUnitID& unit = figure.GetUnitID();
    if (unit.GetKind() == RES_UNIT_RTS) return CResMain::GetInstance().UnitGetRTS(unit.GetNumber()).GetEditorName();
    return CResMain::GetInstance().UnitGetNPC(unit.GetNumber()).GetEditorName();
}

void AddReportRow(CEdListView& list, const std::string& name, uint32_t id) {
    QTreeWidgetItem* item = list.AddItem(EdText(name));
    item->setText(1, QString::number(id));
}

// The panels of this window that follow the map: the takes go to the cutscene panel.
class CWindowMapPanels : public IEdMapPanels {
public:
    explicit CWindowMapPanels(const CMainWindow& window) : m_Window(window) {}
    void ReloadTakes(const std::string& mapPath) override {
        if (CEdSequenceEdit* panel = m_Window.GetSequenceEdit()) panel->ReloadTakes(mapPath);
    }
    void SaveAllTakes(const std::string& mapPath) override {
        if (CEdSequenceEdit* panel = m_Window.GetSequenceEdit()) panel->SaveAllTakes(mapPath);
    }
    void RefreshEntityList() override {
        if (CEdEntityListWidget* list = m_Window.GetEntityList()) list->OnRefresh();
    }

private:
    const CMainWindow& m_Window;
};

}  // namespace

void CMainWindow::SetMapPanels(IEdMapPanels* panels) {
    if (!m_OwnMapPanels) m_OwnMapPanels = std::make_unique<CWindowMapPanels>(*this);
    m_MapPanels = panels ? panels : m_OwnMapPanels.get();
}

IEdMapPanels& CMainWindow::MapPanels() {
    if (!m_MapPanels) SetMapPanels(nullptr);
    return *m_MapPanels;
}

void CMainWindow::OnOpenNewMapDialog() {
    ResetKeys();
    // Asked before the dialog, so a Cancel costs nothing; the modal dialog keeps the map as it was meanwhile.
    if (!MayDropMap()) return;
    m_pNewMapMask->SetShown(true);
}

void CMainWindow::OnCreateMap(u32 width, u32 height) {
    CEdUndoRedoManager::GetInstance().Clear();
    const IEdViewSettings::Options options = ViewSettings().GetDisplayOptions();
    OnActivateSelectTool();
    RoadsView().NewMap(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    CGdIdAdministration::GetInstance().SetState(kRoadsIdStateEditor);
    SetEditorCaption(std::string(), width, height);
    ViewSettings().SetDisplayOptions(options);
    m_MapPath.clear();
    UpdateSecureZones();
    RoadsReapplyRenderFilter();
    // Else an Apply would write the old map's slots into the new one.
    if (m_pTextureSelectionMask) m_pTextureSelectionMask->ReloadFromMap();
    MarkMapUnchanged();
    RoadsView().setFocus();
}

bool CMainWindow::IsMapChanged() const {
    return !(CEdUndoRedoManager::GetInstance().GetState() == m_UnchangedState);
}

void CMainWindow::MarkMapUnchanged() {
    m_UnchangedState = CEdUndoRedoManager::GetInstance().GetState();
}

bool CMainWindow::MayDropMap() {
    if (!IsMapChanged()) return true;
    enum { kSave, kDiscard, kCancel };
    const QString name =
        m_MapPath.empty() ? QStringLiteral("New Map") : QFileInfo(EdPathText(m_MapPath)).fileName();
    const int answer = CEdPrompt::Question(
        this, QStringLiteral("Unsaved Changes"), QStringLiteral("Save changes to %1?").arg(name),
        {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}, kSave, kCancel);
    if (answer == kDiscard) return true;
    if (answer == kSave) return SaveCurrentMap();
    return false;
}

void CMainWindow::OnLoadMap() {
    // Asked before the file dialog, so a Cancel costs nothing.
    if (!MayDropMap()) return;
    QString start = EdPathText(MapFolder());
    const QString from = !m_MapPath.empty()         ? EdPathText(m_MapPath)
                         : !m_RecentFiles.isEmpty() ? m_RecentFiles.front()
                                                    : QString();
    if (!FolderOf(from).isEmpty()) start = FolderOf(from);
    QString answer;
    {
        CFileDialogGuard guard;
        answer = CEdPrompt::GetOpenFileName(this, QString(), start, QStringLiteral("*.map"));
    }
    if (answer.isEmpty()) return;
    OpenMap(answer, false,
            [this] { CEdPrompt::Information(this, QStringLiteral("Error"), QStringLiteral("File not found!")); });
}

void CMainWindow::OnOpenRecentFile(int index) {
    if (index < 0 || index >= m_RecentFiles.size()) return;
    const QString path = m_RecentFiles[index];
    OpenMap(path, true, [this, path] {
        CEdPrompt::Warning(this, QStringLiteral("Load Map Error"), path + QStringLiteral("\nwas not found."));
    });
}

void CMainWindow::OpenMap(const QString& path, bool ask, const std::function<void()>& notFound) {
    // Before the existence test, which the engine too would make for another file.
    if (RefuseMapPath(path)) return;
    if (!CFsFileSystem::GetInstance().FileExists(EdExistingPathBytes(path))) {
        notFound();
        return;
    }
    if (ask && !MayDropMap()) return;
    OnActivateSelectTool();
    if (LoadMap(path)) MapPanels().ReloadTakes(m_MapPath);
    // The view's keys go to the view again after the dialogs of the load.
    RoadsView().setFocus();
}

bool CMainWindow::RefuseMapPath(const QString& path) {
    return EdRefuseReadPath(this, QStringLiteral("Load Map Error"), path);
}

bool CMainWindow::LoadMap(const QString& path) {
    // The engine reads "\\" as a folder separator: it would read (and a later save overwrite) another file.
    if (RefuseMapPath(path)) return false;
    const std::string file = EdExistingPathBytes(path);
    // The file is checked before anything of the current map goes: a file that is no chunk file keeps it.
    std::unique_ptr<CCnkFileInput> reader;
    try {
        reader = std::make_unique<CCnkFileInput>(file);
    } catch (const std::exception& e) {
        ReportLoadError(file, e.what());
        return false;
    }
    CGdIdAdministration::GetInstance().SetState(kIdStateLoading);
    const IEdViewSettings::Options options = ViewSettings().GetDisplayOptions();
    // Critical-error reports raised while the map loads come from its data: they are listed afterwards, and the
    // readers' fallbacks run, so that a damaged file does not end the editor with the user's work.
    std::vector<std::string> reports;
    try {
        EdCollectReports(reports, [&] { RoadsView().LoadMap(file); });
    } catch (const std::exception& e) {
        // The view read the file into a world of its own: the map being edited, its undo list, path and
        // caption are untouched. A map read whole but that could not be shown has already replaced it: the view
        // then holds none, and the editor goes on with a new map rather than with the old map's path, caption
        // and undo list.
        CGdIdAdministration::GetInstance().SetState(kRoadsIdStateEditor);
        ReportLoadError(file, e.what());
        ShowLoadReports(reports);
        if (!RoadsView().GetLogType()) OnCreateMap(kFallbackMapSize, kFallbackMapSize);
        return false;
    }
    m_MapPath = file;
    CEdUndoRedoManager::GetInstance().Clear();
    m_ChunkRevision = reader->GetCallerWordB();
    if (m_pTextureSelectionMask) m_pTextureSelectionMask->ReloadFromMap();
    const CGdWorld* world = World();
    SetEditorCaption(file, world ? world->GetWorldSizeX() : 0, world ? world->GetWorldSizeY() : 0);
    ViewSettings().SetDisplayOptions(options);
    CGdIdAdministration::GetInstance().SetState(kRoadsIdStateEditor);
    CheckBlockedEntities(false);
    CheckLocators();
    UpdateSecureZones();
    AddRecentFile(file);
    MapPanels().RefreshEntityList();
    RoadsReapplyRenderFilter();
    reader.reset();
    MarkMapUnchanged();
    ShowLoadReports(reports);
    return true;
}

void CMainWindow::ReportLoadError(const std::string& path, const std::string& reason) {
    CDbgLogger::GetInstance().Log(CDbgLogger::LEVEL_ERROR, "EDITOR", "Load Map Error: " + path + ": " + reason);
    CEdPrompt::Warning(this, QStringLiteral("Load Map Error"),
                       EdPathText(path) + QStringLiteral("\n") + EdText(reason));
}

CEdListView* CMainWindow::GetLoadReportList() const {
    return m_pLoadReportList;
}

CEdMapReportList& CMainWindow::MapReportList() {
    if (!m_pLoadReportList) m_pLoadReportList = new CEdMapReportList(this);
    return *m_pLoadReportList;
}

void CMainWindow::ShowLoadReports(const std::vector<std::string>& reports) {
    if (reports.empty() && !m_pLoadReportList) return;
    MapReportList().ListLoad(reports);
}

void CMainWindow::OnMapReports(const std::vector<std::string>& reports) {
    MapReportList().ListFrame(reports);
}

void CMainWindow::OnSaveMap() {
    SaveCurrentMap();
}

bool CMainWindow::SaveCurrentMap() {
    if (m_MapPath.empty()) return SaveMapWithDialog();
    return SaveMap(m_MapPath);
}

void CMainWindow::OnSaveMapAs() {
    SaveMapWithDialog();
}

bool CMainWindow::SaveMapWithDialog() {
    QString answer;
    for (;;) {
        {
            CFileDialogGuard guard;
            answer =
                CEdPrompt::GetSaveFileName(this, QStringLiteral("Enter Filename"), EdPathText(MapFolder()),
                                           QStringLiteral("*.map"), QStringLiteral("Save Map as..."));
        }
        if (answer.isEmpty()) return false;
        if (!NamesMapFile(answer)) {
            RefuseMapName(this, answer);
            continue;
        }
        // The save appends ".map" where the path holds none, and writes the file under ".tmp" first.
        const QString suffix =
            answer.contains(QStringLiteral(".map")) ? QStringLiteral(".tmp") : QStringLiteral(".map.tmp");
        if (!EdRefusePath(this, QStringLiteral("Save Map Error!"), answer, suffix)) break;
    }
    m_MapPath = EdPathBytes(answer);
    const bool saved = SaveMap(m_MapPath);
    // Also after a stopped save: the box has told why, and the recent road handles a missing file.
    AddRecentFile(m_MapPath);
    return saved;
}

bool CMainWindow::SaveMap(std::string& path) {
    CLogTypeBase* logType = RoadsView().GetLogType();
    if (!logType) return false;
    if (!NamesFile(EdPathText(path))) {
        RefuseMapName(this, EdPathText(path));
        return false;
    }
    if (!UpdateWater()) return false;
    if (RoadsView().IsAviaticMapOutdated()) OnRecalcAviatic();
    if (path.find(".map") == std::string::npos) path += ".map";
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    const int access = files.GetFileAccess(path);
    if ((access & kFileExists) && !(access & kFileWritable)) {
        CEdPrompt::Warning(this, QStringLiteral("Save Map Error!"),
                           QStringLiteral("File is read-only, please select another file to save map."));
        return false;
    }
    UpdateMinimap();
    logType->GetMapInfo().SetValue(0);
    try {
        LogSaveMapFile(*logType, path, m_ChunkRevision + 1);
        MapPanels().SaveAllTakes(path);
        const CGdWorld* world = World();
        SetEditorCaption(path, world ? world->GetWorldSizeX() : 0, world ? world->GetWorldSizeY() : 0);
        MarkMapUnchanged();
    } catch (const CFsException& e) {
        CEdPrompt::Warning(this, QStringLiteral("Save Map Error"),
                           EdPathText(e.GetFileName()) + QStringLiteral("\n") + EdText(e.what()));
        return false;
    }
    return true;
}

bool CMainWindow::UpdateWater() {
    CGdEntityIterator waters(CGdEntity::CATEGORY_WATER);
    while (CGdEntity* entity = waters.Next()) {
        auto* water = dynamic_cast<CGdWater*>(entity);
        if (!water) continue;
        const CMatVector3 position = water->GetWorldPosition();
        const uint32_t version = water->GetFormatVersion();
        const CGdWater::SWaterData description = water->GetData();
        const uint16_t waterId = water->GetWaterId();
        const uint16_t lastWaterId = CGdWaterRegistry::GetLastWaterId();
        // Its own area must not stand in the way of the test.
        delete water;
        const bool placable = WaterFitsAgain(position, description.Level, version);
        // The water comes back either way: a failed test stops the save, not the user's map. It takes its own
        // id again and the id counter stays, so that saving does not change the map it writes.
        if (waterId != 0) CGdWaterRegistry::SetLastWaterId(uint16_t(waterId - 1));
        CreateWater(position, description, static_cast<uint8_t>(version));
        CGdWaterRegistry::SetLastWaterId(lastWaterId);
        if (!placable) {
            RoadsView().GoTo(position, 0.0f);
            CEdPrompt::Warning(nullptr, QStringLiteral("Message"),
                               QStringLiteral("Failed to update Water! see logfile for details!"),
                               {QStringLiteral("OK")});
            return false;
        }
    }
    return true;
}

void CMainWindow::OnRecalcAviatic() {
    CEdStatusMask& progress = CEdStatusMask::GetInstance();
    progress.Start("Recalculating aviatic height map...", 1);
    CGdWorld* world = World();
    const bool shown = m_pRenderFilterAviaticHeightmap->isChecked();
    CEdSessionData& session = RoadsView().GetSessionData();
    session.SetAviaticHeightmapVisible(false);
    if (world) world->RecalcAviatic();
    if (shown) session.SetAviaticHeightmapVisible(true);
    progress.OnProgress();
    if (world) {
        const CGeoHeightField& field = world->GetAviaticHeightField();
        CGdEntityIterator figures(CGdEntity::CATEGORY_FIGURE);
        while (CGdEntity* entity = figures.Next()) {
            auto* figure = dynamic_cast<CGdFigure*>(entity);
            if (!figure || !(figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD)) continue;
            const CMatVector3 p = figure->GetWorldPosition();
            const float height =
                field.GetHeight(p.x * field.GetInvCellSizeX(), p.z * field.GetInvCellSizeZ()) + 7.0f;
            figure->SetPosition({p.x, height, p.z});
        }
    }
    RoadsView().SetAviaticMapOutdated(false);
}

void CMainWindow::UpdateMinimap() {
    const CGdWorld* world = World();
    CLogTypeBase* logType = RoadsView().GetLogType();
    CVisMain* visualisation = RoadsView().GetVisMain();
    if (!world || !logType || !visualisation) return;
    const uint32_t width = world->GetWorldSizeX();
    const uint32_t height = world->GetWorldSizeY();
    CLogMinimap picture(width, height);
    CVisMinimapPainter painter(*visualisation);
    painter.SetLight({1.0f, 1.0f, 1.0f});
    const CVisMinimapPainter::SRect cells{0, 0, int32_t(width) - 1, int32_t(height) - 1};
    painter.Paint(picture, cells);
    // The painted rectangle is one cell short on each side; the edges must not go to the file blank.
    CVisMinimapPainter::RepeatEdges(picture, cells);
    logType->GetMapInfo().SetMinimap(picture);
}

bool CMainWindow::CheckBlockedEntities(bool applyPending) {
    CEdStatusMask& progress = CEdStatusMask::GetInstance();
    const bool paths = CGdPathManager::HasInstance();
    if (applyPending) {
        if (paths) CGdPathManager::GetInstance().ApplyPendingBlocking(1);
        progress.OnProgress();
    }
    std::vector<uint32_t> ids;
    const bool none = !paths || CGdPathManager::GetInstance().FindFiguresInBlockedCells(ids);
    progress.OnProgress();
    if (none) {
        m_pBlockedList->hide();
        return true;
    }
    m_pBlockedList->Clear();
    if (!m_pBlockedList->isVisible())
        CEdPrompt::Information(
            this, QStringLiteral("Error"),
            QStringLiteral("There are entities in blocked areas.\nIt is advised to change their positions."));
    for (uint32_t id : ids) {
        const auto* figure = dynamic_cast<const CGdFigure*>(CGdIdAdministration::GetInstance().GetEntity(id));
        AddReportRow(*m_pBlockedList, figure ? UnitRecordName(*figure) : std::string(), id);
    }
    m_pBlockedList->show();
    return false;
}

void CMainWindow::CheckLocators() {
    m_pLocatorList->Clear();
    bool any = false;
    CGdEntityIterator buildings(CGdEntity::CATEGORY_BUILDING);
    while (CGdEntity* entity = buildings.Next()) {
        auto* building = dynamic_cast<CGdBuilding*>(entity);
        if (!building || building->CheckLocators()) continue;
        AddReportRow(*m_pLocatorList, building->GetRecord().GetEditorName(), building->GetID());
        any = true;
    }
    m_pLocatorList->setVisible(any);
}

bool CMainWindow::OnUpdateBlocking() {
    CEdStatusMask::GetInstance().Start("Updating blocking information...", 2);
    const bool clear = CheckBlockedEntities(true);
    CheckLocators();
    return clear;
}

void CMainWindow::OnExportMinimap() {
    std::string proposal;
    if (m_MapPath.empty()) {
        proposal = MapFolder() + "unnamed_minimap.png";
    } else {
        const size_t suffix = m_MapPath.rfind(".map");
        proposal = (suffix == std::string::npos ? std::string() : m_MapPath.substr(0, suffix)) + "_minimap.png";
    }
    const QString answer = AskPictureName(
        this,
        [&] {
            CFileDialogGuard guard;
            return CEdPrompt::GetSaveFileName(this, QStringLiteral("Enter filename"), EdPathText(proposal),
                                              QStringLiteral("PNG Image (*.png)"), QStringLiteral("Export minimap..."));
        },
        false);
    if (answer.isEmpty()) return;
    UpdateMinimap();
    CLogTypeBase* logType = RoadsView().GetLogType();
    if (!logType) return;
    const CLogMinimap& minimap = logType->GetMapInfo().GetMinimap();
    QImage image(int(minimap.GetWidth()), int(minimap.GetHeight()), QImage::Format_ARGB32);
    for (uint32_t y = 0; y < minimap.GetHeight(); ++y)
        std::copy_n(minimap.GetTexels().data() + size_t(y) * minimap.GetWidth(), minimap.GetWidth(),
                    reinterpret_cast<uint32_t*>(image.scanLine(int(y))));
    // A picture that cannot be written is said, not thrown: nothing of the map is at stake.
    if (!image.save(answer, "PNG"))
        CEdPrompt::Warning(this, QStringLiteral("Error"), QStringLiteral("Could not write ") + answer);
}

void CMainWindow::OnCameraTopDownView() {
    const CGdWorld* world = World();
    CEdCameraManager* cameras = RoadsView().GetCameraManager();
    if (!world || !cameras) return;
    const float extentX = world->GetWorldSizeXMeter();
    const float extentZ = world->GetWorldSizeYMeter();
    cameras->SetTopDownView({extentX * 0.5f, 0.0f, extentZ * 0.5f}, std::max(extentX, extentZ));
    const std::string base = m_MapPath.empty() ? std::string("newmap") : m_MapPath;
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    std::string file;
    for (int n = 0;; ++n) {
        file = base + "_" + std::to_string(n) + ".png";
        if (!files.FileExists(file)) break;
    }
    // A shot that cannot be written is said; it must not end the editor with the user's map.
    try {
        cameras->TakeTopDownScreenshot(RoadsView().GetVisMain(), file);
    } catch (const std::exception& e) {
        CEdPrompt::Warning(this, QStringLiteral("Error"), EdText(e.what()));
    }
}

void CMainWindow::OnExportHeightmap() {
    // Without "/" the whole path is the name (npos + 1 is 0).
    std::string name = m_MapPath.substr(m_MapPath.rfind('/') + 1);
    name = name.substr(0, name.rfind(".map"));
    if (name.empty()) name = "newmap";
    const QString answer = AskPictureName(
        this,
        [&] {
            CFileDialogGuard guard;
            return CEdPrompt::GetSaveFileName(this, QString(), EdPathText(name + "_heightmap_export.png"),
                                              QStringLiteral("PNG Image (*.png)"),
                                              QStringLiteral("Export heightmap to..."));
        },
        true);
    if (answer.isEmpty()) return;
    if (!m_pHeightMapExport) m_pHeightMapExport = new CEdHeightMapExport(this);
    m_pHeightMapExport->SetFileName(EdPathBytes(answer));
    m_pHeightMapExport->show();
    m_pHeightMapExport->Export();
}

void CMainWindow::OnLoadHeightMap() {
    const IEdViewSettings::Options options = ViewSettings().GetDisplayOptions();
    // Qt has no preview hook for its file dialog: the loader sits beside the view of a non-native one and
    // follows the file under the cursor.
    QFileDialog dialog(this, QString(), EdPathText(MapFolder()),
                       QStringLiteral("Heightmap Images (*.bmp *.tga *.jpg *.png *.dds)"));
    // Goes before the dialog that holds it.
    auto loader = std::make_unique<CEdHeightMapLoader>();
    dialog.setObjectName(QStringLiteral("Choose Heightmap"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(loader.get(), 0, grid->columnCount(), grid->rowCount(), 1);
    CEdHeightMapLoader* preview = loader.get();
    connect(&dialog, &QFileDialog::currentChanged, preview,
            [preview](const QString& path) { preview->previewUrl(QUrl::fromLocalFile(path)); });
    int result = 0;
    {
        CFileDialogGuard guard;
        result = CEdPrompt::Exec(dialog);
    }
    const QStringList chosen = dialog.selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty()) return;
    const std::string path = EdExistingPathBytes(chosen.front());
    if (!CFsFileSystem::GetInstance().FileExists(path)) {
        CEdPrompt::Information(this, QStringLiteral("Error"), QStringLiteral("File not found!"));
        return;
    }
    loader->ApplyHeightMap(path);
    loader.reset();
    ViewSettings().SetDisplayOptions(options);
}
