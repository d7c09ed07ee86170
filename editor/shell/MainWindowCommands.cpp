// The main window's commands: tool switching, panel and dialog toggles, the remaining view switches, the
// rotation of the selection, report-list clicks and the secure-zones state.
#include <QAction>
#include <vector>

#include "DockWindow.h"
#include "EdEntitySelection.h"
#include "EdGameWidget.h"
#include "EdGotoForm.h"
#include "EdEntityPropertyWidget.h"
#include "EdMouseToolPropertyWidget.h"
#include "EdEntityListWidget.h"
#include "EdClanAiConfigMask.h"
#include "EdLevelConfigMask.h"
#include "EdMassChangeLevelMask.h"
#include "EdResourceDisplay.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "EdImpostorMask.h"
#include "EdImpostorScreenshotMask.h"
#include "EdPlayerKitMask.h"
#include "EdTsTeamSetupMask.h"
#include "EdValidateMapMask.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "MainWindow.h"

#include "ViewConfig.h"
#include "ResRand.h"
#include "SignalHandler.h"
#include "TextureSelectionMask.h"
#include "ViewConfig.h"

namespace {

// Dereferenced without a null check, so the game widget has to exist before a command that goes
// through here runs.
CEdGameWidget& View() {
    return *CEdGameWidget::GetInstance();
}

// Script groups have no place in the world to turn.
constexpr uint32_t kCategoryScriptGroup = 4;
// Atmosphere, music, no-build, defence and script zones, in the order they are looked for.
constexpr uint32_t kZoneCategories[] = {17, 18, 21, 20, 22};

}  // namespace

// The first factor is 1/32767 and the second is 2π, so a draw from 0 to 32767 becomes an angle
// from zero to a full turn in radians: 16384 gives about 0.500015, then about 3.1417. The product
// runs from left to right; folding the two constants into one could change the last bits of the
// result.
float CMainWindow::RandomHeading() {
    // Single precision throughout, as the headings stored in maps were made.
    return float(ResRand()) * 3.0518509e-5f * 6.2831855f;
}

// Qt sends a key release to the widget that has the focus. A Shift or Control held in the view
// while a panel takes the focus could otherwise stay pressed there, so the panel commands call
// this before they toggle.
void CMainWindow::ResetKeys() {
    View().ReleaseKey(Qt::Key_Shift);
    View().ReleaseKey(Qt::Key_Control);
}

void CMainWindow::ToggleDock(EDock dock) {
    CDockWindowBase* window = m_Docks[dock];
    if (!window) return;
    // isHidden() tells whether the panel itself is hidden, not whether it can be seen: a panel
    // whose parent is not visible still counts as open here and gets hidden.
    if (window->isHidden())
        window->Open();
    else
        window->hide();
}

// The null test at the end covers three cases at once: an empty dock slot, a dock without a panel
// widget and a panel of another type. Each gives the fallback.
int CMainWindow::PanelToolKind(EDock dock, int fallback) const {
    const auto* panel =
        dynamic_cast<const CEdMouseToolPropertyWidget*>(m_Docks[dock] ? m_Docks[dock]->GetPanelWidget() : nullptr);
    return panel ? int(panel->GetToolType()) : fallback;
}

void CMainWindow::ActivatePlacementTool(CEdMouseTool::EMouseTool tool) {
    // Set before the dock is looked up, so the tool becomes active even when there is no placement
    // panel.
    View().SetMouseTool(tool);
    CDockWindowBase* dock = m_Docks[kDockEntityPlacement];
    if (!dock) return;
    // Opened, not toggled: going from the unit tool to the building tool must leave the shared
    // panel open.
    dock->Open();
    if (dock->isVisible()) dock->setFocus();
}

// --- mouse tools ---

void CMainWindow::OnActivateSelectTool() {
    // OnCreateMap and OpenMap also come through here before they replace the world, so a placement
    // or brush tool is not the active one during the change.
    View().SetMouseTool(CEdMouseTool::eSelect);
}

void CMainWindow::OnActivateHeightModifierTool() {
    // The kind is read from the settings panel at the moment of activation, so the tool starts
    // with the panel's current choice; additive is used when the panel cannot be asked.
    View().SetMouseTool(PanelToolKind(kDockHeightSettings, CEdMouseTool::eHeightAdditive));
}

void CMainWindow::OnActivateSmoothTool() {
    View().SetMouseTool(CEdMouseTool::eSmooth);
}

void CMainWindow::OnActivateTextureTool() {
    View().SetMouseTool(CEdMouseTool::eTexture);
}

void CMainWindow::OnActivateUnitTool() {
    ActivatePlacementTool(CEdMouseTool::eUnit);
}

void CMainWindow::OnActivateObjectTool() {
    ActivatePlacementTool(CEdMouseTool::eObject);
}

void CMainWindow::OnActivateBuildingTool() {
    ActivatePlacementTool(CEdMouseTool::eBuilding);
}

void CMainWindow::OnActivateBlockBitsTool() {
    View().SetMouseTool(CEdMouseTool::eBlockBit);
}

void CMainWindow::OnActivateBlockBitsWaterTool() {
    View().SetMouseTool(CEdMouseTool::eBlockBitWater);
}

void CMainWindow::OnActivateAreaSelectionTool() {
    View().SetMouseTool(CEdMouseTool::eSelectArea);
}

void CMainWindow::OnActivateWaterTool() {
    ActivatePlacementTool(CEdMouseTool::eWater);
}

void CMainWindow::OnActivateMiscTool() {
    ActivatePlacementTool(CEdMouseTool::eMisc);
}

void CMainWindow::OnActivateCutsceneEditTool() {
    View().SetMouseTool(CEdMouseTool::eSplineEdit);
    // Shown after the tool is set, and not toggled, so that choosing the tool again does not close
    // its panel.
    ShowDock(kDockCutsceneTool);
}

void CMainWindow::OnActivateGrassTool() {
    View().SetMouseTool(PanelToolKind(kDockGrassSettings, CEdMouseTool::eGrass));
}

void CMainWindow::OnActivateWaterfallTool() {
    ActivatePlacementTool(CEdMouseTool::eWaterfall);
}

// --- panels and dialogs ---

void CMainWindow::OnEditBrushSettings() {
    ResetKeys();
    ToggleDock(kDockBrushSettings);
}

void CMainWindow::OnEditHeightSettings() {
    ResetKeys();
    ToggleDock(kDockHeightSettings);
}

void CMainWindow::OnEditSmoothSettings() {
    ResetKeys();
    ToggleDock(kDockSmoothingSettings);
}

void CMainWindow::OnEditTextureSettings() {
    ResetKeys();
    ToggleDock(kDockTextureSettings);
}

void CMainWindow::OnEditEntityMask() {
    ResetKeys();
    ToggleDock(kDockEntityPlacement);
}

void CMainWindow::OnEditEntityProperties() {
    ResetKeys();
    ToggleDock(kDockProperties);
}

void CMainWindow::OnCopyPos() {
    if (CEdEntityPropertyWidget* page = GetPropertyWidget()) page->OnCopyPos();
}

void CMainWindow::OnEditRotationType() {
    ResetKeys();
    ToggleDock(kDockSelectToolSettings);
}

void CMainWindow::OnToolEntityList() {
    ResetKeys();
    ToggleDock(kDockEntities);
    // Follows the toggle in both directions, so the list is rebuilt on closing as well as on
    // opening.
    if (CEdEntityListWidget* list = GetEntityList()) list->OnRefresh();
}

void CMainWindow::OnEditScrollSpeed() {
    ResetKeys();
    ToggleDock(kDockScrollSpeed);
}

void CMainWindow::OnEditGrassSettings() {
    ResetKeys();
    ToggleDock(kDockGrassSettings);
}

void CMainWindow::OnGrassTool() {
    ResetKeys();
    ToggleDock(kDockGrassParameters);
}

void CMainWindow::OnCutsceneTool() {
    ResetKeys();
    ToggleDock(kDockCutsceneTool);
}

void CMainWindow::OnWeatherTool() {
    ResetKeys();
    ToggleDock(kDockWeatherTool);
}

void CMainWindow::OnWeatherMixer() {
    ResetKeys();
    ToggleDock(kDockWeatherMixer);
}

// Only ever shows it; the keys stay as they are.
void CMainWindow::OnRunAutoTexturer() {
    ShowDock(kDockAutoTexturer);
}

void CMainWindow::OnShowViewConfig() {
    // Comes before the toggle so that the combos are already in step when the panel appears.
    if (m_pViewConfig) m_pViewConfig->SyncQualityCombos();
    ToggleDock(kDockViewSettings);
}

void CMainWindow::OnToolsGotoCoordinates() {
    // Filled before the toggle, so the form does not appear with its previous contents.
    if (m_pGotoForm) m_pGotoForm->FillDefaults();
    ToggleDock(kDockGotoCoordinates);
}

void CMainWindow::OnSetAnimTool() {
    ToggleDock(kDockSetAnimation);
}

void CMainWindow::OnSetEffectTool() {
    ToggleDock(kDockSetEffect);
}

void CMainWindow::OnEditTextureSet() {
    if (m_pTextureSelectionMask) m_pTextureSelectionMask->setVisible(m_pTextureSelectionMask->isHidden());
}

void CMainWindow::OnEditPlayerKits() {
    if (m_pPlayerKitMask) m_pPlayerKitMask->SetVisible(m_pPlayerKitMask->isHidden());
}

void CMainWindow::OnEditTeamSetup() {
    if (m_pTeamSetupMask) m_pTeamSetupMask->SetVisible(m_pTeamSetupMask->isHidden());
}

void CMainWindow::OnEditClanConfig() {
    if (m_pClanAiConfigMask) m_pClanAiConfigMask->Show(m_pClanAiConfigMask->isHidden());
}

void CMainWindow::OnEditLevelConfig() {
    if (!m_pLevelConfigMask) return;
    m_pLevelConfigMask->Popup();
    // A dialog is a window of its own: the keys reach it once it is the active one.
    m_pLevelConfigMask->activateWindow();
    m_pLevelConfigMask->setFocus();
}

void CMainWindow::OnMassChangeLevel() {
    if (m_pMassChangeLevelMask) m_pMassChangeLevelMask->show();
}

void CMainWindow::OnCalculateResources() {
    if (m_pResourceDisplay) m_pResourceDisplay->CalculateTotals();
}

void CMainWindow::OnImpostor() {
    if (m_pImpostorMask) m_pImpostorMask->ShowDialog();
}

void CMainWindow::OnBackdropScreenshot() {
    if (!m_pImpostorScreenshotMask) return;
    m_pImpostorScreenshotMask->show();
    m_pImpostorScreenshotMask->activateWindow();
    m_pImpostorScreenshotMask->setFocus();
}

void CMainWindow::OnValidateMap() {
    if (!m_pValidateMapMask) return;
    m_pValidateMapMask->Show();
    m_pValidateMapMask->activateWindow();
    m_pValidateMapMask->setFocus();
}

// --- view switches ---

void CMainWindow::OnToggleWireFrame() {
    // Steps to the next state held by the session; the switches below instead copy the state of
    // their action.
    View().GetSessionData().CycleWireframe();
}

void CMainWindow::OnChangeSnapToGrid() {
    // Qt flips a checkable action before it emits its signals, so isChecked() already gives the
    // new state.
    View().GetSessionData().SetSnapToGrid(m_pSettingsSnapToGrid->isChecked());
}

void CMainWindow::OnShowLocators() {
    View().GetSessionData().SetShowLocators(m_pShowLocators->isChecked());
}

void CMainWindow::OnSecureZones() {
    // Sends the user's choice over the same signal that UpdateSecureZones uses for what it finds
    // in the map, so the later of the two is what listeners heard last.
    CSignalHandler::GetInstance().EmitSecureZonesChanged(m_pSecureZones->isChecked() ? 1 : 0);
}

// --- the selection ---

void CMainWindow::ResetRotation(int axis) {
    CEdEntitySelection& selection = CEdEntitySelection::GetInstance();
    // One begin and end pair encloses all the axes, so a full reset is a single modification and
    // not three. A return added in between would leave it open.
    selection.BeginModify();
    // Negative stands for all three axes: OnResetRotationAll passes -1 and the loop zeroes 0, 1
    // and 2, while OnResetRotationY passes 1 and touches that axis alone.
    if (axis < 0) {
        for (int each = 0; each < 3; ++each) selection.SetRotation(each, 0.0f);
    } else {
        selection.SetRotation(axis, 0.0f);
    }
    selection.EndModify();
}

void CMainWindow::OnResetRotationX() {
    ResetRotation(0);
}

void CMainWindow::OnResetRotationY() {
    ResetRotation(1);
}

void CMainWindow::OnResetRotationZ() {
    ResetRotation(2);
}

void CMainWindow::OnResetRotationAll() {
    ResetRotation(-1);
}

void CMainWindow::OnRotateRandom() {
    auto entry = std::make_unique<CEdUndoRedoEntity>("Undo random rotate");
    std::vector<CGdID> selected;
    CEdEntitySelection::GetInstance().GetEntities(selected);
    const CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
    for (const CGdID& ref : selected) {
        CGdEntity* entity = ids.GetEntityByRef(ref);
        // The reference may resolve to no entity, so the null test has to come before the category
        // is read.
        if (!entity || entity->GetCategory() == kCategoryScriptGroup) continue;
        auto* positioned = dynamic_cast<CGdEntityPositioned*>(entity);
        if (!positioned) continue;
        // Added while the entity still has its old heading; after SetAngle that value is gone from
        // it.
        entry->AddEntity(entity, CEdUndoRedoEntity::eModified);
        // Drawn inside the loop, so each entity gets a heading of its own.
        positioned->SetAngle(RandomHeading(), false);
        // Writes back the position it has just read: the entity stays where it is, and SetPosition
        // runs with the new angle in place.
        positioned->SetPosition(positioned->GetWorldPosition());
    }
    // A single entry holds the whole selection, so one undo covers all of it. The manager takes
    // ownership and the local pointer is null afterwards.
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
}

void CMainWindow::UpdateSecureZones() {
    const CGdIdAdministration& ids = CGdIdAdministration::GetInstance();
    b32 any = 0;
    for (uint32_t category : kZoneCategories) {
        // One filled category is enough. With only category 21 in use, 17 and 18 are passed over,
        // 21 sets the flag, and 20 and 22 are not asked.
        if (!ids.IsCategoryEmpty(category)) {
            any = 1;
            break;
        }
    }
    // Sent for 0 as well: after a map with zones gives way to one without, listeners need the
    // message to drop the old state. New and load therefore call this once the new world is in
    // place.
    CSignalHandler::GetInstance().EmitSecureZonesChanged(any);
}
