/*
 * Draws zones and portal points in the editor and ties the life of each node to its entity. For
 * zones, the base constructor starts listening and places the pick ball, then the subclass
 * constructor picks a sphere or a rectangle, which creates the mesh node and enters the spatial
 * tree. From then on Update re-sizes the shape from the entity, and position notices move the
 * node, the ball and the tree entry together. When the entity is destroyed the node leaves the
 * manager's map and deletes itself. The portal node repeats this life cycle on its own, with a
 * mesh from a file and no re-sizing.
 */
#include "VisEditorZone.h"

#include <algorithm>

#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "GdEntityArea.h"
#include "GdEntityZone.h"
#include "GdPortalPoint.h"
#include "IDrwScene.h"
#include "QuadMesh.h"
#include "SceDAQ.h"
#include "SphereMesh.h"
#include "VisManager.h"

namespace {
constexpr std::uint32_t kEditorZoneList = 0;  // the draw nodes' list of the spatial tree
constexpr float kEditorZoneWhite[3] = {1.0f, 1.0f, 1.0f};
}  // namespace

CVisEditorVisualisationNode::CVisEditorVisualisationNode(IDrwScene* scene, CGdEntityPositioned* entity,
                                                         const float colour[3])
    : CVisNotificationNode(scene, entity), m_Positioned(entity), m_Colour{colour[0], colour[1], colour[2]} {
    m_Listening.Listen(*m_Positioned, static_cast<CGdEntityPositionedListener*>(this),
                       "CVisEditorVisualisationNode::CVisEditorVisualisationNode");
    const CMatVector3 at = m_Positioned->GetTransform().t;
    // The lift of one unit is repeated in OnVisPositionChanged; the two must agree or the ball
    // would jump at the entity's first move.
    m_PickBall.Make(*this, scene, 1.0f, {at.x, at.y + 1.0f, at.z});
}

CVisEditorVisualisationNode::~CVisEditorVisualisationNode() {
    // After OnPositionedDestroyed the listening has already been undone, so the second Undo here
    // must be able to run on an empty registration.
    m_TreeEntry.Undo();
    m_Listening.Undo();
}

// The mesh must be a member of this object, since the shape node is given only plain pointers to
// the mesh and the material.
void CVisEditorVisualisationNode::SetupShape(CDspMesh& mesh) {
    m_ShapeMaterial = std::make_unique<CDspSingleColorMaterial>(m_Colour, 0);
    VisShowWireColour(*m_ShapeMaterial, m_Colour);
    m_ShapeNode = new CDrwMeshNode(&mesh, nullptr, m_ShapeMaterial.get(), GetScene(),
                                   std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
    // Set before the tree box is read, so the node enters the tree where its entity stands.
    SetTransform(m_Positioned->GetTransform());
    if (IDrwScene* scene = GetScene())
        scene->GetDAQ().AddElement(m_TreeEntry, this, kEditorZoneList, GetTreeBox());
}

void CVisEditorVisualisationNode::SetupSphere(float radius) {
    m_Rectangle.reset();
    m_Sphere = std::make_unique<CSphereMesh>();
    m_Sphere->SetSize(radius);
    SetupShape(*m_Sphere);
    m_ShapeKind = SHAPE_SPHERE;
}

void CVisEditorVisualisationNode::SetupRectangle(const CMatVector3& a, const CMatVector3& b) {
    m_Sphere.reset();
    m_Rectangle = std::make_unique<CQuadMesh>(true);
    m_Rectangle->SetSize(a, b);
    SetupShape(*m_Rectangle);
    m_ShapeKind = SHAPE_RECTANGLE;
}

CGeoRayHit CVisEditorVisualisationNode::IntersectRay(const CGeoRay& ray, float) const {
    return m_PickBall.Intersect(ray);
}

bool CVisEditorVisualisationNode::Update(CDspView&) {
    UpdateShape();
    return true;
}

// The order matters: the node leaves the manager's map before it is freed, or the map would keep a
// dangling pointer. The node must live on the heap, and nothing may touch a member after the
// delete.
void CVisEditorVisualisationNode::OnPositionedDestroyed(CGdEntityPositioned* entity) {
    m_Listening.Undo();
    m_Positioned = nullptr;
    CVisManager::EraseEntityNode(*entity, this);
    delete this;
}

void CVisEditorVisualisationNode::OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3&) {
    const CMatMatrix43 transform = entity->GetTransform();
    SetTransform(transform);
    m_PickBall.SetCentre({transform.t.x, transform.t.y + 1.0f, transform.t.z});
    IDrwScene* scene = GetScene();
    // A negative index means the node is not in the tree, so there is no entry to move.
    if (!scene || scene->GetDAQ().FindCellIndex(this) < 0) return;
    // A zone below the ground still lies in the tree's cells from height 0 up.
    CGeoAABox box = GetTreeBox();
    // A box from -4 to 2 is entered as 0 to 2; the drawn shape keeps its full height.
    box.min.y = std::max(box.min.y, 0.0f);
    scene->GetDAQ().MoveElement(this, kEditorZoneList, box);
}

CVisEditorNoBuildArea::CVisEditorNoBuildArea(IDrwScene* scene, CGdEntityAreaNoBuild* area)
    : CVisEditorVisualisationNode(scene, area, kEditorZoneWhite), m_Area(area) {
    SetupSphere(area->GetRadius());
}

// The constructor always sets up a sphere, so the mesh is not null here; a switch to a rectangle
// would break this call.
void CVisEditorNoBuildArea::UpdateShape() { GetSphereMesh()->SetSize(m_Area->GetRadius()); }

CVisEditorDefenseArea::CVisEditorDefenseArea(IDrwScene* scene, CGdEntityAreaDefense* area)
    : CVisEditorVisualisationNode(scene, area, kEditorZoneWhite), m_Area(area) {
    SetupSphere(area->GetRadius());
}

void CVisEditorDefenseArea::UpdateShape() { GetSphereMesh()->SetSize(m_Area->GetRadius()); }

CVisEditorScriptZone::CVisEditorScriptZone(IDrwScene* scene, CGdEntityScriptZone* zone)
    : CVisEditorVisualisationNode(scene, zone, kEditorZoneWhite), m_Zone(zone) {
    if (zone->GetShapeKind() != CGdEntityZone::SHAPE_BOX) {
        SetupSphere(zone->GetRadius());
    } else {
        // These corners hold only until the first Update, when UpdateShape centres them on the
        // node in x and z.
        const CGeoAABox& box = zone->GetLocalBox();
        SetupRectangle(box.min, box.max);
    }
}

void CVisEditorScriptZone::UpdateShape() {
    // Tests the shape built at construction, not the zone's present kind, so the mesh used is the
    // one that exists. A zone that changes kind later keeps its first shape.
    if (GetShapeKind() == SHAPE_SPHERE) {
        GetSphereMesh()->SetSize(m_Zone->GetRadius());
        return;
    }
    // Around the node's origin in x and z; the box's own heights.
    const CGeoAABox& box = m_Zone->GetLocalBox();
    // A box from 10 to 30 in x has its centre at 20 and becomes -10 to 10, because the node's
    // transform already supplies the position.
    const CMatVector3 c = box.GetCenter();
    GetRectangleMesh()->SetSize({box.min.x - c.x, box.min.y, box.min.z - c.z},
                                {box.max.x - c.x, box.max.y, box.max.z - c.z});
}

CVisEditorPortalPoint::CVisEditorPortalPoint(IDrwScene* scene, CGdPortalPoint* point)
    : CVisNotificationNode(scene, point), m_Point(point) {
    SetFlags(GetFlags() & ~(FlagOwnEntry | FlagHideInFog));
    CVisManager* manager = CVisManager::GetInstance();
    CDrwResource* mesh = manager ? manager->GetMesh(kMesh) : nullptr;
    SetTransform(point->GetTransform());
    if (mesh) {
        m_Model = new CDrwMeshFileNode(*mesh, scene, std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
        // SetTransform ran before the model was attached, so the world transform is refreshed
        // before the tree box is read below.
        UpdateWorldTransform();
    }
    // Without a mesh too: the node must follow its entity and go with it.
    RegisterListeners();
    if (scene) scene->GetDAQ().AddElement(m_TreeEntry, this, kEditorZoneList, GetTreeBox());
}

CVisEditorPortalPoint::~CVisEditorPortalPoint() {
    // Called from a destructor, this runs this class's own version even if a subclass overrides
    // it.
    UnregisterListeners();
    m_TreeEntry.Undo();
}

void CVisEditorPortalPoint::RegisterListeners() {
    // Keeps a repeated call from registering twice, and does nothing once the entity is gone and
    // m_Point is null.
    if (m_Listening || !m_Point) return;
    m_Listening.Listen(*m_Point, static_cast<CGdEntityPositionedListener*>(this),
                       "CVisEditorPortalPoint::CVisEditorPortalPoint");
}

void CVisEditorPortalPoint::UnregisterListeners() {
    m_Listening.Undo();
}

void CVisEditorPortalPoint::OnPositionedDestroyed(CGdEntityPositioned* entity) {
    UnregisterListeners();
    m_Point = nullptr;
    CVisManager::EraseEntityNode(*entity, this);
    delete this;
}

void CVisEditorPortalPoint::OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3&) {
    SetTransform(entity->GetTransform());
    IDrwScene* scene = GetScene();
    // Unlike the zone nodes, the box goes in as it is, without raising its floor to height 0.
    if (scene && scene->GetDAQ().FindCellIndex(this) >= 0)
        scene->GetDAQ().MoveElement(this, kEditorZoneList, GetTreeBox());
}
