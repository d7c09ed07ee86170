/*
 * Holds the steps the placement tools have in common: copying the fields of a settings record,
 * finding a team, drawing a heading and finishing a new entity. A tool attaches the tag and
 * applies the angles first, then records and announces the entity through PushPlaced, or through
 * AddPlaced when it fills an entry of its own.
 */
#include "EdPlacement.h"

#include <QString>
#include <memory>

#include "EdGameWidget.h"
#include "EdPrompt.h"
#include "EdUndoRedoEntity.h"
#include "EdUndoRedoManager.h"
#include "GdAspectNPCTag.h"
#include "GdEntityPositioned.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"
#include "ResRand.h"
#include "SignalHandler.h"

namespace EdPlacement {

void TakeRotation(CEdMouseTool::SToolValue& own, const CEdMouseTool::SToolValue& from) {
    own.stepMode = from.stepMode;
    own.snapToGrid = from.snapToGrid;
    own.rotationStep = from.rotationStep;
}

// Snapping is also copied by TakeRotation, so the record that arrived last decides it. The team is
// not copied here; the unit tool takes it itself.
void TakePalette(CEdMouseTool::SToolValue& own, const CEdMouseTool::SToolValue& from) {
    own.randomAngle = from.randomAngle;
    own.isRts = from.isRts;
    own.category = from.category;
    own.typeId = from.typeId;
    own.angle = from.angle;
    own.tag = from.tag;
    own.playerKit = from.playerKit;
    own.level = from.level;
    own.snapToGrid = from.snapToGrid;
}

void CFreePlacement::Update(bool toggles) {
    m_ControlBefore = m_Control;
    m_Control = KeyState(Qt::Key_Control);
    if (!toggles)
        m_Free = m_Control;
    else if (m_ControlBefore && !m_Control)
        m_Free = !m_Free;
}

void ShowError(const QString& text) { CEdPrompt::Information(nullptr, QStringLiteral("Error"), text); }

std::optional<uint8_t> FindTeamNumber(CLogTypeBase* logType, const std::string& name) {
    if (!logType) return std::nullopt;
    CLogTeamSetupList& setups = logType->GetTeamSetups();
    if (setups.GetCount() == 0) return std::nullopt;
    const CLogTeamSetup& setup = setups.GetSetup(0);
    // With duplicate names the first team in index order wins.
    for (uint32_t i = 0; i < setup.GetTeamCount(); ++i) {
        const CLogTeam& team = setup.TeamGetByIndex(i);
        if (team.name == name) return team.number;
    }
    return std::nullopt;
}

std::optional<uint8_t> LookUpTeam(CLogTypeBase* logType, const std::string& name) {
    std::optional<uint8_t> number = FindTeamNumber(logType, name);
    if (!number)
        ShowError(QStringLiteral("CLogTeamSetup::TeamGet: illegal team (Team: %1)").arg(QString::fromStdString(name)));
    return number;
}

// The mask keeps the low 15 bits: a draw of 40000 becomes 7232.
int Rand15() { return ResRand() & 0x7FFF; }

// Both ends are possible: 0 gives 0 and 32767 gives the full turn, which is the same direction.
float RandomHeading() { return float(Rand15()) / 32767.0f * 6.2831855f; }

int KeyState(int key) {
    const CEdGameWidget* view = CEdGameWidget::GetInstance();
    return view ? view->IsKeyPressed(key) : 0;
}

void AttachTag(CGdEntity& entity, const std::string& tag) {
    if (!tag.empty()) new CGdAspectNPCTag(entity, tag);
}

void ApplyAngles(CGdEntityPositioned& entity, float pitch, float heading, float roll) {
    entity.SetPitch(pitch, false);
    entity.SetAngle(heading, false);
    entity.SetRoll(roll, false);
    entity.SetPosition(entity.GetWorldPosition());
}

// Pushing the entry remains the caller's job.
void AddPlaced(CEdUndoRedoEntity& entry, CGdEntity& entity) {
    entry.AddEntity(&entity, CEdUndoRedoEntity::ePlaced);
    CSignalHandler::GetInstance().EmitEntityCreated(&entity);
}

void PushPlaced(CGdEntity& entity, const char* label) {
    auto entry = std::make_unique<CEdUndoRedoEntity>(label);
    entry->AddEntity(&entity, CEdUndoRedoEntity::ePlaced);
    // Pushed before the announcement, so the undo step exists when listeners hear of the entity;
    // the entry is moved away and must not be used afterwards.
    CEdUndoRedoManager::GetInstance().Push(std::move(entry));
    CSignalHandler::GetInstance().EmitEntityCreated(&entity);
}

}  // namespace EdPlacement
