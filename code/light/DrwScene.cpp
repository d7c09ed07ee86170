#include "DrwScene.h"

#include <unordered_set>

#include "DrwAtmosphere.h"
#include "DrwNode.h"
#include "DrwRenderQueue.h"
#include "DspView.h"
#include "GeoAABox.h"
#include "GeoFrustum.h"
#include "MatMatrix44.h"
#include "SceDAQ.h"

namespace {
void MarkSubtree(const CDrwNode& node, std::unordered_set<const CDrwNode*>& deleted) {
    deleted.insert(&node);
    for (const CDrwNode* child : node.GetChildren()) MarkSubtree(*child, deleted);
}

// Deletes the registered nodes without a parent that are not in `deleted` yet, each with its subtree, and
// adds them to `deleted`: nodes whose destructors leave the index dangling are never touched again.
void DeleteRegisteredRoots(CSceDAQ& index, std::unordered_set<const CDrwNode*>& deleted) {
    std::vector<CDrwNode*> registered;
    index.CollectSubtree(CSceDAQNodeData{}, 7, registered);
    for (CDrwNode* node : registered) {
        if (deleted.count(node) || node->GetParent()) continue;
        MarkSubtree(*node, deleted);
        delete node;
    }
}
}  // namespace

SDrwProjectedExtent DrwProjectedBoxExtent(const CGeoAABox& box, const CMatMatrix44& viewProjection) {
    const auto& m = viewProjection.m;
    float x[8], y[8], z[8], w[8];
    for (int i = 0; i < 8; ++i) {
        const float px = (i & 1) ? box.max.x : box.min.x, py = (i & 2) ? box.max.y : box.min.y,
                    pz = (i & 4) ? box.max.z : box.min.z;
        x[i] = px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0];
        y[i] = px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1];
        z[i] = px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2];
        w[i] = px * m[0][3] + py * m[1][3] + pz * m[2][3] + m[3][3];
    }
    SDrwProjectedExtent r;
    int behind = -1;
    for (int i = 0; i < 8; ++i)
        if (w[i] <= 0.0f && (behind < 0 || w[i] < w[behind])) behind = i;
    if (behind >= 0) {
        // At infinity on the side it faces: the box covers an unbounded part of the screen.
        r.numerator = 1.0f;
        r.denominator = 0.0f;
        r.nearZ = z[behind];
        r.nearW = w[behind];
        return r;
    }
    // All w are positive, so a/wa < b/wb exactly when a·wb < b·wa.
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0, nearest = 0;
    for (int i = 1; i < 8; ++i) {
        if (x[i] * w[xMin] < x[xMin] * w[i]) xMin = i;
        if (x[i] * w[xMax] > x[xMax] * w[i]) xMax = i;
        if (y[i] * w[yMin] < y[yMin] * w[i]) yMin = i;
        if (y[i] * w[yMax] > y[yMax] * w[i]) yMax = i;
        if (z[i] * w[nearest] < z[nearest] * w[i]) nearest = i;
    }
    r.numerator = (x[xMax] * w[xMin] - x[xMin] * w[xMax]) * (y[yMax] * w[yMin] - y[yMin] * w[yMax]);
    r.denominator = 4.0f * w[xMin] * w[xMax] * w[yMin] * w[yMax];
    r.nearZ = z[nearest];
    r.nearW = w[nearest];
    return r;
}

CDrwScene::CDrwScene(const CDrwSceneConfig& config)
    : m_Config(config),
      m_Atmosphere(std::make_unique<CDrwAtmosphere>(64, 32)),
      m_Targets(config),
      m_Index(std::make_unique<CSceDAQ>(kLevels, CGeoAABox(config.boundsMin, config.boundsMax))) {}

CDrwScene::~CDrwScene() {
    std::unordered_set<const CDrwNode*> deleted;
    DeleteRegisteredRoots(*m_Index, deleted);
    // Destructors may have detached nodes that are still registered: those are roots now.
    DeleteRegisteredRoots(*m_Index, deleted);
    m_Visible.clear();
    m_Index.reset();
}

const IDrwAtmosphere* CDrwScene::GetAtmosphere() const { return m_Atmosphere.get(); }

SDrwAtmosphereSettings CDrwScene::GetAtmosphereSettings() const {
    return {m_Atmosphere->IsLinearColour(), m_Atmosphere->GetIntensityBase(), m_Atmosphere->GetIntensity(),
            m_Atmosphere->GetIntensityFactor()};
}

void CDrwScene::GatherVisible(CDrwRenderQueue& queue, std::uint32_t passKind, const SDrwVisibilityFilter& filter) {
    CDspView* view = queue.GetView();
    m_Visible.clear();
    if (view) {
        CGeoFrustum frustum = view->GetFrustum();
        if (filter.farDistance > 0.0f) frustum.AdjustProjection(filter.farDistance);
        m_Index->VisitCell(frustum, CSceDAQNodeData{}, 1, m_Visible);
    }
    queue.Begin(this, passKind);
    if (view) {
        const CMatMatrix44 viewProjection = view->GetCamera().GetViewProjectionMatrix();
        const bool sizeCulling = filter.minimumArea > 0.0f;
        for (CDrwNode* node : m_Visible) {
            const CDrwVolumes& volumes = node->GetVolumes();
            if (!volumes.IsSet(CDrwVolumes::Draw)) continue;
            if (sizeCulling && (node->GetFlags() & CDrwNode::FlagSmallCulling)) {
                const SDrwProjectedExtent extent = DrwProjectedBoxExtent(volumes.GetBBox(CDrwVolumes::Draw), viewProjection);
                if (extent.IsSmallerThan(filter.minimumArea) && !(extent.nearW < filter.nearDistance)) continue;
            }
            // The node's per-frame update (at most once a frame), then the queue's own visibility and pass test.
            if (node->UpdateFrame(*view)) queue.AddEntry(*node);
        }
    }
    queue.Sort(filter.farDistance);
}
