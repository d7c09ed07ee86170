#pragma once

#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "EdMouseTool.h"
#include "EdTypes.h"
#include "MainWindowBase.h"
#include "VisWidget.h"

class CDockWindowBase;
class CEdListView;
class CNewMapMask;
class QActionGroup;
class QCloseEvent;
class QKeyEvent;

// The editor's one top-level window: the form with its menus and tool bars, the central view (the
// CEdGameWidget singleton, made here and released in the destructor), the 19 dock windows, the settings
// ("KorvathII-Editor", group "/editor"), the caption, five recent files and the 250 ms frame-rate throttle.
// Constructing it opens the file system and the archives and makes an empty 256 × 256 map; errors of that
// pass out of the constructor. Closing it writes the settings and never asks to save. GUI thread only.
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
    // menu follows ("&1 name" …).
    void AddRecentFile(const std::string& path);

    const QStringList& GetRecentFiles() const { return m_RecentFiles; }
    CDockWindowBase* GetDock(EDock dock) const { return m_Docks[dock]; }
    CNewMapMask* GetNewMapMask() const { return m_pNewMapMask; }
    CEdListView* GetBlockedAreaList() const { return m_pBlockedList; }
    CEdListView* GetLocatorList() const { return m_pLocatorList; }
    const std::string& GetMapPath() const { return m_MapPath; }

public slots:
    // A new map is the map roads' work.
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
    // Opening a recent map is the map roads' work.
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateDocks();
    void DeleteDocks();
    void ReadSettings();
    void WriteSettings();
    void ShowDock(EDock dock);
    // The six saved view switches: settings key and action.
    std::array<std::pair<const char*, QAction*>, 6> ViewFlags() const;

    uint32_t m_ChunkRevision = 0;
    std::string m_MapPath;
    QStringList m_RecentFiles;
    std::array<QAction*, kRecentCount> m_RecentActions{};
    QActionGroup* m_ToolGroup = nullptr;
    QActionGroup* m_CameraGroup = nullptr;
    std::array<CDockWindowBase*, kDockCount> m_Docks{};
    CNewMapMask* m_pNewMapMask = nullptr;
    CEdListView* m_pBlockedList = nullptr;
    CEdListView* m_pLocatorList = nullptr;
    QTimer m_MainTimer;
};
