/*
 * Shows a sound zone as a wire sphere or box that follows the zone. The constructor builds the
 * mesh, takes over the zone's transform, enters the node in the scene's tree and then listens to
 * the zone, whose calls move the node or end it. The node owns mesh and material, while a separate
 * shape node draws them and therefore has to be deleted before them.
 */
#include "VisSoundDebugNode.h"

#include <algorithm>

#include "GdEntitySoundZones.h"
#include "IDrwScene.h"
#include "QuadMesh.h"
#include "SceDAQ.h"
#include "SphereMesh.h"
#include "VisManager.h"
#include "VisPickBall.h"
#include "VisSoundMain.h"

namespace {
constexpr std::uint32_t kVisSoundDebugTreeList = 0;  // the draw nodes' list
constexpr float kVisSoundDebugGreen[3] = {0.0f, 1.0f, 0.0f};
constexpr float kVisSoundDebugMagenta[3] = {1.0f, 0.0f, 1.0f};
}  // namespace

void CVisSoundDebugNode::CVisSoundDebugHideNode::Render(CDrwRenderQueue& queue, float passArgument) {
    // Asked at every render, so switching the debug display takes effect without rebuilding nodes.
    // Without a sound instance nothing is drawn.
    const CVisSound* sound = CVisSound::GetInstance();
    if (sound && sound->GetDebugDisplay()) CDrwMeshNode::Render(queue, passArgument);
}

CVisSoundDebugNode::CVisSoundDebugNode(IDrwScene* scene, CGdEntityZone* zone, const float rgb[3], float alpha)
    : CVisNotificationNode(scene, zone),
      m_Zone(zone),
      m_Material(std::make_unique<CDspSingleColorMaterial>(rgb, alpha, 0)) {
    // Lines in the zone's own colour, unlit, as the other editor zones.
    VisShowWireColour(*m_Material, rgb);
    // Shape and transform come before the box, because the tree is given the box computed from
    // both.
    SetupShape();
    SetTransform(zone->GetTransform());
    m_Box = GetTreeBox();
    if (scene) scene->GetDAQ().AddElement(m_TreeEntry, this, kVisSoundDebugTreeList, m_Box);
    m_Listening.Listen(*zone, static_cast<CGdEntityPositionedListener*>(this),
                       "CVisSoundDebugNode::CVisSoundDebugNode");
}

CVisSoundDebugNode::CVisSoundDebugNode(IDrwScene* scene, CGdEntityAtmoZone* zone)
    : CVisSoundDebugNode(scene, zone, kVisSoundDebugGreen, 1.0f) {
    m_AtmoZone = zone;
}

CVisSoundDebugNode::CVisSoundDebugNode(IDrwScene* scene, CGdEntityMusicZone* zone)
    : CVisSoundDebugNode(scene, zone, kVisSoundDebugMagenta, 0.5f) {
    m_MusicZone = zone;
}

CVisSoundDebugNode::~CVisSoundDebugNode() {
    // Listening ends first, so that no call from the zone reaches a node that is being taken
    // apart.
    m_Listening.Undo();
    m_TreeEntry.Undo();
    // The shape node draws the meshes: it goes first.
    delete m_ShapeNode;
    m_ShapeNode = nullptr;
}

void CVisSoundDebugNode::SetupShape() {
    if (m_Zone->GetShapeKind() == CGdEntityZone::SHAPE_BOX) {
        const CGeoAABox& box = m_Zone->GetLocalBox();
        CreateBox(box.min, box.max);
    } else {
        CreateSphere(m_Zone->GetRadius());
    }
}

void CVisSoundDebugNode::ShowShape(CDspMesh& mesh) {
    // The old shape node goes here while the mesh it draws still exists; the callers release the
    // old mesh only after this call.
    delete m_ShapeNode;
    m_ShapeNode = new CVisSoundDebugHideNode(&mesh, nullptr, m_Material.get(), GetScene(),
                                             std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
}

void CVisSoundDebugNode::CreateSphere(float radius) {
    auto sphere = std::make_unique<CSphereMesh>();
    sphere->SetSize(radius);
    ShowShape(*sphere);
    m_BoxMesh.reset();
    // Moving the pointer does not move the mesh, so the address handed to the shape node stays
    // valid.
    m_SphereMesh = std::move(sphere);
}

void CVisSoundDebugNode::CreateBox(const CMatVector3& minimum, const CMatVector3& maximum) {
    auto box = std::make_unique<CQuadMesh>(true);
    box->SetSize(minimum, maximum);
    ShowShape(*box);
    m_SphereMesh.reset();
    m_BoxMesh = std::move(box);
}

bool CVisSoundDebugNode::Refresh() {
    if (!m_Zone) return true;
    // Resizes the mesh that is there and does not ask for the zone's shape kind again; a change
    // between box and sphere needs SetupShape.
    if (m_SphereMesh) {
        m_SphereMesh->SetSize(m_Zone->GetRadius());
    } else if (m_BoxMesh) {
        // Around the node's origin in x and z; the box's own heights.
        const CGeoAABox& box = m_Zone->GetLocalBox();
        const CMatVector3 c = box.GetCenter();
        // A box from 10 to 30 in x has its centre at 20 and becomes -10 to 10, while heights of 0
        // to 5 stay 0 to 5.
        m_BoxMesh->SetSize({box.min.x - c.x, box.min.y, box.min.z - c.z}, {box.max.x - c.x, box.max.y, box.max.z - c.z});
    }
    // The shape's new extent enters the draw box the tree keeps.
    UpdateWorldTransform();
    m_Box = GetTreeBox();
    MoveInTree();
    return true;
}

void CVisSoundDebugNode::OnPositionChanged() {
    if (!m_Zone) return;
    SetTransform(m_Zone->GetTransform());
    m_Box = GetTreeBox();
    MoveInTree();
}

void CVisSoundDebugNode::OnVisPositionChanged(CGdEntityPositioned*, const CMatVector3&) { OnPositionChanged(); }

// The zone is going away: the pointers are cleared and the manager forgets the node while it still
// exists. The deletion has to stay last, as no member may be touched after it.
void CVisSoundDebugNode::OnPositionedDestroyed(CGdEntityPositioned* entity) {
    m_Listening.Undo();
    m_Zone = nullptr;
    m_AtmoZone = nullptr;
    m_MusicZone = nullptr;
    CVisManager::EraseEntityNode(*entity, this);
    delete this;
}

CGeoAABox CVisSoundDebugNode::GroundedBox() const {
    CGeoAABox box = m_Box;
    // Only the lower edge is raised: heights from -5 to 10 become 0 to 10.
    box.min.y = std::max(box.min.y, 0.0f);
    return box;
}

void CVisSoundDebugNode::MoveInTree() {
    IDrwScene* scene = GetScene();
    // A negative index means that the tree does not hold this node, so there is nothing to move.
    if (scene && scene->GetDAQ().FindCellIndex(this) >= 0)
        scene->GetDAQ().MoveElement(this, kVisSoundDebugTreeList, GroundedBox());
}
