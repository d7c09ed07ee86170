/*
 * Serves shapes by mesh name out of one map. The three named getters go through GetEntry, which
 * turns to LoadShapes on a miss; that reads the container's directory once and then fetches each
 * shape by its path. GetGenericShape computes its mesh instead, but stores it in the same map, so
 * generated keys and mesh names share one key space. Map nodes do not move, so returned pointers
 * outlast later insertions.
 */
#include "ResMeshCache.h"

#include <cstdio>

#include "CnkTreeFile.h"
#include "FsFileInput.h"

namespace {
// Reads one shape of the container; any failure leaves that shape null and the next one is tried.
template <typename Shape>
std::unique_ptr<Shape> ReadShape(const CCnkTreeFile& tree, const char* path) {
    try {
        CCnkTreeIterator it(tree, path, CCnkTreeIterator::WALK_SAME_NAME);
        // A data offset of 0 counts as an absent shape, so no stream is opened for it.
        if (!it.IsValid() || it.GetEntry().dataOffset == 0) return nullptr;
        const std::unique_ptr<CBaseStreamInputSeekable> stream(it.OpenStream());
        return std::make_unique<Shape>(*stream);
    } catch (const std::exception&) {
        return nullptr;
    }
}
}  // namespace

const CResMeshCache::SEntry& CResMeshCache::GetEntry(const std::string& name) {
    const auto it = m_Entries.find(name);
    return it != m_Entries.end() ? it->second : LoadShapes(name);
}

const CGeoMesh* CResMeshCache::GetCollisionShape(const std::string& name) { return GetEntry(name).collisionMesh.get(); }

const CGeoOBBTree* CResMeshCache::GetCollisionTree(const std::string& name) {
    return GetEntry(name).collisionTree.get();
}

const CGeoMesh* CResMeshCache::GetPlacementShape(const std::string& name) { return GetEntry(name).placementMesh.get(); }

const CResMeshCache::SEntry& CResMeshCache::LoadShapes(const std::string& name) {
    // Entries never change once cached: callers keep the shapes' addresses.
    if (const auto it = m_Entries.find(name); it != m_Entries.end()) return it->second;
    SEntry entry;
    // A model list without a suitable entry asks with an empty name; it gets a cached entry
    // without shapes, and no file is opened.
    if (!name.empty()) {
        try {
            CFsFileInput file(name + ".drs");
            if (!file.IsEof()) {
                CCnkTreeFile tree;
                tree.ReadDirectory(file);
                entry.collisionMesh = ReadShape<CGeoMesh>(tree, "CGeoMesh/collisionShape");
                entry.collisionTree = ReadShape<CGeoOBBTree>(tree, "CGeoOBBTree/collisionShape");
                entry.placementMesh = ReadShape<CGeoMesh>(tree, "CGeoMesh/placementShape");
            }
        } catch (const std::exception&) {
            // Missing file or unreadable directory: cached without shapes, not tried again.
        }
    }
    return m_Entries.emplace(name, std::move(entry)).first->second;
}

const CGeoMesh* CResMeshCache::GetGenericShape(float size, float height) {
    char key[96];
    // Sizes are told apart to two decimals only: 1.001 and 1.004 both give "1.00", and the later
    // request gets the box built for the first.
    std::snprintf(key, sizeof key, "Generic_%.2f%.2f", double(size), double(height));
    if (const auto it = m_Entries.find(key); it != m_Entries.end()) return it->second.collisionMesh.get();

    const float half = size * 0.5f;
    auto mesh = std::make_unique<CGeoMesh>();
    // Corners 0 to 3 lie at `height` and 4 to 7 at zero, with corner i + 4 right below corner i.
    mesh->GetVertices() = {
        {-half, height, -half, 0.0f}, {half, height, -half, 0.0f}, {half, height, half, 0.0f},
        {-half, height, half, 0.0f},  {-half, 0.0f, -half, 0.0f},  {half, 0.0f, -half, 0.0f},
        {half, 0.0f, half, 0.0f},     {-half, 0.0f, half, 0.0f},
    };
    // Eight triangles, two for each side; the first six indices cover the side at z = -half.
    mesh->GetIndices() = {0, 4, 1, 1, 4, 5, 1, 2, 5, 5, 2, 6, 2, 7, 6, 3, 7, 2, 3, 4, 7, 0, 4, 3};
    SEntry entry;
    entry.collisionMesh = std::move(mesh);
    return m_Entries.emplace(key, std::move(entry)).first->second.collisionMesh.get();
}
