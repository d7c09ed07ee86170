/*
 * Keeps draw nodes in a quadtree over x and z, each in the deepest cell that holds its clamped
 * extent, and answers frustum, body, box and segment queries by walking down from a given cell.
 * Cells lie in one flat array addressed by level, x and z, and m_Index maps a node to its cell, so
 * moving and deleting search no tree. Adding creates the cell and its ancestors and raises their
 * heights; the queries rely on both, since a walk ends at a missing cell and culls by a box built
 * from the cell's height.
 */
#include "SceDAQ.h"

#include <algorithm>

#include "BaseAssert.h"
#include "BaseRegistration.h"
#include "GeoConvexBody.h"
#include "GeoFrustum.h"
#include "GeoPlaneSet.h"
#include "GeoRay.h"
#include "GeoShapeIntersect.h"
#include "GeoSphere.h"

namespace {
constexpr const char* kSceDAQSource = ".\\SceDAQ.h";

bool Selected(uint64_t mask, uint32_t list) { return ((mask >> list) & 1u) != 0; }

// A hit at a parameter within [0, 1] (an origin inside counts at 0).
bool WithinSegment(const CGeoRayHit& hit) {
    if (!hit.hit) return false;
    // A zero denominator cannot be divided by; it passes only with a numerator of 0, taken as
    // parameter 0.
    if (hit.denominator == 0.0f) return hit.numerator == 0.0f;
    const float t = hit.numerator / hit.denominator;
    return t >= 0.0f && t <= 1.0f;
}

CSceDAQNodeData Child(const CSceDAQNodeData& c, uint32_t i) {
    // Bit 0 of i picks the half in x and bit 1 the half in z: child 3 of {2, 1, 0} is {3, 3, 1}.
    return {c.level + 1, 2 * c.x + (i & 1u), 2 * c.z + (i >> 1)};
}
}  // namespace

void CSceDAQNode::Add(CDrwNode* node, const CGeoAABox& box, uint32_t list) {
    m_Lists[list].push_back({node, box});
    // Starts at 0 and only grows, so it bounds the tops of the cell's elements from above.
    m_MaxHeight = std::max(m_MaxHeight, box.max.y);
    ++m_Count;
}

bool CSceDAQNode::SetNewBox(CDrwNode* node, const CGeoAABox& box, uint32_t list) {
    if (m_Count == 0) AssertFailedMsg(kSceDAQSource, 214, "CSceDAQNode::SetNewBox", "Node is empty");
    for (SElement& e : m_Lists[list]) {
        if (e.node != node) continue;
        e.box = box;
        // True tells MoveElement that the ancestors may need raising too. A lower top keeps the
        // old height, which is still a valid bound.
        if (box.max.y > m_MaxHeight) {
            m_MaxHeight = box.max.y;
            return true;
        }
        return false;
    }
    return false;
}

void CSceDAQNode::Delete(CDrwNode* node, uint32_t list) {
    if (m_Count == 0) {
        AssertFailedMsg(kSceDAQSource, 236, "CSceDAQNode::Delete", "Node is empty");
        return;
    }
    auto& elements = m_Lists[list];
    const auto it = std::find_if(elements.begin(), elements.end(), [node](const SElement& e) { return e.node == node; });
    if (it == elements.end()) {
        AssertFailedMsg(kSceDAQSource, 250, "CSceDAQNode::Delete", "The element was not found in the node");
        return;
    }
    // Erasing keeps the order of the other elements. The height is not recomputed, so the cell may
    // stay taller than what it holds.
    elements.erase(it);
    --m_Count;
}

CSceDAQ::CSceDAQ(uint32_t levelCount, const CGeoAABox& worldBox) : m_World(worldBox), m_Levels(levelCount) {
    if (m_Levels < 1 || m_Levels > kMaxLevels) {
        AssertFailedMsg(kSceDAQSource, 61, "CSceDAQ::CSceDAQ", "Level count out of range");
        // Clamped before the shifts and offsets below use it; a count of 0 would make m_Levels − 1
        // wrap around.
        m_Levels = std::clamp<uint32_t>(m_Levels, 1, kMaxLevels);
    }
    // Cell sizes are those of the finest level; coarser cells are reached by shifting. The world
    // box needs an extent in x and z, since positions are divided by these sizes.
    const float side = float(1u << (m_Levels - 1));
    m_CellX = (m_World.max.x - m_World.min.x) / side;
    m_CellZ = (m_World.max.z - m_World.min.z) / side;
    // Level L takes 4^(L−1) slots after all coarser levels: three levels give the offsets 0, 1 and
    // 5 and 21 slots, each null until first used.
    size_t total = 0;
    for (uint32_t level = 1; level <= m_Levels; ++level) {
        m_Offsets[level] = uint32_t(total);
        total += size_t(1) << (2 * (level - 1));
    }
    m_Cells.resize(total);
}

CSceDAQ::~CSceDAQ() = default;

float CSceDAQ::ScaleX(float x) const {
    const float r = (x - m_World.min.x) / m_CellX;
    if (r < 0.0f) AssertFailedMsg(kSceDAQSource, 120, "CSceDAQ::ScaleX", "Result negative");
    return r;
}

CSceDAQNodeData CSceDAQ::GetNodeData(const CGeoAABox& box) const {
    const float limit = float((1u << (m_Levels - 1)) - 1);
    const float sx0 = ScaleX(box.min.x), sx1 = ScaleX(box.max.x);
    const float sz0 = (box.min.z - m_World.min.z) / m_CellZ, sz1 = (box.max.z - m_World.min.z) / m_CellZ;
    // Clamped into the finest level so that the address never leaves it (NaN goes to 0).
    auto clampCell = [limit](float v) { return uint32_t(v >= 0.0f ? std::min(v, limit) : 0.0f); };
    const uint32_t x0 = clampCell(sx0), x1 = clampCell(sx1), z0 = clampCell(sz0), z1 = clampCell(sz1);
    // The corners share a cell at the first level where their indices agree, and each shift goes
    // one level up. With four levels, x from 4 to 6 and z 2 to 2 give g = 2, so two shifts: level
    // 2, address {2, 1, 0}. Indices are below 2^(m_Levels − 1), so the loop ends at the root at
    // the latest.
    uint32_t g = x0 ^ x1, f = z0 ^ z1, shift = 0, level = m_Levels;
    while (g + f != 0) {
        g >>= 1;
        f >>= 1;
        ++shift;
        --level;
    }
    if (level == 0) AssertFailedMsg(kSceDAQSource, 151, "CSceDAQ::GetNodeData", "Nodelevel is ZERO");
    return {level, x0 >> shift, z0 >> shift};
}

size_t CSceDAQ::IndexOf(const CSceDAQNodeData& c) const {
    // Row by row within the level: {3, 3, 1} is 5 + 1·4 + 3 = 12. The address is not checked here,
    // unlike in GetCell.
    return size_t(m_Offsets[c.level]) + size_t(c.z) * (size_t(1) << (c.level - 1)) + c.x;
}

const CSceDAQNode* CSceDAQ::GetCell(const CSceDAQNodeData& c) const {
    // Null means either an address outside the tree or a cell never created. Walk relies on the
    // first to end its recursion below the finest level.
    if (c.level < 1 || c.level > m_Levels) return nullptr;
    const uint32_t side = 1u << (c.level - 1);
    if (c.x >= side || c.z >= side) return nullptr;
    return m_Cells[IndexOf(c)].get();
}

CSceDAQNode& CSceDAQ::Obtain(const CSceDAQNodeData& c) {
    auto& slot = m_Cells[IndexOf(c)];
    if (!slot) slot = std::make_unique<CSceDAQNode>();
    return *slot;
}

CGeoAABox CSceDAQ::GetCellBox(const CSceDAQNodeData& c) const {
    // Scales the address to finest-cell units: with four levels, {2, 1, 0} covers the finest cells
    // 4 to 7 in x and 0 to 3 in z. The level must lie within the tree, or the shift wraps; the
    // walks make sure of the cell first.
    const uint32_t shift = m_Levels - c.level;
    const CSceDAQNode* cell = GetCell(c);
    CGeoAABox box;
    box.min = {float(c.x << shift) * m_CellX + m_World.min.x, 0.0f, float(c.z << shift) * m_CellZ + m_World.min.z};
    box.max = {float((c.x + 1) << shift) * m_CellX + m_World.min.x, cell ? cell->GetMaxHeight() : 0.0f,
               float((c.z + 1) << shift) * m_CellZ + m_World.min.z};
    return box;
}

void CSceDAQ::PropagateHeight(CSceDAQNodeData c, float height) {
    while (c.level > 1) {
        c.x >>= 1;
        c.z >>= 1;
        --c.level;
        CSceDAQNode& parent = Obtain(c);
        // Stopping early is right because an ancestor is at least as high as the cells below it,
        // so everything further up is high enough already. Written so that a NaN height stops the
        // walk as well.
        if (!(height > parent.GetMaxHeight())) return;
        parent.SetMaxHeight(height);
    }
}

void CSceDAQ::NoteSphereOverhang(const CGeoAABox& box) {
    // The bounding sphere's radius is half the box's diagonal, so it reaches out furthest on the
    // thinnest axis: half sizes 3, 4 and 12 give 13 − 3 = 10. Every new box must pass here, since
    // QueryRay grows its cells by the largest value seen.
    const CMatVector3 half = (box.max - box.min) * 0.5f;
    const float overhang = half.Length() - std::min({half.x, half.y, half.z});
    if (overhang > m_SphereOverhang) m_SphereOverhang = overhang;
}

void CSceDAQ::AddElement(CDrwNode* node, uint32_t list, const CGeoAABox& box) {
    if (list >= CSceDAQNode::kLists) return;
    NoteSphereOverhang(box);
    const CSceDAQNodeData address = GetNodeData(box);
    const size_t index = IndexOf(address);
    // The cells first, then the index entry, then the list's: a step that throws leaves no element behind
    // (at most empty cells, which the tree keeps anyway). Every ancestor exists, so the cell stays reachable
    // from the root even when the height walk below stops early (tops at or below 0 raise no ancestor).
    CSceDAQNode& cell = Obtain(address);
    for (CSceDAQNodeData a = address; a.level > 1;) {
        a.x >>= 1;
        a.z >>= 1;
        --a.level;
        Obtain(a);
    }
    // emplace leaves an existing entry alone, so `before` is the former cell of a node already
    // known, and the catch below can put it back.
    const auto [entry, added] = m_Index.emplace(node, index);
    const size_t before = entry->second;
    entry->second = index;
    try {
        cell.Add(node, box, list);
    } catch (...) {
        if (added) {
            m_Index.erase(entry);
        } else {
            entry->second = before;
        }
        throw;
    }
    // Add has raised the cell's own height; this carries it to the ancestors. They were all
    // created above, so the walk allocates nothing.
    PropagateHeight(address, box.max.y);
    BaseNoteRegistration("CSceDAQ::AddElement");
}

void CSceDAQ::AddElement(CBaseRegistration& entry, CDrwNode* node, uint32_t list, const CGeoAABox& box) {
    // The undo is held before the element is added: if adding a new node throws, the undo finds no
    // index entry and does nothing. It keeps a plain pointer, so the tree must outlive `entry`.
    entry.Hold([tree = this, node, list] {
        if (tree->FindCellIndex(node) >= 0) tree->DeleteElement(node, list);
    });
    AddElement(node, list, box);
}

int64_t CSceDAQ::FindCellIndex(const CDrwNode* node) const {
    const auto it = m_Index.find(node);
    return it == m_Index.end() ? -1 : int64_t(it->second);
}

void CSceDAQ::MoveElement(CDrwNode* node, uint32_t list, const CGeoAABox& box) {
    if (list >= CSceDAQNode::kLists) return;
    const auto it = m_Index.find(node);
    if (it == m_Index.end()) {
        AssertFailed(kSceDAQSource, 184, "CSceDAQ::MoveElement");
        return;
    }
    const CSceDAQNodeData address = GetNodeData(box);
    const size_t index = IndexOf(address);
    // In the same cell only the stored box changes; the index entry stays valid.
    if (index == it->second && m_Cells[index]) {
        NoteSphereOverhang(box);
        // Ancestors are raised to 5 above the new top: a top that grows to 20 leaves them at 25 or
        // more, while the cell itself holds 20.
        if (m_Cells[index]->SetNewBox(node, box, list)) PropagateHeight(address, box.max.y + 5.0f);
        return;
    }
    if (!m_Cells[it->second])
        AssertFailedMsg(kSceDAQSource, 196, "CSceDAQ::MoveElement", "No Node for this entity");
    // A change of cell is a removal and a new insertion, and AddElement sees to overhang and
    // heights. If that insertion throws, the node is left out of the tree.
    DeleteElement(node, list);
    if (!m_Cells.empty()) AddElement(node, list, box);
}

void CSceDAQ::DeleteElement(CDrwNode* node, uint32_t list) {
    if (list >= CSceDAQNode::kLists) return;
    const auto it = m_Index.find(node);
    if (it == m_Index.end()) {
        AssertFailed(kSceDAQSource, 163, "CSceDAQ::DeleteElement");
        return;
    }
    if (CSceDAQNode* cell = m_Cells[it->second].get())
        cell->Delete(node, list);
    else
        AssertFailedMsg(kSceDAQSource, 168, "CSceDAQ::DeleteElement", "No node here");
    // The entry goes even when the cell reported a missing element, so the node counts as absent
    // afterwards.
    m_Index.erase(it);
}

void CSceDAQ::CollectSubtree(const CSceDAQNodeData& c, uint32_t listMask, std::vector<CDrwNode*>& out) const {
    // Whole levels below the cell, missing cells included.
    for (uint32_t level = c.level, span = 1; level <= m_Levels; ++level, span *= 2) {
        // The descendants on each level form a square of span × span cells: {2, 1, 0} covers x 2
        // to 3, z 0 to 1 on level 3, and x 4 to 7, z 0 to 3 on level 4.
        const uint32_t x0 = c.x * span, z0 = c.z * span;
        for (uint32_t z = z0; z < z0 + span; ++z) {
            for (uint32_t x = x0; x < x0 + span; ++x) {
                const CSceDAQNode* cell = m_Cells[IndexOf({level, x, z})].get();
                if (!cell) continue;
                for (uint32_t list = 0; list < CSceDAQNode::kLists; ++list) {
                    if (!Selected(listMask, list)) continue;
                    for (const auto& e : cell->GetList(list)) out.push_back(e.node);
                }
            }
        }
    }
}

template <class Classify, class Accept>
void CSceDAQ::Walk(const CSceDAQNodeData& c, uint64_t mask, std::vector<CDrwNode*>& out, const Classify& classify,
                   const Accept& accept) const {
    const CSceDAQNode* cell = GetCell(c);
    // Nothing can lie below a missing cell, because AddElement creates every ancestor of a cell it
    // fills.
    if (!cell) return;
    // The cell's height includes its descendants', so one test of this box decides for the whole
    // subtree.
    const CGeoIntersection r = classify(GetCellBox(c));
    if (r == CGeoIntersection::Outside) return;
    if (r == CGeoIntersection::Inside) {
        CollectSubtree(c, uint32_t(mask & 7u), out);
        return;
    }
    for (uint32_t list = 0; list < CSceDAQNode::kLists; ++list) {
        if (!Selected(mask, list)) continue;
        for (const auto& e : cell->GetList(list))
            if (accept(e.box)) out.push_back(e.node);
    }
    for (uint32_t i = 0; i < 4; ++i) Walk(Child(c, i), mask, out, classify, accept);
}

void CSceDAQ::VisitCell(const CGeoFrustum& frustum, const CSceDAQNodeData& cell, uint32_t listMask,
                        std::vector<CDrwNode*>& out) const {
    Walk(cell, listMask, out, [&](const CGeoAABox& b) { return frustum.ClassifyBox(b); },
         [&](const CGeoAABox& b) { return IntersectFrustumBox(frustum, b); });
}

void CSceDAQ::QueryRay(const CGeoRay& segment, const CSceDAQNodeData& cell, uint32_t listMask,
                       std::vector<CDrwNode*>& out) const {
    const CSceDAQNode* record = GetCell(cell);
    if (!record) return;
    CGeoAABox box = GetCellBox(cell);
    // Every element sphere lies within the cell box grown by the overhang; elements may reach below y 0.
    const float grow = m_SphereOverhang * 1.001f + 1e-3f;
    // GetCellBox starts at y 0, hence the open lower side. An overhang of 10 grows the other sides
    // by 10.011, the extra leaving room for rounding.
    box.min = {box.min.x - grow, -1e30f, box.min.z - grow};
    box.max = {box.max.x + grow, box.max.y + grow, box.max.z + grow};
    if (!WithinSegment(IntersectRayBox(segment, box))) return;
    for (uint32_t list = 0; list < CSceDAQNode::kLists; ++list) {
        if (!Selected(listMask, list)) continue;
        for (const auto& e : record->GetList(list))
            if (WithinSegment(IntersectRaySphere(segment, CGeoSphere(e.box)))) out.push_back(e.node);
    }
    // Children of the finest level do not exist, so the recursion ends here.
    if (cell.level >= m_Levels) return;
    for (uint32_t i = 0; i < 4; ++i) QueryRay(segment, Child(cell, i), listMask, out);
}

void CSceDAQ::QueryConvexBody(const CGeoPlaneSet& body, const CSceDAQNodeData& cell, uint32_t listMask,
                              std::vector<CDrwNode*>& out) const {
    // Elements crossing the body count as hits; only those classified as outside are dropped.
    Walk(cell, listMask, out, [&](const CGeoAABox& b) { return body.Classify(b); },
         [&](const CGeoAABox& b) { return body.Classify(b) != CGeoIntersection::Outside; });
}

void CSceDAQ::QueryConvexBody(const CGeoConvexBody& body, const CSceDAQNodeData& cell, uint64_t listMask,
                              std::vector<CDrwNode*>& out) const {
    if (cell.level > m_Levels) return;
    const CSceDAQNode* record = GetCell(cell);
    if (!record) return;
    const CGeoIntersection r = body.ClassifyBox(GetCellBox(cell));
    if (r == CGeoIntersection::Outside) return;
    if (r == CGeoIntersection::Inside) {
        CollectSubtree(cell, uint32_t(listMask & 7u), out);
        return;
    }
    QueryCellLists(*record, body, listMask, out);
    if (cell.level + 1 > m_Levels) return;
    for (uint32_t i = 0; i < 4; ++i) QueryConvexBody(body, Child(cell, i), listMask, out);
}

void CSceDAQ::QueryCellLists(const CSceDAQNode& cell, const CGeoConvexBody& body, uint64_t listMask,
                             std::vector<CDrwNode*>& out) const {
    // Cells made only as ancestors hold no elements, so they are passed over without looking at
    // their lists; their children are still walked by the caller.
    if (cell.GetCount() == 0) return;
    for (uint32_t list = 0; list < CSceDAQNode::kLists; ++list) {
        if (!Selected(listMask, list)) continue;
        for (const auto& e : cell.GetList(list))
            if (body.ClassifyBox(e.box) != CGeoIntersection::Outside) out.push_back(e.node);
    }
}

void CSceDAQ::QueryBox(const CGeoAABox& box, uint32_t maskLow, uint32_t maskHigh, std::vector<CDrwNode*>& out) const {
    // There are three lists, so bits 3 and up, the whole high word included, select nothing.
    const uint64_t mask = uint64_t(maskLow) | (uint64_t(maskHigh) << 32);
    // The query box classifies the cell, not the reverse: Inside means the cell lies within the
    // query box. The walk starts at the root, which is the default address.
    Walk(CSceDAQNodeData{}, mask, out, [&](const CGeoAABox& cellBox) { return box.Classify(cellBox); },
         [&](const CGeoAABox& b) { return IntersectBoxBox(box, b); });
}
