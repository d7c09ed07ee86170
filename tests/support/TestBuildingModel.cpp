/*
 * Builds a small building model in memory from mesh, box tree and locator blobs, so tests need no
 * model file.
 */
#include "TestBuildingModel.h"

FmtLocator ModelLocator(uint32_t kind, float x, float y, float z) {
    FmtLocator locator;
    locator.type = kind;
    locator.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
    return locator;
}

std::string BuildingModelDrs(const std::vector<FmtLocator>& locators) {
    const std::string mesh =
        FmtGeoMeshBlob({0, 1, 2, 0, 2, 3}, {{-2, 0, -2, 0}, {2, 3, -2, 0}, {2, 0, 2, 0}, {-2, 0, 2, 0}});
    // Its triangles repeat the mesh's index list, split in threes; change both together or the
    // tree describes other triangles.
    const std::string tree = FmtObbTreeBlob(3, {FmtObbNode{}}, {{0, 1, 2}, {0, 2, 3}});
    return FmtWriteCnkTree(
        {{"CGeoMesh", mesh, 0, {{"collisionShape", mesh, 0, {}}, {"placementShape", mesh, 0, {}}}},
         {"CGeoOBBTree", tree, 0, {{"collisionShape", tree, 0, {}}}},
         {"CGdLocatorList", FmtLocatorListBlob(2, locators), 0, {}}});
}
