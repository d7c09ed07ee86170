#pragma once

// A building model written as the model files hold it: a 4 × 4 collision mesh up to height 3 with its box
// tree, the same mesh as placement shape, and the locators given (kind 4: work place, kind 7: aim point).

#include <cstdint>
#include <string>
#include <vector>

#include "FmtDrsFile.h"

inline FmtLocator ModelLocator(uint32_t kind, float x, float y, float z) {
    FmtLocator locator;
    locator.type = kind;
    locator.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
    return locator;
}

inline std::string BuildingModelDrs(const std::vector<FmtLocator>& locators) {
    const std::string mesh =
        FmtGeoMeshBlob({0, 1, 2, 0, 2, 3}, {{-2, 0, -2, 0}, {2, 3, -2, 0}, {2, 0, 2, 0}, {-2, 0, 2, 0}});
    const std::string tree = FmtObbTreeBlob(3, {FmtObbNode{}}, {{0, 1, 2}, {0, 2, 3}});
    return FmtWriteCnkTree(
        {{"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}, {"placementShape", mesh, 0, {}}}},
         {"CGeoOBBTree", tree, 0, {{"collisionShape", tree, 0, {}}}},
         {"CGdLocatorList", FmtLocatorListBlob(2, locators), 0, {}}});
}
