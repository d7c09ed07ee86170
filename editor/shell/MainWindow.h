#pragma once

#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EdMapPanels.h"
#include "EdMouseTool.h"
#include "EdTypes.h"
#include "EdUndoRedoManager.h"
#include "MainWindowBase.h"
#include "VisWidget.h"

class CDockWindowBase;
class CEdEntityListWidget;
class CEdEntityMask;
class CEdEntityPropertyWidget;
class CEdGotoForm;
class CEdHeightMapExport;
class CEdListView;
class CEdMapReportList;
class CEdClanAiConfigMask;
class CEdLevelConfigMask;
class CEdMassChangeLevelMask;
class CEdResourceDisplay;
class CEdScrollSpeedWidget;
class CEdSequenceEdit;
class CViewConfig;
class CEdBrushSettings;
class CEdValidateMapMask;
class CEdPlayerKitMask;
class CEdTsTeamSetupMask;
class CEdImpostorMask;
class CEdImpostorScreenshotMask;
class CNewMapMask;
class CTextureSelectionMask;
class QActionGroup;
class QCloseEvent;
class QKeyEvent;

// The editor's one top-level window: the form with its menus and tool bars, the central view (the
// CEdGameWidget singleton, made here and released in the destructor), the 19 dock windows, the settings
// ("KorvathII-Editor", group "/editor"), the caption, five recent files and the 250 ms frame-rate throttle.
// Constructing it opens the file system and the archives and makes an empty 256 × 256 map; errors of that
// pass out of the constructor. Closing it writes the settings. Closing it, New and Open ask "Save changes to
// <name>?" (Save, Discard, Cancel) when the map changed since it was made, opened or saved, and nothing else.
// GUI thread only.
class CMainWindow : public CMainWindowBase, public CEdKeyEventListener {
    Q_OBJECT
public:
    // The dock windows in the order they are made.
    enum EDock {
        kDockTextureSettings,
        kDockBrushSettings,
        kDockHeightSettings,
        kDockSmoothingSettings,
        kDockGrassSettings,
        kDockAutoTexturer,
        kDockScrollSpeed,
        kDockProperties,
        kDockSelectToolSettings,
        kDockEntities,
        kDockViewSettings,
        kDockCutsceneTool,
        kDockGotoCoordinates,
        kDockSetAnimation,
        kDockSetEffect,
        kDockEntityPlacement,
        kDockWeatherTool,
        kDockWeatherMixer,
        kDockGrassParameters,
        kDockCount
    };
    // The map-data dialogs the commands show, in the order they are made.
    enum EDialog {
        kDialogPlayerKits,
        kDialogTextureSet,
        kDialogTeamSetup,
        kDialogClanAiConfig,
        kDialogLevelConfig,
        kDialogImpostor,
        kDialogImpostorScreenshot,
        kDialogValidateMap,
        kDialogMassChangeLevel,
        kDialogCount
    };
    static constexpr int kRecentCount = 5;
    static constexpr int kTimerInterval = 250;
    static constexpr unsigned kFrameRate = 25;
    // The settings' keys (QSettings' organisation key is ours to choose).
    static constexpr const char* kOrganisation = "Korvath";
    static constexpr const char* kApplication = "KorvathII-Editor";

    CMainWindow();
    ~CMainWindow() override;

    // The view's key releases.
    void OnKeyEvent(QKeyEvent* event) override;
    // Checks the camera action of the camera in use (none for the track camera).
    void OnCameraChosen();
    // An empty path changes nothing; otherwise the path moves to the head, the list keeps five and the File
    // menu follows ("&1 name" …). The list holds the paths as the user reads them (EdPathText).
    void AddRecentFile(const std::string& path);

    const QStringList& GetRecentFiles() const { return m_RecentFiles; }
    CDockWindowBase* GetDock(EDock dock) const { return m_Docks[dock]; }
    QWidget* GetDialog(EDialog dialog) const;
    CEdGotoForm* GetGotoForm() const { return m_pGotoForm; }
    CEdEntityMask* GetEntityMask() const { return m_pEntityMask; }
    // The "Properties" panel; null once the docks are gone.
    CEdEntityPropertyWidget* GetPropertyWidget() const;
    CEdScrollSpeedWidget* GetScrollSpeedWidget() const { return m_pScrollSpeed; }
    CEdBrushSettings* GetBrushSettings() const { return m_pBrushSettings; }
    // The "Cutscene Tool" panel; null once the docks are gone.
    CEdSequenceEdit* GetSequenceEdit() const { return m_pSequenceEdit; }
    // The "Entities" panel; null once the docks are gone.
    CEdEntityListWidget* GetEntityList() const;
    CEdResourceDisplay* GetResourceDisplay() const { return m_pResourceDisplay; }
    // Tells everyone through the hub whether the map holds any zone or AI area (the zones can be secured).
    void UpdateSecureZones();
    // A heading from the one replaceable rand (ResRand): r / 32767 × 2π, 0 to 2π both included.
    static float RandomHeading();
    CNewMapMask* GetNewMapMask() const { return m_pNewMapMask; }
    CEdListView* GetBlockedAreaList() const { return m_pBlockedList; }
    CEdListView* GetLocatorList() const { return m_pLocatorList; }
    // The map's file as the file system names it (EdPathBytes of what the user chose); empty for a new map.
    const std::string& GetMapPath() const { return m_MapPath; }

    // --- map roads (MainWindowMapRoads.cpp) ---
    // Replaces the map by the file's. A path the engine would read as another file ("\\", "*", "?"), a file
    // that is no chunk file, cannot be read or fails while its map is built shows "Load Map Error" with the file's
    // path and the reason (also logged as an ERROR) and keeps the current map with its undo list, path and
    // caption. True when the file's map is in place.
    bool LoadMap(const QString& path);
    // Writes the map to `path` (".map" appended when the path holds none) through "<path>.tmp", keeping the
    // old file as the backup; every failure is shown in a box. False when nothing replaced the file.
    bool SaveMap(std::string& path);
    // Places every water again from its copy; false (after moving the camera there and saying so) when a
    // water no longer fits. The water stays in the map either way.
    bool UpdateWater();
    // The map information's minimap from the current terrain.
    void UpdateMinimap();
    // Fills and shows the blocked-area list, or hides it; true when no entity stands in a blocked area.
    bool CheckBlockedEntities(bool applyPending);
    // Fills and shows the locator list, or hides it.
    void CheckLocators();
    // Whether the map changed since it was made, opened or saved (by the undo list's state).
    bool IsMapChanged() const;
    // With a changed map: asks "Save changes to <name>?". True to go on (nothing changed, Discard, or Save and the
    // save succeeded); false keeps everything as it was (Cancel, or a save that did not happen).
    bool MayDropMap();
    // The fourth header word of the last map file opened; saves write it + 1.
    uint32_t GetChunkRevision() const { return m_ChunkRevision; }
    // The panels the roads reach (not owned; null: the window's own panels).
    void SetMapPanels(IEdMapPanels* panels);
    // The list of critical-error reports the open map's data raised, while it loaded and in its frames since
    // ("Errors in the map", CEdMapReportList); null before the first such report.
    CEdListView* GetLoadReportList() const;
    // The height-map export dialog; null before the first export.
    CEdHeightMapExport* GetHeightMapExport() const { return m_pHeightMapExport; }

public slots:
    // Replaces the map by an empty one of width × height cells: undo list cleared, select tool, map path
    // emptied; the view switches survive.
    virtual void OnCreateMap(u32 width, u32 height);
    void OnMouseToolChanged(CEdMouseTool::EMouseTool tool);
    void SetEditorCaption();
    void SetEditorCaption(const std::string& path);
    void SetEditorCaption(const std::string& path, u32 width);
    // Shows "Warning!" "File is read only." for a path the file system cannot write.
    void SetEditorCaption(const std::string& path, u32 width, u32 height);
    // A report-list click: the camera goes to the entity, which becomes the selection. An id that names no
    // placed entity any more is skipped.
    void OnEntitySelected(unsigned int id);
    // Opens recent entry `index`; a file gone from the disk shows "Load Map Error" and keeps the map.
    virtual void OnOpenRecentFile(int index);
    void OnTimer();
    void OnSnapToGridChanged(bool on);
    void OnEntityDoubleClicked();
    void OnUndoRedoChanged();
    void OnSecureZonesChanged(b32 on);
    void OnRenderFilterChanged(u32 filter);
    void OnActionRedo();

protected slots:
    void OnChangeFog() override;
    void OnChangeLOD() override;
    void OnChangeTerrainShadow() override;
    void OnChangeWater() override;
    void OnShowBlocking() override;
    void OnChangeQuality() override;
    void OnCameraChosenFree() override;
    void OnCameraChosenIso() override;
    void OnCameraChosenDebug() override;
    void OnActionUndo() override;
    void OnRenderFilterOptionSetObjects() override;
    void OnRenderFilterOptionSetResources() override;
    void OnRenderFilterOptionSetUnits() override;
    void OnRenderFilterOptionSetBuildings() override;
    void OnRenderFilterOptionSetWater() override;
    void OnRenderFilterOptionSetZones() override;
    void OnRenderFilterOptionSetBlockbits() override;
    void OnRenderFilterOptionSetGrass() override;
    void OnRenderFilterOptionSetCameraLines() override;
    void OnRenderFilterOptionSetAviaticHeightmap() override;
    void OnRenderFilterToggle() override;
    void OnToggleWireFrame() override;
    void OnChangeSnapToGrid() override;
    void OnShowLocators() override;
    void OnSecureZones() override;

    void OnActivateSelectTool() override;
    void OnActivateHeightModifierTool() override;
    void OnActivateSmoothTool() override;
    void OnActivateTextureTool() override;
    void OnActivateUnitTool() override;
    void OnActivateObjectTool() override;
    void OnActivateBuildingTool() override;
    void OnActivateBlockBitsTool() override;
    void OnActivateBlockBitsWaterTool() override;
    void OnActivateAreaSelectionTool() override;
    void OnActivateWaterTool() override;
    void OnActivateMiscTool() override;
    void OnActivateCutsceneEditTool() override;
    void OnActivateGrassTool() override;
    void OnActivateWaterfallTool() override;

    void OnEditBrushSettings() override;
    void OnEditHeightSettings() override;
    void OnEditSmoothSettings() override;
    void OnEditTextureSettings() override;
    void OnEditEntityMask() override;
    void OnEditEntityProperties() override;
    void OnCopyPos() override;
    void OnEditRotationType() override;
    void OnToolEntityList() override;
    void OnEditScrollSpeed() override;
    void OnEditGrassSettings() override;
    void OnGrassTool() override;
    void OnCutsceneTool() override;
    void OnWeatherTool() override;
    void OnWeatherMixer() override;
    void OnRunAutoTexturer() override;
    void OnShowViewConfig() override;
    void OnToolsGotoCoordinates() override;
    void OnSetAnimTool() override;
    void OnSetEffectTool() override;
    void OnEditTextureSet() override;
    void OnEditPlayerKits() override;
    void OnEditTeamSetup() override;
    void OnEditClanConfig() override;
    void OnEditLevelConfig() override;
    void OnMassChangeLevel() override;
    void OnCalculateResources() override;
    void OnValidateMap() override;

    void OnResetRotationX() override;
    void OnResetRotationY() override;
    void OnResetRotationZ() override;
    void OnResetRotationAll() override;
    void OnRotateRandom() override;

public slots:
    void OnImpostor() override;
    void OnBackdropScreenshot() override;

    // Map roads.
    void OnOpenNewMapDialog() override;
    void OnLoadMap() override;
    void OnSaveMap() override;
    void OnSaveMapAs() override;
    void OnRecalcAviatic() override;
    bool OnUpdateBlocking() override;
    void OnExportMinimap() override;
    // Height maps: the export writes the terrain as a grey PNG; the import offers pictures with a preview
    // and the height factor beside the file view.
    void OnExportHeightmap() override;
    void OnLoadHeightMap() override;
    void OnCameraTopDownView() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateDocks();
    void DeleteDocks();
    void ReadSettings();
    void WriteSettings();
    void ShowDock(EDock dock);
    void ToggleDock(EDock dock);
    // Shift and Control count as released in the view.
    void ResetKeys();
    // The placement tools: the tool, then the "Entity Placement" dock shown and focused.
    void ActivatePlacementTool(CEdMouseTool::EMouseTool tool);
    // The tool kind the dock's settings panel stands for; `fallback` (the panel's first choice) until the
    // panel is a tool panel.
    int PanelToolKind(EDock dock, int fallback) const;
    // Resets one or all axes of the selection's rotation in one undo step (axis -1: all three).
    void ResetRotation(int axis);
    // The six saved view switches: settings key and action.
    std::array<std::pair<const char*, QAction*>, 6> ViewFlags() const;

    // AddRecentFile of an entry as the list holds it.
    void AddRecentEntry(const QString& entry);
    // A path the engine would read as another file is refused with a box; a file that does not exist calls
    // `notFound`. Then, when the map may go (MayDropMap, unless `ask` is false because the caller asked already):
    // select tool, LoadMap, then the takes of the opened map.
    void OpenMap(const QString& path, bool ask, const std::function<void()>& notFound);
    // "Load Map Error" with why the engine would read another file than `path` names; true when refused.
    bool RefuseMapPath(const QString& path);
    // Save, or Save as for a map never saved; true when the map was written.
    bool SaveCurrentMap();
    bool SaveMapWithDialog();
    // The map as it is now counts as unchanged.
    void MarkMapUnchanged();
    IEdMapPanels& MapPanels();
    CEdMapReportList& MapReportList();
    // The list starts anew with the reports of an open.
    void ShowLoadReports(const std::vector<std::string>& reports);
    // The view's SigMapReports: a frame's reports join the list.
    void OnMapReports(const std::vector<std::string>& reports);
    // "Load Map Error" with the file and the reason, in a box and as an ERROR line of the log.
    void ReportLoadError(const std::string& path, const std::string& reason);

    uint32_t m_ChunkRevision = 0;
    // The undo list's state when the map was last made, opened or saved.
    CEdUndoRedoManager::SState m_UnchangedState;
    IEdMapPanels* m_MapPanels = nullptr;
    // Hands the takes to the sequence editor while no other panels are set.
    std::unique_ptr<IEdMapPanels> m_OwnMapPanels;
    CEdMapReportList* m_pLoadReportList = nullptr;
    std::string m_MapPath;
    QStringList m_RecentFiles;
    std::array<QAction*, kRecentCount> m_RecentActions{};
    QActionGroup* m_ToolGroup = nullptr;
    QActionGroup* m_CameraGroup = nullptr;
    std::array<CDockWindowBase*, kDockCount> m_Docks{};
    CEdGotoForm* m_pGotoForm = nullptr;
    CEdEntityMask* m_pEntityMask = nullptr;
    CEdScrollSpeedWidget* m_pScrollSpeed = nullptr;
    CEdBrushSettings* m_pBrushSettings = nullptr;
    CEdSequenceEdit* m_pSequenceEdit = nullptr;
    CViewConfig* m_pViewConfig = nullptr;
    CNewMapMask* m_pNewMapMask = nullptr;
    CEdListView* m_pBlockedList = nullptr;
    CEdListView* m_pLocatorList = nullptr;
    // The map-data dialogs (GetDialog answers them by their slot).
    CEdValidateMapMask* m_pValidateMapMask = nullptr;
    CTextureSelectionMask* m_pTextureSelectionMask = nullptr;
    CEdPlayerKitMask* m_pPlayerKitMask = nullptr;
    CEdTsTeamSetupMask* m_pTeamSetupMask = nullptr;
    // Gets the team setup dialog's access; goes with the window's children.
    CEdClanAiConfigMask* m_pClanAiConfigMask = nullptr;
    // Made on the first export, shown again for every later one.
    CEdHeightMapExport* m_pHeightMapExport = nullptr;
    CEdImpostorMask* m_pImpostorMask = nullptr;
    CEdImpostorScreenshotMask* m_pImpostorScreenshotMask = nullptr;
    CEdMassChangeLevelMask* m_pMassChangeLevelMask = nullptr;
    CEdLevelConfigMask* m_pLevelConfigMask = nullptr;
    CEdResourceDisplay* m_pResourceDisplay = nullptr;
    QTimer m_MainTimer;
};
