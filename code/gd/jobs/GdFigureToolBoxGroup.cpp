/*
 * Splits an order for a group of figures into commands for its single members. Members that pass
 * an order's own check receive it themselves, while for attack, collecting, building work and the
 * merchant and portal walks the remainder is gathered and sent to the target through
 * DoCmdGroupGoto. That method spreads walkers and flyers over separate points around each waypoint
 * before it issues the single goto commands. Lever and loot orders first ask the request checks,
 * whose answer decides between acting on the target directly, giving job chains to the living
 * members and doing nothing.
 */
#include "GdFigureToolBox.h"

#include <memory>
#include <set>
#include <utility>

#include "DbgLogger.h"
#include "GdAspectCombat.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdCommands.h"
#include "GdEntityLookup.h"
#include "GdFigure.h"
#include "GdGroupPositionSearch.h"
#include "GdGroupRequestChecks.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobsInteraction.h"
#include "GdPathManager.h"
#include "GdPlayer.h"
#include "GdPlayerBase.h"
#include "GdPlayerListener.h"
#include "GdTarget.h"
#include "GdWorld.h"
#include "MatVector2.h"

namespace {
constexpr int32_t kWalkModeCombat = 2;
constexpr int32_t kRunMode = 1;
// Group members spread over rings up to this far around each waypoint.
const CMatVector2 kFormationDistance(0.0f, 20.0f);
// Only sets how many rings a search has; the size class of the member itself is passed to Next for
// each point.
constexpr uint8_t kFormationSizeClass = 1;

bool IsGroupFigureFlying(const CGdFigure& figure) {
    return (figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
}

// Ground positions are two-dimensional: the world's x and z become x and y, and the height is
// dropped.
CMatVector2 GroupGroundOf(const CGdEntityPositioned& entity) {
    const CMatVector3& at = entity.GetWorldPosition();
    return CMatVector2(at.x, at.z);
}

const CGdEntityPositioned* PositionedOf(uint32_t id) {
    return dynamic_cast<const CGdEntityPositioned*>(GdFindEntity(id));
}

// Gives null for a missing entity, a missing aspect and an aspect of another class, so callers
// need one test only.
template <typename T>
T* GroupAspectOf(CGdEntity* entity, int32_t type) {
    return entity ? dynamic_cast<T*>(entity->GetAspect(type)) : nullptr;
}

// Members that could not take the order walk as a body to where it points.
void WalkRestTo(const CGdFigureToolBox::IdList& rest, const CGdEntityPositioned* target) {
    // A target id that names no positioned entity arrives here as null, and the members then stay
    // where they are.
    if (rest.empty() || !target) return;
    CGdFigureToolBox::DoCmdGroupGoto(rest, {GroupGroundOf(*target)}, kWalkModeCombat, kRunMode, 0);
}

// The walk-to orders that only an avatar carries out itself.
template <typename Order>
void WalkAvatarsTo(const CGdFigureToolBox::IdList& group, uint32_t target, Order order) {
    // The copy keeps the loop valid should a command change the list that `group` refers to; the
    // other group commands copy for the same reason.
    const CGdFigureToolBox::IdList members = group;
    CGdFigureToolBox::IdList rest;
    for (uint32_t id : members) {
        const CGdFigure* member = GdFindFigure(id);
        if (!member) continue;
        if (member->GetTask() == CGdFigure::TASK_AVATAR) {
            order(id, target);
        } else {
            // With no avatar in the group everyone lands here, and the order becomes a plain
            // formation walk to the target.
            rest.push_back(id);
        }
    }
    WalkRestTo(rest, PositionedOf(target));
}

// Every living member drops its standing orders and takes the chain to the target.
template <typename Chain>
void SendLivingMembers(const CGdFigureToolBox::IdList& group, uint32_t target) {
    const CGdFigureToolBox::IdList members = group;
    for (uint32_t id : members) {
        CGdFigure* member = GdFindFigure(id);
        if (!member || !member->IsAlive()) continue;
        // Stopping has to come before AddJobChain, because dropping orders afterwards could take
        // the new chain with it.
        CGdFigureToolBox::StopFigure(*member, 0);
        // Each member needs a chain of its own, as the chain is built for that figure and its
        // ownership passes to the figure's job manager.
        member->GetJobManager().AddJobChain(std::make_unique<Chain>(*member, target), 0);
    }
}

// Loot events reach the user interface of a human player only.
template <typename Event>
void NotifyHuman(CGdPlayerBase& player, Event event) {
    if (player.GetCategory() != CGdEntity::CATEGORY_PLAYER) return;
    auto* human = dynamic_cast<CGdPlayer*>(&player);
    if (human) human->GetPlayerListeners().Notify([&](CGdPlayerListener& l) { event(l, human); });
}

void OpenLootAtOnce(uint32_t playerId, uint32_t entity) {
    CGdPlayerBase* player = CGdPlayerBase::FindPlayer(playerId);
    auto* loot = GroupAspectOf<CGdAspectLoot>(GdFindEntity(entity), CGdAspect::TYPE_LOOT);
    // Any looter already set ends the call, even the same player: the loot request check lets that
    // player through, but nothing is opened or reported twice.
    if (!player || !loot || loot->GetCurrentLooter() != 0) return;
    loot->SetCurrentLooter(playerId);
    // A player has one loot window: the one open before closes. Reopening the same entity must not clear
    // the looter just set.
    const uint32_t previous = player->GetCurrentLootTarget();
    auto* before = previous != entity
                       ? GroupAspectOf<CGdAspectLoot>(GdFindEntity(previous), CGdAspect::TYPE_LOOT)
                       : nullptr;
    if (before) {
        before->SetCurrentLooter(0);
        NotifyHuman(*player, [previous](CGdPlayerListener& l, CGdPlayer* p) { l.OnLootClosed(p, previous); });
    }
    // Overwrites the id read into `previous`, so the old loot must be closed before this.
    // Listeners therefore hear of the closing first and of the opening second.
    player->SetCurrentLootTarget(entity);
    NotifyHuman(*player, [entity](CGdPlayerListener& l, CGdPlayer* p) { l.OnLootOpened(p, entity); });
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

// Sorts members three ways: those that can strike now attack, those with FLAG_UNIT_FLAG_8 approach
// singly, and the remaining ones walk in formation. Of four members with one in reach, one flagged
// and two neither, one attacks, one gets its own goto and two share the group walk.
void CGdFigureToolBox::DoCmdGroupAttack(const IdList& group, const CGdTarget& target, uint32_t attackMode) {
    if (target.Ref.Category == CGdEntity::CATEGORY_WORLD) return;
    CGdIdAdministration* admin = CGdIdAdministration::GetInstancePointer();
    if (!admin || !admin->GetEntityByRef(target.Ref)) return;
    CGdTarget aim = target;
    // Read once before anyone acts, so that the single approaches and the group walk aim at the
    // same point.
    const CMatVector2 where = aim.GetPosition(true);

    const IdList members = group;
    IdList rest;
    for (uint32_t id : members) {
        CGdFigure* member = GdFindFigure(id);
        if (!member) continue;
        CGdAspectCombat* combat = member->GetAspectCombat();
        if (!combat) {
            rest.push_back(id);
            continue;
        }
        // Looked up again for each member, since the attack of an earlier one may have changed
        // what the reference leads to. A null victim skips both attack checks and leaves the
        // member to the walking cases.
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

// Works in three passes: check the waypoints and members, collect a route per member, then issue
// the gotos. Nothing is ordered before the checks are through, so a refused order leaves the whole
// group as it was.
void CGdFigureToolBox::DoCmdGroupGoto(const IdList& group, const std::vector<CMatVector2>& waypoints,
                                      int32_t walkMode, int32_t runMode, uint32_t simple) {
    if (group.empty() || waypoints.empty() || !CGdPathManager::HasInstance()) return;
    CGdIdAdministration* admin = CGdIdAdministration::GetInstancePointer();
    const CGdWorld* world = admin ? admin->GetWorld() : nullptr;
    if (!world) return;
    for (const CMatVector2& point : waypoints) {
        // One waypoint outside the world cancels the entire order, not just that leg.
        if (!world->IsInsideWorld(point)) return;
    }

    const IdList members = group;
    const CGdPathManager& paths = CGdPathManager::GetInstance();
    std::set<const CPathSector*> sectors;
    for (uint32_t id : members) {
        const CGdFigure* member = GdFindFigure(id);
        if (!member) continue;
        // One fighting member sets the pace of the whole group.
        if (walkMode == 1 && member->IsCombatStateSet()) walkMode = kWalkModeCombat;
        if (IsGroupFigureFlying(*member)) continue;
        // A walker standing in no sector adds nothing to the set and so does not count as a
        // separate island.
        if (const CPathSector* sector = paths.GetSectorAt(GroupGroundOf(*member))) sectors.insert(sector);
    }
    // Walkers on separate path islands cannot meet in one formation.
    if (sectors.size() > 1) return;
    // Null when no walker stands in a sector, as in a group of flyers, whose points are not tested
    // against a sector.
    const CPathSector* sector = sectors.empty() ? nullptr : *sectors.begin();

    std::vector<std::pair<uint32_t, std::vector<CMatVector2>>> routes;
    for (uint32_t id : members) routes.emplace_back(id, std::vector<CMatVector2>());
    for (const CMatVector2& waypoint : waypoints) {
        // A fresh search per waypoint starts again at its centre. Members ask in group order, so
        // the first walker and the first flyer are offered the waypoint itself and later ones the
        // rings around it.
        CGdGroupPositionSearch search(waypoint, sector, kFormationDistance, kFormationSizeClass, members, false);
        for (auto& [id, route] : routes) {
            const CGdFigure* member = GdFindFigure(id);
            if (!member) continue;
            const CMatVector2 point = search.Next(IsGroupFigureFlying(*member), member->GetRadiusType());
            // (0, 0) is the search's sign for no point left. The member skips this waypoint but
            // keeps its others: with points found for the first and third of three waypoints, its
            // route has two.
            if (point.x == 0.0f && point.y == 0.0f) continue;
            route.push_back(point);
        }
    }
    for (const auto& [id, route] : routes) {
        // An empty route means that no waypoint had room for the member, and it gets no command.
        if (route.empty() || !GdFindFigure(id)) continue;
        CGdCommands::DoCmdGoto(id, route, walkMode, runMode, simple, CMatVector2(0.0f, 0.0f), 0);
    }
}

void CGdFigureToolBox::DoCmdGroupDismiss(uint32_t player, const IdList& group) {
    const IdList members = group;
    for (uint32_t id : members) CGdCommands::DoCmdDismiss(player, id);
}

// One member able to follow is enough for the group to be allowed the order.
bool CGdFigureToolBox::CheckCmdGroupFollow(uint32_t /*player*/, const IdList& group, uint32_t target) {
    const IdList members = group;
    for (uint32_t id : members) {
        if (CGdCommands::CheckCmdFollow(id, target)) return true;
    }
    return false;
}

void CGdFigureToolBox::DoCmdGroupFollow(uint32_t player, const IdList& group, uint32_t target) {
    if (!CheckCmdGroupFollow(player, group, target)) return;
    const IdList members = group;
    // The whole group is passed on, including members that failed the check on their own.
    FollowLeaderWithGroup(members, target);
}

bool CGdFigureToolBox::CheckCmdGroupCollectResource(const IdList& group, uint32_t resource) {
    const IdList members = group;
    for (uint32_t id : members) {
        if (CGdCommands::CheckCmdCollectResource(id, resource)) return true;
    }
    return false;
}

void CGdFigureToolBox::DoCmdGroupCollectResource(const IdList& group, uint32_t resource) {
    // Needs both a member able to collect and a resource with a position, as the remaining members
    // are sent to that position.
    if (!CheckCmdGroupCollectResource(group, resource) || !PositionedOf(resource)) return;
    const IdList members = group;
    IdList rest;
    for (uint32_t id : members) {
        // Ids that no longer name an entity are dropped here, so they take no place in the
        // formation of the rest.
        if (!GdFindEntity(id)) continue;
        // Asked per member at its turn, because the group check only proves that one could
        // collect, and orders given earlier in the loop may change the answer.
        if (CGdCommands::CheckCmdCollectResource(id, resource)) {
            CGdCommands::DoCmdCollectResource(id, resource);
        } else {
            rest.push_back(id);
        }
    }
    WalkRestTo(rest, PositionedOf(resource));
}

bool CGdFigureToolBox::CheckCmdGroupStartWorkAtBuilding(const IdList& group, uint32_t building) {
    // An empty group would give false below anyway; the early exit exists to log it as an error.
    if (group.empty()) {
        CDbgLogger::GetInstance().LogFormat(
            CDbgLogger::LEVEL_ERROR, "GD",
            "[%i] CGdFigureToolBox::CheckCmdGroupStartWorkAtBuilding: Check failed, group has no members (Building %u)",
            int(GdCurrentStep()), building);
        return false;
    }
    const IdList members = group;
    for (uint32_t id : members) {
        if (CGdCommands::CheckCmdStartWorkAtBuilding(id, building)) return true;
    }
    return false;
}

// Has no group check up front: if nobody can work there, all existing members simply walk to the
// building.
void CGdFigureToolBox::DoCmdGroupStartWorkAtBuilding(const IdList& group, uint32_t building) {
    const IdList members = group;
    IdList rest;
    for (uint32_t id : members) {
        if (!GdFindEntity(id)) continue;
        if (CGdCommands::CheckCmdStartWorkAtBuilding(id, building)) {
            CGdCommands::DoCmdStartWorkAtBuilding(id, building);
        } else {
            rest.push_back(id);
        }
    }
    WalkRestTo(rest, PositionedOf(building));
}

void CGdFigureToolBox::DoCmdGroupWalkToMerchant(const IdList& group, uint32_t merchant) {
    WalkAvatarsTo(group, merchant, CGdCommands::DoCmdWalkToMerchant);
}

void CGdFigureToolBox::DoCmdGroupWalkToPortal(const IdList& group, uint32_t portal) {
    WalkAvatarsTo(group, portal, CGdCommands::DoCmdWalkToPortal);
}

void CGdFigureToolBox::DoCmdGroupSwitchLever(uint32_t player, const IdList& group, uint32_t lever) {
    switch (CheckCmdGroupSwitchLeverRequest(player, group, lever)) {
        case GROUP_REQUEST_ACT_NOW:
            // Someone already stands at the lever, so it is switched in this call without a job
            // chain and the group's members are not moved.
            if (auto* aspect = GroupAspectOf<CGdAspectLever>(GdFindEntity(lever), CGdAspect::TYPE_LEVER)) {
                if (aspect->GetEnabled()) aspect->ToggleSwitchState();
            }
            break;
        case GROUP_REQUEST_SEND:
            // Living flyers of a mixed group receive the chain as well, since the request check
            // refuses only groups without a walker.
            SendLivingMembers<CGdJobChainSwitchLever>(group, lever);
            break;
        default:
            break;
    }
}

void CGdFigureToolBox::DoCmdGroupLoot(uint32_t player, const IdList& group, uint32_t entity) {
    switch (CheckCmdGroupLootRequest(player, group, entity)) {
        case GROUP_REQUEST_ACT_NOW:
            // Opens the loot for the player, not for a member, so the group keeps its current
            // orders.
            OpenLootAtOnce(player, entity);
            break;
        case GROUP_REQUEST_SEND:
            SendLivingMembers<CGdJobChainLoot>(group, entity);
            break;
        default:
            break;
    }
}
