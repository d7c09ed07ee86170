// Picking and rectangle selection of the visualisation root.

#include <algorithm>
#include <cmath>

#include "DrwNode.h"
#include "DspView.h"
#include "GdEntity.h"
#include "GeoFrustum.h"
#include "GeoHeightField.h"
#include "GeoRay.h"
#include "GeoShapeIntersect.h"
#include "MatScalar.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "VisMain.h"
#include "VisNode.h"

namespace {
// Candidates come from the tree's draw-node list.
constexpr std::uint32_t kPickNodeList = 1u;
// The tree is searched well beyond kPickLimit; the final cut by distance happens after the exact
// intersection tests.
constexpr float kRayWalkLength = 1000.0f;
constexpr float kPickLimit = 100.0f;
constexpr float kBehindTerrain = 2.0f;
constexpr float kFadedOut = 0.7f;
constexpr std::uint32_t kFigureCategory = 1;
// The cone of a loose pick: cos² of about half a degree, so thin meshes are still easy to click.
constexpr float kLooseTolerance = 0.99992f;

// Visible and showing an entity.
CVisNode* EntityNode(CDrwNode* node) {
    if (!(node->GetFlags() & CDrwNode::FlagVisible)) return nullptr;
    auto* visual = dynamic_cast<CVisNode*>(node);
    return visual && visual->GetEntity() ? visual : nullptr;
}

// Compares distances only, never the pointers; entries at equal distance keep the order in which
// they were found.
void SortByDistance(CVisMain::SPickList& list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}
}  // namespace

// Fills the caller's list with the hit nodes, nearest first, and returns that same list. Old
// contents are dropped even when there is no scene.
CVisMain::SPickList& CVisMain::PickEntities(SPickList& result, const CGeoRay& ray, bool precise) const {
    result.clear();
    if (!m_Scene) return result;
    std::vector<CDrwNode*> candidates;
    CGeoRay walk = ray;
    // Only the copy is normalised and stretched, because the hit parameters below count in lengths
    // of the original direction. A direction of almost no length gives no candidates.
    if (walk.direction.Normalize() > kMatEpsilon) {
        walk.direction *= kRayWalkLength;
        m_Scene->GetDAQ().QueryRay(walk, CSceDAQNodeData{}, kPickNodeList, candidates);
    }
    for (CDrwNode* candidate : candidates) {
        CVisNode* node = EntityNode(candidate);
        if (!node) continue;
        // Nodes faded below the threshold cannot be picked, except those of the figure category,
        // which stay selectable at any opacity.
        if (node->GetEffectiveOpacity() < kFadedOut && node->GetEntity()->GetCategory() != kFigureCategory) continue;
        if (!node->GetVolumes().IsSet(CDrwVolumes::Position)) continue;
        const CGeoRayHit hit = node->IntersectRay(ray, precise ? 1.0f : kLooseTolerance);
        if (!hit.hit) continue;
        // A denominator of 0 (an origin inside) counts as distance 0 rather than 0 / 0.
        const float t = hit.denominator == 0.0f ? 0.0f : hit.numerator / hit.denominator;
        // Turns the ray parameter into a distance: a direction of length 2 hit at t = 3 lies 6
        // away.
        result.emplace_back(t == 0.0f ? 0.0f : (ray.direction * t).Length(), node);
    }
    SortByDistance(result);

    // Terrain hides what lies behind it, with a small margin. Ground hit at 40 gives a limit of
    // 42, ground at 99 gives 100, and without a ground hit the limit stays 100.
    float limit = kPickLimit;
    if (m_Terrain) {
        const CGeoHeightFieldHit ground = IntersectTerrain(ray);
        if (ground.hit) limit = std::min((ground.point - ray.origin).Length() + kBehindTerrain, kPickLimit);
    }
    std::erase_if(result, [limit](const auto& entry) { return entry.first > limit; });
    return result;
}

// The frustum is taken by value so that adjusting it to the far distance leaves the caller's own
// unchanged.
CVisMain::SPickList& CVisMain::CollectVisibleNodes(SPickList& result, CGeoFrustum frustum) const {
    result.clear();
    if (!m_Scene) return result;
    frustum.AdjustProjection(m_FarDistance);
    std::vector<CDrwNode*> candidates;
    m_Scene->GetDAQ().VisitCell(frustum, CSceDAQNodeData{}, kPickNodeList, candidates);
    for (CDrwNode* candidate : candidates) {
        if (!(candidate->GetFlags() & CDrwNode::FlagVisible)) continue;
        const CDrwVolumes& volumes = candidate->GetVolumes();
        // A node without a position box cannot be tested here and stays in the list.
        if (volumes.IsSet(CDrwVolumes::Position) &&
            !IntersectFrustumBox(frustum, volumes.GetBBox(CDrwVolumes::Position)))
            continue;
        CVisNode* node = EntityNode(candidate);
        if (!node) continue;
        // Measured to the origin of the node's transform, not to its surface as in PickEntities.
        result.emplace_back((node->GetWorldTransform().t - frustum.GetPoint()).Length(), node);
    }
    SortByDistance(result);
    return result;
}

// Narrows the visible nodes to those whose projected box overlaps the rectangle, keeping their
// order by distance. Only the viewport's width and height are used, so the rectangle counts in
// pixels from the viewport's corner.
CVisMain::SPickList& CVisMain::SelectInRectangle(SPickList& result, const CDspView& camera,
                                                 const SVisPixelRect& viewport, const SVisPixelRect& rectangle) const {
    CollectVisibleNodes(result, camera.GetFrustum());
    // A dragged rectangle may come in either direction; one without area selects nothing.
    const float x0 = std::min(rectangle.x0, rectangle.x1), x1 = std::max(rectangle.x0, rectangle.x1);
    const float y0 = std::min(rectangle.y0, rectangle.y1), y1 = std::max(rectangle.y0, rectangle.y1);
    // The list is already filled at this point and has to be emptied. The negated form also
    // catches coordinates that are not numbers.
    if (!(x1 > x0 && y1 > y0)) {
        result.clear();
        return result;
    }
    const CMatMatrix43& view = camera.GetCamera().GetViewMatrix();
    const CMatMatrix44 projection = camera.GetCamera().GetProjectionMatrix();
    const float width = viewport.x1 - viewport.x0, height = viewport.y1 - viewport.y0;
    std::erase_if(result, [&](const std::pair<float, CVisNode*>& entry) {
        const CDrwVolumes& volumes = entry.second->GetVolumes();
        // The draw box stands in for a missing position box; a node with neither is removed.
        CDrwVolumes::EType kind = CDrwVolumes::Position;
        if (!volumes.IsSet(kind)) kind = CDrwVolumes::Draw;
        if (!volumes.IsSet(kind)) return true;
        const CGeoAABox box = volumes.GetBBox(kind);
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool inFront = false;
        // The three low bits of i choose minimum or maximum per axis: i = 5 takes the maximum x,
        // minimum y and maximum z.
        for (int i = 0; i < 8; ++i) {
            const CMatVector3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                                     i & 4 ? box.max.z : box.min.z);
            const CMatVector3 p = view.TransformPoint(corner);
            // Corners level with or behind the camera would divide by zero or come out mirrored,
            // so only those in front shape the extent.
            if (!(p.z > 0.0f)) continue;
            const float sx = p.x / p.z, sy = p.y / p.z;
            // The first usable corner sets the extent; starting from the zeros would always
            // stretch it to the middle of the view.
            if (!inFront) {
                minX = maxX = sx;
                minY = maxY = sy;
                inFront = true;
            } else {
                minX = std::min(minX, sx);
                maxX = std::max(maxX, sx);
                minY = std::min(minY, sy);
                maxY = std::max(maxY, sy);
            }
        }
        if (!inFront) return true;
        // Maps -1..1 to 0..width: a projected x of -0.5 in a width of 800 gives pixel 200.
        const float left = (projection.m[0][0] * minX + 1.0f) * width * 0.5f;
        const float right = (projection.m[0][0] * maxX + 1.0f) * width * 0.5f;
        // Pixel rows grow downward, so the largest y gives the top edge: 0.5 in a height of 600
        // gives row 150.
        const float top = height * 0.5f - projection.m[1][1] * maxY * height * 0.5f;
        const float bottom = height * 0.5f - projection.m[1][1] * minY * height * 0.5f;
        // Partial overlap is enough to stay selected, but merely touching an edge is not.
        return !(right > x0 && left < x1 && bottom > y0 && top < y1);
    });
    return result;
}
