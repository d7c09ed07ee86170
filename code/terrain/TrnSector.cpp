/*
 * Builds the terrain quadtree and walks it from the top down. Edits and culling reject a whole
 * subtree with one rectangle or box test before they visit its children, and leaves do the actual
 * work. Boxes flow the other way, from the height ranges of the leaves up through merges, so
 * children must be current before their parent's box is merged. A sector counts as a leaf while
 * its first child is null, so an inner sector has to be built before it is walked.
 */
#include "TrnSector.h"

#include "GeoFrustum.h"
#include "GeoHeightField.h"
#include "GeoShapeIntersect.h"
#include "TrnData.h"
#include "TrnSectorAtom.h"
#include "TrnSectorList.h"

CTrnSector::CTrnSector(CTrnData* data, std::int32_t x, std::int32_t z, std::int32_t width, std::int32_t height)
    : m_OriginX(static_cast<float>(x)), m_OriginZ(static_cast<float>(z)), m_Data(data),
      m_Rect{x, z, x + width, z + height} {}

CTrnSector::~CTrnSector() { DeleteChildren(); }

// Nulling each slot lets Build run again on the same sector, which reads as a leaf until the new
// children are in place.
void CTrnSector::DeleteChildren() {
    for (CTrnSector*& child : m_Children) {
        delete child;
        child = nullptr;
    }
}

std::uint32_t CTrnSector::CopyBatch(std::uint32_t, void*, std::uint32_t) { return 0; }
void CTrnSector::BindHeightStream(CDspView&) {}
void CTrnSector::CountBatches(STrnTripleStatistics&) const {}

void CTrnSector::Build() {
    DeleteChildren();
    // A 128-cell root at 0 gets 64-cell sectors starting at 0 and 64 on each axis; the first of
    // these places its leaves at 0 and 32.
    const std::int32_t w = (m_Rect.x1 - m_Rect.x0) / 2, h = (m_Rect.z1 - m_Rect.z0) / 2;
    const std::int32_t xs[4] = {m_Rect.x0, m_Rect.x0 + w, m_Rect.x0, m_Rect.x0 + w};
    const std::int32_t zs[4] = {m_Rect.z0, m_Rect.z0, m_Rect.z0 + h, m_Rect.z0 + h};
    if (m_Rect.x1 - m_Rect.x0 > 64) {
        for (int i = 0; i < 4; ++i) {
            m_Children[i] = new CTrnSector(m_Data, xs[i], zs[i], w, h);
            m_Children[i]->Build();
        }
    } else {
        for (int i = 0; i < 4; ++i) m_Children[i] = new CTrnSectorAtom(m_Data, xs[i], zs[i]);
    }
    // The leaves were only constructed above, not built, so this recursive pass is what gives them
    // their boxes.
    UpdateBounds(true);
}

// Children are tested for null although a built sector always has four: a leaf that does not override the
// slots is then a safe end of the walk.
void CTrnSector::AttachDisplay(CTrnDisplay& display) {
    for (CTrnSector* child : m_Children)
        if (child) child->AttachDisplay(display);
}

bool CTrnSector::UpdateTextures(const STrnRect& rect, CTrnDisplay& display) {
    if (!Overlaps(rect)) return false;
    for (CTrnSector* child : m_Children)
        if (child) child->UpdateTextures(rect, display);
    return true;
}

// The overlap test is strict, yet a leaf also uses the samples on its far edge. A change to column
// 32 therefore reaches the leaf 0..32 only if rect starts at 31 or lower.
bool CTrnSector::UpdateHeights(const STrnRect& rect) {
    if (!Overlaps(rect)) return false;
    for (CTrnSector* child : m_Children)
        if (child) child->UpdateHeights(rect);
    // The children touched by rect have just refreshed their boxes and the others are unchanged,
    // so merging the stored boxes is enough.
    UpdateBounds(false);
    return true;
}

const CGeoAABox& CTrnSector::UpdateBounds(bool recurse) {
    if (IsLeaf()) {
        const CGeoHeightField* field = m_Data->GetHeightField();
        if (field && !field->IsEmpty())
            m_Box = field->GetRangeBox(static_cast<std::uint32_t>(m_Rect.x0), static_cast<std::uint32_t>(m_Rect.x1),
                                       static_cast<std::uint32_t>(m_Rect.z0), static_cast<std::uint32_t>(m_Rect.z1));
        return m_Box;
    }
    if (recurse)
        for (CTrnSector* child : m_Children) child->UpdateBounds(true);
    CGeoAABox box = m_Children[0]->GetBox();
    for (int i = 1; i < 4; ++i) box.Add(m_Children[i]->GetBox());
    m_Box = box;
    return m_Box;
}

void CTrnSector::CollectVisible(const CGeoFrustum& frustum, CTrnSectorList& list, float maxDistance) {
    if (!IntersectFrustumBox(frustum, m_Box)) return;
    if (!IsLeaf()) {
        for (CTrnSector* child : m_Children) child->CollectVisible(frustum, list, maxDistance);
        return;
    }
    const CMatVector3 d = m_Box.GetCenter() - frustum.GetPoint();
    // The distance is stored before the range test, so a leaf that is too far away still gets a
    // new value, while a culled one keeps its old one.
    m_Distance = d.Length();
    if (m_Distance < maxDistance) list.Append(this);
}

void CTrnSector::CollectLeaves(CTrnSectorList& list, const STrnRect& rect) {
    if (!Overlaps(rect)) return;
    if (IsLeaf()) {
        list.Append(this);
        return;
    }
    for (CTrnSector* child : m_Children) child->CollectLeaves(list, rect);
}
