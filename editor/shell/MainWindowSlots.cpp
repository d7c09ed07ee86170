// The main window's own slots, the view switches and cameras that start-up restores, and its keys.
#include <QAction>
#include <QKeyEvent>
#include <QtGlobal>

#include "BaseAssert.h"
#include "DebugMain.h"
#include "DockWindow.h"
#include "EdBrushSettings.h"
#include "EdCameraManager.h"
#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "EdRenderFilter.h"
#include "EdUndoRedoBase.h"
#include "EdUndoRedoManager.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "MainWindow.h"

namespace {

// Passes state between the window's actions and the editor's shared objects, in both directions.
// Slots that start from an action read its checked state and push it into the session, the camera
// manager or the render filter; slots that report a change set the checks, labels and enabled
// state of the actions to match. The session is reached through the game widget, which is
// dereferenced without a null test, so that widget must exist before any slot using it runs.
// ReadSettings first restores the checks and then calls the view-switch slots, because they take
// their values from the actions.
CEdGameWidget& SlotsView() {
    return *CEdGameWidget::GetInstance();
}
CEdSessionData& Session() {
    return SlotsView().GetSessionData();
}

}  // namespace

// Maps the tool to the action that stands for it and checks that one. Nothing here unchecks the
// action of the previous tool.
void CMainWindow::OnMouseToolChanged(CEdMouseTool::EMouseTool tool) {
    QAction* action = nullptr;
    switch (tool) {
        case CEdMouseTool::eSelect:
            action = m_pMouseToolsSelect;
            break;
        // Both height tools share one action, so changing from one to the other leaves the same
        // action checked.
        case CEdMouseTool::eHeightAdditive:
        case CEdMouseTool::eHeightFixed:
            action = m_pMouseToolsHeightModifier;
            break;
        case CEdMouseTool::eSmooth:
            action = m_pMouseToolsSmooth;
            break;
        case CEdMouseTool::eTexture:
            action = m_pMouseToolsTexture;
            break;
        case CEdMouseTool::eUnit:
            action = m_pMouseToolsUnit;
            break;
        case CEdMouseTool::eObject:
            action = m_pMouseToolsObject;
            break;
        case CEdMouseTool::eBuilding:
            action = m_pMouseToolsBuilding;
            break;
        case CEdMouseTool::eBlockBit:
            action = m_pMouseToolsBlockBits;
            break;
        case CEdMouseTool::eBlockBitWater:
            action = m_pMouseToolsBlockBitsWater;
            break;
        case CEdMouseTool::eWater:
            action = m_pMouseToolsWater;
            break;
        case CEdMouseTool::eMisc:
            action = m_pMouseToolsMisc;
            break;
        case CEdMouseTool::eSplineEdit:
            action = m_pMouseToolsCutsceneEdit;
            break;
        case CEdMouseTool::eGrass:
            action = m_pMouseToolsGrass;
            break;
        case CEdMouseTool::eWaterfall:
            action = m_pMouseToolsWaterfall;
            break;
        default:
            break;  // the area selection has no action of its own here
    }
    // Still null for a tool without a case above; the checks then stay as they were.
    if (action) action->setChecked(true);
}

// Moves the view to the entity and makes it the sole selection.
void CMainWindow::OnEntitySelected(unsigned int id) {
    // The cast gives null for an unknown id as well as for an entity that has no position, so the
    // return below leaves both the view and the current selection untouched.
    auto* entity = dynamic_cast<CGdEntityPositioned*>(CGdIdAdministration::GetInstance().GetEntity(id));
    if (!entity) return;
    SlotsView().GoTo(entity->GetWorldPosition(), 0.0f);
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    // Cleared before the add, otherwise the entity would join whatever was selected earlier.
    selection.Clear();
    selection.Add(*entity);
}

// The rate is set again on each call, so a restored window gets kFrameRate back at the next call
// without any handling of the restore itself.
void CMainWindow::OnTimer() {
    // A minimised window draws nothing.
    SlotsView().SetFrameRate(isMinimized() ? 0 : kFrameRate);
}

void CMainWindow::OnSnapToGridChanged(bool on) {
    m_pSettingsSnapToGrid->setChecked(on);
}

void CMainWindow::OnEntityDoubleClicked() {
    ShowDock(kDockProperties);
}

// Brings both actions in line with the undo manager: enabled state, and a label taken from the
// entry that would be undone or redone.
void CMainWindow::OnUndoRedoChanged() {
    CEdUndoRedoManager& undo = CEdUndoRedoManager::GetInstance();
    // The entry is read only when `can` is true; otherwise the plain word is used and the pointer
    // is never touched.
    auto follow = [](QAction* action, bool can, const CEdUndoRedoBase* entry, const char* plain) {
        action->setEnabled(can);
        const QString label =
            can ? QString::fromLatin1(entry->GetLabel().data(), qsizetype(entry->GetLabel().size()))
                : QString::fromLatin1(plain);
        // The icon text is set on its own, without the "&" that the menu text carries: "Undo" here
        // becomes "&Undo" there, which makes the first letter the menu shortcut.
        action->setIconText(label);
        action->setText(QStringLiteral("&") + label);
    };
    follow(m_pActionUndo, undo.CanUndo(), undo.GetUndoEntry(), "Undo");
    follow(m_pActionRedo, undo.CanRedo(), undo.GetRedoEntry(), "Redo");
}

// Any non-zero value counts as on.
void CMainWindow::OnSecureZonesChanged(b32 on) {
    m_pSecureZones->setChecked(on != 0);
}

void CMainWindow::OnRenderFilterChanged(u32 filter) {
    // A set bit hides: its action is off. The aviatic view and the toggle keep their state.
    const std::pair<uint32_t, QAction*> options[] = {
        {CEdRenderFilter::Objects, m_pRenderFilterObjects},
        {CEdRenderFilter::Resources, m_pRenderFilterResources},
        {CEdRenderFilter::Units, m_pRenderFilterUnits},
        {CEdRenderFilter::Buildings, m_pRenderFilterBuildings},
        {CEdRenderFilter::Water, m_pRenderFilterWater},
        {CEdRenderFilter::Zones, m_pRenderFilterZones},
        {CEdRenderFilter::Blockbits, m_pRenderFilterBlockbits},
        {CEdRenderFilter::Grass, m_pRenderFilterGrass},
        {CEdRenderFilter::CameraLines, m_pRenderFilterCameraLines},
    };
    // With only the Objects and Water bits set in the filter, those two actions are unchecked and
    // the other seven are checked.
    for (const auto& [bit, action] : options) action->setChecked((filter & bit) == 0);
}

void CMainWindow::OnActionUndo() {
    CEdUndoRedoManager::GetInstance().Undo();
}

void CMainWindow::OnActionRedo() {
    CEdUndoRedoManager::GetInstance().Redo();
}

// The sense is inverted: a checked action turns the fog display off, and an unchecked one, the
// default in ReadSettings, turns it on.
void CMainWindow::OnChangeFog() {
    Session().SetFogDisplay(!m_pSettingsFog->isChecked());
}

void CMainWindow::OnChangeLOD() {
    Session().SetLodDisabled(m_pSettingsLOD->isChecked());
}

// Inverted like the fog: checked means no shadows.
void CMainWindow::OnChangeTerrainShadow() {
    Session().SetShadows(!m_pSettingsTerrainShadow->isChecked());
}

void CMainWindow::OnChangeWater() {
    Session().SetOceanVisible(m_pSettingsWater->isChecked());
}

// ReadSettings calls this only when the restored action is checked, unlike the other view
// switches, which it applies in either state.
void CMainWindow::OnShowBlocking() {
    Session().SetShowBlocking(m_pShowBlocking->isChecked());
}

void CMainWindow::OnChangeQuality() {
    Session().SetHighQuality(m_pSettingsUltraHigh->isChecked());
}

void CMainWindow::OnCameraChosenFree() {
    SlotsView().GetCameraManager()->SelectCamera(CEdCameraManager::CAMERA_FREE);
}

void CMainWindow::OnCameraChosenIso() {
    SlotsView().GetCameraManager()->SelectCamera(CEdCameraManager::CAMERA_ISO);
}

void CMainWindow::OnCameraChosenDebug() {
    SlotsView().GetCameraManager()->SelectCamera(CEdCameraManager::CAMERA_DEBUG);
}

// Checks the action of the camera in use and does not change the camera itself.
void CMainWindow::OnCameraChosen() {
    const CEdCameraManager* cameras = SlotsView().GetCameraManager();
    if (!cameras) return;
    switch (cameras->GetCurrentKind()) {
        case CEdCameraManager::CAMERA_FREE:
            m_pActionCameraFree->setChecked(true);
            break;
        case CEdCameraManager::CAMERA_ISO:
            m_pActionCameraIso->setChecked(true);
            break;
        case CEdCameraManager::CAMERA_DEBUG:
            m_pActionCameraDebug->setChecked(true);
            break;
        // The track camera is an expected kind without an action here, so it leaves the checks
        // alone instead of reaching the assertion below.
        case CEdCameraManager::CAMERA_TRACK:
            break;
        default:
            AssertFailedMsg("mainwindow", 0, "CMainWindow::OnCameraChosen",
                            "CMainWindow::OnCameraChosen(): got incompatible camera type");
            break;
    }
}

// A render-filter option: on shows its kind, off hides it.
static void FollowFilterOption(uint32_t bit, const QAction* option) {
    // The filter stores what is hidden, hence the negation: unchecking Grass calls
    // SetFilter(Grass, true), and OnRenderFilterChanged reads that set bit back as an unchecked
    // action.
    CEdRenderFilter::GetInstance().SetFilter(bit, !option->isChecked());
}

void CMainWindow::OnRenderFilterOptionSetObjects() {
    FollowFilterOption(CEdRenderFilter::Objects, m_pRenderFilterObjects);
}
void CMainWindow::OnRenderFilterOptionSetResources() {
    FollowFilterOption(CEdRenderFilter::Resources, m_pRenderFilterResources);
}
void CMainWindow::OnRenderFilterOptionSetUnits() {
    FollowFilterOption(CEdRenderFilter::Units, m_pRenderFilterUnits);
}
void CMainWindow::OnRenderFilterOptionSetBuildings() {
    FollowFilterOption(CEdRenderFilter::Buildings, m_pRenderFilterBuildings);
}
void CMainWindow::OnRenderFilterOptionSetWater() {
    FollowFilterOption(CEdRenderFilter::Water, m_pRenderFilterWater);
}
void CMainWindow::OnRenderFilterOptionSetZones() {
    FollowFilterOption(CEdRenderFilter::Zones, m_pRenderFilterZones);
}
void CMainWindow::OnRenderFilterOptionSetBlockbits() {
    FollowFilterOption(CEdRenderFilter::Blockbits, m_pRenderFilterBlockbits);
}
void CMainWindow::OnRenderFilterOptionSetGrass() {
    FollowFilterOption(CEdRenderFilter::Grass, m_pRenderFilterGrass);
}
void CMainWindow::OnRenderFilterOptionSetCameraLines() {
    FollowFilterOption(CEdRenderFilter::CameraLines, m_pRenderFilterCameraLines);
}
// This option runs one way, from action to filter: its bit is missing from the table in
// OnRenderFilterChanged.
void CMainWindow::OnRenderFilterOptionSetAviaticHeightmap() {
    FollowFilterOption(CEdRenderFilter::AviaticHeightmap, m_pRenderFilterAviaticHeightmap);
}

void CMainWindow::OnRenderFilterToggle() {
    CEdRenderFilter::GetInstance().Toggle();
}

// Acts on the key code alone, without looking at modifiers. The event is neither accepted nor
// ignored here, so its accepted flag stays as it came in.
void CMainWindow::OnKeyEvent(QKeyEvent* event) {
    // May be null, so each key that uses the overlay tests it first and otherwise does nothing.
    CDebugMain* overlay = GetDebugOverlay();
    switch (event->key()) {
        case Qt::Key_Space:
            ShowDock(kDockCutsceneTool);
            break;
        case Qt::Key_Comma:
        case Qt::Key_Period:
            // Needs both the settings panel and a current brush; if either is missing, the two
            // keys have no effect.
            if (m_pBrushSettings && SlotsView().GetBrush()) {
                if (event->key() == Qt::Key_Period)
                    m_pBrushSettings->IncreaseSize();
                else
                    m_pBrushSettings->DecreaseSize();
            }
            break;
        case Qt::Key_N:
            // Refreshes the camera actions from the current camera; no camera is selected by this
            // key.
            OnCameraChosen();
            break;
        case Qt::Key_Backspace:
            CEdEntitySelection::GetInstance().DeleteSelected();
            break;
        case Qt::Key_F1:
            // Goes through the session and not the overlay pointer, so this key works when there
            // is no overlay yet.
            Session().ToggleDebugOverlay();
            break;
        case Qt::Key_F2:
            if (overlay) overlay->NextPage();
            break;
        case Qt::Key_F3:
            if (overlay) overlay->PreviousPage();
            break;
        // Both keep the value index; overlays with values per page step them.
        case Qt::Key_F4:
            if (overlay) overlay->NextValue();
            break;
        case Qt::Key_F5:
            if (overlay) overlay->PreviousValue();
            break;
        case Qt::Key_F11:
            if (overlay) overlay->CycleColour();
            break;
        default:
            break;
    }
}
