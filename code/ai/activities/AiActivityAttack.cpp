/*
 * Marches a group to an enemy or a place along waypoints, and holds an older attack that only
 * settles on a position. Step of the attack base fills in what is missing: without an attack
 * position it calls FindAttackPosition, without waypoints it plans them, and with both it sends
 * figures to the front waypoint and drops that once few are still on their way. After the last
 * waypoint it clears the position, so the next Step searches again. The zero position and the
 * empty waypoint list are thus the state that drives the cycle, and both are saved.
 */
#include "AiActivityAttack.h"

#include <set>

#include "AiClan.h"
#include "AiRaceTables.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdEntityPositionList.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobManager.h"
#include "GdJobServices.h"
#include "GdJobsGoto.h"
#include "GdPathManager.h"
#include "GdPathManagerService.h"
#include "GdPlayerBase.h"
#include "GdPlayerServices.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"

namespace {
// A figure already walking to within 5 of the waypoint needs no new order (squared).
constexpr double kAttackGoalNearSquared = 25.0;
// Range given with the walking orders. Its square is kAttackGoalNearSquared, so a change to one
// calls for a look at the other.
constexpr float kAttackOrderRange = 5.0f;
constexpr uint32_t kAttackJobIdle = 1;
constexpr uint32_t kAttackJobGoto = 2;
constexpr uint16_t kAttackChainGoto = 2;

uint32_t AttackNow() {
    return CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
}

CGdEntity* AttackEntity(const CGdEntityRef& ref) {
    return CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetEntityByRef(ref)
                                              : nullptr;
}

bool AttackRefValid(const CGdEntityRef& ref) {
    return CGdIdAdministration::HasInstance() && CGdIdAdministration::GetInstance().IsRefValid(ref);
}

bool AttackNamesEntity(const CGdEntityRef& ref) {
    // Step checks only references that pass this test, so an attack on a bare place does not end
    // for want of an enemy.
    return ref.Category != 0 && ref.ID != 0;
}

// Idle or walking: a figure that may take a new walking order.
bool AttackTakesOrders(const CGdFigure& figure) {
    CGdJobManager::SCurrentJob job;
    if (!figure.GetJobManager().GetCurrentJob(job) || !job.HasJob) return false;
    // Figures with other jobs are not pulled away from them by the march.
    return job.JobType == kAttackJobIdle || job.JobType == kAttackJobGoto;
}

// The figure's walk already ends within 5 of the point.
bool AttackWalksNear(const CGdFigure& figure, const CMatVector2& point) {
    CGdJobManager::SCurrentJob job;
    if (!figure.GetJobManager().GetCurrentJob(job) || job.ChainType != kAttackChainGoto) return false;
    const auto* chain = dynamic_cast<const CGdJobChainGoto*>(figure.GetJobManager().GetCurrentJobChain());
    if (!chain || chain->GetWayPoints().GetPoints().empty()) return false;
    // Compares the end of the planned walk, not where the figure stands now. An end 3 and 4 away
    // on the axes gives 25, which is no longer near.
    return CAiActivity::SquaredDistance(chain->GetWayPoints().GetPoints().back(), point) <
           kAttackGoalNearSquared;
}

bool AttackSameRect(const CMatVector2& a, const CMatVector2& b) {
    return IGdPathManager::Get().IsSameRect(a.x, a.y, b.x, b.y);
}
}  // namespace

// Leaves the type at 0 for the subclass to set, while the constructor with a position sets
// KIND_ATTACK_BASE itself.
CAiActivityAttackBase::CAiActivityAttackBase(const CGdEntityRef& clan, const CGdEntityRef& enemy,
                                             uint32_t goHome)
    : CAiActivity(clan), m_Enemy(enemy), m_bGoHome(goHome) {}

CAiActivityAttackBase::CAiActivityAttackBase(const CGdEntityRef& clan, float x, float y, uint32_t goHome)
    : CAiActivity(clan), m_AttackPosition(x, y), m_bGoHome(goHome) {
    SetType(KIND_ATTACK_BASE);
}

CAiActivityAttackBase::CAiActivityAttackBase(CBaseStreamInput& in) : CAiActivity(in) {
    uint8_t version = 0;
    in >> version;
    // An unknown version leaves the attack fields at their defaults, with the base record already
    // read.
    if (version < 1 || version > kAttackVersion) return;
    m_Enemy.Load(in);
    in >> m_AttackPosition.x >> m_AttackPosition.y >> m_AttackPositionFound >> m_bGoHome;
    // Version 1 ends here without waypoints; if a position was saved, the next Step plans them
    // afresh.
    if (version == 1) return;
    if (version == kAttackVersion) {
        in >> m_ArrivalStep;
    } else {
        // Versions between 1 and the current one hold no arrival step. Taking the present step
        // gives the group the full kOrderSteps from loading on before its orders stop.
        m_ArrivalStep = AttackNow();
    }
    uint32_t count = 0;
    in >> count;
    // Each point is read before it is kept: a count beyond the data fails on the stream, not on memory.
    for (uint32_t i = 0; i < count; ++i) {
        CMatVector2 point;
        in >> point.x >> point.y;
        m_Waypoints.push_back(point);
    }
}

void CAiActivityAttackBase::Save(CBaseStreamOutput& out) const {
    // The base record with its own version comes first, since the stream constructor runs the base
    // constructor before reading this part.
    CAiActivity::Save(out);
    out << kAttackVersion;
    m_Enemy.Save(out);
    out << m_AttackPosition.x << m_AttackPosition.y << m_AttackPositionFound << m_bGoHome << m_ArrivalStep
        << uint32_t(m_Waypoints.size());
    for (const CMatVector2& point : m_Waypoints) out << point.x << point.y;
}

void CAiActivityAttackBase::Crc(CBaseStreamOutput& checksum) const {
    CAiActivity::Crc(checksum);
    m_Enemy.Save(checksum);
    // m_ArrivalStep is saved but not summed, so two activities that differ only in it give the
    // same checksum.
    checksum << m_AttackPosition.x << m_AttackPosition.y << m_AttackPositionFound << m_bGoHome
             << uint32_t(m_Waypoints.size());
    for (const CMatVector2& point : m_Waypoints) checksum << point.x << point.y;
}

void CAiActivityAttackBase::DebugDump(CBaseStreamTextOutput& out) const {
    BeginDump(out, "CAiActivityAttackBase");
    out << "m_Enemy ID: " << unsigned(m_Enemy.ID) << "\n";
    out << "m_Enemy Category: " << unsigned(m_Enemy.Category) << "\n";
    out << "AttackPosition x: " << m_AttackPosition.x << "\n";
    out << "AttackPosition y: " << m_AttackPosition.y << "\n";
    out << "m_bAttackPositionFound: " << unsigned(m_AttackPositionFound) << "\n";
    out << "m_bGoHome: " << unsigned(m_bGoHome) << "\n";
    out << "Size Waypoints: " << unsigned(m_Waypoints.size()) << "\n";
    for (const CMatVector2& point : m_Waypoints) {
        out << "/t Waypoints x: " << point.x << "\n";
        out << "/t Waypoints y: " << point.y << "\n";
    }
    EndDump(out, "CAiActivityAttackBase");
}

void CAiActivityAttackBase::BeginAttackDump(CBaseStreamTextOutput& out, const char* name) const {
    CBaseChecksum32 crc;
    // Crc is virtual, so a subclass's own fields count. The nested attack dump prints the same
    // full checksum, because BeginDump makes the same virtual call.
    Crc(crc);
    out << "# " << name << " #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    CAiActivityAttackBase::DebugDump(out);
    out << "# " << name << " #\n";
}

void CAiActivityAttackBase::UsePosition(const CMatVector2& position) {
    m_AttackPosition = position;
    m_AttackPositionFound = 1;
}

double CAiActivityAttackBase::SetWaypoints(const std::vector<CMatVector2>& points) {
    // Thins a path so that the group does not stop at closely spaced points, and returns the sum
    // of squared distances measured on the way. Paths of up to two points are kept whole and
    // return 0.
    m_Waypoints.clear();
    double sum = 0.0;
    if (points.size() <= 2) {
        m_Waypoints.assign(points.begin(), points.end());
        return sum;
    }
    m_Waypoints.push_back(points.front());
    CMatVector2 reference = points.front();
    for (size_t i = 1; i < points.size(); ++i) {
        // Measured from the last kept point, not from the previous one. If B lies too near A, then
        // C is compared with A, and the sum holds both AB squared and AC squared. Short steps
        // therefore add up until a point is far enough to keep.
        const double d2 = SquaredDistance(points[i], reference);
        sum += d2;
        if (d2 >= kThinSquared) {
            m_Waypoints.push_back(points[i]);
            reference = points[i];
        }
    }
    // The end of the path is kept even when it lies close to the last kept point, so the march
    // still leads to the goal.
    if (!(m_Waypoints.back() == points.back())) m_Waypoints.push_back(points.back());
    return sum;
}

int32_t CAiActivityAttackBase::PlanWaypoints(const IAiActivityGroup& group) {
    // The first living ground figure decides for the whole group, and flyers before it are only
    // noted. Its path serves everyone, as the group shares one waypoint list.
    bool sawFlyer = false;
    for (uint32_t id : group.GetFigureIds()) {
        const CGdFigure* figure = FindLiveFigure(id);
        if (!figure) continue;
        if (IsFlying(*figure)) {
            sawFlyer = true;
            continue;
        }
        const CMatVector2 at = CAiActivity::GroundOf(*figure);
        const CAiClan* clan = GetClan();
        // The path is only searched when start and goal share a path rectangle. Otherwise the list
        // stays empty and the activity keeps running, so the next Step tries again.
        if (clan && CGdPathManager::HasInstance() && AttackSameRect(at, m_AttackPosition)) {
            std::vector<CMatVector2> points;
            CGdPathManager::GetInstance().FindAiPath(at, m_AttackPosition, points, *clan);
            SetWaypoints(points);
        }
        return RESULT_RUNNING;
    }
    if (!group.GetFigureIds().empty() && sawFlyer) {
        // Only flyers are alive: they need no ground path, so the attack position is the single
        // waypoint.
        m_Waypoints.assign(1, m_AttackPosition);
        return RESULT_RUNNING;
    }
    // No figure of the group is alive, so there is nobody left to march.
    return RESULT_DONE;
}

int32_t CAiActivityAttackBase::Step(CPathRect* area, const CGdEntityRef& groupRef) {
    const IAiActivityGroup* group = FindGroup(groupRef);
    if (!group) return RESULT_DONE;
    // Ends the attack as soon as a named enemy is gone, before any search or order makes use of
    // it.
    if (AttackNamesEntity(m_Enemy) && !AttackRefValid(m_Enemy)) return RESULT_DONE;
    if (IsZeroPosition(m_AttackPosition)) {
        // Old waypoints lead to the former position; left in place, they would keep the new one
        // from being planned.
        m_Waypoints.clear();
        FindAttackPosition(area, groupRef);
        // The search found nothing. Only a flag of exactly 1 sends the group home, and GoHome's
        // result then becomes the result of this Step.
        if (IsZeroPosition(m_AttackPosition)) return m_bGoHome == 1 ? GoHome(groupRef) : RESULT_FAILED;
    }
    // Planning takes up this Step; the first walking orders follow in the next one.
    if (m_Waypoints.empty()) return PlanWaypoints(*group);

    const CMatVector2 waypoint = m_Waypoints.front();
    const uint32_t now = AttackNow();
    uint32_t live = 0;
    uint32_t nearGoal = 0;
    std::vector<const CGdFigure*> orders;
    for (uint32_t id : group->GetFigureIds()) {
        const CGdFigure* figure = FindLiveFigure(id);
        if (!figure) continue;
        // Counted before the tests below, so figures that are cut off, fighting or otherwise busy
        // enlarge the group without counting as on their way. They cannot hold back the march.
        ++live;
        const CMatVector2 at = CAiActivity::GroundOf(*figure);
        if (!IsFlying(*figure) && !AttackSameRect(at, waypoint)) continue;
        if (IsFighting(*figure)) continue;
        const double d2 = SquaredDistance(at, waypoint);
        // The first figure to arrive starts a clock for the stragglers. Figures in a fight or on
        // another rectangle were skipped above and do not start it.
        if (m_ArrivalStep == 0 && d2 <= kArrivedSquared) m_ArrivalStep = now;
        // Once kOrderSteps have passed since the arrival, nobody counts as on the way any more,
        // and the waypoint is given up below. The unsigned difference stays right even if the step
        // counter wraps.
        if (m_ArrivalStep != 0 && now - m_ArrivalStep >= kOrderSteps) continue;
        if (!AttackTakesOrders(*figure) || d2 <= kArrivedSquared) continue;
        if (AttackWalksNear(*figure, waypoint)) {
            // Already heading there: counted as on the way, but a new order would only restart the
            // walk.
            ++nearGoal;
            continue;
        }
        orders.push_back(figure);
    }
    // Fewer than a tenth of the group still on its way: the next waypoint.
    if (double(live) * 0.1 > double(orders.size() + nearGoal)) {
        // With 20 living figures the limit is 2, so at most 1 may still be on the way; with 10 it
        // is 1, so none may. With no living figures 0 > 0 is false and the waypoint stays.
        m_Waypoints.pop_front();
        if (m_Waypoints.empty()) {
            // The march is over. Clearing the position makes the next Step search again, and the
            // zero arrival step lets the next first arrival start its own clock.
            m_ArrivalStep = 0;
            m_AttackPosition = CMatVector2();
            return RESULT_RUNNING;
        }
    }
    // May be a new waypoint by now: stragglers then go straight to it without visiting the dropped
    // one.
    const CMatVector2 target = m_Waypoints.front();
    for (const CGdFigure* figure : orders) {
        // Tested again because the loop above compared rectangles with the old front waypoint, not
        // with this one.
        if (!IsFlying(*figure) && !AttackSameRect(CAiActivity::GroundOf(*figure), target)) continue;
        IGdJobs::Get().DoCmdGotoPoint(figure->GetID(), target, kGotoWalkMode, kGotoRunMode, 0,
                                      CMatVector2(0.0f, kAttackOrderRange), 0);
    }
    return RESULT_RUNNING;
}

// --- what the searches share ---

bool CAiActivityAttackBase::IsInsideWorld(const CMatVector2& position) {
    const CGdWorld* world =
        CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
    return world && world->IsInsideWorld(position);
}

CMatVector2 CAiActivityAttackBase::GroundOf(const CGdEntityPositioned& entity) {
    const CMatVector3& at = entity.GetWorldPosition();
    return CMatVector2(at.x, at.z);
}

bool CAiActivityAttackBase::IsGoodPlace(const CMatVector2& position, const CPathRect* area) const {
    // Rectangles are compared by pointer: the place must lie in the very rectangle given as area,
    // not merely be walkable.
    return IsUsableForGroup(position) && IsInsideWorld(position) &&
           IGdPathManager::Get().GetPathRect(position.x, position.y) == area;
}

bool CAiActivityAttackBase::FreePlace(const CMatVector2& centre, float range, const CPathRect* area,
                                      CMatVector2& out) const {
    // Zero is the mark for "nothing found", so a search that reports success but leaves zero
    // counts as a failure too.
    out = CMatVector2();
    return IGdJobs::Get().FindFreePosition(centre, CMatVector2(0.0f, range), 0.0f, GetRadiusType(), false,
                                           area, out) &&
           !IsZeroPosition(out);
}

bool CAiActivityAttackBase::BuildingLocator(const CGdBuilding& building, CPathRect* area,
                                            CMatVector2& out) const {
    const uint8_t radiusType = GetRadiusType();
    // The locator is chosen by the group's biggest radius type, so the spot suits its largest
    // figure.
    const CGdEntityPosition locator = building.GetPositionList().FindPositionOfKind(radiusType, area);
    if (!locator.HasLocatorOfKind(radiusType)) return false;
    const CMatVector3 at = locator.GetLocatorOfKind(radiusType).t;
    out = CMatVector2(at.x, at.z);
    // The position is already written when this test fails, so callers must go by the return value
    // and not by a non-zero result.
    return IsInsideWorld(out) && IGdPathManager::Get().GetPathRect(out.x, out.y) == area;
}

// --- the older attack ---

CAiActivityAttackSimple::CAiActivityAttackSimple(CBaseStreamInput& in) : CAiActivity(in) {
    uint8_t version = 0;
    in >> version;
    if (version != kSimpleVersion) return;
    m_Target.Load(in);
    in >> m_AttackPosition.x >> m_AttackPosition.y >> m_Found;
}

void CAiActivityAttackSimple::Save(CBaseStreamOutput& out) const {
    CAiActivity::Save(out);
    out << kSimpleVersion;
    m_Target.Save(out);
    out << m_AttackPosition.x << m_AttackPosition.y << m_Found;
}

void CAiActivityAttackSimple::Crc(CBaseStreamOutput& checksum) const {
    CAiActivity::Crc(checksum);
    // Only the position is summed; the target reference and m_Found are saved but do not affect
    // the checksum.
    checksum << m_AttackPosition.x << m_AttackPosition.y;
}

int32_t CAiActivityAttackSimple::Step(CPathRect* area, const CGdEntityRef& /*group*/) {
    // Also proves that the id administration exists, which the player case below relies on when it
    // fetches the instance unchecked.
    if (!AttackRefValid(m_Target)) return RESULT_DONE;
    // A position, once found, is kept until the target is gone; this Step sends no orders of its
    // own.
    if (!IsZeroPosition(m_AttackPosition)) return RESULT_RUNNING;
    m_Found = 0;
    // Without a common rectangle there is nothing to match places against, so the search waits for
    // a later Step.
    if (!area) return RESULT_RUNNING;
    CGdEntity* target = AttackEntity(m_Target);
    const uint8_t radiusType = GetRadiusType();
    // Unlike BuildingLocator, this takes the locator as it comes, with no second test of world
    // bounds or rectangle.
    const auto locatorOf = [&](const CGdBuilding& building, CMatVector2& out) {
        const CGdEntityPosition locator = building.GetPositionList().FindPositionOfKind(radiusType, area);
        if (!locator.HasLocatorOfKind(radiusType)) return false;
        const CMatVector3 at = locator.GetLocatorOfKind(radiusType).t;
        out = CMatVector2(at.x, at.z);
        return true;
    };
    CMatVector2 found;
    switch (m_Target.Category) {
        case CGdEntity::CATEGORY_FIGURE:
            if (const auto* figure = dynamic_cast<const CGdFigure*>(target)) {
                const CMatVector2 at = CAiActivity::GroundOf(*figure);
                // A snapshot of where the figure stands: since a set position ends the search,
                // later movement of the target does not change it.
                if (IGdPathManager::Get().GetPathRect(at.x, at.y) == area) m_AttackPosition = at;
            }
            break;
        case CGdEntity::CATEGORY_BUILDING:
            if (const auto* building = dynamic_cast<const CGdBuilding*>(target)) {
                if (locatorOf(*building, found)) m_AttackPosition = found;
            }
            break;
        case CGdEntity::CATEGORY_PLAYER:
            if (const auto* player = dynamic_cast<const CGdPlayerBase*>(target)) {
                const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
                // The set is sorted by id, so the building with the lowest id that offers a
                // locator wins, the same way on each run.
                const auto firstLocator = [&](uint16_t type) {
                    std::set<uint32_t> buildings;
                    player->GetBuildingsOfType(buildings, type);
                    for (uint32_t id : buildings) {
                        const auto* building = dynamic_cast<const CGdBuilding*>(admin.GetEntity(id));
                        if (building && locatorOf(*building, found)) return true;
                    }
                    return false;
                };
                // Tried in order: a main building, a free place beside the avatar, then a special
                // building. The first success leaves the switch; if all fail, the position stays
                // zero and the next Step tries again.
                if (firstLocator(IGdAiRules::Get().AiRaceMainBuildingType(player->GetFraction()))) {
                    m_AttackPosition = found;
                    break;
                }
                if (const CGdFigure* avatar = FindLiveFigure(player->GetAvatar().Figure)) {
                    CMatVector2 free;
                    // This search is given no area, and the place found is tested for clearance
                    // only, not for lying in the group's rectangle.
                    if (IGdJobs::Get().FindFreePosition(CAiActivity::GroundOf(*avatar),
                                                        CMatVector2(0.0f, 5.0f), 0.0f, radiusType, false,
                                                        nullptr, free) &&
                        !IsZeroPosition(free) && IsUsableForGroup(free)) {
                        m_AttackPosition = free;
                        break;
                    }
                }
                if (firstLocator(AiRaceSpecialBuildingType(player->GetFraction()))) m_AttackPosition = found;
            }
            break;
        default:
            break;
    }
    return RESULT_RUNNING;
}
