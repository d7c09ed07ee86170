// Free-position tests and figure tests of the path manager.
#include <cmath>

#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathLLPGrid.h"
#include "GdPathManager.h"
#include "GdWorld.h"
#include "GeoRay.h"
#include "GeoShapeIntersect.h"
#include "GeoSphere.h"
#include "ResUnitBase.h"

namespace {
// Tests whether a figure may stand at a point, searches for such points and finds other figures in
// the way. IsPositionFreeExcept is the central test: world margin first, then terrain, then living
// figures of the same layer. The ring search and the range search only generate candidates for it
// and stop at the first one it accepts. FindFirstFigureHit and IsFigureOverlapping look at figures
// alone and read no terrain. Work is done on the ground plane, where the second coordinate of a 2D
// point is the world z.
constexpr uint64_t kPathFigureMask = uint64_t(1) << CGdEntity::CATEGORY_FIGURE;
constexpr float kPathTwoPi = 6.2831855f;

// Yields the masked flag bit itself, not 0 or 1, so SGdFreePositionParams::Layer must hold the
// same bit for the comparisons to match. 0 is the layer whose terrain is checked.
uint32_t LayerOf(const CGdFigure& figure) {
    return figure.GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
}

CMatVector2 PathGroundOf(const CGdEntityPositioned& entity) {
    const CMatVector3& p = entity.GetWorldPosition();
    return CMatVector2(p.x, p.z);
}

float FigurePathDistance(const CMatVector2& a, const CMatVector2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool InsideWorldMargin(const CMatVector2& p) {
    // Without an instance or a world the answer is false, so the free-position tests refuse every
    // candidate instead of failing on a null pointer.
    if (!CGdIdAdministration::HasInstance()) return false;
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    return world && world->IsInsideWorldMargin(p.x, p.y);
}

// Neighbour offsets by direction 0 … 7.
constexpr int32_t kNeighbourDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Read together with kNeighbourDx: direction 1 is (1, -1). Odd directions are diagonals, and
// direction + 4 modulo 8 is the opposite one, so both tables must keep the same order.
constexpr int32_t kNeighbourDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
}  // namespace

bool CGdPathManager::IsInRange(const CMatVector2& from, const CMatVector2& to, const CMatVector2& range,
                               float radiusA, float radiusB, bool meleeMargin) {
    const float d = FigurePathDistance(from, to);
    if (range.x != range.y) return range.x <= d && d <= range.y;
    return d <= radiusA + radiusB + (meleeMargin ? 0.8f : 1.0f);
}

// Clamped at 0, so circles that just touch and circles far apart give the same result. Radii 1 and
// 1 with margin 0.5 at distance 2 overlap by 0.5.
float CGdPathManager::CircleOverlapDepth(const CMatVector2& a, const CMatVector2& b, float radiusA, float radiusB,
                                         float margin) {
    const float depth = radiusA + radiusB + margin - FigurePathDistance(a, b);
    return depth > 0.0f ? depth : 0.0f;
}

void CGdPathManager::PathGridNeighbour(int32_t direction, const CMatVector2& point, CMatVector2& out) {
    // A direction outside the table leaves out unchanged, so the caller has to preset it if that
    // can happen.
    if (direction < 0 || direction > 7) return;
    out = CMatVector2(point.x + float(kNeighbourDx[direction]), point.y + float(kNeighbourDy[direction]));
}

// Compares with the class of the cell itself, whichever that is; for an open cell the result is
// the number of open neighbours, which FindDeadEnds builds on. The cell must lie inside the grid,
// because its own value is read unchecked.
uint32_t CGdPathManager::CountSameClassNeighbours(uint32_t x, uint32_t y) const {
    const uint8_t own = m_Grid->Get(x, y);
    uint32_t count = 0;
    for (int32_t dir = 0; dir < 8; ++dir) {
        // At x = 0 an offset of -1 wraps to 4294967295. IsInside has to reject that before Get is
        // called, so the order of the two tests below matters.
        const uint32_t nx = x + uint32_t(kNeighbourDx[dir]);
        const uint32_t ny = y + uint32_t(kNeighbourDy[dir]);
        if (m_Grid->IsInside(nx, ny) && m_Grid->Get(nx, ny) == own) ++count;
    }
    return count;
}

bool CGdPathManager::IsPositionFree(const CMatVector2& candidate, CMatVector2& out,
                                    const SGdFreePositionParams& params, bool checkFigures) const {
    return IsPositionFreeExcept(candidate, out, params, checkFigures, nullptr);
}

// Writes out only on success, which lets callers preset a fallback value. The figure in except is
// skipped, so that a figure looking for a new place is not blocked by itself.
bool CGdPathManager::IsPositionFreeExcept(const CMatVector2& candidate, CMatVector2& out,
                                          const SGdFreePositionParams& params, bool checkFigures,
                                          const CGdFigure* except) const {
    if (!InsideWorldMargin(candidate)) return false;
    // Sector and cell value describe the terrain of layer 0; for the other layer just the margin
    // and the figures count.
    if (params.Layer == 0) {
        const CPathSector* sector = GetSectorAt(candidate);
        // With a sector given, the candidate must lie in exactly that one; with null, any sector
        // will do, but there must be one.
        if (params.Sector ? sector != params.Sector : sector == nullptr) return false;
        if (GetLLPCellValue(candidate) < params.SizeClass) return false;
    }
    if (checkFigures) {
        CGdEntityQuery query(candidate, params.Radius, kPathFigureMask);
        while (CGdEntityPositioned* entity = query.Next()) {
            const auto* other = dynamic_cast<const CGdFigure*>(entity);
            if (!other || other == except || !other->IsAlive() || LayerOf(*other) != params.Layer) continue;
            // Strictly greater, so touching is allowed: radii 0.5 and 0.5 at distance 1.0 give 0
            // and the place stays free.
            if (other->GetCollisionRadius() + params.Radius -
                    FigurePathDistance(PathGroundOf(*other), candidate) >
                0.0f) {
                return false;
            }
        }
    }
    out = candidate;
    return true;
}

// Tries rings from the inside outwards, so a hit lies on the smallest ring that has a free
// candidate. The centre itself is not tried; a caller who wants it must test it first.
bool CGdPathManager::FindFreePositionOnRings(const CMatVector2& centre, CMatVector2& out, const CMatVector2& distance,
                                             const SGdFreePositionParams& params, bool checkFigures,
                                             const CGdFigure* except) const {
    if (!(params.Step > 0.0f)) return false;  // no ring spacing: no rings, rather than endless ones
    const float rings = std::floor(distance.y / params.Step);
    // At least one ring is tried, even when distance.y is below the step. With distance.y 5 and
    // step 2 there are two rings, at radii 2.3 and 4.3.
    const uint32_t count = rings >= 1.0f ? uint32_t(rings) : 1u;
    for (uint32_t k = 1; k <= count; ++k) {
        const float r = float(k) * params.Step + 0.3f;
        // The angle shrinks as the ring grows, which keeps neighbouring candidates roughly one
        // step apart: ring 1 turns by 45 degrees for about 8 candidates, ring 2 by about 26.6
        // degrees for 14.
        const float alpha = std::atan(1.0f / float(k));
        const float steps = kPathTwoPi / alpha;
        for (uint32_t j = 0; float(j) < steps; ++j) {
            const float angle = float(j) * alpha;
            const CMatVector2 candidate(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
            if (IsPositionFreeExcept(candidate, out, params, checkFigures, except)) return true;
        }
    }
    return false;
}

// Walks once around the target and takes the first free point. On failure out is (0, 0), which is
// also a valid position, so the return value must be checked.
bool CGdPathManager::FindRangePosition(const CGdFigure& figure, const CMatVector2& target, float distance,
                                       CMatVector2& out) const {
    out = CMatVector2(0.0f, 0.0f);
    SGdFreePositionParams params;
    params.SizeClass = figure.GetCurrentRadiusType();
    params.Radius = figure.GetCollisionRadius();
    // Keeps the result in the sector the figure stands in, since different sectors are not joined
    // by a path.
    params.Sector = GetSectorAt(PathGroundOf(figure));
    params.Layer = LayerOf(figure);
    // The distance counts from the figure's edge, not its centre: radius 0.5 and distance 10 put
    // the centre 10.5 from the target.
    const float b = params.Radius + distance;
    // 31.83 steps of 0.1974 radians make one full turn, so c runs from 0 to 31.
    for (uint32_t c = 0; float(c) < 31.829714f; ++c) {
        const float angle = float(c) * 0.1974f;
        const CMatVector2 candidate(target.x + b * std::cos(angle), target.y + b * std::sin(angle));
        if (IsPositionFreeExcept(candidate, out, params, true, &figure)) return true;
    }
    return false;
}

// Returns the distance to the nearest figure ahead, or the largest float with hit null when there
// is none. The distance is not capped at the length of the movement, so the caller has to compare
// the two.
float CGdPathManager::FindFirstFigureHit(const CGdFigure& figure, const CMatVector2& pos, const CMatVector2& movement,
                                         CGdFigure*& hit) const {
    hit = nullptr;
    float best = 3.4028235e38f;
    const float length = std::sqrt(movement.x * movement.x + movement.y * movement.y);
    CMatVector2 direction = movement;
    // Normalizing makes the ray parameter a distance; a movement of almost no length is left as it
    // is to avoid dividing by zero.
    if (length > 1.1920929e-7f) direction = CMatVector2(movement.x / length, movement.y / length);
    // Ray and spheres all lie at height 0, so differences in height play no part.
    const CGeoRay ray(CMatVector3(pos.x, 0.0f, pos.y), CMatVector3(direction.x, 0.0f, direction.y));
    const float own = figure.GetCollisionRadius();
    const uint32_t layer = LayerOf(figure);
    CGdEntityQuery query(pos, 2.0f * own + length, kPathFigureMask);
    while (CGdEntityPositioned* entity = query.Next()) {
        auto* other = dynamic_cast<CGdFigure*>(entity);
        if (!other || other == &figure || !other->IsAlive() || LayerOf(*other) != layer) continue;
        const CMatVector2 at = PathGroundOf(*other);
        // Growing the other figure by the own radius lets a thin ray stand in for the moving
        // circle: radii 0.5 and 0.7 touch when the centres are 1.2 apart.
        const CGeoSphere sphere(other->GetCollisionRadius() + own, CMatVector3(at.x, 0.0f, at.y));
        const CGeoRayHit result = IntersectRaySphere(ray, sphere);
        // A zero direction (no movement) meets nothing from outside.
        if (!result.hit || result.denominator == 0.0f) continue;
        // A zero numerator only comes from an origin inside or on the sphere: already touching, so the
        // smallest positive distance stands for it.
        if (result.numerator == 0.0f) {
            // Nothing can be nearer than a figure already touched, so the search ends here without
            // looking at the rest.
            hit = other;
            return 1.1754944e-38f;
        }
        const float t = result.numerator / result.denominator;
        if (t > 0.0f && t < best) {
            best = t;
            hit = other;
        }
    }
    return best;
}

// The own radius comes from sizeClass, so a size other than the figure's current one can be
// tested. The figure supplies its layer and the query radius, and is itself left out. Touching
// does not count as overlapping.
bool CGdPathManager::IsFigureOverlapping(const CGdFigure& figure, const CMatVector2& pos, uint8_t sizeClass) const {
    const float own = UnitSizeToRadius(sizeClass);
    const uint32_t layer = LayerOf(figure);
    CGdEntityQuery query(pos, figure.GetCylinderRadius(), kPathFigureMask);
    while (CGdEntityPositioned* entity = query.Next()) {
        const auto* other = dynamic_cast<const CGdFigure*>(entity);
        if (!other || other == &figure || !other->IsAlive() || LayerOf(*other) != layer) continue;
        if (own + other->GetCollisionRadius() - FigurePathDistance(pos, PathGroundOf(*other)) > 0.0f)
            return true;
    }
    return false;
}
