/*
 * Compares vectors, tests them for zero and looks up entities by id through the id administration.
 */
#include "GdQueries.h"

#include <cmath>

#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "MatVector2.h"
#include "MatVector3.h"

namespace {
constexpr float kZero = 1.1920929e-7f;
}

bool Vector2NotEqual(const CMatVector2& a, const CMatVector2& b) {
    return a.x != b.x || a.y != b.y;
}

// The bound is strict and applies to each component: 1e-8 passes, 1e-6 does not, and NaN never
// counts as zero.
bool IsZeroVector2(const CMatVector2& v) {
    return std::fabs(v.x) < kZero && std::fabs(v.y) < kZero;
}

bool IsZeroVector3(const CMatVector3& v) {
    return std::fabs(v.x) < kZero && std::fabs(v.y) < kZero && std::fabs(v.z) < kZero;
}

// Null covers both an unknown id and an entity that has no position.
CGdEntityPositioned* GetEntityPositioned(uint32_t id) {
    return dynamic_cast<CGdEntityPositioned*>(CGdIdAdministration::GetInstance().GetEntity(id));
}

CGdEntity* GetEntityById(uint32_t, uint32_t, uint32_t id) {
    return CGdIdAdministration::GetInstance().GetEntity(id);
}
