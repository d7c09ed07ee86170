#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GeoAABox.h"
#include "GeoRay.h"
#include "GeoShapeIntersect.h"
#include "MatVector2.h"

class CGdEntityPositioned;
struct CMatMatrix43;

// The spatial index of the placed entities of the world: a quadtree stored as a flat table of cells over
// the world's ground plus a margin. An entity's world box (its local box under its transform, clipped to
// the bounds) goes whole into the smallest cell that contains it, in the bucket of its category; cells
// are created on first use and live until the index is destroyed; each cell keeps the highest box top of
// its subtree (never lowered), so queries can reject whole subtrees in height too.
//
// One instance (GetInstance; null when there is none), created by the world with its size. Queries append
// to a result list in tree order (cell by cell, categories ascending, entries in insertion order); they
// are normally run through CGdEntityQuery. Entities whose box lies wholly outside the bounds are not
// indexed. Single-threaded (the game logic's thread).
class CGdEntityQuadTree {
public:
    static constexpr uint32_t kLevels = 6;
    static constexpr uint32_t kCategoryCount = 23;
    static constexpr float kMargin = 32.0f;
    static constexpr float kTop = 655.35f;

    // One indexed entity and its clipped world box.
    struct SEntry {
        CGdEntityPositioned* entity = nullptr;
        CGeoAABox box;
    };
    struct SCell {
        std::array<std::vector<SEntry>, kCategoryCount> buckets;
        float top = 0.0f;
        uint32_t count = 0;
    };
    // Where a box is stored: level 1 is the root, level kLevels the finest.
    struct SCellKey {
        uint32_t level = 1;
        uint32_t x = 0;
        uint32_t z = 0;
        uint32_t index = 0;
    };

    // The index for a world of width × height cells of 1.4 units: bounds (−32, 0, −32) to
    // (width · 1.4 + 32, 655.35, height · 1.4 + 32), 6 levels.
    CGdEntityQuadTree(uint16_t width, uint16_t height);
    CGdEntityQuadTree(const CGdEntityQuadTree&) = delete;
    CGdEntityQuadTree& operator=(const CGdEntityQuadTree&) = delete;

    // Makes a new index the instance; an index that was the instance before is deleted.
    static CGdEntityQuadTree& CreateInstance(uint16_t width, uint16_t height);
    static void DestroyInstance();
    static CGdEntityQuadTree* GetInstance();
    // Makes `instance` (may be null) the instance and returns the one before (CGdWorldAside).
    static std::unique_ptr<CGdEntityQuadTree> Exchange(std::unique_ptr<CGdEntityQuadTree> instance);

    // Indexes the entity with its current transform; nothing when its box lies outside.
    void Insert(CGdEntityPositioned* entity);
    // Nothing for an entity that is not indexed. Tops are not lowered; cells stay.
    void Remove(const CGdEntityPositioned* entity);
    // Re-indexes the entity under `transform`; a box outside the bounds leaves the old entry in place.
    void Move(CGdEntityPositioned* entity, const CMatMatrix43& transform);

    // Each appends the entities of the categories selected by `mask` (bit c for category c) to `result`.
    void QueryAll(uint64_t mask, std::vector<CGdEntityPositioned*>& result) const;
    // Entries whose box overlaps the square prism around the vertical cylinder (center x, z, radius r,
    // the world's full height); entries are not tested against the circle itself.
    void QueryCylinder(const CMatVector2& center, float radius, uint64_t mask,
                       std::vector<CGdEntityPositioned*>& result) const;
    // A box query from (x1, 0, z1) to (x2, 65535, z2).
    void QueryRect(const CMatVector2& point1, const CMatVector2& point2, uint64_t mask,
                   std::vector<CGdEntityPositioned*>& result) const;
    // Entries whose box overlaps the box (touching counts); a box holding all of the bounds answers as All.
    void QueryBox(const CGeoAABox& box, uint64_t mask, std::vector<CGdEntityPositioned*>& result) const;
    // Entries whose box the ray hits within `maxLength` (length = parameter · |direction|; an origin
    // inside a box hits at 0). In tree order, not by distance.
    void QueryRay(const CGeoRay& ray, float maxLength, uint64_t mask,
                  std::vector<CGdEntityPositioned*>& result) const;

    // The clipped world box of `entity` under `transform`; false when it lies outside the bounds.
    bool ComputeWorldBox(const CGdEntityPositioned& entity, const CMatMatrix43& transform,
                         CGeoAABox& box) const;
    // The cell that holds a clipped box.
    SCellKey FindCell(const CGeoAABox& box) const;
    // The cell's ground rectangle with y from 0 to its Top.
    CGeoAABox GetCellBox(uint32_t level, uint32_t x, uint32_t z, float top) const;

    const CGeoAABox& GetBounds() const { return m_Bounds; }
    float GetCellSizeX() const { return m_CellSizeX; }
    float GetCellSizeZ() const { return m_CellSizeZ; }
    uint32_t GetLevelStart(uint32_t level) const { return m_LevelStart[level]; }
    uint32_t GetCellCount() const { return uint32_t(m_Cells.size()); }
    // Null until the cell was first used.
    const SCell* GetCell(uint32_t index) const { return m_Cells[index].get(); }
    // The cell index of an indexed entity; false when it is not indexed.
    bool FindEntity(const CGdEntityPositioned* entity, uint32_t& index) const;
    // The stored entry of an indexed entity; null when it is not indexed.
    const SEntry* FindEntry(const CGdEntityPositioned* entity) const;
    size_t GetEntityCount() const { return m_EntityCells.size(); }

private:
    enum class ETest { Disjoint, Inside, Overlap };
    template <class FCellTest, class FEntryTest>
    void Query(uint32_t level, uint32_t x, uint32_t z, uint64_t mask, const FCellTest& cellTest,
               const FEntryTest& entryTest, std::vector<CGdEntityPositioned*>& result) const;
    void AddSubtree(uint32_t level, uint32_t x, uint32_t z, uint64_t mask,
                    std::vector<CGdEntityPositioned*>& result) const;
    static void AddCell(const SCell& cell, uint64_t mask, std::vector<CGdEntityPositioned*>& result);
    SCell& GetOrCreate(uint32_t index);
    void InsertBox(CGdEntityPositioned* entity, const CGeoAABox& box);
    void RaiseAncestors(SCellKey key, float top);
    uint32_t Index(uint32_t level, uint32_t x, uint32_t z) const {
        return m_LevelStart[level] + z * (1u << (level - 1)) + x;
    }

    std::vector<std::unique_ptr<SCell>> m_Cells;
    std::array<uint32_t, 32> m_LevelStart{};
    CGeoAABox m_Bounds;
    uint32_t m_Levels = kLevels;
    float m_CellSizeX = 0.0f;
    float m_CellSizeZ = 0.0f;
    std::unordered_map<const CGdEntityPositioned*, uint32_t> m_EntityCells;
};

// The overlap of two circles as the path goals of figures measure it: c = radiusA² + radiusB² (a float),
// d² the squared distance of the points; c − d² when d² < c, else 0. The sum of the squared radii, not the
// square of their sum.
float ComputeOverlapMargin(const CMatVector2& a, const CMatVector2& b, float radiusA, float radiusB);

