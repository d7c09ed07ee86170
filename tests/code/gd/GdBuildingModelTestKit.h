#pragma once

// A building model written as the model files hold it: a 4 × 4 collision mesh up to height 3 with its box
// tree, the same mesh as placement shape, and the locators given (kind 4: work place, kind 7: aim point).

#include <cstdint>
#include <string>
#include <vector>

#include "TestDrsFile.h"

inline TestLocator ModelLocator(uint32_t kind, float x, float y, float z) {
    TestLocator locator;
    locator.type = kind;
    locator.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
    return locator;
}

inline std::string BuildingModelDrs(const std::vector<TestLocator>& locators) {
    const std::string mesh =
        TestGeoMeshBlob({0, 1, 2, 0, 2, 3}, {{-2, 0, -2, 0}, {2, 3, -2, 0}, {2, 0, 2, 0}, {-2, 0, 2, 0}});
    const std::string tree = TestObbTreeBlob(3, {TestObbNode{}}, {{0, 1, 2}, {0, 2, 3}});
    return TestWriteCnkTree(
        {{"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}, {"placementShape", mesh, 0, {}}}},
         {"CGeoOBBTree", tree, 0, {{"collisionShape", tree, 0, {}}}},
         {"CGdLocatorList", TestLocatorListBlob(2, locators), 0, {}}});
}
