/*
 * Turns the nodes offered for one pass into a sorted list of mesh passes and draws ranges of it.
 * Begin empties the lists, AddEntry collects nodes, and Sort prepares contexts, lets each node
 * call back into AddMesh and then orders the result. AddMesh depends on per-entry members that
 * Sort sets just before each Render call. The draw methods do nothing until Sort has finished, and
 * they find their ranges through the bucket starts.
 */
#include "DrwRenderQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrwNode.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "DspView.h"

CDrwRenderQueue::CDrwRenderQueue(CDspView* view) : m_View(view) {}

CDrwRenderQueue::~CDrwRenderQueue() = default;

void CDrwRenderQueue::Begin(IDrwScene* scene, uint32_t passKind) {
    m_Items.clear();
    m_Records.clear();
    m_Contexts.clear();
    m_Entries.clear();
    m_PassKind = passKind;
    m_Scene = scene;
    // Both bounds start at the wrong extreme so that the first mesh can widen them. The override
    // material and the view are not reset and carry over into the next pass.
    m_FarBound = 0.0f;
    m_NearBound = 10000.0f;
    m_NodesOffered = 0;
    m_GroupMask = 0;
    m_NearestWater = 3.402823466e38f;
    m_WaterPlane = CMatVector4();
    m_State = 1;
    std::fill(std::begin(m_BucketStarts), std::end(m_BucketStarts), 0u);
}

bool CDrwRenderQueue::AddEntry(CDrwNode& node) {
    ++m_NodesOffered;
    if (!(node.GetFlags() & CDrwNode::FlagVisible) || (m_PassKind & node.GetPassMask()) == 0) return true;
    CDrwQueueEntry entry;
    // Flags, mask and box are copied, so a later change to the node does not alter its entry in
    // this pass.
    entry.node = &node;
    entry.flags = node.GetFlags();
    entry.passMask = node.GetPassMask();
    entry.box = node.GetVolumes().GetBBox(CDrwVolumes::Draw);
    m_Entries.push_back(entry);
    return true;
}

void CDrwRenderQueue::Sort(float maximumDistance) {
    // All preparation precedes the Render loop because AddMesh indexes m_Contexts with the entry's
    // context index.
    PrepareVisibility();
    PrepareExpansion();
    PrepareContexts(maximumDistance);
    PrepareTerrainLighting();
    PrepareLightingEnvironment();

    const CMatMatrix43 camera = m_View ? m_View->GetCamera().GetCameraMatrix() : CMatMatrix43();
    const CMatVector3 eye = camera.t;
    const CMatVector3 forward = camera.GetRow(2);
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const CDrwQueueEntry& entry = m_Entries[i];
        if (!entry.node) continue;
        m_CurrentContext = entry.contextIndex;
        const CMatMatrix43& w = entry.node->GetWorldTransform();
        const CMatVector3 r0 = w.GetRow(0), r1 = w.GetRow(1), r2 = w.GetRow(2);
        const float s = float(1.0 / (double(r0.x) * r0.x + double(r0.y) * r0.y + double(r0.z) * r0.z));
        const CMatVector3 e = eye - w.t;
        // Eye and view direction go into the node's frame, by the same transpose and squared scale
        // as CDrwNode::ToLocal, so AddMesh can use the mesh's untransformed box.
        m_LocalEye = CMatVector3(r0.Dot(e), r1.Dot(e), r2.Dot(e)) * s;
        m_LocalDirection = CMatVector3(r0.Dot(forward), r1.Dot(forward), r2.Dot(forward)) * s;
        // Depth of the node's origin along the view: 50 ahead with radius 5 gives near 45 and far
        // 55.
        const float origin = forward.Dot(w.t - eye);
        const float radius = entry.node->GetVolumes().GetBSphere(CDrwVolumes::Draw).radius;
        m_EntryFar = origin + radius;
        m_EntryNear = origin - radius;
        entry.node->Render(*this, entry.farDepth);
    }

    // Depth only decides between items of equal pass code and material type; items equal in all
    // three have no fixed order.
    std::sort(m_Items.begin(), m_Items.end(), [](const CDrwSortItem& a, const CDrwSortItem& b) {
        if (a.Key() != b.Key()) return a.Key() < b.Key();
        return a.depth < b.depth;
    });
    std::fill(std::begin(m_BucketStarts), std::end(m_BucketStarts), 0u);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < m_Items.size(); ++i) {
        // Writes the start of each bucket up to the current one, so empty buckets get empty
        // ranges. Codes 0x100, 0x100 and 0x300 give start 0 for bucket 1, 2 for buckets 2 and 3,
        // and 3 for the rest. Codes from 0x2400 up fall behind the last bucket, where only DrawAll
        // reaches them.
        const uint32_t bucket = std::min<uint32_t>(m_Items[i].passCode >> 8, kBuckets);
        for (uint32_t k = previous + 1; k <= bucket; ++k) m_BucketStarts[k] = i;
        previous = std::max(previous, bucket);
    }
    for (uint32_t k = previous + 1; k <= kBuckets; ++k) m_BucketStarts[k] = uint32_t(m_Items.size());
    m_State = 2;
}

void CDrwRenderQueue::AddMesh(CDrwNode& node, CDspMesh& mesh, CDspMaterial& material,
                              const CDspMaterialDynamicData* data, float, const CDrwRenderContext::SSkinning* skinning) {
    // An override supplies the pass count and what is drawn, while the sort keys below still come
    // from the mesh's own material.
    CDspMaterial& chosen = m_OverrideMaterial ? *m_OverrideMaterial : material;
    m_FarBound = std::max(m_FarBound, m_EntryFar);
    m_NearBound = std::min(m_NearBound, m_EntryNear);
    const CGeoAABox& box = mesh.GetBox();
    const CMatVector3 size = box.max - box.min;
    const CMatVector3& a = m_LocalDirection;
    // Half the box's extent along the view plus the distance from the eye. In an unscaled node 50
    // ahead, a box 4 deep gives 2 + 50 = 52.
    const float depth = 0.5f * (std::fabs(size.x * a.x) + std::fabs(size.y * a.y) + std::fabs(size.z * a.z)) -
                        a.Dot(m_LocalEye);
    const CDrwRenderContext& context = m_Contexts[m_CurrentContext];
    const uint32_t passes = std::min<uint32_t>(chosen.passCount, 4);
    for (uint32_t i = 0; i < passes; ++i) {
        m_Records.push_back({m_CurrentContext, &node, skinning, i, &chosen, data, &mesh});
        CDrwSortItem item;
        item.materialType = material.GetMaterialType();
        uint32_t code = material.renderKeys[std::min<uint32_t>(i, 3)] & 0xFFFFu;
        // The sort is ascending, so negating the depth puts the farthest of these items first.
        item.depth = code >= 0x1400 ? -depth : depth;
        item.recordIndex = uint32_t(m_Records.size() - 1);
        item.renderMask = node.GetRenderMask();
        // A translucent context moves the item to group 5, keeping only bits 8 and 9 of its code:
        // 0x0512 becomes 0x1500.
        if (code < 0xC00 && context.opacity < 1.0f) code = (code & 0x300u) | 0x1400u;
        const uint32_t group = code >> 10;
        m_GroupMask |= 1u << group;
        // The light count goes into the low bits, so items with equal counts sort together: 0x0400
        // with 3 lights becomes 0x0403.
        if (group <= 2 || group == 6) code |= context.pointLightCount & 0xFFFFu;
        item.passCode = uint16_t(code);
        m_Items.push_back(item);
    }
}

void CDrwRenderQueue::DrawItem(const CDrwSortItem& item) {
    const CDrwDrawRecord& record = m_Records[item.recordIndex];
    CDrwRenderContext& context = m_Contexts[record.contextIndex];
    // Records can share a context, so a mesh without skinning has to clear what the previous one
    // left there. The skinning data is read through its pointer only now and must live until the
    // draw.
    if (record.skinning)
        context.skinning = *record.skinning;
    else
        context.skinning = {};
    context.skinned = record.skinning ? 1u : 0u;
    m_View->SetWorldMatrix(record.node->GetWorldTransform());
    record.mesh->Render(*m_View, context, *record.material, record.dynamicData, record.passIndex);
}

void CDrwRenderQueue::DrawAll() {
    if (m_State != 2 || !m_View) return;
    for (const CDrwSortItem& item : m_Items) DrawItem(item);
}

void CDrwRenderQueue::DrawRange(uint32_t mask, uint32_t firstCode, uint32_t endCode, bool normalsRule, float limit) {
    if (m_State != 2 || !m_View) return;
    // Codes are rounded down to whole buckets and the end is exclusive: 0x0C80 to 0x1400 draws
    // buckets 12 to 19.
    const uint32_t first = m_BucketStarts[std::min<uint32_t>(firstCode >> 8, kBuckets)];
    const uint32_t end = m_BucketStarts[std::min<uint32_t>(endCode >> 8, kBuckets)];
    for (uint32_t i = first; i < end; ++i) {
        const CDrwSortItem& item = m_Items[i];
        if ((item.renderMask & mask) == 0) continue;
        // The depth limit applies only to the near variant; the other variant ignores it.
        if (!normalsRule && !(item.depth < limit)) continue;
        if (normalsRule && mask == 0x80u) m_View->SetPassKind(kPassNormals);
        DrawItem(item);
    }
}

void CDrwRenderQueue::DrawBuckets(uint32_t mask, uint32_t firstCode, uint32_t endCode) {
    DrawRange(mask, firstCode, endCode, true, 0.0f);
}

void CDrwRenderQueue::DrawBucketsNear(uint32_t mask, uint32_t firstCode, uint32_t endCode, float limit) {
    // The far bound is the largest entry depth AddMesh has seen since Begin.
    DrawRange(mask, firstCode, endCode, false, limit == 0.0f ? m_FarBound : limit);
}

void CDrwRenderQueue::SetShadowMap(CDspTexture* texture, const float matrix[16]) {
    for (CDrwRenderContext& context : m_Contexts) {
        // Element 0 serves as the receive flag until the copy below overwrites it, so a second
        // call in the same pass judges by the copied matrix. Begin discards the contexts, so this
        // belongs after each Sort.
        if (context.shadowMatrix[0] == 0.0f) {
            context.shadowTexture = nullptr;
        } else {
            context.shadowTexture = texture;
            std::memcpy(context.shadowMatrix, matrix, sizeof(context.shadowMatrix));
        }
    }
}

CDrwRenderQueue::SStatistics CDrwRenderQueue::GetStatistics() const {
    // The first figure includes nodes that AddEntry turned away, so it can exceed the number of
    // entries it made.
    return {m_NodesOffered, uint32_t(m_Contexts.size()), uint32_t(m_Records.size()), uint32_t(m_Items.size())};
}
