#pragma once

#include <cstdint>
#include <initializer_list>

#include "GdBuilding.h"
#include "GdEntity.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdTarget.h"
#include "GdTeamManager.h"
#include "MatVector3.h"

// Small shared tests of the combat aspect's target search and rating.
namespace GdCombatRules {

inline bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values)
        if (v == value) return true;
    return false;
}

inline CGdFigure* AsFigure(CGdEntity* entity) {
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? dynamic_cast<CGdFigure*>(entity)
                                                                          : nullptr;
}
inline const CGdFigure* AsFigure(const CGdEntity* entity) { return AsFigure(const_cast<CGdEntity*>(entity)); }
inline CGdBuilding* AsBuilding(CGdEntity* entity) {
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_BUILDING ? dynamic_cast<CGdBuilding*>(entity)
                                                                            : nullptr;
}
inline const CGdBuilding* AsBuilding(const CGdEntity* entity) { return AsBuilding(const_cast<CGdEntity*>(entity)); }

// Figure Flags bit 0x1: the figure flies.
inline bool Flies(const CGdEntity* entity) {
    const CGdFigure* figure = AsFigure(entity);
    return figure && (figure->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
}
// A shadow creature: ability 101 and the figure's shadow flag.
inline bool IsShadowCreature(const CGdEntity* entity) {
    const CGdFigure* figure = AsFigure(entity);
    return figure && figure->HasAbility(101) && (figure->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE) != 0;
}
// A dead figure that lies as a corpse.
inline bool IsDeadFigure(const CGdEntity* entity) {
    const CGdFigure* figure = AsFigure(entity);
    return figure && figure->IsCorpse();
}
inline uint32_t TaskOf(const CGdEntity* entity) {
    const CGdFigure* figure = AsFigure(entity);
    return figure ? figure->GetTask() : 0;
}
inline uint16_t LevelOf(const CGdEntity* entity) {
    if (const CGdFigure* figure = AsFigure(entity)) return figure->GetLevel();
    if (const CGdBuilding* building = AsBuilding(entity)) return building->GetLevel();
    return 0;
}

// The relation of `entity`'s team towards `owner`'s team, the byte taken as signed.
inline int8_t RelationTowards(const CGdEntity& entity, const CGdEntity& owner) {
    return CGdIdAdministration::GetInstance().GetTeamManager().GetRelation(entity.GetTeam(), owner.GetTeam());
}

inline bool HasAnySpellLink(const CGdEntity& entity, std::initializer_list<uint32_t> types) {
    for (uint32_t type : types)
        if (entity.HasSpellLink(type)) return true;
    return false;
}
inline float SquaredGroundDistance(const CMatVector3& a, const CMatVector3& b) {
    const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
    return float(dx * dx + dz * dz);
}

// Two targets name the same thing: the same entity, or for world targets the same position.
inline bool SameTarget(const CGdTarget& a, const CGdTarget& b) {
    if (a.Ref.Category != b.Ref.Category) return false;
    if (a.Ref.Category == CGdEntity::CATEGORY_WORLD) return a.X == b.X && a.Y == b.Y;
    return a.Ref.SubCategory == b.Ref.SubCategory && a.Ref.ID == b.Ref.ID;
}

// Fight (4) or Hold (8).
inline bool InFightState(uint32_t state) { return (state & (4u | 8u)) != 0; }

inline bool IsUnderAmok(const CGdEntity& entity) { return HasAnySpellLink(entity, {49, 243, 320}); }

// Raise and resurrect spells.
inline bool IsRaiseSpell(uint32_t spell) {
    return IsOneOf(spell, {106, 107, 108, 109, 125, 197, 200, 202, 267, 326, 339, 392, 393, 424});
}

}  // namespace GdCombatRules
