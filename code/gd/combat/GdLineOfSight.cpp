/*
 * Decides whether a straight line between two points is unobstructed, answering 1 for free and 0
 * for blocked. IsFree derives the two points from a pair of entities and passes them to
 * IsSegmentFree, which tests range, then terrain, then the bodies a spatial query finds, and stops
 * at the first obstacle. Nothing is kept between calls.
 */
#include "GdLineOfSight.h"

#include <cmath>

#include "GdAspectCollision.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "GeoRay.h"
#include "MatMatrix43.h"

namespace {
// Null both when the entity has no collision aspect and when the aspect is of another class, as
// dynamic_cast passes null through.
const CGdAspectCollisionBase* SightCollisionOf(const CGdEntityPositioned& entity) {
    return dynamic_cast<const CGdAspectCollisionBase*>(entity.GetAspect(CGdAspect::TYPE_COLLISION));
}

// Sums in double and rounds to float once, at the end.
float SightDot(const CMatVector3& a, const CMatVector3& b) {
    return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

// Buildings are large: their aim point lies well inside their body.
constexpr float kBuildingRangeBonus = 15.0f;
constexpr float kQueryLengthFactor = 1.2f;
}  // namespace

int32_t CGdLineOfSight::IsFree(const CGdEntityPositioned& source, const CGdEntityPositioned* target, float range,
                               uint32_t categoryMaskLow, uint32_t categoryMaskHigh) {
    if (!target) return 0;
    const CGdAspectCollisionBase* sourceBody = SightCollisionOf(source);
    const CGdAspectCollisionBase* targetBody = SightCollisionOf(*target);
    if (!sourceBody || !targetBody) return 0;
    const CGdWorld* world = CGdIdAdministration::HasInstance() ? CGdIdAdministration::GetInstance().GetWorld() : nullptr;
    if (!world) return 0;
    const CMatVector3 start = source.GetWorldPosition() + sourceBody->GetEyeHeight();
    const CMatVector3 end = target->GetWorldPosition() + targetBody->GetTargetPointHeight();
    return IsSegmentFree(&source, target, start, end, world->GetHeightField(), range, categoryMaskLow,
                         categoryMaskHigh);
}

int32_t CGdLineOfSight::IsSegmentFree(const CGdEntityPositioned* source, const CGdEntityPositioned* target,
                                      const CMatVector3& start, const CMatVector3& end,
                                      const CGeoHeightField& terrain, float range, uint32_t categoryMaskLow,
                                      uint32_t categoryMaskHigh) {
    const CMatVector3 d = end - start;
    const float dist2 = SightDot(d, d);

    float reach = range;
    if (target && target->GetCategory() == CGdEntity::CATEGORY_BUILDING) reach = float(double(range) + kBuildingRangeBonus);
    const float limit2 = float(double(reach) * reach);
    // Lengths are compared squared, which spares a root. A building at range 20 gives 35, so the
    // limit is 1225, and a line of exactly 35 still passes.
    if (limit2 > 0.0f && limit2 < dist2) return 0;

    const CGeoRay ray(start, d);
    const CGeoHeightFieldHit ground = terrain.IntersectRay(ray, 0);
    if (ground.hit) {
        const CMatVector3 toHit = ground.point - start;
        // The terrain ray may meet ground behind the end point; only a hit strictly nearer than
        // the end blocks the view.
        if (SightDot(toHit, toHit) < dist2) return 0;
    }

    // Bit n stands for category n: 0 to 31 come from the low word, 32 to 63 from the high one, so
    // category 33 is bit 1 of the high word.
    const uint64_t mask = (uint64_t(categoryMaskHigh) << 32) | categoryMaskLow;
    CGdEntityQuery query(ray, float(std::sqrt(double(dist2)) * kQueryLengthFactor), mask);
    if (query.GetResult().empty()) {
        // The check against 64 comes first because shifting a 64-bit value by 64 or more is
        // undefined. Without a target, or with one outside the mask, an empty result means free.
        const bool targetInMask = target && target->GetCategory() < 64 && (mask >> target->GetCategory()) & 1u;
        return targetInMask ? 0 : 1;
    }
    while (CGdEntityPositioned* entity = query.Next()) {
        if (entity == source || entity == target) continue;
        const CGdAspectCollisionBase* body = SightCollisionOf(*entity);
        if (!body) continue;
        // Into the entity's frame; the rows may carry a uniform scale.
        const CMatMatrix43 transform = entity->GetTransform();
        const CMatVector3 r0 = transform.GetRow(0);
        const CMatVector3 r1 = transform.GetRow(1);
        const CMatVector3 r2 = transform.GetRow(2);
        // Projecting onto rows of length k gives k squared times the local coordinate, so dividing
        // by the squared row length undoes rotation and scale together. With scale 2, an offset of
        // 6 along row 0 gives 12, times 0.25 is 3 local units. One row is enough because the scale
        // is uniform.
        const float s = float(1.0 / double(SightDot(r0, r0)));
        const CMatVector3 rel = start - transform.t;
        const CGeoRay local(CMatVector3(SightDot(r0, rel) * s, SightDot(r1, rel) * s, SightDot(r2, rel) * s),
                            CMatVector3(SightDot(r0, d) * s, SightDot(r1, d) * s, SightDot(r2, d) * s));
        const CGeoRayHit hit = body->RayTest(local);
        // Start and direction were scaled alike, so the hit's fraction of the line is the same in
        // both frames and needs no conversion back. With dist2 100 and denominator 4, numerator 3
        // gives 75 and blocks, while 5 gives 125, beyond the end.
        if (hit.hit && float(double(float(double(dist2) / hit.denominator)) * hit.numerator) < dist2) return 0;
    }
    return 1;
}
