/*
 * Builds the editor's main window around one game view and wires the tool panels and dialogs to
 * it. The constructor sets up the shared services, the paks and the view first, then CreateDocks
 * makes the panels and connects them to the view, its session data, the signal hub and each other;
 * settings are read and the timer started after that. Map changes reach the panels through the
 * view's signals. The destructor deletes most panels while the view still exists, then releases
 * the view and closes the paks.
 */
#include "MainWindow.h"

#include <QActionGroup>

#include "DockWindow.h"
#include "EdAutoTexturerMask.h"
#include "EdClanAiConfigMask.h"
#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "EdBrushSettings.h"
#include "EdEntityListWidget.h"
#include "EdEntityMask.h"
#include "EdEntityPropertyWidget.h"
#include "EdHeightToolSettings.h"
#include "EdGotoForm.h"
#include "EdGrassParameterWidget.h"
#include "EdGrassSettings.h"
#include "EdLevelConfigMask.h"
#include "EdListView.h"
#include "EdMassChangeLevelMask.h"
#include "EdProductHub.h"
#include "EdResourceDisplay.h"
#include "EdRotationSettingsWidget.h"
#include "EdSequenceEdit.h"
#include "EdSetAnimationMask.h"
#include "EdSetEffectMask.h"
#include "ViewConfig.h"
#include "EdScrollSpeedWidget.h"
#include "EdSmoothSettings.h"
#include "EdStatusBarQt.h"
#include "EdTextureSettings.h"
#include "EdImpostorMask.h"
#include "EdImpostorScreenshotMask.h"
#include "EdPlayerKitMask.h"
#include "EdTsTeamSetupMask.h"
#include "EdValidateMapMask.h"
#include "EdWeatherMixer.h"
#include "EdWeatherTool.h"
#include "FsFileSystem.h"
#include "GdIdAdministration.h"
#include "NewMapMask.h"
#include "SignalHandler.h"
#include "TextureSelectionMask.h"

namespace {

// Caption and object name (the panel's own class name, which saved layouts know it by) of each dock.
struct SDockRow {
    const char* caption;
    const char* panelClass;
};
// The rows must stand in the order of the kDock constants, because CreateDocks uses one index for
// both the row and the panel type. A missing row still compiles, since the array size is fixed,
// and leaves null strings in the last entry.
constexpr SDockRow kDockRows[CMainWindow::kDockCount] = {
    {"Texture Settings", "CEdTextureSettings"},
    {"Brush settings", "CEdBrushSettings"},
    {"Height Settings", "CEdHeightToolSettings"},
    {"Smoothing Settings", "CEdSmoothSettings"},
    {"Grass Settings", "CEdGrassSettings"},
    {"Auto Texturer", "CEdAutoTexturerMask"},
    {"Scroll Speed", "CEdScrollSpeedWidget"},
    {"Properties", "CEdEntityPropertyWidget"},
    {"Select Tool Settings", "CEdRotationSettingsWidget"},
    {"Entities", "CEdEntityListWidget"},
    {"Configure View Settings", "CViewConfig"},
    {"Cutscene Tool", "CEdSequenceEdit"},
    {"Goto Coordinates", "CEdGotoForm"},
    {"Set Animation", "CEdSetAnimationMask"},
    {"Set Effect", "CEdSetEffectMask"},
    {"Entity Placement", "CEdEntityMask"},
    {"Weather Tool", "CEdWeatherTool"},
    {"Weather Mixer", "CEdWeatherMixer"},
    {"Grass Parameters", "CEdGrassParameterWidget"},
};

// The editor state of the id administration: entities are created as the editor places them.
constexpr uint32_t kIdStateEditor = 8;

}  // namespace

// The order matters: the view has to exist before CreateDocks, which fetches it through
// GetInstance and connects to its signals, and the panels have to exist before the final steps
// that read settings and set the starting state.
CMainWindow::CMainWindow() : CMainWindowBase(nullptr, nullptr, Qt::Window) {
    // The timer is a member, so it is destroyed before the QObject base deletes its children and
    // takes itself off that list; it is not deleted twice.
    m_MainTimer.setParent(this);
    CEdEntitySelection::GetInstance();
    CEdProductHub::GetInstance();

    // Makes sure the user's game folder and its "Diag" folder exist; the path itself is not needed here.
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    files.GetHomeDirectory("Korvath2");
    // Paired with ClosePaks at the end of the destructor.
    files.RegisterPaks("base/pak/kv2_base");

    CEdGameWidget* view = CEdGameWidget::NewInstance(256, 256, this);
    // The view now holds a pointer to this window, which the destructor takes back with
    // RemoveKeyListener.
    view->AddKeyListener(this);
    // The window keeps no pointer to this object. It writes to statusBar(), which has to outlive
    // it.
    view->SetStatusBar(new CEdStatusBarQt(statusBar()));

    // Shadows and fog on, ultra-high quality off.
    IEdViewSettings& viewSettings = view->GetSessionData().GetSettings();
    IEdViewSettings::Options options = viewSettings.GetDisplayOptions();
    // Sets bits 0 to 2, clears bit 3 and leaves the rest as they were: 0x18 becomes 0x17.
    options[0] = (options[0] | 0x7u) & ~0x8u;
    viewSettings.SetDisplayOptions(options);

    // The main window owns its central widget from here on, yet the destructor releases the view
    // explicitly so that it goes before the paks are closed.
    setCentralWidget(view);

    // An action group is exclusive by default, so checking one checkable tool action unchecks the
    // one before it. A new mouse tool has to join this list to take part.
    m_ToolGroup = new QActionGroup(this);
    for (QAction* action :
         {m_pMouseToolsSelect, m_pMouseToolsUnit, m_pMouseToolsObject, m_pMouseToolsBuilding,
          m_pMouseToolsWater, m_pMouseToolsMisc, m_pMouseToolsHeightModifier, m_pMouseToolsSmooth,
          m_pMouseToolsTexture, m_pMouseToolsBlockBits, m_pMouseToolsBlockBitsWater, m_pMouseToolsArea,
          m_pMouseToolsGrass, m_pMouseToolsCutsceneEdit, m_pMouseToolsWaterfall})
        m_ToolGroup->addAction(action);
    // A group of its own, so choosing a camera leaves the chosen mouse tool alone.
    m_CameraGroup = new QActionGroup(this);
    for (QAction* action : {m_pActionCameraFree, m_pActionCameraIso, m_pActionCameraDebug})
        m_CameraGroup->addAction(action);

    CreateDocks();

    // Makes a one-column list as a child of this window. DeleteDocks does not touch these lists;
    // Qt deletes them with the window's other children.
    auto report = [this](const char* caption, const char* column) {
        auto* list = new CEdListView(this);
        list->setWindowTitle(QString::fromLatin1(caption));
        list->AddColumn(QString::fromLatin1(column));
        return list;
    };
    m_pBlockedList = report("Entities in Blocked Areas", "Entity");
    m_pLocatorList = report("Buildings with locator errors", "Building");

    connect(view, &CEdGameWidget::SigMouseToolChanged, this, &CMainWindow::OnMouseToolChanged);
    connect(view, &CVisWidget::SigMapReports, this, &CMainWindow::OnMapReports);
    // Both lists lead to the same slot, so a click in either one selects the entity by its id.
    for (CEdListView* list : {m_pBlockedList, m_pLocatorList})
        connect(list, qOverload<unsigned int>(&CEdListView::Sig_Clicked), this,
                &CMainWindow::OnEntitySelected);
    connect(&m_MainTimer, &QTimer::timeout, this, &CMainWindow::OnTimer);
    connect(m_pActionRedo, &QAction::triggered, this, &CMainWindow::OnActionRedo);

    // Gives every entry a defined value before ReadSettings runs.
    m_RecentActions.fill(nullptr);
    ReadSettings();
    CGdIdAdministration::GetInstance().SetState(kIdStateEditor);
    // Ticks arrive through the event loop, so starting the timer here does not call OnTimer at
    // once.
    m_MainTimer.start(kTimerInterval);
    OnCameraChosen();
    // No map name yet, and the same 256 by 256 the view was created with.
    SetEditorCaption(std::string(), 256, 256);
    MarkMapUnchanged();
    // The keyboard starts in the view, not in the first field of some dock: the view's keys (F1 and the other
    // debug keys among them) work from the first key on, and the first click into the view paints.
    view->setFocus(Qt::OtherFocusReason);
}

// Takes the window apart while its parts can still reach each other: panels first, then the view,
// then the paks. Children that DeleteDocks leaves alone are destroyed by the base class after this
// body, when the view and the paks are already gone, so their destructors must not rely on either.
CMainWindow::~CMainWindow() {
    CEdProductHub::Release();
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    // The view may already be gone, hence the null checks; if it lives, it must not keep calling a
    // window that is being destroyed.
    if (view) view->RemoveKeyListener(this);
    DeleteDocks();
    m_MainTimer.stop();
    if (view) CEdGameWidget::ReleaseInstance();
    CFsFileSystem::GetInstance().ClosePaks();
}

// Makes every dock and dialog, then connects them. All connections stand after the last
// construction loop because they need both ends to exist; m_pEntityMask, for one, is only made in
// the second dock loop.
void CMainWindow::CreateDocks() {
    auto makeDock = [this](int i) {
        const SDockRow& row = kDockRows[i];
        CDockWindowBase* dock = nullptr;
        if (i == kDockScrollSpeed) {
            // The concrete dock type is known only in this branch, so the typed panel pointer is
            // fetched here; m_Docks keeps just the base class. Panels without a member of their
            // own are reached later by a cast from m_Docks.
            auto* typed = new CDockWindow<CEdScrollSpeedWidget>(this, row.caption, row.panelClass);
            m_pScrollSpeed = typed->GetPanel();
            dock = typed;
        } else if (i == kDockEntityPlacement) {
            auto* typed = new CDockWindow<CEdEntityMask>(this, row.caption, row.panelClass);
            m_pEntityMask = typed->GetPanel();
            dock = typed;
        } else if (i == kDockProperties) {
            dock = new CDockWindow<CEdEntityPropertyWidget>(this, row.caption, row.panelClass);
        } else if (i == kDockGotoCoordinates) {
            auto* typed = new CDockWindow<CEdGotoForm>(this, row.caption, row.panelClass);
            m_pGotoForm = typed->GetPanel();
            dock = typed;
        } else if (i == kDockBrushSettings) {
            auto* typed = new CDockWindow<CEdBrushSettings>(this, row.caption, row.panelClass);
            m_pBrushSettings = typed->GetPanel();
            dock = typed;
        } else if (i == kDockHeightSettings) {
            dock = new CDockWindow<CEdHeightToolSettings>(this, row.caption, row.panelClass);
        } else if (i == kDockSmoothingSettings) {
            dock = new CDockWindow<CEdSmoothSettings>(this, row.caption, row.panelClass);
        } else if (i == kDockCutsceneTool) {
            auto* typed = new CDockWindow<CEdSequenceEdit>(this, row.caption, row.panelClass);
            m_pSequenceEdit = typed->GetPanel();
            dock = typed;
        } else if (i == kDockTextureSettings) {
            dock = new CDockWindow<CEdTextureSettings>(this, row.caption, row.panelClass);
        } else if (i == kDockViewSettings) {
            auto* typed = new CDockWindow<CViewConfig>(this, row.caption, row.panelClass);
            m_pViewConfig = typed->GetPanel();
            dock = typed;
        } else if (i == kDockSelectToolSettings) {
            dock = new CDockWindow<CEdRotationSettingsWidget>(this, row.caption, row.panelClass);
        } else if (i == kDockWeatherTool) {
            dock = new CDockWindow<CEdWeatherTool>(this, row.caption, row.panelClass);
        } else if (i == kDockWeatherMixer) {
            dock = new CDockWindow<CEdWeatherMixer>(this, row.caption, row.panelClass);
        } else if (i == kDockAutoTexturer) {
            dock = new CDockWindow<CEdAutoTexturerMask>(this, row.caption, row.panelClass);
        } else if (i == kDockGrassSettings) {
            dock = new CDockWindow<CEdGrassSettings>(this, row.caption, row.panelClass);
        } else if (i == kDockGrassParameters) {
            dock = new CDockWindow<CEdGrassParameterWidget>(this, row.caption, row.panelClass);
        } else if (i == kDockEntities) {
            dock = new CDockWindow<CEdEntityListWidget>(this, row.caption, row.panelClass);
        } else if (i == kDockSetAnimation) {
            dock = new CDockWindow<CEdSetAnimationMask>(this, row.caption, row.panelClass);
        } else {  // kDockSetEffect: every dock has its own panel
            // Any index without a branch above ends here, so a new dock constant needs its own
            // branch or it becomes a second effect panel.
            dock = new CDockWindow<CEdSetEffectMask>(this, row.caption, row.panelClass);
        }
        // The two wide, low panels lie under the view; the others stand beside it.
        const bool low = i == kDockProperties || i == kDockCutsceneTool;
        addDockWidget(low ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea, dock);
        // Docks start hidden; ShowDock opens them on demand.
        dock->hide();
        m_Docks[i] = dock;
    };
    // Unlike makeDock, this has no final else: an index without a branch builds nothing and its
    // pointer stays as it was.
    auto makeDialog = [this](int i) {
        if (i == kDialogValidateMap) {
            m_pValidateMapMask = new CEdValidateMapMask(this);
        } else if (i == kDialogTextureSet) {
            m_pTextureSelectionMask = new CTextureSelectionMask(this);
            m_pTextureSelectionMask->ReloadFromMap();
        } else if (i == kDialogPlayerKits) {
            m_pPlayerKitMask = new CEdPlayerKitMask(this);
        } else if (i == kDialogTeamSetup) {
            m_pTeamSetupMask = new CEdTsTeamSetupMask(this);
        } else if (i == kDialogClanAiConfig) {
            // Uses the team setup dialog, which therefore has to come earlier in the dialog order.
            m_pClanAiConfigMask = new CEdClanAiConfigMask(this, m_pTeamSetupMask->GetTeamSetupAccess());
        } else if (i == kDialogImpostor) {
            m_pImpostorMask = new CEdImpostorMask(this);
        } else if (i == kDialogImpostorScreenshot) {
            m_pImpostorScreenshotMask = new CEdImpostorScreenshotMask(this);
            // Made along with the screenshot dialog; it has no index of its own, so GetDialog
            // cannot return it.
            m_pResourceDisplay = new CEdResourceDisplay(this);
        } else if (i == kDialogLevelConfig) {
            m_pLevelConfigMask = new CEdLevelConfigMask(this);
        } else if (i == kDialogMassChangeLevel) {
            m_pMassChangeLevelMask = new CEdMassChangeLevelMask(this);
        }
    };
    // Counted by the caption table, this pass makes rows 0 to 14 and the later one rows 15 to 18,
    // so each of the 19 docks is made once. The two ranges must keep meeting without gap or
    // overlap when a constant is added.
    for (int i = 0; i <= kDockSetEffect; ++i) makeDock(i);
    // The dialogs built so far come between; the others join here with their panels.
    m_pNewMapMask = new CNewMapMask(this);
    for (int i = 0; i <= kDialogClanAiConfig; ++i) makeDialog(i);
    for (int i = kDockEntityPlacement; i < kDockCount; ++i) makeDock(i);
    for (int i = kDialogLevelConfig; i < kDialogCount; ++i) makeDialog(i);

    // Whether the current map may go was asked before the dialog showed (OnOpenNewMapDialog).
    connect(m_pNewMapMask, &CNewMapMask::SigCreateMap, this, &CMainWindow::OnCreateMap);
    CEdEntityPropertyWidget* properties = GetPropertyWidget();
    auto* selectSettings =
        static_cast<CDockWindow<CEdRotationSettingsWidget>*>(m_Docks[kDockSelectToolSettings])->GetPanel();
    CEdGameWidget* view = CEdGameWidget::GetInstance();
    CEdSessionData* session = &view->GetSessionData();
    // Both panels connect to the same session data, so they share one snap-to-grid setting, which
    // the window follows too through Sig_SnapToGridChanged.
    m_pEntityMask->ConnectSnapToGrid(*session);
    selectSettings->ConnectSnapToGrid(*session);
    CEdGameDataListener::ConnectSource(m_pPlayerKitMask, m_pEntityMask);
    CEdGameDataListener::ConnectSource(m_pTeamSetupMask, m_pEntityMask);
    CEdGameDataListener::ConnectSource(m_pTeamSetupMask, properties);
    connect(session, &CEdSessionData::Sig_SnapToGridChanged, this, &CMainWindow::OnSnapToGridChanged);
    // SigMapChanged is overloaded; this picks the form without arguments once for all the
    // connections below.
    const auto mapChanged = qOverload<>(&CVisWidget::SigMapChanged);
    auto* weatherMixer = static_cast<CDockWindow<CEdWeatherMixer>*>(m_Docks[kDockWeatherMixer])->GetPanel();
    // Qt calls directly connected slots in the order of connection, so the order of these lines is
    // also the order in which the panels hear of a new map.
    connect(view, mapChanged, weatherMixer, &CEdWeatherMixerBase::OnMapChanged);
    // The cutscene panel and the validation dialog hear of a map change twice: when it is
    // requested and again once it has happened.
    connect(view, &CVisWidget::SigRequestMapChange, m_pSequenceEdit, &CEdSequenceEdit::OnRequestMapChange);
    connect(view, mapChanged, m_pSequenceEdit, &CEdSequenceEdit::OnMapChanged);
    auto* grassParameters =
        static_cast<CDockWindow<CEdGrassParameterWidget>*>(m_Docks[kDockGrassParameters])->GetPanel();
    connect(view, mapChanged, grassParameters, &CEdGrassParameterWidget::OnMapChanged);
    // The page's slot is the form's protected one.
    connect(view, SIGNAL(SigMapChanged()), properties, SLOT(OnMapChanged()));
    CEdGameDataListener::ConnectSource(m_pEntityMask, properties);
    connect(view, mapChanged, m_pGotoForm, &CEdGotoForm::OnMapChanged);
    // The rows of the old map name entities that are gone.
    connect(view, mapChanged, GetEntityList(), &CEdEntityListWidget::OnRefresh);
    connect(view, mapChanged, m_pEntityMask, &CEdEntityMask::OnMapChanged);
    connect(view, mapChanged, m_pViewConfig, &CViewConfig::OnMapChanged);
    connect(view, &CVisWidget::SigRequestMapChange, m_pValidateMapMask, &CEdValidateMapMask::OnRequestMapChange);
    connect(view, mapChanged, m_pValidateMapMask, &CEdValidateMapMask::OnMapChanged);
    CSignalHandler& hub = CSignalHandler::GetInstance();
    // Qt drops these connections by itself when the window is destroyed, so the destructor does
    // not undo them.
    connect(&hub, &CSignalHandler::SigEntityDoubleClicked, this, &CMainWindow::OnEntityDoubleClicked);
    connect(&hub, &CSignalHandler::SigUndoRedoChanged, this, &CMainWindow::OnUndoRedoChanged);
    connect(&hub, &CSignalHandler::SigSecureZonesChanged, this, &CMainWindow::OnSecureZonesChanged);
    connect(&hub, &CSignalHandler::SigRenderFilterChanged, this, &CMainWindow::OnRenderFilterChanged);
    selectSettings->ConnectMouseToolChange(*view);
    // A new backdrop pair is listed at once in both backdrop dialogs.
    connect(view, &CEdGameWidget::SigNewImpostor, m_pImpostorMask, &CEdImpostorMask::OnUpdate);
    connect(view, &CEdGameWidget::SigNewImpostor, m_pImpostorScreenshotMask, &CEdImpostorScreenshotMask::FillNames);
}

// Deletes panels and dialogs in a fixed order and nulls each pointer, so later calls to ShowDock
// or GetDialog find null instead of a dead object. A second run would do nothing, as deleting null
// has no effect.
void CMainWindow::DeleteDocks() {
    // The order of teardown; the weather docks, "Grass Parameters" and the clan AI dialog go with the
    // window's children.
    auto dock = [this](EDock which) {
        // These members point at panels inside the docks. They are cleared before the delete, so
        // code that runs during it sees null and not a half-destroyed panel. A new typed panel
        // member needs a line here.
        if (which == kDockScrollSpeed) m_pScrollSpeed = nullptr;
        if (which == kDockBrushSettings) m_pBrushSettings = nullptr;
        if (which == kDockGotoCoordinates) m_pGotoForm = nullptr;
        if (which == kDockEntityPlacement) m_pEntityMask = nullptr;
        if (which == kDockCutsceneTool) m_pSequenceEdit = nullptr;
        if (which == kDockViewSettings) m_pViewConfig = nullptr;
        delete m_Docks[which];
        m_Docks[which] = nullptr;
    };
    dock(kDockTextureSettings);
    dock(kDockBrushSettings);
    dock(kDockEntityPlacement);
    // Deleting a child takes it off its parent's list, so Qt does not delete it again with the
    // window.
    delete m_pNewMapMask;
    m_pNewMapMask = nullptr;
    dock(kDockHeightSettings);
    dock(kDockSmoothingSettings);
    delete m_pTextureSelectionMask;
    m_pTextureSelectionMask = nullptr;
    delete m_pPlayerKitMask;
    m_pPlayerKitMask = nullptr;
    delete m_pTeamSetupMask;
    m_pTeamSetupMask = nullptr;
    // The range loop deletes in the order written, just like the single calls around it.
    for (EDock which : {kDockAutoTexturer, kDockScrollSpeed, kDockProperties, kDockSelectToolSettings, kDockEntities,
                        kDockCutsceneTool, kDockViewSettings, kDockGrassSettings})
        dock(which);
    delete m_pLevelConfigMask;
    m_pLevelConfigMask = nullptr;
    delete m_pImpostorMask;
    m_pImpostorMask = nullptr;
    delete m_pImpostorScreenshotMask;
    m_pImpostorScreenshotMask = nullptr;
    dock(kDockGotoCoordinates);
    dock(kDockSetAnimation);
    dock(kDockSetEffect);
    delete m_pValidateMapMask;
    m_pValidateMapMask = nullptr;
    delete m_pResourceDisplay;
    m_pResourceDisplay = nullptr;
    delete m_pMassChangeLevelMask;
    m_pMassChangeLevelMask = nullptr;
}

// Null before CreateDocks has filled the slot and after DeleteDocks, so callers have to check. The
// cast is unchecked and relies on makeDock putting this panel type at kDockProperties.
CEdEntityPropertyWidget* CMainWindow::GetPropertyWidget() const {
    CDockWindowBase* dock = m_Docks[kDockProperties];
    return dock ? static_cast<CEdEntityPropertyWidget*>(dock->GetPanelWidget()) : nullptr;
}

// Works like GetPropertyWidget, with the same null result and the same reliance on makeDock's
// choice of type.
CEdEntityListWidget* CMainWindow::GetEntityList() const {
    CDockWindowBase* dock = m_Docks[kDockEntities];
    return dock ? static_cast<CEdEntityListWidget*>(dock->GetPanelWidget()) : nullptr;
}

// Maps the index to the typed member. The result is null for an index that is not listed and for a
// dialog that DeleteDocks has removed; the new map dialog has no index here.
QWidget* CMainWindow::GetDialog(EDialog dialog) const {
    if (dialog == kDialogValidateMap) return m_pValidateMapMask;
    if (dialog == kDialogTextureSet) return m_pTextureSelectionMask;
    if (dialog == kDialogPlayerKits) return m_pPlayerKitMask;
    if (dialog == kDialogTeamSetup) return m_pTeamSetupMask;
    if (dialog == kDialogImpostor) return m_pImpostorMask;
    if (dialog == kDialogImpostorScreenshot) return m_pImpostorScreenshotMask;
    if (dialog == kDialogMassChangeLevel) return m_pMassChangeLevelMask;
    if (dialog == kDialogLevelConfig) return m_pLevelConfigMask;
    if (dialog == kDialogClanAiConfig) return m_pClanAiConfigMask;
    return nullptr;
}

void CMainWindow::ShowDock(EDock dock) {
    // Does nothing for a deleted dock. The index itself is not checked, so it must be below
    // kDockCount.
    if (m_Docks[dock]) m_Docks[dock]->Open();
}
