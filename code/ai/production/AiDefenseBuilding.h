#pragma once

#include "AiBuildingContractor.h"

class CAiTechTree;

// The contractor of the race's defense building ("Defense"), with a flat tree. Its decision walks the tree by
// descending rank: an upgrade that can be planned (only once the contractor has 3 buildings) is taken at
// once; among buildings (fewer than 20 of a type) the last one visited decides, even with an empty plan.
class CAiDefenseBuilding : public CAiBuildingContractor {
public:
    static constexpr uint32_t kMaxBuildings = 20;
    static constexpr uint32_t kBuildingsBeforeUpgrades = 3;

    explicit CAiDefenseBuilding(const CGdEntityRef& clan);
    // The base record, then the flat tree's (see CAiBuildingContractor::LoadFlatTree).
    CAiDefenseBuilding(const CGdEntityRef& clan, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // Sorts the tree by rank first.
    CAiBuildPlan Decide() override;
};
