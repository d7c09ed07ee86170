/*
 * Decides whether a lever or loot order is refused, carried out at once or answered by sending the
 * group. Both checks look for living, commandable figures of the player around the target, whether
 * or not they belong to the group, and note if one is close enough to act. They also ask whether
 * the spot is safe for the player. Answer turns these findings into the request value; the checks
 * themselves change nothing in the target or the members.
 */
#include "GdGroupRequestChecks.h"

#include <cmath>

#include "GdAspect.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdEntityLookup.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "MatVector2.h"

namespace {
constexpr float kLeverSearchRadius = 10.0f;
constexpr float kLootSearchRadius = 5.0f;
// Serves both as the upper end of the range given to the path query and as the limit its result is
// compared with.
constexpr float kAtTargetDistance = 5.0f;
constexpr uint64_t kGroupRequestFigureMask = uint64_t(1) << CGdEntity::CATEGORY_FIGURE;
constexpr uint32_t kGroupSpellInvisible = 449;

bool Flies(const CGdFigure& figure) {
    return (figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD) != 0;
}

CMatVector2 GroupRequestGround(const CGdEntityPositioned& entity) {
    const CMatVector3& at = entity.GetWorldPosition();
    return CMatVector2(at.x, at.z);
}

// A figure found near the target that may act for the player.
bool IsPlayersHand(const CGdEntityPositioned& found, uint32_t player) {
    if (found.GetCategory() != CGdEntity::CATEGORY_FIGURE || !found.IsAlive()) return false;
    return found.GetOwnerID() == player && IGdJobs::Get().IsCommandable(found.GetID(), 1);
}

float PathLengthTo(const CMatVector2& target, const CMatVector2& from) {
    return IGdPathManager::Get().GetPathLengthRange(target.x, target.y, from.x, from.y, 0.0f, kAtTargetDistance);
}

uint32_t Answer(bool near, bool atTarget, bool refused, bool emptyGroup) {
    // A figure at the target makes the group irrelevant, so even an empty group gets
    // GROUP_REQUEST_ACT_NOW unless the order is refused. With a figure near but not at the target,
    // an empty group is refused because there is nobody to send.
    if (near && atTarget) return refused ? GROUP_REQUEST_REFUSE : GROUP_REQUEST_ACT_NOW;
    return refused || emptyGroup ? GROUP_REQUEST_REFUSE : GROUP_REQUEST_SEND;
}
}  // namespace

uint32_t CheckCmdGroupSwitchLeverRequest(uint32_t player, const std::vector<uint32_t>& group, uint32_t leverId) {
    // Stays true for an empty group or one whose ids name nothing, which then counts as having no
    // walker. An entity that is not a figure counts as not flying.
    bool allFlying = true;
    for (uint32_t id : group) {
        const CGdEntity* member = GdFindEntity(id);
        if (!member) continue;
        const CGdFigure* figure = GdFindFigure(id);
        if (!figure || !Flies(*figure)) {
            allFlying = false;
            break;
        }
    }
    bool near = false, atLever = false, threatened = false;
    CGdEntity* lever = GdFindEntity(leverId);
    // The category must be tested before the casts below, which are static and check nothing. If
    // the lever fails these tests, `near` and `threatened` stay false, and a group with a walker
    // is still sent.
    if (GdFindEntity(player) && lever && lever->GetCategory() == CGdEntity::CATEGORY_OBJECT) {
        auto* aspect = static_cast<CGdAspectLever*>(lever->GetAspect(CGdAspect::TYPE_LEVER));
        if (aspect && aspect->GetEnabled() != 0) {
            const CMatVector2 at = GroupRequestGround(*static_cast<CGdEntityPositioned*>(lever));
            threatened = !IGdJobs::Get().IsSpotSafe(at, player);
            CGdEntityQuery query(at, kLeverSearchRadius, kGroupRequestFigureMask);
            // Runs through all figures found, because the first one near may have a long way round
            // while a later one stands right there.
            while (CGdEntityPositioned* found = query.Next()) {
                if (!IsPlayersHand(*found, player) || Flies(*static_cast<CGdFigure*>(found))) continue;
                near = true;
                if (PathLengthTo(at, GroupRequestGround(*found)) <= kAtTargetDistance) atLever = true;
            }
        }
    }
    // Flyers cannot pull a lever: a group of flyers alone is refused unless someone already stands there.
    if (!near) return Answer(false, false, threatened || allFlying, group.empty());
    // A walker of the player is near, so whether the group consists of flyers no longer matters
    // here.
    return Answer(true, atLever, threatened, group.empty());
}

uint32_t CheckCmdGroupLootRequest(uint32_t player, const std::vector<uint32_t>& group, uint32_t targetId) {
    bool near = false, atTarget = false, threatened = false;
    CGdEntity* target = GdFindEntity(targetId);
    // A living figure is not lootable; it skips the search just as a missing target does.
    const bool lootable = target && (target->GetCategory() == CGdEntity::CATEGORY_OBJECT ||
                                     (target->GetCategory() == CGdEntity::CATEGORY_FIGURE && !target->IsAlive()));
    if (GdFindEntity(player) && lootable) {
        if (auto* loot = static_cast<CGdAspectLoot*>(target->GetAspect(CGdAspect::TYPE_LOOT))) {
            const CMatVector2 at = GroupRequestGround(*static_cast<CGdEntityPositioned*>(target));
            threatened = !IGdJobs::Get().IsSpotSafe(at, player);
            const uint32_t looter = loot->GetCurrentLooter();
            // While someone else loots the target, nobody is searched for, so acting at once is
            // ruled out but the group can still be sent.
            if (looter == 0 || looter == player) {
                CGdEntityQuery query(at, kLootSearchRadius, kGroupRequestFigureMask);
                while (CGdEntityPositioned* found = query.Next()) {
                    if (!IsPlayersHand(*found, player)) continue;
                    near = true;
                    const CMatVector2 from = GroupRequestGround(*found);
                    // Flyers are measured in a straight line and walkers by path. A walker 3 away
                    // behind a wall, with more than 5 to walk, is near but not at the target.
                    const float distance = Flies(*static_cast<CGdFigure*>(found))
                                               ? float(std::hypot(double(from.x) - at.x, double(from.y) - at.y))
                                               : PathLengthTo(at, from);
                    if (distance <= kAtTargetDistance) atTarget = true;
                }
            }
        }
    }
    bool invisible = false;
    for (uint32_t id : group) {
        const CGdEntity* member = GdFindEntity(id);
        if (member && member->HasSpellLink(kGroupSpellInvisible)) {
            invisible = true;
            break;
        }
    }
    // One invisible member lifts the threat for the whole request: threatened with a figure at the
    // target gives GROUP_REQUEST_ACT_NOW instead of a refusal. An empty group has no such member,
    // so the threat stands.
    return Answer(near, atTarget, threatened && !invisible, group.empty());
}
