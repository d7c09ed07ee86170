#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <array>
#include <vector>

class QAction;
class QMenu;
class QToolBar;

// The form of the editor's main window: caption and icon, the menu bar with its eight menus (item ids 2 to
// 9), the four tool bars, the status bar and every command as an action. Each action but Redo triggers a
// virtual slot whose default only warns "CMainWindowBase::<slot>(): Not implemented yet"; the main window
// overrides them. One table (GetActionTable) holds every action's name, texts, shortcut, kind, icon and slot;
// the window is built from it. Every action is also added to the window itself so its shortcut fires even
// when the action sits in no menu. Tool bars carry their label as object name, for saveState. GUI thread
// only.
class CMainWindowBase : public QMainWindow {
    Q_OBJECT
public:
    // The icons; the window icon is 32 × 32, the action icons 24 × 24 except the four rotation resets and the
    // waterfall (32 × 32).
    // clang-format off
    enum EIcon {
        kIconWindow,
        kIconNewMap, kIconLoadMap, kIconSaveMap, kIconSaveMapAs, kIconUndo, kIconRedo, kIconCutsceneEdit,
        kIconSelect, kIconObject, kIconUnit, kIconBuilding, kIconWater, kIconMisc, kIconWaterfall,
        kIconHeightModifier, kIconSmooth, kIconTexture, kIconGrass, kIconBlockBits, kIconBlockBitsWater,
        kIconArea, kIconFilterObjects, kIconFilterUnits, kIconFilterResources, kIconFilterBuildings,
        kIconFilterWater, kIconFilterZones, kIconFilterGrass, kIconFilterBlockbits, kIconFilterCameraLines,
        kIconFilterToggle, kIconResetRotationX, kIconResetRotationY, kIconResetRotationZ, kIconResetRotationAll,
        kIconRotateRandom, kIconSecureZones,
        kIconCount,
        kNoIcon = -1
    };
    // clang-format on
    enum EKind : unsigned { kPlain = 0, kToggle = 1, kOn = 2, kDisabled = 4 };

    using Handler = void (CMainWindowBase::*)();
    struct SActionEntry {
        const char* name;  // object name, also the member's name
        QAction* CMainWindowBase::*member;
        const char* text;      // tool-bar text and tip
        const char* menuText;  // with the mnemonic; null: the menu shows the text
        const char* shortcut;  // null: none
        const char* toolTip;   // null: the text without mnemonic
        unsigned kind;         // EKind bits
        int icon;              // EIcon or kNoIcon
        const char* slot;      // the slot's name; null for Redo, which the main window connects itself
        Handler handler;       // null for Redo
    };
    // Every action in creation order.
    static const std::vector<SActionEntry>& GetActionTable();

    // Named "MainWindow" when `name` is null.
    explicit CMainWindowBase(QWidget* parent = nullptr, const char* name = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMainWindowBase() override;

    // The menu inserted with `id` (2 File … 9 View); null for any other id.
    QMenu* GetMenu(int id) const;
    const QPixmap& GetIcon(int icon) const { return m_Icons[icon]; }

    // Draws one icon (the pixels are the editor's own).
    static QPixmap MakeIcon(int icon);
    static int IconSize(int icon);

public slots:
    virtual void OnImpostor();
    virtual void OnBackdropScreenshot();

protected slots:
    virtual void languageChange();
    virtual void OnLoadMap();
    virtual void OnToggleWireFrame();
    virtual void OnSaveMap();
    virtual void OnSaveMapAs();
    virtual void OnEditTextureSet();
    virtual void OnOpenNewMapDialog();
    virtual void OnEditBrushSettings();
    virtual void OnEditHeightSettings();
    virtual void OnActivateSelectTool();
    virtual void OnActivateTextureTool();
    virtual void OnActivateSmoothTool();
    virtual void OnActivateUnitTool();
    virtual void OnActivateHeightModifierTool();
    virtual void OnActivateObjectTool();
    virtual void OnActivateBuildingTool();
    virtual void OnEditSmoothSettings();
    virtual void OnEditTextureSettings();
    virtual void OnEditPlayerKits();
    virtual void OnEditTeamSetup();
    virtual void OnActivateBlockBitsTool();
    virtual void OnEditEntityMask();
    virtual void OnChangeLOD();
    virtual void OnChangeQuality();
    virtual void OnChangeFog();
    virtual void OnRunAutoTexturer();
    virtual void OnLoadHeightMap();
    virtual void OnActivateAreaSelectionTool();
    virtual void OnChangeTerrainShadow();
    virtual void OnActionUndo();
    virtual void OnExportMinimap();
    virtual void OnEditScrollSpeed();
    virtual void OnEditEntityProperties();
    virtual void OnRecalcAviatic();
    virtual void OnEditRotationType();
    virtual void OnToolEntityList();
    virtual void OnChangeWater();
    virtual void OnShowBlocking();
    virtual void OnEditClanConfig();
    virtual void OnActivateWaterTool();
    virtual void OnActivateMiscTool();
    virtual void OnShowViewConfig();
    virtual bool OnUpdateBlocking();
    virtual void OnWeatherTool();
    virtual void OnWeatherMixer();
    virtual void OnActivateGrassTool();
    virtual void OnEditGrassSettings();
    virtual void OnCutsceneTool();
    virtual void OnGrassTool();
    virtual void OnChangeSnapToGrid();
    virtual void OnShowLocators();
    virtual void OnActivateCutsceneEditTool();
    virtual void OnCameraChosenFree();
    virtual void OnCameraChosenIso();
    virtual void OnCameraChosenDebug();
    virtual void OnActivateBlockBitsWaterTool();
    virtual void OnCameraTopDownView();
    virtual void OnEditLevelConfig();
    virtual void OnToolsGotoCoordinates();
    virtual void OnExportHeightmap();
    virtual void OnResetRotationX();
    virtual void OnResetRotationY();
    virtual void OnResetRotationZ();
    virtual void OnResetRotationAll();
    virtual void OnActivateWaterfallTool();
    virtual void OnValidateMap();
    virtual void OnCalculateResources();
    virtual void OnRotateRandom();
    virtual void OnSecureZones();
    virtual void OnSetAnimTool();
    virtual void OnSetEffectTool();
    virtual void OnMassChangeLevel();
    virtual void OnCopyPos();
    virtual void OnRenderFilterOptionSetAviaticHeightmap();
    virtual void OnRenderFilterOptionSetBlockbits();
    virtual void OnRenderFilterOptionSetBuildings();
    virtual void OnRenderFilterOptionSetCameraLines();
    virtual void OnRenderFilterOptionSetGrass();
    virtual void OnRenderFilterOptionSetObjects();
    virtual void OnRenderFilterOptionSetResources();
    virtual void OnRenderFilterOptionSetUnits();
    virtual void OnRenderFilterOptionSetWater();
    virtual void OnRenderFilterOptionSetZones();
    virtual void OnRenderFilterToggle();

protected:
    // File
    QAction* menuNew_MapAction = nullptr;
    QAction* menuLoad_mapAction = nullptr;
    QAction* menuSave_mapAction = nullptr;
    QAction* menuSave_map_asAction = nullptr;
    QAction* menuLoad_HeightmapAction = nullptr;
    QAction* m_pActionExportHeightmap = nullptr;
    QAction* m_pActionExportMinimap = nullptr;
    QAction* menuQuitAction = nullptr;
    // Edit
    QAction* m_pActionUndo = nullptr;
    QAction* m_pActionRedo = nullptr;
    QAction* m_pSettingsSnapToGrid = nullptr;
    // World
    QAction* m_pEditLevelConfig = nullptr;
    QAction* m_pEditTeamSetup = nullptr;
    QAction* m_pEditPlayerKits = nullptr;
    QAction* m_pEditClanAiConfig = nullptr;
    QAction* m_pActionImpostor = nullptr;
    QAction* m_pWorldWeatherToolAction = nullptr;
    QAction* m_pToolsWeatherMixer = nullptr;
    QAction* m_pToolsGotoCoordinates = nullptr;
    QAction* m_pToolsCutscene = nullptr;
    QAction* m_pMouseToolsCutsceneEdit = nullptr;
    // Settings
    QAction* m_pEditRotationType = nullptr;
    QAction* m_pSettingHeight = nullptr;
    QAction* m_pSettingsSmooth = nullptr;
    QAction* m_pSettingsBrush = nullptr;
    QAction* m_pToolsTextureSet = nullptr;
    QAction* m_pSettingsTextures = nullptr;
    QAction* m_pToolsGrass = nullptr;
    QAction* m_pSettingsGrass = nullptr;
    // Entity
    QAction* m_pMouseToolsSelect = nullptr;
    QAction* m_pToolsEntityList = nullptr;
    QAction* m_pEditEntityProperties = nullptr;
    QAction* m_pActionMassLevelTool = nullptr;
    QAction* m_pMouseToolsObject = nullptr;
    QAction* m_pMouseToolsUnit = nullptr;
    QAction* m_pMouseToolsBuilding = nullptr;
    QAction* m_pMouseToolsWater = nullptr;
    QAction* m_pMouseToolsMisc = nullptr;
    QAction* m_pMouseToolsWaterfall = nullptr;
    QAction* m_pActionAnimTool = nullptr;
    QAction* m_pActionEffectTool = nullptr;
    // Terrain
    QAction* m_pMouseToolsHeightModifier = nullptr;
    QAction* m_pMouseToolsSmooth = nullptr;
    QAction* m_pMouseToolsTexture = nullptr;
    QAction* m_pMouseToolsGrass = nullptr;
    QAction* m_pMouseToolsBlockBits = nullptr;
    QAction* m_pMouseToolsBlockBitsWater = nullptr;
    QAction* m_pMouseToolsArea = nullptr;
    QAction* m_pToolsAutoTexturer = nullptr;
    // Tools
    QAction* m_pFileRecalcAviatic = nullptr;
    QAction* m_pToolsUpdateBlocking = nullptr;
    QAction* m_pActionValidateMap = nullptr;
    QAction* m_pActionCalculateResources = nullptr;
    QAction* m_pActionTopDownView = nullptr;
    QAction* m_pBackdropAction = nullptr;
    // View
    QAction* m_pShowViewConfig = nullptr;
    QAction* m_pEditScrollSpeed = nullptr;
    QAction* m_pSettingsFog = nullptr;
    QAction* m_pSettingsLOD = nullptr;
    QAction* m_pSettingsTerrainShadow = nullptr;
    QAction* m_pSettingsWater = nullptr;
    QAction* m_pShowBlocking = nullptr;
    QAction* m_pShowLocators = nullptr;
    QAction* m_pSettingsUltraHigh = nullptr;
    QAction* m_pSettingsWireFrame = nullptr;
    QAction* m_pActionCameraFree = nullptr;
    QAction* m_pActionCameraIso = nullptr;
    QAction* m_pActionCameraDebug = nullptr;
    // Tool bars only
    QAction* m_pRenderFilterObjects = nullptr;
    QAction* m_pRenderFilterUnits = nullptr;
    QAction* m_pRenderFilterResources = nullptr;
    QAction* m_pRenderFilterBuildings = nullptr;
    QAction* m_pRenderFilterWater = nullptr;
    QAction* m_pRenderFilterZones = nullptr;
    QAction* m_pRenderFilterGrass = nullptr;
    QAction* m_pRenderFilterBlockbits = nullptr;
    QAction* m_pRenderFilterAviaticHeightmap = nullptr;
    QAction* m_pRenderFilterCameraLines = nullptr;
    QAction* m_pRenderFilterToggle = nullptr;
    QAction* m_pActionResetEntityRotationX = nullptr;
    QAction* m_pActionResetEntityRotationY = nullptr;
    QAction* m_pActionResetEntityRotationZ = nullptr;
    QAction* m_pActionResetEntityRotationAll = nullptr;
    QAction* m_pActionRotateRandom = nullptr;
    QAction* m_pSecureZones = nullptr;
    // Shortcut only
    QAction* m_pSettingsEntity = nullptr;
    QAction* m_pActionCopyPos = nullptr;

    QMenu* m_pMenuFile = nullptr;
    QMenu* m_pMenuEdit = nullptr;
    QMenu* m_pMenuWorld = nullptr;
    QMenu* m_pMenuSettings = nullptr;
    QMenu* m_pMenuEntity = nullptr;
    QMenu* m_pMenuTerrain = nullptr;
    QMenu* m_pMenuTools = nullptr;
    QMenu* m_pMenuView = nullptr;

    QToolBar* m_pToolBarMapOptions = nullptr;
    QToolBar* m_pToolBarRenderFilter = nullptr;
    QToolBar* m_pToolBarMouseTools = nullptr;
    QToolBar* m_pToolBarResetEntity = nullptr;

    // A letter command (a shortcut without Control or Alt) fires wherever the keyboard is in the window or its
    // floating docks but in a text field: no other widget may keep the key for itself (an item view's keyboard
    // search, say) by overriding the shortcut.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateToolBars();
    void CreateMenus();
    void ConnectActions();
    // The actions in order; a null entry is a separator.
    void AddItems(QWidget* target, const std::vector<QAction * CMainWindowBase::*>& items);
    // Table handlers for the two entries whose target is not a plain void slot.
    void RunUpdateBlocking();
    void CloseWindow();

    std::array<QPixmap, kIconCount> m_Icons;
};
