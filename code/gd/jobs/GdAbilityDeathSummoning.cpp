/*
 * Turns the death of a figure into a ring of new ones. OnOwnerDeath passes a dying figure to
 * Summon, which reads unit and count from the database, walks the ring point by point and creates
 * a warrior at each free place found, with the owner, team and level of the dead figure. Register
 * gives the factory one creator for new abilities and one for abilities read from a stream.
 */
#include "GdAbilityDeathSummoning.h"

#include <cmath>

#include "GdAbilityFactory.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdPathManager.h"
#include "GdPathManagerService.h"
#include "PathRect.h"
#include "ResAbilityParameterTables.h"
#include "ResMain.h"
#include "ResUnitNPC.h"

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kSearchMin = 1.0f;
constexpr float kSearchMax = 10.0f;
}  // namespace

CGdAbilityDeathSummoning::CGdAbilityDeathSummoning(CGdEntity& owner, int32_t type) : CGdAbilityBase(owner, type) {}

CGdAbilityDeathSummoning::CGdAbilityDeathSummoning(CGdEntity& owner, CBaseStreamInput& in, int mode, int32_t type)
    : CGdAbilityBase(owner, type, in, mode) {}

void CGdAbilityDeathSummoning::OnOwnerDeath(CGdEntity& figure) {
    if (auto* dying = dynamic_cast<CGdFigure*>(&figure)) Summon(*dying);
}

void CGdAbilityDeathSummoning::Summon(CGdFigure& figure) {
    const CResMain& db = CResMain::GetInstance();
    CResAbilityParameter entry;
    if (!db.GetDeathSummoning(GetType(), entry)) return;
    const uint16_t unit = entry.GetLow1();
    const uint16_t count = entry.GetHigh1();
    // Leaving on a count of 0 also protects the division by count below.
    if (count == 0 || !CGdPathManager::HasInstance()) return;

    const CResUnitNPC& record = db.UnitGetNPC(unit);
    const uint8_t sizeClass = record.GetSizeClass();
    const CMatVector3 at = figure.GetWorldPosition();
    const CPathRect* rect = IGdPathManager::Get().GetPathRect(at.x, at.z);
    // Stays null when the figure stands on no path rectangle.
    const CPathSector* sector = rect ? rect->GetSector() : nullptr;
    const float radius = float(double(figure.GetCollisionRadius()) * double(kRingFactor));
    // With count 4 and a collision radius of 2 the step is a quarter turn and the ring radius 7,
    // so a body at (10, 20) gets the points (17, 20), (10, 27), (3, 20) and (10, 13).
    const float step = float(double(kTwoPi) / double(count));
    float angle = 0.0f;
    for (uint16_t i = 0; i < count; ++i) {
        const CMatVector2 candidate(float(double(at.x) + std::cos(double(angle)) * double(radius)),
                                    float(double(at.z) + std::sin(double(angle)) * double(radius)));
        // Advanced before the search, so that a point skipped by the continue below does not shift
        // the later ones.
        angle = float(double(angle) + double(step));
        CMatVector2 place;
        if (!CGdCommands::FindFreePosition(candidate, sector, CMatVector2(kSearchMin, kSearchMax), sizeClass,
                                           record.GetRadius(), 0, place, true)) {
            continue;
        }
        // The place is a ground point: its y is the world z, and the height is passed as 0.
        CGdFigure* summoned = CGdFigure::CreateAndRegister(CMatVector3(place.x, 0.0f, place.y), figure.GetOwnerID(),
                                                           record, CGdFigure::TASK_WARRIOR, figure.GetTeam(), 0);
        // The level goes in before the unit data is applied, so ApplyUnitData works on a figure
        // that already has its final level.
        summoned->SetLevel(figure.GetLevel());
        summoned->ApplyUnitData();
        summoned->NotifyFigureListeners(1, 1);
    }
}

void CGdAbilityDeathSummoning::Register(CGdAbilityFactory& factory) {
    factory.Register(
        "CGdAbilityDeathSummoning",
        [](CGdEntity& owner, uint32_t type) -> CGdAbilityBase* {
            return new CGdAbilityDeathSummoning(owner, int32_t(type));
        },
        [](CGdEntity& owner, CBaseStreamInput& in, int mode, uint32_t type,
           CGdListenerLoadSaveLoad*) -> CGdAbilityBase* {
            return new CGdAbilityDeathSummoning(owner, in, mode, int32_t(type));
        });
}
