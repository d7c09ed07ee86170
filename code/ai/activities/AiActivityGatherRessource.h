#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "AiActivity.h"

class CGdObjectResource;

// Kind 3: keeps the group collecting one resource kind for a main or resource building of its clan,
// preferring buildings that few groups serve and short paths. Waits (and asks the military for help) while
// the resource lies under enemy threat; ends when no usable resource is left, marking the good as short.
// The key is the resource kind. While it runs the group is registered in the blackboard's resource-building
// table under the building it gathers for.
class CAiActivityGatherRessource : public CAiActivity {
public:
    static constexpr uint8_t kGatherVersion = 4;

    // One resource object to choose from: the building it is recorded for (0: found by the world scan) and
    // the ground position the path is measured from.
    struct SCandidate {
        CGdObjectResource* resource = nullptr;
        uint32_t building = 0;
        CMatVector2 from;
    };
    using Candidates = std::multimap<float, SCandidate>;

    CAiActivityGatherRessource(const CGdEntityRef& clan, int32_t resourceKind);
    // The base record, then versions 4 to 1; fields an older version lacks are 0; another version reads
    // nothing more.
    explicit CAiActivityGatherRessource(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const override;
    int32_t Step(CPathRect* area, const CGdEntityRef& group) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    int32_t GetKey() const override { return m_ResourceType; }
    // Any new building may serve better: search again.
    void OnBuildingAdded(CGdBuilding* building, CPathRect* area) override;
    void OnBuildingRemoved(CGdBuilding* building, CPathRect* area) override;

    // The resource object for the next order, or null (then, without any main or resource building of the
    // kind, the used ids are cleared).
    CGdObjectResource* FindResource(CPathRect* area, const CGdEntityRef& group);
    // Among the nearest candidates by key the one of the shortest path; the group then gathers for its
    // building.
    CGdObjectResource* ChooseNearestByPath(const Candidates& candidates, const CGdEntityRef& group);
    // Moves the group's entry in the resource-building table to the building.
    void SwitchBuilding(uint32_t building, const CGdEntityRef& group);
    // A live resource object of the kind in the area that the blackboard accepts.
    bool IsUsableResource(const CPathRect* area, uint32_t resource) const;
    // Appends the group's live idle figures, in group order.
    static void CollectIdleFigures(std::vector<uint32_t>& list, const IAiActivityGroup& group);

    int32_t GetResourceType() const { return m_ResourceType; }
    uint32_t GetIdResourceUsed() const { return m_IdResourceUsed; }
    uint32_t GetIdBuildingUsed() const { return m_IdBuildingUsed; }
    uint32_t GetIdResourceFound() const { return m_IdResourceFound; }
    void SetIdResourceFound(uint32_t id) { m_IdResourceFound = id; }
    const CMatVector2& GetStartposition() const { return m_Startposition; }

private:
    // The idle figures stop; the good is short from now on; the activity ends.
    int32_t GiveUp(const IAiActivityGroup& group);

    int32_t m_ResourceType = 0;
    uint32_t m_IdResourceUsed = 0;
    uint32_t m_IdBuildingUsed = 0;
    uint32_t m_IdResourceFound = 0;
    CMatVector2 m_Startposition{0.0f, 0.0f};
};
