/*
 * Finds free ground for units, filters entity ids by category and decides whether a figure takes
 * commands. The two position searches differ in where their parameters come from, bare values or a
 * figure; both fill an SGdFreePositionParams and hand it to SearchFrom, which may try the point
 * itself before the rings. Entities are looked up by id at each call, and an id without an entity
 * ends in a skipped entry or a refusal.
 */
#include "GdCommands.h"

#include "GdEntity.h"
#include "GdFigure.h"
#include "GdGameServices.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "ResUnitBase.h"

namespace {
bool SearchFrom(const CMatVector2& pos, const CMatVector2& distance, const SGdFreePositionParams& params,
                CMatVector2& out, bool checkFigures, const CGdFigure* except) {
    out = CMatVector2(0.0f, 0.0f);
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    // Only a minimum of exactly 0 lets the point itself count; a distance of (2, 10) goes straight
    // to the rings.
    if (distance.x == 0.0f && paths.IsPositionFreeExcept(pos, out, params, checkFigures, except)) return true;
    return paths.FindFreePositionOnRings(pos, out, distance, params, checkFigures, except);
}
}  // namespace

bool CGdCommands::FindFreePosition(const CMatVector2& pos, const CPathSector* sector, const CMatVector2& distance,
                                   uint8_t sizeClass, float step, uint32_t layer, CMatVector2& out,
                                   bool checkFigures) {
    SGdFreePositionParams params;
    params.SizeClass = sizeClass;
    params.Radius = UnitSizeToRadius(sizeClass);
    params.Step = step > 0.0f ? step : params.Radius;
    params.Sector = sector;
    params.Layer = layer;
    return SearchFrom(pos, distance, params, out, checkFigures, nullptr);
}

bool CGdCommands::FindFreePositionForFigure(const CGdFigure& figure, float step, const CMatVector2& pos,
                                            const CMatVector2& distance, CMatVector2& out, bool checkFigures) {
    const CMatVector3& at = figure.GetWorldPosition();
    SGdFreePositionParams params;
    params.SizeClass = figure.GetRadiusType();
    params.Radius = figure.GetCollisionRadius();
    // A step of 0 or less would give no rings or endless ones.
    params.Step = step > 0.0f ? step : UnitSizeToRadius(figure.GetRadiusType());
    // The sector comes from where the figure stands, not from pos, so a search around a distant
    // point still asks for the figure's own sector.
    params.Sector = CGdPathManager::GetInstance().GetSectorAt(CMatVector2(at.x, at.z));
    params.Layer = figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
    return SearchFrom(pos, distance, params, out, checkFigures, &figure);
}

void CGdCommands::FilterEntityIdsByCategory(const std::vector<uint32_t>& ids, std::vector<uint32_t>& out,
                                            uint32_t category) {
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    for (uint32_t id : ids) {
        const CGdEntity* entity = admin.GetEntity(id);
        if (entity && entity->GetCategory() == category) out.push_back(id);
    }
}

bool CGdCommands::IsCommandable(uint32_t figureId) {
    CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    // Without an id administration every figure is refused. A non-null entity also proves the
    // pointer for the spell lookups below.
    CGdEntity* entity = administration ? administration->GetEntity(figureId) : nullptr;
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_FIGURE || !entity->IsAlive()) return false;
    if (static_cast<const CGdFigure*>(entity)->GetTask() == CGdFigure::TASK_PET) return false;
    for (const CGdEntity::SSpellLink& link : entity->GetSpellLinks()) {
        // A link whose spell entity no longer exists does not block the figure.
        const CGdEntity* spell = administration->GetEntity(link.spellId);
        if (spell && IGdSpellEntities::Get().IsCombatOverride(*spell)) return false;
    }
    return true;
}
