/*
 * Maintains a tree of nodes in which world transforms and inherited factors run from parent to
 * child while volumes are merged from child to parent. Each node's link turns its local transform
 * into a world one by reading the parent's current world transform, so a parent has to be
 * recomputed before its children. SetLink and SetTransform refresh transforms and volumes at once,
 * whereas UpdateFrame walks down once per display frame and leaves the volumes alone. Ray tests
 * recurse through the same child arrays and keep the nearest hit.
 */
#include "DrwNode.h"

#include <algorithm>

#include "DspBaseMain.h"

namespace {
CMatMatrix43 WithOffset(const CMatMatrix43& local, const CMatVector3& offset) {
    CMatMatrix43 r = local;
    r.t = local.t + offset;
    return r;
}

// Gives 0 without a display; a newly constructed node is stamped with all ones, so its first
// UpdateFrame still runs.
uint64_t CurrentFrame() {
    const CDspBaseMain* display = DspGetDisplay();
    return display ? display->GetFrameCount() : 0;
}
}  // namespace

CMatMatrix43 CDrwNodeLinkDefault::GetWorldTransform(const CMatMatrix43& local) const {
    return m_Parent->GetWorldTransform() * WithOffset(local, m_Offset);
}

CMatMatrix43 CDrwNodeTranslationLink::GetWorldTransform(const CMatMatrix43& local) const {
    CMatMatrix43 world = m_Parent->GetWorldTransform() * WithOffset(local, m_Offset);
    // The product above is kept only for its translation; the local rows go back in, so neither
    // the parent's rotation nor its scale reaches the child's axes.
    for (int i = 0; i < 3; ++i) world.SetRow(i, local.GetRow(i));
    return world;
}

// Cross-multiplies instead of dividing, which orders the fractions correctly only while both
// denominators have the same sign. For 1/2 against 2/3 it tests 1·3 < 2·2, so the candidate is
// nearer; equal hits give false.
bool DrwIsCloserHit(const CGeoRayHit& candidate, const CGeoRayHit& best) {
    return double(candidate.numerator) * best.denominator < double(best.numerator) * candidate.denominator;
}

CDrwNode::CDrwNode(IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link) : m_Scene(scene) {
    // Virtual calls made during construction reach only this class's UpdateVolumes, so a derived
    // node has to compute its own volumes once its members are set.
    if (link)
        SetLink(std::move(link));
    else
        CDrwNode::UpdateVolumes();
}

// The copied volumes may still enclose the source's children; they stay so until the copy is
// linked or transformed.
CDrwNode::CDrwNode(const CDrwNode& source, IDrwScene* scene)
    : m_Volumes(source.m_Volumes),
      m_Scene(scene),
      m_Local(source.m_Local),
      m_World(source.m_World),
      m_Opacity(source.m_Opacity),
      m_EffectiveOpacity(source.m_EffectiveOpacity),
      m_PassMask(source.m_PassMask),
      m_LocatorOffset(source.m_LocatorOffset),
      m_RenderMask(source.m_RenderMask),
      m_Flags(source.m_Flags),
      m_FrameStamp(0) {}

CDrwNode::~CDrwNode() {
    // Each child's destructor takes it out of this array.
    while (!m_Children.empty()) delete m_Children.front();
    // Takes this node out of the parent's array, which is also what lets the parent's own deletion
    // loop come to an end.
    SetLink(nullptr);
}

std::unique_ptr<CDrwNode> CDrwNode::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CDrwNode(*this, scene));
}

void CDrwNode::RemoveChild(CDrwNode* child) {
    const auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (it != m_Children.end()) m_Children.erase(it);
}

void CDrwNode::SetLink(std::unique_ptr<CDrwNodeLink> link) {
    if (link.get() == m_Link.get()) {
        (void)link.release();  // the same object: it stays owned by m_Link
        return;
    }
    // The old parent is reachable only through the old link, so the node leaves that array before
    // the link is destroyed.
    if (m_Link) {
        if (CDrwNode* parent = m_Link->GetParent()) parent->RemoveChild(this);
        m_Link.reset();
    }
    if (link) {
        m_Link = std::move(link);
        if (CDrwNode* parent = m_Link->GetParent()) parent->m_Children.push_back(this);
    }
    UpdateWorldTransform();
}

const CDrwVolumes& CDrwNode::UpdateWorldTransform() {
    m_World = m_Link ? m_Link->GetWorldTransform(m_Local) : m_Local;
    UpdateVolumes();
    // Children come last: their links read the m_World just set, and UpdateVolumes clears the
    // volumes, so boxes merged earlier would be lost.
    for (CDrwNode* child : m_Children) m_Volumes.Add(child->UpdateWorldTransform());
    return m_Volumes;
}

void CDrwNode::SetTransform(const CMatMatrix43& local) {
    m_Local = local;
    // Ancestor volumes enclose this node's, so the refresh starts at the root; each call costs a
    // walk over the whole tree.
    CDrwNode* top = this;
    while (CDrwNode* parent = top->GetParent()) top = parent;
    top->UpdateWorldTransform();
}

bool CDrwNode::UpdateFrame(CDspView& view) {
    const uint64_t frame = CurrentFrame();
    if (m_FrameStamp == frame) return true;
    const bool r = Update(view);
    // After false the node is no longer in its parent's array, so none of its state is touched and
    // the parent's loop does not advance.
    if (!r) return false;
    const CDrwNode* parent = GetParent();
    m_World = m_Link ? m_Link->GetWorldTransform(m_Local) : m_Local;
    // Relies on the parent having finished this step in the same walk: opacity 0.5 under an
    // effective 0.5 gives 0.25.
    m_EffectiveOpacity = m_Opacity * (parent ? parent->m_EffectiveOpacity : 1.0f);
    m_EffectiveSecondFactor = m_SecondFactor * (parent ? parent->m_EffectiveSecondFactor : 1.0f);
    m_Flags &= ~uint32_t(FlagFactorsChanged);
    m_FrameStamp = frame;
    for (size_t i = 0; i < m_Children.size();) {
        // A child that returns false has left the array: the same index holds the next one.
        if (m_Children[i]->UpdateFrame(view)) ++i;
    }
    return r;
}

void CDrwNode::UpdateVolumes() {
    m_Volumes.Clear();
    const CGeoAABox position = CGeoAABox().Transform(m_World);
    m_Volumes.SetBBox(CDrwVolumes::Draw, position);
    m_Volumes.SetBBox(CDrwVolumes::Position, position);
}

void CDrwNode::SetupRenderContext(CDrwRenderContext&, std::vector<CDrwNode*>&) {}

void CDrwNode::Render(CDrwRenderQueue&, float) {}

bool CDrwNode::Update(CDspView&) { return true; }

CGeoRay CDrwNode::ToLocal(const CGeoRay& ray) const {
    const CMatVector3 r0 = m_World.GetRow(0), r1 = m_World.GetRow(1), r2 = m_World.GetRow(2);
    // For rotation with uniform scale the inverse is the transpose divided by the squared scale,
    // taken here from row 0, which must not be zero. With scale 2, an offset of 4 along that axis
    // gives 2·4·0.25 = 2. The direction shrinks alike and is not renormalised, so a ray parameter
    // marks the same point in both frames.
    const float s = float(1.0 / (double(r0.x) * r0.x + double(r0.y) * r0.y + double(r0.z) * r0.z));
    const CMatVector3 d = ray.direction;
    const CMatVector3 o = ray.origin - m_World.t;
    return CGeoRay(CMatVector3(r0.Dot(o), r1.Dot(o), r2.Dot(o)) * s, CMatVector3(r0.Dot(d), r1.Dot(d), r2.Dot(d)) * s);
}

CGeoRayHit CDrwNode::IntersectChildren(const CGeoRay& ray, float tolerance) const {
    CGeoRayHit best{0, 0.0f, 0.0f};
    if ((m_Flags & 0x101u) != 0x101u) return best;
    for (const CDrwNode* child : m_Children) {
        const CGeoRayHit hit = child->IntersectRay(ray, tolerance);
        if (!hit.hit) continue;
        // The first hit must be taken without comparing: against the initial 0/0 the test would
        // read 0 < 0 and reject it.
        if (!best.hit || DrwIsCloserHit(hit, best)) best = hit;
    }
    return best;
}

CGeoRayHit CDrwNode::IntersectRay(const CGeoRay& ray, float tolerance) const {
    return IntersectChildren(ray, tolerance);
}
