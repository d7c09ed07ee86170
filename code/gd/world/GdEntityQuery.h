#pragma once

#include <cstdint>
#include <vector>

#include "GeoAABox.h"
#include "GeoRay.h"
#include "MatVector2.h"
#include "MatVector3.h"

class CGdEntityPositioned;

// A ground rectangle: two corners (x1, z1) and (x2, z2).
struct SGdRect2D {
    float x1 = 0.0f;
    float z1 = 0.0f;
    float x2 = 0.0f;
    float z2 = 0.0f;
    bool operator==(const SGdRect2D&) const = default;
};

// The answer of one spatial-index query (CGdEntityQuadTree): the entities found, in tree order, and a
// cursor over them. Each constructor runs its query at once; without an index the result is empty. A
// snapshot: later changes of the index do not show, and its entity pointers are valid only while those
// entities live (not owned). The category mask selects category c with bit c (2 figures, 4 buildings, 6
// both, 32 resource objects); bits 23 to 63 select nothing.
class CGdEntityQuery {
public:
    static constexpr uint64_t kAllCategories = ~uint64_t(0);

    // All entities of the mask.
    explicit CGdEntityQuery(uint64_t mask);
    // The vertical cylinder around the ground point (x, z).
    CGdEntityQuery(const CMatVector2& center, float radius, uint64_t mask);
    // The vertical cylinder around the point's x and z (its y is not used).
    CGdEntityQuery(const CMatVector3& center, float radius, uint64_t mask);
    // The box (x1, 0, z1)–(x2, 65535, z2).
    CGdEntityQuery(const SGdRect2D& rect, uint64_t mask);
    CGdEntityQuery(const CGeoAABox& box, uint64_t mask);
    CGdEntityQuery(const CGeoRay& ray, float maxLength, uint64_t mask);

    // The entity at the cursor, which then advances; null at the end.
    CGdEntityPositioned* Next();
    void Reset() { m_Cursor = 0; }

    const std::vector<CGdEntityPositioned*>& GetResult() const { return m_Result; }
    uint64_t GetCategoryMask() const { return m_CategoryMask; }

private:
    std::vector<CGdEntityPositioned*> m_Result;
    uint32_t m_Cursor = 0;
    uint64_t m_CategoryMask;
};
