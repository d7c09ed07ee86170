#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "GeoAABox.h"

class CBaseRegistration;
class CDrwNode;
class CGeoConvexBody;
class CGeoFrustum;
class CGeoPlaneSet;
struct CGeoRay;

// One cell of the spatial tree: three element lists, the highest box top of its own elements and (through
// propagation) of its descendants, and the element count over all lists.
class CSceDAQNode {
public:
    struct SElement {
        CDrwNode* node;
        CGeoAABox box;
    };
    static constexpr uint32_t kLists = 3;

    void Add(CDrwNode* node, const CGeoAABox& box, uint32_t list);
    // Replaces the node's box; → true when its top raised the cell's height. Reports "Node is empty" for an
    // empty cell; a node not in the list changes nothing.
    bool SetNewBox(CDrwNode* node, const CGeoAABox& box, uint32_t list);
    // Removes the first element of the node; reports "Node is empty" or "The element was not found in the node".
    void Delete(CDrwNode* node, uint32_t list);

    const std::vector<SElement>& GetList(uint32_t list) const { return m_Lists[list]; }
    float GetMaxHeight() const { return m_MaxHeight; }
    void SetMaxHeight(float height) { m_MaxHeight = height; }
    uint32_t GetCount() const { return m_Count; }

private:
    std::vector<SElement> m_Lists[kLists];
    float m_MaxHeight = 0.0f;
    uint32_t m_Count = 0;
};

// A cell address: level (1 the root), x, z.
struct CSceDAQNodeData {
    uint32_t level = 1;
    uint32_t x = 0;
    uint32_t z = 0;
    bool operator==(const CSceDAQNodeData&) const = default;
};

// The scene's spatial index: a quadtree over x and z of the world box whose cells hold draw nodes by their
// world boxes in three lists (0 draw nodes, 1 light sources, 2 sound spheres). Cells are addressed by
// arithmetic, created on first use and never freed; heights only grow. Owners call MoveElement when a box
// changes. Misuse goes to the critical-error reporter and processing goes on. GUI thread only.
class CSceDAQ {
public:
    // Deeper trees would need hundreds of millions of cell slots.
    static constexpr uint32_t kMaxLevels = 10;

    // Levels 1 (one root cell) to levelCount (2^(L−1) cells per axis); 1 ≤ levelCount ≤ kMaxLevels (reported
    // and clamped otherwise).
    CSceDAQ(uint32_t levelCount, const CGeoAABox& worldBox);
    ~CSceDAQ();
    CSceDAQ(const CSceDAQ&) = delete;
    CSceDAQ& operator=(const CSceDAQ&) = delete;

    // Adds the node's element; one that throws adds nothing.
    void AddElement(CDrwNode* node, uint32_t list, const CGeoAABox& box);
    // The same, held by `entry`: the element leaves the tree when `entry` goes or is undone, if it is still
    // in the tree then (MoveElement may have dropped it).
    void AddElement(CBaseRegistration& entry, CDrwNode* node, uint32_t list, const CGeoAABox& box);
    void MoveElement(CDrwNode* node, uint32_t list, const CGeoAABox& box);
    void DeleteElement(CDrwNode* node, uint32_t list);

    // The deepest cell holding the box's x and z extent. Each x left of the world box reports "Result
    // negative"; both axes are then clamped into the world's cells.
    CSceDAQNodeData GetNodeData(const CGeoAABox& box) const;
    // x in finest-cell units from the world's minimum; a negative result reports "Result negative".
    float ScaleX(float x) const;

    // Appends the nodes of the lists selected by mask bits 0 to 2 that the frustum may see; cells wholly
    // inside are taken whole. Start at the root, {1, 0, 0}.
    void VisitCell(const CGeoFrustum& frustum, const CSceDAQNodeData& cell, uint32_t listMask,
                   std::vector<CDrwNode*>& out) const;
    // The same walk with a convex body.
    void QueryConvexBody(const CGeoPlaneSet& body, const CSceDAQNodeData& cell, uint32_t listMask,
                         std::vector<CDrwNode*>& out) const;
    // The caster walk of the shadow map: a cell box outside the body is skipped, one inside taken whole
    // (CollectSubtree), one crossing has its lists tested (QueryCellLists) and its four children walked.
    void QueryConvexBody(const CGeoConvexBody& body, const CSceDAQNodeData& cell, uint64_t listMask,
                         std::vector<CDrwNode*>& out) const;
    // Appends the nodes of the cell's lists selected by mask bits 0 to 2 whose boxes are not outside the body;
    // nothing for a cell without elements.
    void QueryCellLists(const CSceDAQNode& cell, const CGeoConvexBody& body, uint64_t listMask,
                        std::vector<CDrwNode*>& out) const;
    // Appends the nodes of the selected lists (bit i of the 64-bit mask low | high << 32) whose boxes
    // overlap the box, touching included; cells wholly inside are taken whole.
    void QueryBox(const CGeoAABox& box, uint32_t maskLow, uint32_t maskHigh, std::vector<CDrwNode*>& out) const;

    // Appends the nodes of the lists selected by mask bits 0 to 2 whose boxes' bounding spheres the segment
    // from ray.origin (parameter 0) to ray.origin + ray.direction (parameter 1) meets, walking only the cells
    // whose boxes the segment crosses (grown by how far any element's sphere has ever reached out of its box,
    // and open downwards, so no sphere is missed). Start at the root.
    void QueryRay(const CGeoRay& segment, const CSceDAQNodeData& cell, uint32_t listMask,
                  std::vector<CDrwNode*>& out) const;

    // Every node of the selected lists in this cell and all cells below it.
    void CollectSubtree(const CSceDAQNodeData& cell, uint32_t listMask, std::vector<CDrwNode*>& out) const;

    const CSceDAQNode* GetCell(const CSceDAQNodeData& cell) const;
    // x and z from the address, y from 0 to the cell's height (0 for a missing cell).
    CGeoAABox GetCellBox(const CSceDAQNodeData& cell) const;
    uint32_t GetLevelCount() const { return m_Levels; }
    const CGeoAABox& GetWorldBox() const { return m_World; }
    // The cell index holding a node, or -1.
    int64_t FindCellIndex(const CDrwNode* node) const;

private:
    size_t IndexOf(const CSceDAQNodeData& cell) const;
    CSceDAQNode& Obtain(const CSceDAQNodeData& cell);
    void PropagateHeight(CSceDAQNodeData cell, float height);
    void NoteSphereOverhang(const CGeoAABox& box);
    // The walk of the three queries: a cell outside is skipped, one inside taken whole, one straddling has
    // its elements tested one by one and its four children walked.
    template <class Classify, class Accept>
    void Walk(const CSceDAQNodeData& cell, uint64_t mask, std::vector<CDrwNode*>& out, const Classify& classify,
              const Accept& accept) const;

    std::vector<std::unique_ptr<CSceDAQNode>> m_Cells;
    uint32_t m_Offsets[32] = {};
    CGeoAABox m_World;
    uint32_t m_Levels;
    float m_CellX = 1.0f;
    float m_CellZ = 1.0f;
    // The most an element's bounding sphere has reached out of its box on any axis (never shrinks).
    float m_SphereOverhang = 0.0f;
    std::map<const CDrwNode*, size_t> m_Index;
};
