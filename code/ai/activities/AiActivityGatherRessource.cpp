/*
 * Keeps a group's idle figures supplied with resource objects of one kind. Step is the driver: it
 * looks for a resource when none is held, checks the enemy threat there, and orders the idle
 * figures to collect it. FindResource gathers weighted candidates, first around the clan's
 * recorded buildings and then from the whole world, and ChooseNearestByPath picks one and moves
 * the group's entry in the blackboard table. m_IdResourceFound links the steps: 0 means that the
 * next Step must search, and the building events and a given order reset it to 0.
 */
#include "AiActivityGatherRessource.h"

#include <algorithm>
#include <cmath>

#include "AiBlackboard.h"
#include "AiClan.h"
#include "AiInfluenceMapStrategic.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdBuilding.h"
#include "GdEntityIterator.h"
#include "GdEntityPositionList.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdObjectResource.h"
#include "GdPathManagerService.h"
#include "GdPlayerServices.h"
#include "GdTriggerManager.h"

namespace {
// Above this on both threat layers the group waits for the military.
constexpr uint16_t kGatherThreat = 300;
// The world scan takes only resources under less warrior influence than this.
constexpr uint16_t kGatherScanThreat = 300;
// Each 100 points of warrior influence lengthen a scan key by a tenth; as the scan stops below
// 300, the factor stays under 1.3.
constexpr double kGatherThreatWeight = 0.001;
// A building no group gathers for yet weighs its resources by this.
constexpr double kGatherUnservedWeight = 0.000001;
constexpr int32_t kGatherShortage = 2;

// The ground plane is world x and z, so world z becomes the vector's y in the map and path
// queries.
CMatVector2 GroundOfEntity(const CGdEntityPositioned& entity) {
    const CMatVector3& at = entity.GetWorldPosition();
    return CMatVector2(at.x, at.z);
}
}  // namespace

CAiActivityGatherRessource::CAiActivityGatherRessource(const CGdEntityRef& clan, int32_t resourceKind)
    : CAiActivity(clan), m_ResourceType(resourceKind) {
    SetType(KIND_GATHER_RESSOURCE);
}

// The base class reads its part first, as Save writes it first. Fields that are not read keep
// their 0 from the header, so records of versions 1 to 3 come back with no resource found and the
// first Step searches.
CAiActivityGatherRessource::CAiActivityGatherRessource(CBaseStreamInput& in) : CAiActivity(in) {
    uint8_t version = 0;
    in >> version;
    if (version == kGatherVersion) {
        in >> m_ResourceType >> m_Startposition.x >> m_Startposition.y >> m_IdResourceUsed >>
            m_IdBuildingUsed >> m_IdResourceFound;
        return;
    }
    if (version < 1 || version > 3) return;
    // Versions 1 to 3 hold two extra words before the start position; they must be read and
    // dropped, or the position would be taken from the wrong bytes.
    uint32_t skipped = 0;
    in >> m_ResourceType >> skipped >> skipped >> m_Startposition.x >> m_Startposition.y;
    if (version >= 2) in >> m_IdResourceUsed;
    if (version >= 3) in >> m_IdBuildingUsed;
}

// The field order must match the version 4 branch of the stream constructor; a change of layout
// needs a new version number there and here.
void CAiActivityGatherRessource::Save(CBaseStreamOutput& out) const {
    CAiActivity::Save(out);
    out << kGatherVersion << m_ResourceType << m_Startposition.x << m_Startposition.y << m_IdResourceUsed
        << m_IdBuildingUsed << m_IdResourceFound;
}

void CAiActivityGatherRessource::Crc(CBaseStreamOutput& checksum) const {
    CAiActivity::Crc(checksum);
    checksum << m_ResourceType << m_Startposition.x << m_Startposition.y << m_IdResourceUsed
             << m_IdBuildingUsed << m_IdResourceFound;
}

void CAiActivityGatherRessource::DebugDump(CBaseStreamTextOutput& out) const {
    BeginDump(out, "CAiActivityGatherRessource");
    out << "Resource type: " << int(m_ResourceType) << "\n";
    out << "Startposition x: " << m_Startposition.x << "\n";
    out << "Startposition y: " << m_Startposition.y << "\n";
    out << "Id Resource used: " << unsigned(m_IdResourceUsed) << "\n";
    out << "Id Building used: " << unsigned(m_IdBuildingUsed) << "\n";
    out << "Id Resource found: " << unsigned(m_IdResourceFound) << "\n";
    EndDump(out, "CAiActivityGatherRessource");
}

void CAiActivityGatherRessource::OnBuildingAdded(CGdBuilding* /*building*/, CPathRect* /*area*/) {
    m_IdResourceFound = 0;
}

// Losing a building that the group does not gather for leaves the held resource alone; a null
// building is ignored.
void CAiActivityGatherRessource::OnBuildingRemoved(CGdBuilding* building, CPathRect* /*area*/) {
    if (building && building->GetID() == m_IdBuildingUsed) m_IdResourceFound = 0;
}

// The list is appended to, not cleared, and ids without a live figure are skipped.
void CAiActivityGatherRessource::CollectIdleFigures(std::vector<uint32_t>& list,
                                                    const IAiActivityGroup& group) {
    for (uint32_t id : group.GetFigureIds()) {
        const CGdFigure* figure = FindLiveFigure(id);
        if (figure && IsIdle(*figure)) list.push_back(id);
    }
}

// Only idle figures get the command, so those still at work carry on. The shortage is stamped with
// the current trigger step, or 0 without a trigger manager. The result is RESULT_DONE even when
// there is no blackboard to mark.
int32_t CAiActivityGatherRessource::GiveUp(const IAiActivityGroup& group) {
    std::vector<uint32_t> idle;
    CollectIdleFigures(idle, group);
    const CAiClan* clan = GetClan();
    IGdJobs::Get().DoCmdGroupIdle(GetClanRef().ID, idle);
    if (CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr) {
        CAiBlackboard::ShortageState& shortage = board->GoodsShortage[m_ResourceType];
        shortage.State = kGatherShortage;
        shortage.Step = CGdTriggerManager::HasInstance() ? CGdTriggerManager::GetInstance().GetStep() : 0;
    }
    return RESULT_DONE;
}

int32_t CAiActivityGatherRessource::Step(CPathRect* area, const CGdEntityRef& groupRef) {
    const IAiActivityGroup* group = FindGroup(groupRef);
    const CAiClan* clan = GetClan();
    if (!group || !clan) return RESULT_DONE;
    CAiBlackboard* board = clan->GetBlackboard();
    if (board) {
        // A building whose recorded resources are too few for its groups: look again.
        auto entry = board->ResourceBuildings.find(m_IdBuildingUsed);
        // Asks for at least two resources per group: with 2 groups, 3 resources are too few (3 <
        // 4) and 4 are enough.
        if (entry != board->ResourceBuildings.end() &&
            entry->second.Resources.size() < 2 * entry->second.Groups.size())
            m_IdResourceFound = 0;
    }
    if (m_IdResourceFound == 0) {
        const CGdObjectResource* found = FindResource(area, groupRef);
        if (!found) return GiveUp(*group);
        m_IdResourceFound = found->GetID();
    }
    const auto* resource = dynamic_cast<const CGdObjectResource*>(
        CGdIdAdministration::GetInstance().GetEntity(m_IdResourceFound));
    // A held id whose entity is gone, or is no resource object, ends the activity without another
    // search.
    if (!resource) return GiveUp(*group);

    const CMatVector2 p = GroundOfEntity(*resource);
    const std::pair<float, float> place(p.x, p.y);
    const CAiInfluenceMapStrategic* hostile = clan->GetHostileMap();
    // Both layers must exceed the limit; exactly 300 on either lets the group go on. While it
    // waits, m_IdResourceFound is kept, so the next Step tests the same place again. Without a
    // hostile map there is no threat test.
    if (hostile &&
        hostile->GetValueAtWorld(p.x, p.y, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE) >
            kGatherThreat &&
        hostile->GetValueAtWorld(p.x, p.y, CAiInfluenceMapStrategicHostile::LAYER_WARRIOR_INFLUENCE) >
            kGatherThreat) {
        // Wait for the military chief to clear the place.
        if (board && std::find(board->AttackThere.begin(), board->AttackThere.end(), place) ==
                         board->AttackThere.end())
            board->AttackThere.push_back(place);
        return RESULT_RUNNING;
    }
    if (board) {
        // The place is matched by exact float equality, which works because it is computed afresh
        // from the same entity's position on each Step.
        auto listed = std::find(board->AttackThere.begin(), board->AttackThere.end(), place);
        if (listed != board->AttackThere.end()) board->AttackThere.erase(listed);
    }
    std::vector<uint32_t> idle;
    CollectIdleFigures(idle, *group);
    if (!idle.empty()) {
        IGdJobs& jobs = IGdJobs::Get();
        // Both commands get the same list, idle first, so that the collect order is the last one
        // the figures receive. Resetting the found id afterwards makes the next Step search ahead;
        // that result is then held until some figure falls idle.
        jobs.DoCmdGroupIdle(clan->GetID(), idle);
        jobs.DoCmdGroupCollectResource(clan->GetID(), idle, resource->GetID());
        m_IdResourceUsed = resource->GetID();
        // The figures that fall idle next get a resource of their own.
        m_IdResourceFound = 0;
    }
    return RESULT_RUNNING;
}

// FindResource relies on this check: the dynamic_cast here is what allows its static_cast of the
// same entity. A null area accepts nothing, and a resource in another path area is refused.
bool CAiActivityGatherRessource::IsUsableResource(const CPathRect* area, uint32_t id) const {
    if (!area) return false;
    const auto* resource =
        dynamic_cast<const CGdObjectResource*>(CGdIdAdministration::GetInstance().GetEntity(id));
    if (!resource || resource->GetCategory() != CGdEntity::CATEGORY_RESOURCE_OBJECT) return false;
    if (!CAiBlackboard::IsResourceUsable(*resource) || int32_t(resource->GetGood()) != m_ResourceType)
        return false;
    const CMatVector2 at = GroundOfEntity(*resource);
    return IGdPathManager::Get().GetPathRect(at.x, at.y) == area;
}

// Works in two passes. Resources recorded for the clan's buildings come first, and any candidate
// among them settles the choice. The world scan runs only when fitting buildings exist but offer
// no candidate. Besides searching, the call prunes the building table, may set the start position
// and, through the choice, changes the building used.
CGdObjectResource* CAiActivityGatherRessource::FindResource(CPathRect* area, const CGdEntityRef& group) {
    const CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    if (!board) return nullptr;
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const IGdPathManager& paths = IGdPathManager::Get();
    const uint8_t radiusType = GetRadiusType();
    Candidates candidates;
    uint32_t count = 0;
    for (auto entry = board->ResourceBuildings.begin(); entry != board->ResourceBuildings.end();) {
        const auto* building = dynamic_cast<const CGdBuilding*>(admin.GetEntity(entry->first));
        if (!building || !building->IsAlive() || building->GetCategory() != CGdEntity::CATEGORY_BUILDING) {
            // erase returns the next entry, so this path must not advance the iterator again.
            entry = board->ResourceBuildings.erase(entry);
            continue;
        }
        const uint32_t buildingId = entry->first;
        const CAiBlackboard::ResourceBuildingRecord& record = entry->second;
        // Advanced here so that each continue below moves on to the next building; record stays
        // valid, as a map keeps its elements in place.
        ++entry;
        // A building for which IsTypeInList holds serves any resource kind; the others must match
        // the kind gathered.
        if (!building->IsTypeInList() && int32_t(IGdAiRules::Get().AiResourceKindOfBuilding(
                                             building->GetType(), clan->GetFraction())) != m_ResourceType)
            continue;
        // Counted before the locator test, so a fitting building without a locator in this area
        // still permits the world scan.
        ++count;
        const CGdEntityPosition locator = building->GetPositionList().FindPositionOfKind(radiusType, area);
        if (!locator.HasLocatorOfKind(radiusType)) continue;
        const CMatVector3 at = locator.GetLocatorOfKind(radiusType).t;
        const CMatVector2 from(at.x, at.z);
        // The first locator ever found becomes the start position and stays so, also across saves;
        // the world scan measures from it.
        if (IsZeroPosition(m_Startposition)) m_Startposition = from;
        // For a resource 100 away the squared distance is 10000: the key is 0.01 with no group,
        // 10000 with one and 20000 with two. Unserved buildings thus sort far ahead.
        const double weight = record.Groups.empty() ? kGatherUnservedWeight : double(record.Groups.size());
        for (uint32_t id : record.Resources) {
            if (!IsUsableResource(area, id)) continue;
            auto* resource = static_cast<CGdObjectResource*>(admin.GetEntity(id));
            const CMatVector2 to = GroundOfEntity(*resource);
            if (!paths.IsSameRect(to.x, to.y, from.x, from.y)) continue;
            candidates.emplace(float(SquaredDistance(from, to) * weight),
                               SCandidate{resource, buildingId, from});
        }
    }
    if (!candidates.empty()) return ChooseNearestByPath(candidates, group);
    if (count == 0) {
        m_IdResourceUsed = 0;
        m_IdBuildingUsed = 0;
        return nullptr;
    }
    const CAiInfluenceMapStrategic* hostile = clan->GetHostileMap();
    CGdEntityIterator all(CGdEntity::CATEGORY_RESOURCE_OBJECT);
    while (CGdEntity* entity = all.Next()) {
        if (!IsUsableResource(area, entity->GetID())) continue;
        auto* resource = static_cast<CGdObjectResource*>(entity);
        const CMatVector2 to = GroundOfEntity(*resource);
        const uint16_t h0 =
            hostile ? hostile->GetValueAtWorld(to.x, to.y, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS)
                    : 0;
        const uint16_t h1 = hostile
                                ? hostile->GetValueAtWorld(
                                      to.x, to.y, CAiInfluenceMapStrategicHostile::LAYER_WARRIOR_INFLUENCE)
                                : 0;
        // Any value on the warriors layer rules a resource out, as does a start position that is
        // still zero, since there is nothing to measure from.
        if (h0 != 0 || h1 >= kGatherScanThreat || IsZeroPosition(m_Startposition)) continue;
        if (!paths.IsSameRect(m_Startposition.x, m_Startposition.y, to.x, to.y)) continue;
        // At 50 units with influence 200 the key is 2500 * 1.2 = 3000, so a threatened resource
        // ranks behind a calm one equally far off.
        const double key = SquaredDistance(m_Startposition, to) * (h1 * kGatherThreatWeight + 1.0);
        candidates.emplace(float(key), SCandidate{resource, 0, m_Startposition});
    }
    return ChooseNearestByPath(candidates, group);
}

// Walks the candidates by rising key and stops once the best path length is below the next key.
// With keys 0.0025 (path 120), 0.0036 (path 70) and 1600, the best goes 120, 70, and then 70 <
// 1600 ends the loop: the second is taken and the third never measured. With no candidates the
// group's building stays as it is.
CGdObjectResource* CAiActivityGatherRessource::ChooseNearestByPath(const Candidates& candidates,
                                                                   const CGdEntityRef& group) {
    double best = 0.0;
    const SCandidate* chosen = nullptr;
    const IGdPathManager& paths = IGdPathManager::Get();
    for (const auto& [key, candidate] : candidates) {
        // Keys are squared distances, compared with path lengths as the game does.
        if (best != 0.0 && best < key) break;
        const CMatVector2 to = GroundOfEntity(*candidate.resource);
        const double length =
            std::fabs(double(paths.GetPathLength(candidate.from.x, candidate.from.y, to.x, to.y)));
        if (best == 0.0 || length < best) {
            chosen = &candidate;
            best = length;
        }
    }
    if (!chosen) return nullptr;
    SwitchBuilding(chosen->building, group);
    return chosen->resource;
}

// Keeps the group listed under one building at a time, since the sizes of the Groups lists steer
// the weights and the resource check in Step. A group reference with a zero category or id changes
// nothing.
void CAiActivityGatherRessource::SwitchBuilding(uint32_t building, const CGdEntityRef& group) {
    if (group.Category == 0 || group.ID == 0) return;
    const CAiClan* clan = GetClan();
    CAiBlackboard* board = clan ? clan->GetBlackboard() : nullptr;
    // Skipped when the building stays the same, so the group is not entered twice. A candidate
    // from the world scan carries building 0, which takes the group off its old record.
    if (board && building != m_IdBuildingUsed) {
        auto old = board->ResourceBuildings.find(m_IdBuildingUsed);
        if (old != board->ResourceBuildings.end()) {
            std::vector<uint32_t>& groups = old->second.Groups;
            auto it = std::find(groups.begin(), groups.end(), group.ID);
            if (it != groups.end()) groups.erase(it);
        }
        auto next = board->ResourceBuildings.find(building);
        if (next != board->ResourceBuildings.end()) next->second.Groups.push_back(group.ID);
    }
    m_IdBuildingUsed = building;
}
