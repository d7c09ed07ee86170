/*
 * Places buildings with the left button and previews the chosen one under the cursor. Settings
 * arrive in pieces from different panels and are merged into m_Value, which the preview, the
 * placement check and Place all read. Place runs through its refusals before it creates anything,
 * then equips the building, levels the ground, applies the angles and records the undo step.
 */
#include "EdMouseToolBuilding.h"

#include <QMouseEvent>
#include <QString>

#include "EdGameWidget.h"
#include "EdPlacement.h"
#include "EdUndoRedoAccess.h"
#include "GdAspectInitialWorkerSpawn.h"
#include "GdAspectPlayerKit.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "ResMain.h"

namespace {

// The same typeId can be looked up in either of two tables, so it identifies a building only
// together with isRts.
const CResBase& BuildingRecord(uint32_t typeId, int32_t isRts) {
    CResMain& database = CResMain::GetInstance();
    if (isRts) return database.BuildingGetRTS(typeId);
    return database.BuildingGetNPC(typeId);
}

}  // namespace

void CEdMouseToolBuilding::SetValue(const SToolValue& value) {
    CEdMouseToolEntity::SetValue(value);
    // Each sender fills only its own fields: 1 brings the rotation settings, 0 the palette choice.
    // The rest of m_Value is kept, so a change in one panel does not wipe what the other sent.
    if (value.sender == 1) {
        EdPlacement::TakeRotation(m_Value, value);
        m_Value.ctrlToggles = value.ctrlToggles;
    } else if (value.sender == 0) {
        EdPlacement::TakePalette(m_Value, value);
        m_Value.team = value.team;
        m_Value.unitSpawn = value.unitSpawn;
        m_Heading = value.angle;
    }
    // A typeId of 0 means no building is chosen; Place refuses it as well.
    if (m_Value.typeId != 0) LoadPreview(BuildingRecord(m_Value.typeId, m_Value.isRts), false);
}

void CEdMouseToolBuilding::Update() {
    CEdMouseToolEntity::Update();
    m_Free.Update(m_Value.ctrlToggles != 0);
}

void CEdMouseToolBuilding::MousePress(QMouseEvent* event) {
    CEdMouseToolEntity::MousePress(event);
    if (event->button() == Qt::LeftButton) {
        Place();
    } else if (CEdGameWidget* view = CEdGameWidget::GetInstance()) {
        view->SetAviaticMapOutdated(true);
    }
}

void CEdMouseToolBuilding::Draw() {
    // Takes the same arguments as the check in Place, so the preview and the click are judged by
    // the same rules.
    CheckPlacement(m_Free.IsOn(), m_X, m_Z, m_Value.category, m_Value.typeId, m_Value.isRts);
    DrawPreview(m_X, m_Z, 0.0f, m_PreviewMaterial, true);
}

void CEdMouseToolBuilding::Place() {
    if (m_Value.typeId == 0) return;
    // An empty result ends the placement; team 0 is still a value and passes, because the optional
    // is tested and not the number.
    const std::optional<uint8_t> team = EdPlacement::LookUpTeam(EdUndoRedoAccess::LogType(m_LogType), m_Value.team);
    if (!team) return;
    if (TagExists(m_Value.tag)) {
        EdPlacement::ShowError(QStringLiteral("Tag already exists!"));
        return;
    }
    if (m_Value.randomAngle) m_Heading = EdPlacement::RandomHeading();
    if (!CheckPlacement(m_Free.IsOn(), m_X, m_Z, m_Value.category, m_Value.typeId, m_Value.isRts)) {
        ShowRefusal();
        return;
    }
    const bool rts = m_Value.isRts != 0;
    // Tested before CreateBuilding, so a refusal leaves no half-equipped building in the world.
    // NPC buildings skip this, as they get no kit.
    if (rts && m_Value.playerKit == EdPlacement::kNoKit) {
        EdPlacement::ShowError(QStringLiteral("RTS Building needs a PlayerKit!"));
        if (m_Value.randomAngle) m_Heading = 0.0f;
        return;
    }
    CGdBuilding* building = CreateBuilding(CMatVector3(m_X, 0.0f, m_Z), m_Heading, uint16_t(m_Value.typeId), !rts,
                                           m_Value.level, 0, true, *team);
    if (rts) new CGdAspectPlayerKit(*building, m_Value.playerKit);
    EdPlacement::AttachTag(*building, m_Value.tag);
    if (building->IsTypeInList()) {
        // The cast gives null for a building without this aspect, and the worker amount is then
        // ignored.
        if (auto* spawn = dynamic_cast<CGdAspectInitialWorkerSpawn*>(
                building->GetAspect(CGdAspect::TYPE_INITIAL_WORKER_SPAWN)))
            spawn->SetWorkerAmount(m_Value.unitSpawn);
    }
    building->SetFlag(4);
    // Levelled and bare of grass as a load leaves it: the first save already holds what a load gives.
    CGdBuildingFootprint::LevelGroundForModel(building->GetModelList(), building->GetWorldPosition(), m_Heading, rts);
    EdPlacement::ApplyAngles(*building, m_Pitch, m_Heading, m_Roll);
    // Comes after the kit, tag, workers and angles, so the undo step is made from the finished
    // building.
    EdPlacement::PushPlaced(*building, "Undo place building");
    // The random heading served this one building; the next click draws its own.
    if (m_Value.randomAngle) m_Heading = 0.0f;
    if (CEdGameWidget* view = CEdGameWidget::GetInstance()) view->SetAviaticMapOutdated(true);
}
