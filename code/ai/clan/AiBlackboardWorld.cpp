/*
 * Refreshes the parts of a clan's blackboard that are read off the world: the resources near its
 * buildings and the amounts they hold, the units it can produce now, and the resources that go
 * with one building. Small helpers turn ids into building pointers and run the radius search
 * shared by the counting and the scan. Buildings are looked up afresh from their ids on each run,
 * and a lookup that gives null is skipped. Update and UpdatePossibleUnits empty their results
 * before filling them, while a building scan adds to the record it finds.
 */
#include <set>

#include "AiBlackboard.h"
#include "AiRaceTables.h"
#include "GdBuilding.h"
#include "GdEntityArea.h"
#include "GdEntityIterator.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdObjectResource.h"
#include "GdPlayerBase.h"
#include "GdRandomGenerator.h"
#include "ResBuildingRTS.h"
#include "ResMain.h"
#include "ResUnitRTS.h"

namespace {

// The shift is done in 64 bits, because shifting a plain int would break for a category number of
// 31 or more.
constexpr uint64_t kAiBlackboardResourceMask = uint64_t(1) << CGdEntity::CATEGORY_RESOURCE_OBJECT;
constexpr float kAiMainBuildingRadius = 50.0f;
constexpr float kAiResourceBuildingRadius = 20.0f;
constexpr uint8_t kAiBuildingReady = CGdBuilding::FLAG_BUILT;

// A null lookup stays null through the cast, and an entity that is not a building becomes null
// too, so callers need one check for both cases.
CGdBuilding* AiBlackboardBuilding(uint32_t id) {
    return dynamic_cast<CGdBuilding*>(CGdIdAdministration::GetInstance().GetEntity(id));
}

CGdBuilding* AiBlackboardLiveBuilding(uint32_t id) {
    CGdBuilding* building = AiBlackboardBuilding(id);
    return building && building->IsAlive() ? building : nullptr;
}

// Ready means alive and carrying the built flag; a dead building fails even if its flag is still
// set.
bool AiBlackboardIsReady(uint32_t id) {
    const CGdBuilding* building = AiBlackboardLiveBuilding(id);
    return building && (building->GetFlags() & kAiBuildingReady);
}

// Calls `visit` for every resource object within `radius` of the building.
template <class Visit>
void AiBlackboardResourcesNear(const CGdBuilding& building, float radius, Visit visit) {
    CGdEntityQuery query(building.GetWorldPosition(), radius, kAiBlackboardResourceMask);
    while (CGdEntityPositioned* entity = query.Next())
        if (auto* resource = dynamic_cast<CGdObjectResource*>(entity)) visit(*resource);
}

}  // namespace

CGdPlayerBase* CAiBlackboard::GetClanPlayer() const {
    return dynamic_cast<CGdPlayerBase*>(m_Clan.GetEntity());
}

bool CAiBlackboard::IsRankedGood(int32_t good) const {
    // The pairs run from rank to good, so a good has to be found by walking the values.
    for (const auto& [rank, ranked] : m_RanksGood)
        if (ranked == good) return true;
    return false;
}

// Counts in two passes, first around the main buildings, then around the buildings for single
// goods. Without a clan player both result maps stay empty, so old numbers do not survive.
void CAiBlackboard::Update() {
    BaseResourceCounts.clear();
    BaseResourceAmounts.clear();
    const CGdPlayerBase* clan = GetClanPlayer();
    if (!clan) return;
    // Holds the resource ids already counted, across both passes. A resource 40 from a main
    // building and 15 from a resource building is met twice, but only its first insert succeeds,
    // so its amount is added once.
    std::set<uint32_t> counted;
    const auto count = [&](const CGdObjectResource& resource) {
        if (!counted.insert(resource.GetID()).second) return;
        const int32_t kind = int32_t(resource.GetGood());
        BaseResourceCounts[kind] += 1;
        BaseResourceAmounts[kind] += resource.GetResourceAmountCurrent();
    };
    std::set<uint32_t> buildings;
    clan->GetBuildingsOfType(buildings, AiRaceMainBuildingType(m_Race));
    for (uint32_t id : buildings) {
        const CGdBuilding* building = AiBlackboardBuilding(id);
        if (!building) continue;
        AiBlackboardResourcesNear(*building, kAiMainBuildingRadius, [&](const CGdObjectResource& resource) {
            // Around a main building any ranked good counts, whatever its kind.
            if (IsRankedGood(int32_t(resource.GetGood()))) count(resource);
        });
    }
    // The second pass reaches resources outside the main radius. One that is 70 from the main
    // building but 12 from a building for its own good is counted here; a different good beside
    // that building is not.
    for (int32_t good = 1; good <= 5; ++good) {
        if (!IsRankedGood(good)) continue;
        // The set is reused, so the buildings of the previous good must go before the next ones
        // are fetched.
        buildings.clear();
        clan->GetBuildingsOfType(buildings, AiResourceBuildingType(uint32_t(good), m_Race));
        for (uint32_t id : buildings) {
            const CGdBuilding* building = AiBlackboardBuilding(id);
            if (!building) continue;
            AiBlackboardResourcesNear(*building, kAiResourceBuildingRadius,
                                      [&](const CGdObjectResource& resource) {
                                          if (int32_t(resource.GetGood()) == good) count(resource);
                                      });
        }
    }
}

// Collects each unit whose requirements are met and that a ready building of the clan can produce,
// together with that building's id and type.
void CAiBlackboard::UpdatePossibleUnits() {
    PossibleUnits.clear();
    const CGdPlayerBase* clan = GetClanPlayer();
    if (!clan) return;
    const CResMain& res = CResMain::GetInstance();
    // Each required building type needs at least one ready building, and each required id must be
    // a finished upgrade. Empty requirement lists pass.
    const auto requirementsMet = [clan](const CResRequirements& requirements) {
        for (uint16_t type : requirements.GetRequiredBuildings()) {
            const std::set<uint32_t>* buildings = clan->GetBuildingSet(type);
            if (!buildings) return false;
            bool ready = false;
            for (uint32_t id : *buildings) ready = ready || AiBlackboardIsReady(id);
            if (!ready) return false;
        }
        for (uint16_t id : requirements.GetRequiredIds())
            if (!clan->IsBuildingUpgradeDone(id)) return false;
        return true;
    };
    std::set<uint32_t> buildings;
    clan->GetAllBuildings(buildings);
    for (uint32_t id : buildings) {
        const CGdBuilding* building = AiBlackboardLiveBuilding(id);
        if (!building || !(building->GetFlags() & kAiBuildingReady)) continue;
        for (uint32_t unit : building->GetRecordRTS().GetProducibleUnits().GetIds()) {
            // The set is walked in ascending id order and the first producer is kept: if buildings
            // 12 and 30 can both make a unit, 12 is recorded. A unit whose requirements failed is
            // not stored, so a later producer tests it again.
            if (PossibleUnits.count(int32_t(unit))) continue;
            if (requirementsMet(res.UnitGetRTS(unit).GetRequirements()))
                PossibleUnits.emplace(int32_t(unit), PossibleUnit{id, building->GetType()});
        }
    }
}

bool CAiBlackboard::IsResourceUsable(const CGdObjectResource& resource) {
    if (CGdRandomGenerator::HasInstance() && CGdRandomGenerator::GetInstance().GetGameMode() == 1) {
        // Areas are flat, so the height y is left out and z serves as the second coordinate.
        const CMatVector3& at = resource.GetWorldPosition();
        CGdEntityIterator areas(CGdEntity::CATEGORY_NO_BUILD_AREA);
        while (CGdEntity* entity = areas.Next()) {
            const auto* area = dynamic_cast<const CGdEntityAreaNoBuild*>(entity);
            if (area && area->IsInside(CMatVector2(at.x, at.z))) return false;
        }
    }
    // An amount of 10 is the least that is still usable; 9 is refused.
    return resource.GetResourceAmountCurrent() > 9;
}

// Returns 0 only when there is no living building with this id; 1 means the scan ran, even if it
// found nothing.
int32_t CAiBlackboard::ScanResourcesNearBuilding(uint32_t buildingId) {
    const CGdBuilding* building = AiBlackboardLiveBuilding(buildingId);
    if (!building) return 0;
    const bool main = building->IsTypeInList();
    // The 0 for a main building is never compared, since the filter below accepts every usable
    // resource once main is true.
    const uint32_t kind = main ? 0 : AiResourceKindOfBuilding(building->GetType(), m_Race);
    // The lookup creates the record when it is missing, so a scanned building has one even with no
    // resource in range.
    ResourceBuildingRecord& record = ResourceBuildings[buildingId];
    AiBlackboardResourcesNear(*building, main ? kAiMainBuildingRadius : kAiResourceBuildingRadius,
                              [&](const CGdObjectResource& resource) {
                                  if (IsResourceUsable(resource) && (main || resource.GetGood() == kind))
                                      record.Resources.push_back(resource.GetID());
                              });
    return 1;
}
