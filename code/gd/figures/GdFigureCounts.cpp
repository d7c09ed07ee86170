/*
 * Keeps a player's worker count, warrior slots, titan switch and special-unit count in step with
 * its figures. AddFigureToPlayerCounts books a figure and RemoveFigureFromPlayerCounts takes the
 * same amounts off again, so the figure's task, unit and uncounted flag must be the same at both
 * calls. They choose the player differently: adding goes by the owner, while removing lets a
 * taking-over spell override it.
 */
#include "GdFigureCounts.h"

#include "GdFigure.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdPlayerBase.h"
#include "GdPlayerRules.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {
constexpr uint32_t kSpecialUnit = 193;

bool IsCountedKind(const CGdFigure& figure) {
    return figure.GetUnitID().GetKind() == RES_UNIT_RTS && (figure.GetFigureFlags() & CGdFigure::FLAG_UNCOUNTED) == 0;
}

uint8_t WarriorSlots(const CGdFigure& figure) {
    return CResMain::GetInstance().UnitGetRTS(figure.GetUnitID().GetNumber()).GetSlotWeight();
}

// The source player of the figure's first live spell link of that type; `player` when there is none.
uint32_t TakenOverBy(const CGdFigure& figure, uint32_t spellType, uint32_t player) {
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (const auto& link : figure.GetSpellLinks()) {
        if (link.spellType != spellType) continue;
        // A link whose spell entity is gone is passed over, and the search goes on to the next
        // link of that type.
        if (const CGdEntity* spell = administration.GetEntity(link.spellId)) {
            return IGdSpellEntities::Get().GetSourcePlayer(*spell);
        }
    }
    return player;
}
}  // namespace

void AddFigureToPlayerCounts(const CGdFigure& figure) {
    if (figure.GetConverted() != 0 || figure.GetOwnerID() == 0 || !IsCountedKind(figure)) return;
    auto* player = dynamic_cast<CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(figure.GetOwnerID()));
    if (!player) return;
    if (figure.GetTask() == CGdFigure::TASK_WORKER) {
        player->AddWorkerCount(1);
        return;
    }
    player->AddWarriorCount(WarriorSlots(figure));
    const uint32_t unit = figure.GetUnitID().GetNumber();
    if (IsProductionSpecialUnitType(figure.GetUnitID())) player->SetTitanActive(1);
    if (unit == kSpecialUnit) player->AddSpecialUnitCount(1);
}

void RemoveFigureFromPlayerCounts(const CGdFigure& figure) {
    if (figure.GetConverted() != 0) return;
    uint32_t playerId = figure.GetOwnerID();
    playerId = TakenOverBy(figure, 168, playerId);
    // The first result is the fallback of the second: with owner 5 and a type 168 spell from
    // player 7 the result is 7, and a type 319 spell from player 9 makes it 9.
    playerId = TakenOverBy(figure, 319, playerId);
    // Tested after the spells, so a figure without an owner still counts for the player a spell
    // names.
    if (playerId == 0 || !IsCountedKind(figure)) return;
    auto* player = dynamic_cast<CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(playerId));
    if (!player) return;
    if (figure.GetTask() == CGdFigure::TASK_WORKER) {
        player->DecWorkerCount(1);
        return;
    }
    player->DecWarriorCount(WarriorSlots(figure));
    const uint32_t unit = figure.GetUnitID().GetNumber();
    if (IsProductionSpecialUnitType(figure.GetUnitID())) player->SetTitanActive(0);
    if (unit == kSpecialUnit) player->DecSpecialUnitCount(1);
}
