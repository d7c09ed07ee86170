// The id administration's work on the buildings after a load.
#include "GdIdAdministration.h"

#include "GdBuilding.h"
#include "GdEntity.h"

void CGdIdAdministration::CheckBuildingsAfterLoad() {
    EntityMap buildings;
    GetCategoryMap(buildings, CGdEntity::CATEGORY_BUILDING);
    for (const auto& [id, entity] : buildings) {
        if (auto* building = dynamic_cast<CGdBuilding*>(entity)) building->CheckLocators();
    }
}
