/*
 * Shows a camera spline in the scene as a line strip with a sphere on each key, plus a handle that
 * can be hung on one of them. Rebuild copies the spline's present state into these nodes and has
 * to be called again after the spline changes. IntersectRay records which part was hit, and
 * GetPickedHandleOffset answers from that record, so the pick must come first. The spline is not
 * deleted here and must be alive whenever Rebuild runs.
 */
#include "VisEditorCameraSpline.h"

#include "DrwMeshNode.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "GeoShapeIntersect.h"
#include "IDrwScene.h"
#include "MatKeyPointSpline.h"
#include "SceDAQ.h"
#include "SplinePickingNode.h"
#include "VisManager.h"

namespace {
constexpr float kGreen[3] = {0.0f, 1.0f, 0.0f};
constexpr float kBlue[3] = {0.0f, 0.0f, 1.0f};
constexpr std::uint32_t kSplineNodeList = 0;

CMatMatrix43 MovedTo(const CMatVector3& position) {
    CMatMatrix43 m;
    m.t = position;
    return m;
}
}  // namespace

CVisEditorCameraSpline::CVisEditorCameraSpline(IDrwScene* scene, CMatKeyPointSpline* spline)
    : CVisNotificationNode(scene, nullptr),
      m_LineMaterial(kGreen, 0),
      m_SphereMaterial(kBlue, 0),
      m_Spline(spline),
      m_PickingNode(std::make_unique<CSplinePickingNode>(scene)) {
    m_LineMesh.SetPrimitiveKind(DSP_PRIM_LINESTRIP);
    m_SphereMesh.SetSize(kKeySphereRadius);
    // The empty tag makes ToWorldPoint return the key points as they are stored.
    Rebuild(std::string(), 0);
    EnterNodeSet();
}

CVisEditorCameraSpline::~CVisEditorCameraSpline() {
    // The scene index refers to this node, so it has to leave before its parts are torn down.
    LeaveNodeSet();
    // The handle is owned here, not by the parent it may hang under.
    HideHandle();
    // The nodes point at the mesh and material members, so they are deleted here, before those
    // members are destroyed.
    for (SKeySphere& sphere : m_KeySpheres) delete sphere.node;
    m_KeySpheres.clear();
    delete m_LineNode;
    m_LineNode = nullptr;
}

// With a tag, p is an offset measured from the point to the entity, hence the subtraction: an
// entity at (10, 0, 5) and p (2, 0, 1) give (8, 0, 4). With relativeRotation the offset is first
// turned by the entity's frame; an unrotated frame gives the same result. If the tag names no
// entity, or no position is known, p comes back unchanged.
CMatVector3 CVisEditorCameraSpline::ToWorldPoint(const std::string& tag, int relativeRotation, const CMatVector3& p) {
    if (tag.empty()) return p;
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    CGdEntity* entity = ids ? ids->GetEntityByTag(tag) : nullptr;
    if (!entity) return p;
    const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(entity);
    if (!relativeRotation) return positioned ? positioned->GetWorldPosition() - p : p;
    CMatMatrix43 frame;
    const CVisNode* node = nullptr;
    if (CVisManager* manager = CVisManager::GetInstance()) {
        const auto& nodes = manager->GetEntityNodes();
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        if (it != nodes.end()) node = it->second;
    }
    // The transform of the displayed node takes precedence; the entity's own serves when no node
    // is registered for it.
    if (node)
        frame = node->GetWorldTransform();
    else if (positioned)
        frame = positioned->GetTransform();
    else
        return p;
    const CMatVector3 r0 = frame.GetRow(0), r1 = frame.GetRow(1), r2 = frame.GetRow(2);
    // Summed in double and narrowed once at the end, which limits rounding at large world
    // coordinates.
    return {static_cast<float>(-double(p.x) * r0.x - double(p.y) * r1.x - double(p.z) * r2.x + frame.t.x),
            static_cast<float>(-double(p.x) * r0.y - double(p.y) * r1.y - double(p.z) * r2.y + frame.t.y),
            static_cast<float>(-double(p.x) * r0.z - double(p.y) * r1.z - double(p.z) * r2.z + frame.t.z)};
}

void CVisEditorCameraSpline::AddKeySphere(const CMatVector3& position) {
    auto* node = new CDrwMeshNode(&m_SphereMesh, nullptr, &m_SphereMaterial, GetScene(),
                                  std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
    node->SetTransform(MovedTo(position));
    m_KeySpheres.push_back({kKeySphereRadius, position, node});
    // Places the handle on the newest sphere without showing it; that takes AttachHandle.
    m_PickingNode->SetTransform(MovedTo(position));
}

void CVisEditorCameraSpline::Rebuild(const std::string& tag, int relativeRotation) {
    if (m_Spline) {
        const auto& keys = m_Spline->GetKeys();
        // Only the difference in count is created or deleted: with 3 spheres and 5 keys, spheres 3
        // and 4 are added.
        for (std::size_t i = m_KeySpheres.size(); i < keys.size(); ++i)
            AddKeySphere(ToWorldPoint(tag, relativeRotation, keys[i].point));
        while (m_KeySpheres.size() > keys.size()) {
            delete m_KeySpheres.back().node;
            m_KeySpheres.pop_back();
        }
        // Spheres that already existed are moved too, since their keys, the tag or the entity may
        // have changed.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SKeySphere& sphere = m_KeySpheres[i];
            sphere.position = ToWorldPoint(tag, relativeRotation, keys[i].point);
            sphere.node->SetTransform(MovedTo(sphere.position));
        }
        auto& vertices = m_LineMesh.Vertices();
        vertices.clear();
        // Evaluate rewrites the spline's segment record, so walk a copy of the table.
        const std::map<float, float> table = m_Spline->GetTable();
        for (const auto& entry : table) {
            const CMatVector3 p = ToWorldPoint(tag, relativeRotation, m_Spline->Evaluate(entry.second, false));
            vertices.push_back({p.x, p.y, p.z, 0xFFFFFFFFu});
        }
    }
    delete m_LineNode;
    m_LineNode = new CDrwMeshNode(&m_LineMesh, nullptr, &m_LineMaterial, GetScene(),
                                  std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
    UpdateWorldTransform();
    // Refreshes the box of a node that is already indexed, because its shape has changed. A node
    // outside the index is not entered by Rebuild.
    if (GetScene() && GetScene()->GetDAQ().FindCellIndex(this) >= 0) EnterNodeSet();
}

void CVisEditorCameraSpline::AttachHandle(const CMatMatrix43& transform) {
    // Linked only while it has no parent, so moving a visible handle does not attach it again.
    if (!m_PickingNode->GetParent()) m_PickingNode->SetLink(std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
    m_PickingNode->SetTransform(transform);
    EnterNodeSet();
}

void CVisEditorCameraSpline::ShowHandleAt(const CMatVector3& position) { AttachHandle(MovedTo(position)); }

void CVisEditorCameraSpline::ShowHandleAtKeySphere(int index) {
    if (index < 0 || index >= static_cast<int>(m_KeySpheres.size())) return;
    // Handle and spheres are children of this node with the same zero offset, so the local
    // transform can be taken over directly.
    AttachHandle(m_KeySpheres[index].node->GetLocalTransform());
}

void CVisEditorCameraSpline::HideHandle() {
    // Only unlinks; the handle object is kept for the next time it is shown.
    if (m_PickingNode->GetParent()) m_PickingNode->SetLink(nullptr);
}

// The handle is tested first, so it wins over the key sphere it sits on. Among the spheres the
// first hit in key order counts, not the nearest.
CGeoRayHit CVisEditorCameraSpline::IntersectRay(const CGeoRay& ray, float tolerance) const {
    const CGeoRayHit handle = m_PickingNode->IntersectRay(ray, tolerance);
    if (handle.hit) {
        // m_PickedIndex keeps its value here, so the key picked before is still known while the
        // handle is in use.
        m_PickedPart = m_PickingNode->GetPickedAxis();
        return handle;
    }
    for (std::size_t i = 0; i < m_KeySpheres.size(); ++i) {
        const SKeySphere& sphere = m_KeySpheres[i];
        const CGeoRayHit hit = IntersectRaySphere(ray, CGeoSphere(sphere.radius, sphere.position));
        if (hit.hit) {
            m_PickedIndex = static_cast<int>(i);
            m_PickedPart = PartKeySphere;
            return hit;
        }
    }
    m_PickedPart = PartNone;
    m_PickedIndex = 0;
    return {};
}

CMatVector3 CVisEditorCameraSpline::GetPickedHandleOffset() const {
    if (m_PickedPart < PartHandleX || m_PickedPart > PartHandleZ) return {};
    const auto& handles = m_PickingNode->GetChildren();
    // The part's distance from PartHandleX is used as the child index, so the handle's children
    // must stand in the order of these values.
    const std::size_t i = static_cast<std::size_t>(m_PickedPart - PartHandleX);
    if (i >= handles.size()) return {};
    // The handle spheres sit at their link's offset from the handle centre.
    const CDrwNode& handle = *handles[i];
    return handle.GetLink() ? handle.GetLink()->GetOffset() + handle.GetLocalTransform().t
                            : handle.GetLocalTransform().t;
}

const CMatVector3* CVisEditorCameraSpline::GetKeySpherePosition(int index) const {
    if (index < 0 || index >= static_cast<int>(m_KeySpheres.size())) return nullptr;
    // Points into the vector, so it is valid only until Rebuild adds or removes spheres.
    return &m_KeySpheres[index].position;
}

// Adds this node to the scene index, or moves it if it is already there, so repeated calls make no
// second entry. The world transform is brought up to date first, since the box is built from it.
void CVisEditorCameraSpline::EnterNodeSet() {
    IDrwScene* scene = GetScene();
    if (!scene) return;
    UpdateWorldTransform();
    const CDrwVolumes& volumes = GetVolumes();
    const CMatVector3& at = GetWorldTransform().t;
    // Without a draw volume the box shrinks to the single point of the node's position.
    const CGeoAABox box = volumes.IsSet(CDrwVolumes::Draw) ? volumes.GetBBox(CDrwVolumes::Draw) : CGeoAABox(at, at);
    CSceDAQ& index = scene->GetDAQ();
    if (index.FindCellIndex(this) >= 0)
        index.MoveElement(this, kSplineNodeList, box);
    else
        index.AddElement(m_TreeEntry, this, kSplineNodeList, box);
}

void CVisEditorCameraSpline::LeaveNodeSet() {
    // Withdraws the entry that AddElement was given in EnterNodeSet.
    m_TreeEntry.Undo();
}
