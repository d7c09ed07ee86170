#include "GdFigureToolBox.h"

#include <set>
#include <utility>

#include "GdAspectCombat.h"
#include "GdCommands.h"
#include "GdFigure.h"
#include "GdGroupPositionSearch.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdTarget.h"
#include "GdWorld.h"
#include "MatVector2.h"

namespace {
constexpr int32_t kWalkModeCombat = 2;
constexpr int32_t kRunMode = 1;
// Group members spread over rings up to this far around each waypoint.
const CMatVector2 kFormationDistance(0.0f, 20.0f);
constexpr uint8_t kFormationSizeClass = 1;

CGdFigure* MemberOf(uint32_t id) {
    CGdIdAdministration* admin = CGdIdAdministration::GetInstancePointer();
    CGdEntity* entity = admin ? admin->GetEntity(id) : nullptr;
    return entity && entity->GetCategory() == CGdEntity::CATEGORY_FIGURE ? static_cast<CGdFigure*>(entity) : nullptr;
}

bool IsFlying(const CGdFigure& figure) {
    return (figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
}

CMatVector2 GroundOf(const CGdFigure& figure) {
    const CMatVector3& at = figure.GetWorldPosition();
    return CMatVector2(at.x, at.z);
}
}  // namespace

void CGdFigureToolBox::DoCmdGroupIdle(uint32_t player, const IdList& group) {
    const IdList members = group;
    for (uint32_t id : members) CGdCommands::DoCmdIdle(player, id);
}

void CGdFigureToolBox::DoCmdGroupHoldPosition(uint32_t /*player*/, const IdList& group) {
    const IdList members = group;
    for (uint32_t id : members) CGdCommands::DoCmdHoldPosition(id, 1);
}

void CGdFigureToolBox::DoCmdGroupAttack(const IdList& group, const CGdTarget& target, uint32_t attackMode) {
    if (target.Ref.Category == CGdEntity::CATEGORY_WORLD) return;
    CGdIdAdministration* admin = CGdIdAdministration::GetInstancePointer();
    if (!admin || !admin->GetEntityByRef(target.Ref)) return;
    CGdTarget aim = target;
    const CMatVector2 where = aim.GetPosition(true);

    const IdList members = group;
    IdList rest;
    for (uint32_t id : members) {
        CGdFigure* member = MemberOf(id);
        if (!member) continue;
        CGdAspectCombat* combat = member->GetAspectCombat();
        if (!combat) {
            rest.push_back(id);
            continue;
        }
        CGdEntity* victim = admin->GetEntityByRef(target.Ref);
        if (victim && combat->CanAttack(target) && combat->CanAttackNow(*victim, int32_t(attackMode))) {
            StopFigure(*member, 0);
            combat->CommandAttack(target, int32_t(attackMode));
        } else if (member->GetFigureFlags() & CGdFigure::FLAG_UNIT_FLAG_8) {
            // Ranged fighters close in on their own up to their reach.
            CGdCommands::DoCmdGotoPoint(id, where, kWalkModeCombat, kRunMode, 0,
                                        CMatVector2(0.0f, combat->GetAttackRange()), 1);
        } else {
            rest.push_back(id);
        }
    }
    if (!rest.empty()) DoCmdGroupGoto(rest, {where}, kWalkModeCombat, kRunMode, 0);
}

void CGdFigureToolBox::DoCmdGroupGoto(const IdList& group, const std::vector<CMatVector2>& waypoints,
                                      int32_t walkMode, int32_t runMode, uint32_t simple) {
    if (group.empty() || waypoints.empty() || !CGdPathManager::HasInstance()) return;
    CGdIdAdministration* admin = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = admin ? admin->GetWorld() : nullptr;
    if (!world) return;
    for (const CMatVector2& point : waypoints) {
        if (!world->IsInsideWorld(point)) return;
    }

    const IdList members = group;
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    std::set<const CPathSector*> sectors;
    for (uint32_t id : members) {
        const CGdFigure* member = MemberOf(id);
        if (!member) continue;
        // One fighting member sets the pace of the whole group.
        if (walkMode == 1 && member->IsCombatStateSet()) walkMode = kWalkModeCombat;
        if (IsFlying(*member)) continue;
        if (const CPathSector* sector = paths.GetSectorAt(GroundOf(*member))) sectors.insert(sector);
    }
    // Walkers on separate path islands cannot meet in one formation.
    if (sectors.size() > 1) return;
    const CPathSector* sector = sectors.empty() ? nullptr : *sectors.begin();

    std::vector<std::pair<uint32_t, std::vector<CMatVector2>>> routes;
    for (uint32_t id : members) routes.emplace_back(id, std::vector<CMatVector2>());
    for (const CMatVector2& waypoint : waypoints) {
        CGdGroupPositionSearch search(waypoint, sector, kFormationDistance, kFormationSizeClass, members, false);
        for (auto& [id, route] : routes) {
            const CGdFigure* member = MemberOf(id);
            if (!member) continue;
            const CMatVector2 point = search.Next(IsFlying(*member), member->GetRadiusType());
            if (point.x == 0.0f && point.y == 0.0f) continue;
            route.push_back(point);
        }
    }
    for (const auto& [id, route] : routes) {
        if (route.empty() || !MemberOf(id)) continue;
        CGdCommands::DoCmdGoto(id, route, walkMode, runMode, simple, CMatVector2(0.0f, 0.0f), 0);
    }
}
