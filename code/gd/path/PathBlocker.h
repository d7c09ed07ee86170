#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GeoAABox.h"
#include "MatMatrix43.h"

class CGdEntityPositioned;
class CGeoMesh;

// One registered blocking shape: the entity's collision mesh placed by its transform. The box is in fine
// cells (x and z the grid's axes, y from 0 to 1). Neither the mesh nor the entity is owned; the entity is
// only compared, never called.
struct CPathBlocker {
    const CGeoMesh* shape = nullptr;
    const CGdEntityPositioned* entity = nullptr;
    CGeoAABox box;
    CMatMatrix43 transform;
};

// A blocking shape waiting to be applied (queued while a map or save game loads).
struct CPathBlockerRequest {
    const CGdEntityPositioned* entity = nullptr;
    CMatMatrix43 transform;
    const CGeoMesh* shape = nullptr;
};

// Loose quadtree of the blockers' boxes over x −1..width + 1 and z −1..height + 1 (6 levels; a box sits in
// the deepest cell whose size holds it, by its centre; boxes centred outside that area sit in the root).
// Owns the blockers.
class CPathBlockerIndex {
public:
    static constexpr int32_t kLevels = 6;

    CPathBlockerIndex(uint32_t width, uint32_t height);
    ~CPathBlockerIndex();
    CPathBlockerIndex(const CPathBlockerIndex&) = delete;
    CPathBlockerIndex& operator=(const CPathBlockerIndex&) = delete;

    CPathBlocker* Add(std::unique_ptr<CPathBlocker> blocker);
    // Hands the blocker back (null when it is not registered).
    std::unique_ptr<CPathBlocker> Remove(CPathBlocker* blocker);
    // Appends every blocker whose box meets the query box on all three axes (touching counts).
    void Query(const CGeoAABox& box, std::vector<CPathBlocker*>& out) const;
    size_t GetCount() const { return m_Where.size(); }

private:
    struct SCell {
        std::vector<CPathBlocker*> entries;
        size_t subtreeCount = 0;  // entries of this cell and its descendants
    };
    size_t CellIndex(int32_t level, int32_t cx, int32_t cy) const {
        return m_LevelStart[size_t(level)] + size_t(cy) * (size_t(1) << (level - 1)) + size_t(cx);
    }
    void Walk(int32_t level, int32_t cx, int32_t cy, const CGeoAABox& box, std::vector<CPathBlocker*>& out) const;
    void AdjustCounts(size_t cell, int delta);

    std::vector<SCell> m_Cells;
    std::vector<size_t> m_LevelStart;
    std::vector<size_t> m_Parent;  // parent cell of each cell (the root is its own)
    float m_OriginX, m_OriginZ, m_SizeX, m_SizeZ;
    std::unordered_map<CPathBlocker*, size_t> m_Where;
};
