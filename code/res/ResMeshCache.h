#pragma once

#include <map>
#include <memory>
#include <string>

#include "BaseSingleton.h"
#include "GeoMesh.h"
#include "GeoOBBTree.h"

// The collision and placement shapes stored beside the visual mesh in each ".drs" file, read at most once
// per mesh name for the whole run: a name whose file is missing or damaged is cached with null shapes and
// not tried again. Also builds the box-side shapes of resource objects without a mesh. The cache owns
// every shape until it is destroyed with the other singletons; callers never own what it returns.
// GUI thread only; no lock.
class CResMeshCache : public TBaseSingleton<CResMeshCache> {
public:
    struct SEntry {
        std::unique_ptr<CGeoMesh> collisionMesh;     // "CGeoMesh/collisionShape"
        std::unique_ptr<CGeoOBBTree> collisionTree;  // "CGeoOBBTree/collisionShape"
        std::unique_ptr<CGeoMesh> placementMesh;     // "CGeoMesh/placementShape"
    };

    CResMeshCache() = default;
    ~CResMeshCache() override = default;

    // The shapes of the mesh named (without extension; names are case-sensitive keys); null when the mesh
    // has no such shape. A name not yet cached is loaded first.
    const CGeoMesh* GetCollisionShape(const std::string& name);
    const CGeoOBBTree* GetCollisionTree(const std::string& name);
    const CGeoMesh* GetPlacementShape(const std::string& name);

    // The four sides (no top, no bottom) of the box of this width and depth standing from 0 to `height`,
    // built on the first request for the pair and kept under the key "Generic_" + "%.2f%.2f".
    const CGeoMesh* GetGenericShape(float size, float height);

    // Reads the three shapes of name + ".drs" and caches them; never throws for a missing or damaged file
    // or shape (each shape that cannot be read stays null). Returns the cached entry; a name already cached
    // is returned as it is, without reading the file again.
    const SEntry& LoadShapes(const std::string& name);

private:
    const SEntry& GetEntry(const std::string& name);

    std::map<std::string, SEntry> m_Entries;
};
