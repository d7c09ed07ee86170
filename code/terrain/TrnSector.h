#pragma once

#include <cstdint>

#include "GeoAABox.h"
#include "TrnRect.h"

class CDspView;
class CGeoFrustum;
class CTrnData;
class CTrnDisplay;
class CTrnSectorList;
struct STrnTripleStatistics;

// A node of the terrain quadtree over the grid: roots of 128 × 128 cells, inner sectors of 64 × 64 and leaves
// of 32 × 32 (CTrnSectorAtom). Inner sectors hold the culling boxes and route edits to the leaves. Owns its
// four children, ordered (x0, z0), (xm, z0), (x0, zm), (xm, zm). Precondition for every operation: the
// terrain data outlives the sector.
class CTrnSector {
public:
    static constexpr std::uint32_t kLeafSize = 32;

    // Rectangle (x, z) to (x + width, z + height); zero box, no children, distance 0.
    CTrnSector(CTrnData* data, std::int32_t x, std::int32_t z, std::int32_t width, std::int32_t height);
    virtual ~CTrnSector();
    CTrnSector(const CTrnSector&) = delete;
    CTrnSector& operator=(const CTrnSector&) = delete;

    // Copies the vertices of one layer triple's triangles into `buffer` (room for `capacity` 16-byte
    // vertices); returns the number written. The base has no triangles: 0.
    virtual std::uint32_t CopyBatch(std::uint32_t triple, void* buffer, std::uint32_t capacity);
    // Binds the sector's height stream for drawing; the base has none.
    virtual void BindHeightStream(CDspView& view);
    // Adds the sector's per-triple triangle counts to the record; the base has none.
    virtual void CountBatches(STrnTripleStatistics& statistics) const;
    // Replaces the children: four sectors of half the size when wider than 64 cells (each built in turn),
    // else four leaves; then the boxes, recursively.
    virtual void Build();
    // Passes the display to the children; leaves file their triangles by layer triple.
    virtual void AttachDisplay(CTrnDisplay& display);
    // When the sector overlaps rect: passes the call on and returns true; else false.
    virtual bool UpdateTextures(const STrnRect& rect, CTrnDisplay& display);
    // When the sector overlaps rect: passes the call on, recomputes the box and returns true; else false.
    virtual bool UpdateHeights(const STrnRect& rect);

    // Leaf: the height field's box over its samples x0..x1, z0..z1 (both ends included). Inner: the merge of
    // children 0 + 1 + 2 + 3, each updated first when recurse is true. Stores and returns the box.
    const CGeoAABox& UpdateBounds(bool recurse);

    // Culling walk: skipped with its subtree when the frustum rejects the box; a leaf stores its distance
    // (box centre to the frustum's eye) and is appended when it is below maxDistance.
    void CollectVisible(const CGeoFrustum& frustum, CTrnSectorList& list, float maxDistance);
    // Appends every leaf that strictly overlaps rect.
    void CollectLeaves(CTrnSectorList& list, const STrnRect& rect);

    bool IsLeaf() const { return m_Children[0] == nullptr; }
    CTrnSector* GetChild(int i) const { return m_Children[i]; }
    const CGeoAABox& GetBox() const { return m_Box; }
    const STrnRect& GetRect() const { return m_Rect; }
    float GetDistance() const { return m_Distance; }
    bool Overlaps(const STrnRect& rect) const { return m_Rect.Overlaps(rect); }

protected:
    void DeleteChildren();

    CGeoAABox m_Box;
    float m_OriginX = 0.0f;
    float m_OriginZ = 0.0f;
    CTrnData* m_Data;
    CTrnSector* m_Children[4] = {};
    STrnRect m_Rect;
    float m_Distance = 0.0f;
};
