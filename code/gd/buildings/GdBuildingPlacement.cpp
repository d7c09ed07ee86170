// Placement, construction and removal of buildings over their footprints.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "GdAspectBuildingBuild.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdEntityPosition.h"
#include "GdEntityPositionList.h"
#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"
#include "GeoAABox.h"
#include "MatVector2.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResModelList.h"

namespace {
constexpr uint32_t kRefundPercent = 90;
// Starting value for the best cost, and so an upper bound of its own: a building beyond it is not
// chosen even if the caller allows a larger maximum.
constexpr float kNoCost = 9999.0f;
// Under this straight distance the path manager is asked for the real path length; from it on, the
// cost is estimated.
constexpr float kPathLengthRange = 100.0f;
// Makes far buildings expensive: one 120 units away costs 600, so a maximum of 500 rules it out.
constexpr float kStraightCostFactor = 5.0f;
// The free spot near a new building: rings the size's own radius apart, the centre (on the site) not tried.
constexpr CMatVector2 kSiteSearchDistance(1.0f, 20.0f);
constexpr uint8_t kSiteSizeClass = 1;
// Each own figure on the site: close rings from where it stands.
constexpr CMatVector2 kFigureSearchDistance(0.0f, 20.0f);
constexpr float kFigureSearchStep = 0.1f;

// Gives null for an entity that is not a player, which callers must check.
CGdPlayerBase* PlayerOf(uint32_t id) {
    return dynamic_cast<CGdPlayerBase*>(CGdIdAdministration::GetInstance().GetEntity(id));
}

const CResBuildingBase& RecordOf(uint16_t type, bool npc) {
    const CResMain& db = CResMain::GetInstance();
    if (npc) return db.BuildingGetNPC(type);
    return db.BuildingGetRTS(type);
}

// The object kinds that may not be built over: what players use or loot.
bool IsBlockingObject(const CGdEntity& object) {
    // One of these aspects is enough. Objects with none of them do not block, and PlaceBuilding
    // deletes those that have neither collision nor an NPC tag.
    return object.HasAspect(CGdAspect::TYPE_LOOT) || object.HasAspect(CGdAspect::TYPE_DIALOG) ||
           object.HasAspect(CGdAspect::TYPE_LEVER) || object.HasAspect(CGdAspect::TYPE_PORTAL) ||
           object.HasAspect(CGdAspect::TYPE_TRAVEL_STONE);
}

// The order of the tests matters: dead heroes and avatars, then figures with loot, block before
// ownership is looked at. After that a dead figure is no obstacle, and a living one of another
// owner is.
bool IsBlockingFigure(const CGdFigure& figure, uint32_t ownerId) {
    const bool alive = figure.IsAlive();
    // A dead hero or avatar still holds its place (it can be revived there).
    if (!alive && (figure.GetTask() == CGdFigure::TASK_HERO || figure.GetTask() == CGdFigure::TASK_AVATAR)) {
        return true;
    }
    if (figure.HasAspect(CGdAspect::TYPE_LOOT)) return true;
    if (figure.GetOwnerID() != ownerId) return alive;
    // The owner's living figures block only while their current job does not let them be moved;
    // the others are led off the site by PlaceBuilding.
    return alive && !figure.GetJobManager().IsCurrentJobMovable();
}

// Height is ignored, so a building on a hill counts as being as near as one on level ground.
double GroundDistance(const CMatVector3& a, float x, float z) {
    const double dx = double(a.x) - x, dz = double(a.z) - z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

// The returned query is fixed to the box of this shape, place and angle; after another
// SetTransform it no longer fits the footprint. The default box is handed over unchanged when the
// shape covers no cells.
CGdEntityQuery CGdBuildingFootprint::SetUpForType(CGdBuildingFootprint& footprint, const CMatVector3& position,
                                                  float angle, uint16_t type, bool npc) {
    footprint.SetShape(RecordOf(type, npc).GetModelList().GetCollisionShape());
    footprint.SetTransform(position, angle);
    CGeoAABox box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    uint64_t mask = 0;
    footprint.GetQueryBox(box, mask);
    return CGdEntityQuery(box, mask);
}

bool CGdBuildingFootprint::IsPlacable(uint32_t ownerId, const CMatVector3& position, float angle, uint16_t type,
                                      bool npc) {
    const CGdPlayerBase* owner = PlayerOf(ownerId);
    // No-build areas are fetched, and so can refuse the place, for computer players alone; for
    // other owners they are not even queried.
    CGdBuildingFootprint footprint(owner && owner->IsComputerPlayer());
    CGdEntityQuery query = SetUpForType(footprint, position, angle, type, npc);
    return TestPlacement(ownerId, footprint, query);
}

bool CGdBuildingFootprint::TestPlacement(uint32_t ownerId, CGdBuildingFootprint& footprint, CGdEntityQuery& query) {
    // The three checks use different sizes: the path grid the margin of 3 cells, the world cells
    // the bare footprint, and the entities the margin of 1.
    if (!IGdPathManager::Get().TestFootprint(footprint.GetFootprintMargin3(), footprint.m_OffsetX,
                                             footprint.m_OffsetZ)) {
        return false;
    }
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    // Without a world no place counts as free.
    if (!world || !world->IsFootprintFree(footprint.GetFootprint(), float(footprint.m_OffsetX),
                                          float(footprint.m_OffsetZ))) {
        return false;
    }
    bool free = true;
    for (CGdEntityPositioned* entity : footprint.GetEntitiesInFootprint(query)) {
        switch (entity->GetCategory()) {
        case CGdEntity::CATEGORY_FIGURE:
            if (const auto* figure = dynamic_cast<const CGdFigure*>(entity); figure && IsBlockingFigure(*figure, ownerId)) {
                free = false;
            }
            break;
        case CGdEntity::CATEGORY_OBJECT:
            if (IsBlockingObject(*entity)) free = false;
            break;
        case CGdEntity::CATEGORY_RESOURCE_OBJECT:
        // These block whatever their state. Areas turn up here only when the footprint was made
        // with no-build areas.
        case CGdEntity::CATEGORY_NO_BUILD_AREA:
            free = false;
            break;
        default:
            break;
        }
    }
    return free;
}

bool CGdBuildingFootprint::CanAffordBuilding(const CGdPlayerBase& player, uint16_t type) {
    // Only compares, without taking anything; a building with no costs is affordable.
    for (const SResCost& cost : CResMain::GetInstance().BuildingGetRTS(type).GetCosts().GetEntries()) {
        if (player.GetGoodAmount(cost.kind) < cost.amount) return false;
    }
    return true;
}

// The refusals all come before the first change, so a null result leaves site and goods as they
// were. From then on the order is fixed: clear objects, level the ground, create the building,
// clear the grass, take the payment, move figures.
CGdBuilding* CGdBuildingFootprint::PlaceBuilding(uint32_t ownerId, const CMatVector3& position, float angle,
                                                 uint16_t type, bool npc, uint8_t team, bool bare, bool pay) {
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    // The owner has to exist but need not be a player. For such an owner a paid building is
    // refused below and an unpaid one gets level 0.
    if (!administration.GetEntity(ownerId)) return nullptr;
    if (!IsPlacable(ownerId, position, angle, type, npc)) return nullptr;
    CGdPlayerBase* player = PlayerOf(ownerId);
    // With payment asked for, this also guarantees the player pointer that TakeGood is called on
    // further down.
    if (pay && (!player || !CanAffordBuilding(*player, type))) return nullptr;

    CGdBuildingFootprint footprint(player && player->IsComputerPlayer());
    CGdEntityQuery query = SetUpForType(footprint, position, angle, type, npc);
    // Holds ids and not pointers, because the figures are used again only after the building has
    // been created, and are looked up afresh then.
    std::vector<uint32_t> ownFigures;
    // A copy of the footprint's cached list, so the loop does not depend on that list while it
    // deletes entities. Deleted ones remain in it as dangling pointers, and it must not be read
    // again.
    const std::vector<CGdEntityPositioned*> onSite = footprint.GetEntitiesInFootprint(query);
    for (CGdEntityPositioned* entity : onSite) {
        if (entity->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
            if (entity->GetOwnerID() == ownerId && entity->IsAlive()) ownFigures.push_back(entity->GetID());
        } else if (entity->GetCategory() == CGdEntity::CATEGORY_OBJECT &&
                   !entity->HasAspect(CGdAspect::TYPE_COLLISION) && !entity->HasAspect(CGdAspect::TYPE_NPC_TAG)) {
            // Decoration gives way to the building.
            delete entity;
        }
    }
    // Levels in any case, even ground that is level already, and must precede the height query
    // below, so that the building is created on the new ground.
    footprint.LevelGround(bare);
    CGdWorld* world = administration.GetWorld();
    const float height = world ? world->GetHeight(position.x, position.z) : 0.0f;
    const uint16_t level = player ? player->GetUnitLevel() : 0;
    // The site stays cleared and levelled when the constructor throws.
    CGdBuilding* building =
        CreateBuilding(CMatVector3(position.x, height, position.z), angle, type, false, level, ownerId, false, team);
    // Uses the margin-1 footprint whatever the bare setting, while the levelling above follows
    // that setting.
    if (world) {
        world->ClearGrassUnderFootprint(footprint.GetFootprintMargin1(), float(footprint.m_OffsetX),
                                        float(footprint.m_OffsetZ));
    }
    // Paid after creation: the building's id is needed, and a throwing constructor costs the owner
    // nothing.
    if (pay) {
        for (const SResCost& cost : CResMain::GetInstance().BuildingGetRTS(type).GetCosts().GetEntries()) {
            player->TakeGood(cost.kind, cost.amount, 1, building->GetID());
        }
    }

    // The owner's figures on the site step aside, staying in the part of the map reachable from it.
    IGdJobs& jobs = IGdJobs::Get();
    const CMatVector3& at = building->GetWorldPosition();
    CMatVector2 site;
    // When no free spot is found near the building, no figure is moved.
    if (jobs.FindFreePosition(CMatVector2(at.x, at.z), kSiteSearchDistance, 0.0f, kSiteSizeClass, false, nullptr,
                              site)) {
        // Ground vectors carry the world's z in their y. The path rectangle of this spot is handed
        // to each figure's search below.
        const CPathRect* rect = IGdPathManager::Get().GetPathRect(site.x, site.y);
        for (uint32_t id : ownFigures) {
            auto* figure = dynamic_cast<CGdFigure*>(administration.GetEntity(id));
            if (!figure) continue;
            const CMatVector3& from = figure->GetWorldPosition();
            CMatVector2 free;
            // Searches from where the figure stands with its own size; a figure for which no spot
            // is found stays put.
            if (jobs.FindFreePosition(CMatVector2(from.x, from.z), kFigureSearchDistance, kFigureSearchStep,
                                      figure->GetRadiusType(), false, rect, free)) {
                figure->SetPosition(CMatVector3(free.x, 0.0f, free.y));
            }
        }
    }
    return building;
}

// Detaches the building from its owner and other systems first, then refunds, then deletes or
// schedules the deletion. After an immediate removal the caller's reference is dangling.
bool CGdBuildingFootprint::DestroyBuilding(CGdBuilding& building, bool immediately) {
    const uint32_t ownerId = building.GetOwnerID();
    // Id 0 means no owner, and then the owner's list, refund and bonus are passed over.
    CGdPlayerBase* owner = ownerId != 0 ? PlayerOf(ownerId) : nullptr;
    // Done here for the delayed removal only, where the object lives on for a while and must no
    // longer count among the owner's buildings.
    if (building.IsRTS() && owner && !immediately) owner->RemoveBuilding(building.GetID(), building.GetType());
    building.EndAllSpellLinks();
    building.RemoveAspect(CGdAspect::TYPE_HEALTH);
    building.RemoveAspect(CGdAspect::TYPE_COMBAT);
    building.RemoveAspect(CGdAspect::TYPE_UNIT_PRODUCTION_RTS);
    building.NotifyDestruction();

    const auto* construction =
        static_cast<const CGdAspectBuildingBuild*>(building.GetAspect(CGdAspect::TYPE_BUILDING_BUILD));
    // Refunds are for unfinished RTS buildings with an owner; a finished one gives nothing back.
    if (building.IsRTS() && !building.IsBuilt() && owner && construction) {
        const uint32_t progress = construction->GetProgressPercent();
        for (const SResCost& cost : CResMain::GetInstance().BuildingGetRTS(building.GetType()).GetCosts().GetEntries()) {
            // A kind of 0 ends the list, so entries after it are not refunded.
            if (cost.kind == 0) break;
            // Both divisions round down: a cost of 50 at 40 percent progress gives 50 * 90 / 100 =
            // 45, then 60 * 45 / 100 = 27. A cost of 1 gives 0. The arithmetic is unsigned, so
            // progress must not exceed 100.
            const uint32_t refund = (100 - progress) * (uint32_t(cost.amount) * kRefundPercent / 100) / 100;
            if (refund != 0) owner->AddGood(cost.kind, refund);
        }
    }

    building.RemoveLimitBonus();
    if (owner) owner->RefreshGoodBonus(building.GetType());
    if (immediately) {
        // Has to be the last use of the building, hence the bonus updates before it, which still
        // read its type.
        delete &building;
    } else if (CGdTriggerManager::HasInstance()) {
        CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
        // The object stays alive until this trigger fires. For a finished building the trigger
        // under the repair key is removed as well.
        clock.TriggerAddDelayed(&building, CGdBuilding::kDestructionDelay, CGdBuilding::kDeleteKey);
        if (building.IsBuilt()) clock.TriggerRemove(&building, CGdBuilding::kRepairKey);
    }
    return true;
}

CGdBuilding* CGdBuildingFootprint::FindNearestDeliveryBuilding(float x, float z, uint32_t kind, uint32_t playerId,
                                                               float maximum) {
    const CGdPlayerBase* player = PlayerOf(playerId);
    if (!player) return nullptr;
    const IGdAiRules& rules = IGdAiRules::Get();
    const uint32_t race = player->GetFraction();
    // Kinds 1, 4 and 5 add the race's building for that resource; the main building is a candidate
    // for every kind.
    std::vector<uint16_t> types;
    if (kind == 1) types.push_back(rules.AiRaceStoneBuildingType(race));
    if (kind == 4) types.push_back(rules.AiRaceSilverBuildingType(race));
    if (kind == 5) types.push_back(rules.AiRaceLenyaBuildingType(race));
    types.push_back(rules.AiRaceMainBuildingType(race));

    struct SCandidate {
        double distance;
        CGdBuilding* building;
    };
    std::vector<SCandidate> candidates;
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    for (uint16_t type : types) {
        std::set<uint32_t> ids;
        player->GetBuildingsOfType(ids, type);
        for (uint32_t id : ids) {
            auto* building = dynamic_cast<CGdBuilding*>(administration.GetEntity(id));
            // Ids that no longer lead to a finished, living building are passed over.
            if (!building || !building->IsBuilt() || !building->IsAlive()) continue;
            candidates.push_back({GroundDistance(building->GetWorldPosition(), x, z), building});
        }
    }
    // Stable, so buildings at equal distance keep the order they were collected in: the resource
    // building's type before the main one, and ids ascending within a type.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SCandidate& a, const SCandidate& b) { return a.distance < b.distance; });

    double best = kNoCost;
    CGdBuilding* chosen = nullptr;
    // Nearest first, so a low cost found early spares later path queries. With buildings 40, 60
    // and 80 units away and path lengths of 90 and 70 for the first two, the best cost falls to
    // 90, then 70, and the third is skipped because 80 exceeds 70.
    for (const SCandidate& candidate : candidates) {
        const double d = candidate.distance;
        // The straight distance stands in as a lower bound of the cost, so no path is asked for
        // where it is already too large. Written as a negation, the test also drops a NaN
        // distance.
        if (!(d <= maximum && d <= best)) continue;
        const CGdEntityPosition place = candidate.building->GetPositionList().FindNearestOfKind(1, x, z);
        // A building without a locator of kind 1 has no point to walk to and cannot be chosen.
        if (!place.HasLocatorOfKind(1)) continue;
        const CMatVector3 target = place.GetLocatorOfKind(1).t;
        // The straight distance to the building's position picks the method, but the path is
        // measured to the locator, so the two can differ even on open ground.
        const double cost = d < kPathLengthRange ? double(IGdPathManager::Get().GetPathLength(x, z, target.x, target.z))
                                                 : d * kStraightCostFactor;
        // Among equal costs the later building wins.
        if (cost <= maximum && cost <= best) {
            best = cost;
            chosen = candidate.building;
        }
    }
    return chosen;
}
