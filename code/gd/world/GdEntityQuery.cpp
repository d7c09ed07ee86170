/*
 * Runs a spatial query against the current quadtree while being constructed and then hands out the
 * entities one by one through Next. The result is a list of plain pointers taken at that moment,
 * so later changes to the tree neither alter it nor disturb the iteration. Without a quadtree
 * instance the list stays empty.
 */
#include "GdEntityQuery.h"

#include "GdEntityQuadTree.h"

CGdEntityQuery::CGdEntityQuery(uint64_t mask) : m_CategoryMask(mask) {
    if (const CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) tree->QueryAll(mask, m_Result);
}

CGdEntityQuery::CGdEntityQuery(const CMatVector2& center, float radius, uint64_t mask)
    : m_CategoryMask(mask) {
    if (const CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) {
        tree->QueryCylinder(center, radius, mask, m_Result);
    }
}

// Drops the height: the search covers the world's full height around x and z.
CGdEntityQuery::CGdEntityQuery(const CMatVector3& center, float radius, uint64_t mask)
    : CGdEntityQuery(CMatVector2(center.x, center.z), radius, mask) {}

CGdEntityQuery::CGdEntityQuery(const SGdRect2D& rect, uint64_t mask) : m_CategoryMask(mask) {
    if (const CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) {
        tree->QueryRect(CMatVector2(rect.x1, rect.z1), CMatVector2(rect.x2, rect.z2), mask, m_Result);
    }
}

CGdEntityQuery::CGdEntityQuery(const CGeoAABox& box, uint64_t mask) : m_CategoryMask(mask) {
    if (const CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) tree->QueryBox(box, mask, m_Result);
}

CGdEntityQuery::CGdEntityQuery(const CGeoRay& ray, float maxLength, uint64_t mask) : m_CategoryMask(mask) {
    if (const CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance()) {
        tree->QueryRay(ray, maxLength, mask, m_Result);
    }
}

// Returns null after the last entity and on every further call, because the cursor then stays at
// the end.
CGdEntityPositioned* CGdEntityQuery::Next() {
    if (m_Cursor >= m_Result.size()) return nullptr;
    return m_Result[m_Cursor++];
}
