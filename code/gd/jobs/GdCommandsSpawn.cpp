/*
 * Provides the shared steps for spawning units and the command that spawns several at once.
 * SpawnRecord finds the unit's data and task, and CreateFigure registers a figure on the ground;
 * the script commands use both as well.
 */
#include "GdCommands.h"
#include "GdEntity.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdPlayerKit.h"
#include "GdPlayerRules.h"
#include "MatVector3.h"
#include "ResMain.h"
#include "ResUnitNPC.h"
#include "ResUnitRTS.h"

namespace {
constexpr float kCommandSpawnDistance = 30.0f;
}  // namespace

CGdFigure* CGdCommands::CreateFigure(const CMatVector2& position, uint32_t owner, const CResUnitBase& unit,
                                     uint32_t task, uint8_t team) {
    return CGdFigure::CreateAndRegister(CMatVector3(position.x, 0.0f, position.y), owner, unit, task, team, 0);
}

// The new kit is handed to the administration, through which it can be found afterwards; the
// returned pointer is for immediate use.
CGdPlayerKit* CGdCommands::CreatePlayerKit(const std::string& name) {
    auto* kit = new CGdPlayerKit(name);
    CGdIdAdministration::GetInstance().AddEntity(kit);
    return kit;
}

// Null for an unknown unit or another kind. The task is written in any case: worker for the
// special RTS types, warrior for the rest.
const CResUnitBase* CGdCommands::SpawnRecord(const CResUnitID& unit, uint32_t& task) {
    const CResMain& db = CResMain::GetInstance();
    task = CGdFigure::TASK_WARRIOR;
    if (unit.GetKind() == RES_UNIT_RTS && db.UnitRTSExists(unit.GetNumber())) {
        if (IsSpecialUnitType(unit.GetNumber())) task = CGdFigure::TASK_WORKER;
        return &db.UnitGetRTS(unit.GetNumber());
    }
    if (unit.GetKind() == RES_UNIT_NPC && db.UnitNPCExists(unit.GetNumber())) return &db.UnitGetNPC(unit.GetNumber());
    return nullptr;
}

void CGdCommands::DoCmdSpawnUnits(const CResUnitID& unit, const CMatVector2& position, const std::string& ownerTag,
                                  const std::string& teamName, uint16_t level, uint32_t count) {
    uint32_t task = CGdFigure::TASK_WARRIOR;
    const CResUnitBase* record = CGdCommands::SpawnRecord(unit, task);
    if (!record || !CGdPathManager::HasInstance()) return;

    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    uint32_t owner = 0;
    uint8_t team = 0;
    if (!ownerTag.empty()) {
        const CGdEntity* ownerEntity = admin.GetEntityByTag(ownerTag);
        // A given owner tag decides the team and the team name is ignored. If nobody bears the
        // tag, the figures get team 255 and no owner.
        team = ownerEntity ? ownerEntity->GetTeam() : 255;
        owner = ownerEntity ? ownerEntity->GetID() : 0;
    } else {
        team = admin.GetTeamManager().FindTeam(teamName).id;
    }
    const uint32_t layer = (record->GetFlags() & 0x2) ? 1 : 0;
    for (uint32_t i = 0; i < count; ++i) {
        CMatVector2 place;
        if (!FindFreePosition(position, nullptr, CMatVector2(0.0f, kCommandSpawnDistance),
                              record->GetSizeClass(), 0.0f, layer, place, true)) {
            // A figure without a free place is skipped and not tried again, so fewer than count
            // may appear.
            continue;
        }
        CGdFigure* figure = CreateFigure(place, 0, *record, task, team);
        figure->SetLevel(level);
        figure->ApplyUnitData();
        figure->NotifyFigureListeners(1, 1);
        figure->AddFlags(CGdFigure::FLAG_UNCOUNTED);
        // Figures are created ownerless and get their owner last, when the uncounted flag is
        // already set.
        if (owner != 0) figure->SetOwner(owner, 0);
    }
}
