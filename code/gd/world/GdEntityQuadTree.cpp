/*
 * Sorts entities into a quadtree by their world boxes and collects them again by cylinder,
 * rectangle, box or ray. Insert and Move clip the box with ComputeWorldBox and choose its cell
 * with FindCell; InsertBox stores it and notes the cell in m_EntityCells, from which Remove and
 * the lookups start. The shaped queries share the recursive walk in Query and differ in the tests
 * they pass. That walk relies on two rules: a cell in use has all its ancestors, and no ancestor's
 * top is below a descendant's. The index holds plain pointers, so an entity must be removed before
 * it is destroyed.
 */
#include "GdEntityQuadTree.h"

#include <algorithm>
#include <cmath>

#include "GdEntityPositioned.h"
#include "MatMatrix43.h"
#include "MatScalar.h"

namespace {
constexpr float kWorldCellSize = 1.4f;
// Far above kTop, so the height of a rectangle query excludes no entry.
constexpr float kRectTop = 65535.0f;

std::unique_ptr<CGdEntityQuadTree>& Instance() {
    static std::unique_ptr<CGdEntityQuadTree> instance;
    return instance;
}

// The range check comes first, so mask bits from kCategoryCount upwards have no effect. A mask of
// 5 selects categories 0 and 2.
bool Selected(uint64_t mask, uint32_t category) {
    return category < CGdEntityQuadTree::kCategoryCount && ((mask >> category) & 1u) != 0;
}

// Comparisons with NaN are false, so the bounds check in ComputeWorldBox would let a NaN box
// through, and FindCell would then turn it into a cell number.
bool IsFiniteBox(const CGeoAABox& box) {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i])) return false;
    }
    return true;
}

// A box given by two corners in any order, without the box constructor's report.
CGeoAABox SpanBox(float x1, float y1, float z1, float x2, float y2, float z2) {
    CGeoAABox box;
    box.min = CMatVector3(x1, y1, z1);
    box.max = CMatVector3(x2, y2, z2);
    return box;
}

// The vertical cylinder spanning the world's height, against a box (cell or entry): the same comparisons
// for both, so that an entry is rejected exactly where a cell would be.
struct SPrism {
    double cx, cz, r, bottom, height;

    bool Disjoint(const CGeoAABox& b) const {
        // The edges are half-open: with cx = 10 and r = 2, a box whose max.x is 8 still overlaps,
        // while one whose min.x is 12 is already disjoint.
        return cx - r > b.max.x || cx + r <= b.min.x || cz - r > b.max.z || cz + r <= b.min.z ||
               bottom > b.max.y || bottom + height <= b.min.y;
    }
    // True when the whole cell lies in the cylinder, so its subtree can be taken without testing
    // entries. A circle is convex, so having all four ground corners within the radius is enough;
    // bit 0 of `corner` picks the x side and bit 1 the z side.
    bool CoversCell(const CGeoAABox& b) const {
        if (!(bottom <= b.min.y && bottom + height >= b.max.y)) return false;
        const double r2 = r * r;
        for (int corner = 0; corner < 4; ++corner) {
            const double x = (corner & 1) ? b.max.x : b.min.x;
            const double z = (corner & 2) ? b.max.z : b.min.z;
            const double dx = x - cx, dz = z - cz;
            if (dx * dx + dz * dz > r2) return false;
        }
        return true;
    }
};
}  // namespace

// With radii 3 and 4, c is 25: points 4 apart give 25 - 16 = 9, and points 5 apart already give 0.
float ComputeOverlapMargin(const CMatVector2& a, const CMatVector2& b, float radiusA, float radiusB) {
    const float c = float(double(radiusA) * radiusA + double(radiusB) * radiusB);
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    const double d2 = dx * dx + dy * dy;
    return d2 < c ? float(c - d2) : 0.0f;
}

// --- the index ---

CGdEntityQuadTree::CGdEntityQuadTree(uint16_t width, uint16_t height) {
    m_Bounds = SpanBox(-kMargin, 0.0f, -kMargin, float(double(width) * kWorldCellSize + kMargin), kTop,
                       float(double(height) * kWorldCellSize + kMargin));
    m_LevelStart[0] = 0;
    m_LevelStart[1] = 0;
    // Each level has four times the cells of the one before, so the starts run 0, 1, 5, 21, 85,
    // 341 for levels 1 to 6. The entry after the last level, 1365, is the size of the whole table.
    for (uint32_t k = 2; k <= m_Levels + 1 && k < m_LevelStart.size(); ++k) {
        m_LevelStart[k] = m_LevelStart[k - 1] + (1u << (2 * (k - 2)));
    }
    m_Cells.resize(m_LevelStart[m_Levels + 1]);
    // The finest level has 32 cells per side. A width of 640 gives bounds about 960 units wide, so
    // finest cells are about 30 units wide.
    const double divisions = double(1u << (m_Levels - 1));
    m_CellSizeX = float((double(m_Bounds.max.x) - m_Bounds.min.x) / divisions);
    m_CellSizeZ = float((double(m_Bounds.max.z) - m_Bounds.min.z) / divisions);
}

// The new index starts empty; entities of the previous one are not carried over, and pointers to
// that index become invalid.
CGdEntityQuadTree& CGdEntityQuadTree::CreateInstance(uint16_t width, uint16_t height) {
    Instance() = std::make_unique<CGdEntityQuadTree>(width, height);
    return *Instance();
}

void CGdEntityQuadTree::DestroyInstance() {
    Instance().reset();
}

CGdEntityQuadTree* CGdEntityQuadTree::GetInstance() {
    return Instance().get();
}

std::unique_ptr<CGdEntityQuadTree> CGdEntityQuadTree::Exchange(std::unique_ptr<CGdEntityQuadTree> instance) {
    // After the swap the parameter owns the previous index, which passes to the caller with its
    // entries intact.
    Instance().swap(instance);
    return instance;
}

bool CGdEntityQuadTree::ComputeWorldBox(const CGdEntityPositioned& entity, const CMatMatrix43& transform,
                                        CGeoAABox& box) const {
    box = entity.GetBoundingBox().Transform(transform);
    // A NaN transform places the entity nowhere.
    if (!IsFiniteBox(box)) return false;
    for (int i = 0; i < 3; ++i) {
        // The comparisons are strict, so a box that only touches the bounds is kept and may be
        // clipped to zero thickness.
        if (box.min[i] > m_Bounds.max[i] || box.max[i] < m_Bounds.min[i]) return false;
    }
    // A box whose clipped corners both lie within kMatEpsilon of the world origin on all axes is
    // refused, although the origin is inside the bounds.
    bool nearZero = true;
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::max(box.min[i], m_Bounds.min[i]);
        box.max[i] = std::min(box.max[i], m_Bounds.max[i]);
        nearZero = nearZero && std::fabs(box.min[i]) < kMatEpsilon && std::fabs(box.max[i]) < kMatEpsilon;
    }
    return !nearZero;
}

// Expects a box already clipped by ComputeWorldBox. The corners are turned into finest-level cell
// numbers, and the level is then lowered until both fall into the same cell.
CGdEntityQuadTree::SCellKey CGdEntityQuadTree::FindCell(const CGeoAABox& box) const {
    auto cell = [](double offset, float size) { return offset / size > 0.0 ? uint32_t(offset / size) : 0u; };
    uint32_t x0 = cell(double(box.min.x) - m_Bounds.min.x, m_CellSizeX);
    uint32_t z0 = cell(double(box.min.z) - m_Bounds.min.z, m_CellSizeZ);
    const uint32_t x1 = cell(double(box.max.x) - m_Bounds.min.x, m_CellSizeX);
    const uint32_t z1 = cell(double(box.max.z) - m_Bounds.min.z, m_CellSizeZ);
    // A box lying flat on the upper edge of the bounds would address a cell past the finest row or
    // column; its lower corner is kept on the last one (the upper corner then lifts it to the root).
    const uint32_t last = (1u << (m_Levels - 1)) - 1;
    x0 = std::min(x0, last);
    z0 = std::min(z0, last);
    // The XOR keeps the bits in which the two corners differ, and each shift moves one level up.
    // Columns 5 and 6 in the same row give 3, so two shifts lead to level 4, column 1. Neighbours
    // 15 and 16 give 31 and end at the root, however small the box is.
    uint32_t dx = x0 ^ x1, dz = z0 ^ z1;
    uint32_t level = m_Levels, shift = 0;
    while (dx + dz != 0) {
        dx >>= 1;
        dz >>= 1;
        --level;
        ++shift;
    }
    SCellKey key;
    if (level == 0) return key;  // the root
    key.level = level;
    key.x = x0 >> shift;
    key.z = z0 >> shift;
    key.index = Index(level, key.x, key.z);
    return key;
}

CGeoAABox CGdEntityQuadTree::GetCellBox(uint32_t level, uint32_t x, uint32_t z, float top) const {
    // Number of finest cells along one side of a cell at this level: 1 at level 6, 32 at the root.
    // Adjacent cells compute their common edge from the same product, so no gap opens between
    // them.
    const double span = double(1u << (m_Levels - level));
    return SpanBox(float(m_Bounds.min.x + (x * span) * m_CellSizeX), 0.0f,
                   float(m_Bounds.min.z + (z * span) * m_CellSizeZ),
                   float(m_Bounds.min.x + ((x + 1) * span) * m_CellSizeX), top,
                   float(m_Bounds.min.z + ((z + 1) * span) * m_CellSizeZ));
}

CGdEntityQuadTree::SCell& CGdEntityQuadTree::GetOrCreate(uint32_t index) {
    std::unique_ptr<SCell>& slot = m_Cells[index];
    if (!slot) slot = std::make_unique<SCell>();
    return *slot;
}

// Restores both tree rules after a cell was filled or raised; the cell itself is the caller's
// task. The climb may end at an existing ancestor that is high enough, because those above it
// exist too and are at least as high.
void CGdEntityQuadTree::RaiseAncestors(SCellKey key, float top) {
    while (key.level > 1) {
        key.level -= 1;
        key.x >>= 1;
        key.z >>= 1;
        std::unique_ptr<SCell>& slot = m_Cells[Index(key.level, key.x, key.z)];
        // Missing ancestors are created all the way up even when their top need not rise: a query walks
        // down from the root and stops at the first missing cell.
        const bool created = !slot;
        if (created) slot = std::make_unique<SCell>();
        if (top > slot->top) {
            slot->top = top;
        } else if (!created) {
            return;
        }
    }
}

// The entity must not be indexed at this point, or its old entry would stay behind without a
// record in the map; Insert and Move make sure of that.
void CGdEntityQuadTree::InsertBox(CGdEntityPositioned* entity, const CGeoAABox& box) {
    const SCellKey key = FindCell(box);
    SCell& cell = GetOrCreate(key.index);
    cell.buckets[entity->GetCategory()].push_back(SEntry{entity, box});
    cell.top = std::max(cell.top, box.max.y);
    cell.count += 1;
    m_EntityCells[entity] = key.index;
    RaiseAncestors(key, box.max.y);
}

void CGdEntityQuadTree::Insert(CGdEntityPositioned* entity) {
    if (entity->GetCategory() >= kCategoryCount) return;
    CGeoAABox box;
    if (!ComputeWorldBox(*entity, entity->GetTransform(), box)) return;
    // An entity is in at most one entry.
    Remove(entity);
    InsertBox(entity, box);
}

// The entity must still be alive, and its category must be the one it was stored under, because
// that selects the bucket. Erasing keeps the order of the remaining entries.
void CGdEntityQuadTree::Remove(const CGdEntityPositioned* entity) {
    auto found = m_EntityCells.find(entity);
    if (found == m_EntityCells.end()) return;
    SCell& cell = *m_Cells[found->second];
    std::vector<SEntry>& bucket = cell.buckets[entity->GetCategory()];
    auto entry =
        std::find_if(bucket.begin(), bucket.end(), [entity](const SEntry& e) { return e.entity == entity; });
    if (entry != bucket.end()) {
        bucket.erase(entry);
        cell.count -= 1;
    }
    m_EntityCells.erase(found);
}

// Uses the given transform, not the entity's own, and indexes an entity that was not indexed yet.
void CGdEntityQuadTree::Move(CGdEntityPositioned* entity, const CMatMatrix43& transform) {
    if (entity->GetCategory() >= kCategoryCount) return;
    CGeoAABox box;
    if (!ComputeWorldBox(*entity, transform, box)) return;
    auto found = m_EntityCells.find(entity);
    if (found == m_EntityCells.end()) {
        InsertBox(entity, box);
        return;
    }
    const SCellKey key = FindCell(box);
    if (key.index != found->second) {
        Remove(entity);
        InsertBox(entity, box);
        return;
    }
    // In the same cell only the stored box is replaced, so the entry keeps its place in the bucket
    // and the map needs no change.
    SCell& cell = *m_Cells[key.index];
    for (SEntry& entry : cell.buckets[entity->GetCategory()]) {
        if (entry.entity == entity) {
            entry.box = box;
            break;
        }
    }
    if (box.max.y > cell.top) {
        cell.top = box.max.y;
        // Ancestors are raised to 5 above the box: a new top of 12 lifts them to at least 17. A
        // top is only an upper bound, so the excess can cost extra visits but loses no entry.
        RaiseAncestors(key, float(double(box.max.y) + 5.0));
    }
}

bool CGdEntityQuadTree::FindEntity(const CGdEntityPositioned* entity, uint32_t& index) const {
    auto found = m_EntityCells.find(entity);
    if (found == m_EntityCells.end()) return false;
    index = found->second;
    return true;
}

// The pointer leads into a bucket's vector, so a later Insert, Remove or Move can invalidate it.
const CGdEntityQuadTree::SEntry* CGdEntityQuadTree::FindEntry(const CGdEntityPositioned* entity) const {
    uint32_t index = 0;
    if (!FindEntity(entity, index)) return nullptr;
    for (const SEntry& entry : m_Cells[index]->buckets[entity->GetCategory()]) {
        if (entry.entity == entity) return &entry;
    }
    return nullptr;
}

// --- queries ---

void CGdEntityQuadTree::AddCell(const SCell& cell, uint64_t mask, std::vector<CGdEntityPositioned*>& result) {
    if (cell.count == 0) return;
    for (uint32_t category = 0; category < kCategoryCount; ++category) {
        if (!Selected(mask, category)) continue;
        for (const SEntry& entry : cell.buckets[category]) result.push_back(entry.entity);
    }
}

// Takes the subtree without any box test, for cells known to lie wholly inside the query. A
// missing cell ends the descent because nothing can be stored below it.
void CGdEntityQuadTree::AddSubtree(uint32_t level, uint32_t x, uint32_t z, uint64_t mask,
                                   std::vector<CGdEntityPositioned*>& result) const {
    const SCell* cell = m_Cells[Index(level, x, z)].get();
    if (!cell) return;
    AddCell(*cell, mask, result);
    if (level == m_Levels) return;
    for (uint32_t child = 0; child < 4; ++child) {
        AddSubtree(level + 1, 2 * x + (child & 1), 2 * z + (child >> 1), mask, result);
    }
}

// Walks depth first, a cell's own entries before its children. `cellTest` decides about a whole
// subtree and `entryTest` about single boxes. Each entity has one entry, so a walk appends it at
// most once.
template <class FCellTest, class FEntryTest>
void CGdEntityQuadTree::Query(uint32_t level, uint32_t x, uint32_t z, uint64_t mask,
                              const FCellTest& cellTest, const FEntryTest& entryTest,
                              std::vector<CGdEntityPositioned*>& result) const {
    const SCell* cell = m_Cells[Index(level, x, z)].get();
    if (!cell) return;
    // The box reaches only up to the cell's top, so a query passing above everything stored in the
    // subtree is rejected here.
    switch (cellTest(GetCellBox(level, x, z, cell->top))) {
        case ETest::Disjoint:
            return;
        case ETest::Inside:
            AddSubtree(level, x, z, mask, result);
            return;
        case ETest::Overlap:
            break;
    }
    // Entries held here may span several children, so they are tested one by one even if every
    // child is rejected later.
    if (cell->count != 0) {
        for (uint32_t category = 0; category < kCategoryCount; ++category) {
            if (!Selected(mask, category)) continue;
            for (const SEntry& entry : cell->buckets[category]) {
                if (entryTest(entry.box)) result.push_back(entry.entity);
            }
        }
    }
    if (level == m_Levels) return;
    // Bit 0 of `child` selects the x half and bit 1 the z half, matching the halving of x and z in
    // RaiseAncestors.
    for (uint32_t child = 0; child < 4; ++child) {
        Query(level + 1, 2 * x + (child & 1), 2 * z + (child >> 1), mask, cellTest, entryTest, result);
    }
}

// Runs through the flat table, so results come level by level from the root, unlike the
// depth-first order of Query.
void CGdEntityQuadTree::QueryAll(uint64_t mask, std::vector<CGdEntityPositioned*>& result) const {
    for (const std::unique_ptr<SCell>& cell : m_Cells) {
        if (cell) AddCell(*cell, mask, result);
    }
}

void CGdEntityQuadTree::QueryCylinder(const CMatVector2& center, float radius, uint64_t mask,
                                      std::vector<CGdEntityPositioned*>& result) const {
    // The y of `center` is the world's z. Entries meet only the square test: at center (0, 0) with
    // radius 5, a box from (4, 4) to (6, 6) is reported although its nearest corner is about 5.66
    // away.
    const SPrism prism{center.x, center.y, radius, m_Bounds.min.y, double(m_Bounds.max.y) - m_Bounds.min.y};
    auto cellTest = [&prism](const CGeoAABox& box) {
        if (prism.Disjoint(box)) return ETest::Disjoint;
        return prism.CoversCell(box) ? ETest::Inside : ETest::Overlap;
    };
    auto entryTest = [&prism](const CGeoAABox& box) { return !prism.Disjoint(box); };
    Query(1, 0, 0, mask, cellTest, entryTest, result);
}

void CGdEntityQuadTree::QueryRect(const CMatVector2& point1, const CMatVector2& point2, uint64_t mask,
                                  std::vector<CGdEntityPositioned*>& result) const {
    QueryBox(SpanBox(point1.x, 0.0f, point1.y, point2.x, kRectTop, point2.y), mask, result);
}

void CGdEntityQuadTree::QueryBox(const CGeoAABox& box, uint64_t mask,
                                 std::vector<CGdEntityPositioned*>& result) const {
    // Stored boxes are clipped to the bounds, so a box that holds the bounds holds every entry and
    // needs no tests.
    bool holdsBounds = true;
    for (int i = 0; i < 3; ++i) {
        holdsBounds = holdsBounds && box.min[i] <= m_Bounds.min[i] && box.max[i] >= m_Bounds.max[i];
    }
    if (holdsBounds) {
        QueryAll(mask, result);
        return;
    }
    auto cellTest = [&box](const CGeoAABox& cellBox) {
        switch (box.Classify(cellBox).result) {
            case CGeoIntersection::Inside:
                return ETest::Inside;
            case CGeoIntersection::Outside:
                return ETest::Disjoint;
            default:
                return ETest::Overlap;
        }
    };
    auto entryTest = [&box](const CGeoAABox& entryBox) { return IntersectBoxBox(box, entryBox); };
    Query(1, 0, 0, mask, cellTest, entryTest, result);
}

void CGdEntityQuadTree::QueryRay(const CGeoRay& ray, float maxLength, uint64_t mask,
                                 std::vector<CGdEntityPositioned*>& result) const {
    const double length = ray.direction.Length();
    auto within = [&ray, length, maxLength](const CGeoAABox& box) {
        const CGeoRayHit hit = IntersectRayBox(ray, box);
        return hit.hit != 0 && double(hit.numerator) * length <= maxLength;
    };
    // A ray cannot cover a cell, so Inside is never answered and each entry of a reached cell is
    // tested. A cell entered beyond `maxLength` can be dropped whole, since its entries lie within
    // its box.
    auto cellTest = [&within](const CGeoAABox& box) {
        return within(box) ? ETest::Overlap : ETest::Disjoint;
    };
    Query(1, 0, 0, mask, cellTest, within, result);
}
