#pragma once

#include "AiBuildingContractor.h"

// The contractor of the race's Stone, Silver and Lenya buildings and its population building ("Resource"),
// with a flat tree. Its decision first looks after the population (a population building or its first
// upgrade when the warriors fill the limit), then weighs the resource buildings of goods not short and takes
// the smallest weight; of equal weights the first met in rank order.
class CAiResourceBuilding : public CAiBuildingContractor {
public:
    explicit CAiResourceBuilding(const CGdEntityRef& clan);
    // The base record, then the flat tree's (see CAiBuildingContractor::LoadFlatTree).
    CAiResourceBuilding(const CGdEntityRef& clan, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // Sorts the tree by rank first.
    CAiBuildPlan Decide() override;

private:
    // The population step: a plan, the zero plan with `stop` set (a population building is upgrading), or
    // the zero plan to go on with the weighted choice.
    CAiBuildPlan DecidePopulation(bool& stop);
    CAiBuildPlan DecideWeighted();
};
