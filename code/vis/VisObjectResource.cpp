/*
 * Keeps a resource object's visual in step with the game object. The constructor chooses between a
 * tree, whose model stays, and a heap, whose mesh SetStage swaps when Update sees the amount reach
 * another stage. Position and rotation events both end in FollowResource, which moves the node and
 * its box in the scene's spatial tree. When the resource is destroyed, the node leaves the
 * listeners and the manager before it deletes itself, and the destructor takes it out of the
 * spatial tree.
 */
#include "VisObjectResource.h"

#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "GdObjectResource.h"
#include "IDrwScene.h"
#include "PlnNode.h"
#include "ResMain.h"
#include "ResResource.h"
#include "SceDAQ.h"
#include "TrnDecalNodeStatic.h"
#include "VisManager.h"
#include "VisTerrain.h"

namespace {

constexpr std::uint32_t kResourceNodeList = 0;  // the draw nodes' list of the spatial tree

std::unique_ptr<CDrwNodeLink> VisResourceLink(CDrwNode& parent) {
    return std::make_unique<CDrwNodeLinkDefault>(&parent, CMatVector3());
}

CDrwResource* VisResourceMesh(const std::string& name) {
    CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetMesh(name + ".drs") : nullptr;
}

}  // namespace

CVisObjectResource::CVisObjectResource(IDrwScene* scene, CGdObjectResource* resource, CPlnWind* treeWind,
                                       CVisTerrain* terrain)
    : CVisNotificationNode(scene, resource), m_Resource(resource) {
    // Needs m_Resource, which the initializer list has already set. As a virtual call in a
    // constructor it runs this class's version.
    RegisterListeners();
    m_Models = CResMain::GetInstance().ResourceGet(resource->GetObjectType()).GetModelList();

    if (const std::string tree = m_Models.GetModelName(13); !tree.empty()) {
        // A tree never changes its model.
        m_Staged = 0;
        m_Model = new CPlnNode(tree + ".spt", 1, treeWind, scene, VisResourceLink(*this));
    } else {
        m_Stage = StageOfAmount(resource->GetResourceAmountCurrent());
        SetStage(m_Stage);
    }
    SetFlags(GetFlags() | FlagTrueVisibility);

    // A heap whose mesh was not found has no model here and gets no spatial-tree entry.
    if (m_Model) {
        SetTransform(resource->GetTransform());
        if (IDrwScene* own = GetScene())
            own->GetDAQ().AddElement(m_TreeEntry, this, kResourceNodeList, GetTreeBox());
        m_Model->SetRenderMask(kFirstModelPass);
    }
    AddGroundDecals(terrain);
    if (m_Model) SetLocatorOffset(m_Model->GetLocatorOffset());
}

CVisObjectResource::~CVisObjectResource() {
    UnregisterListeners();
    m_TreeEntry.Undo();
}

std::uint8_t CVisObjectResource::StageOfAmount(std::uint16_t amount) {
    // Upper bounds are exclusive: 149 gives stage 1 and 150 gives stage 2.
    if (amount < 50) return 0;
    if (amount < 150) return 1;
    if (amount < 300) return 2;
    return 3;
}

void CVisObjectResource::SetStage(std::uint8_t stage) {
    // Amount 200, for example, is stage 2 and so looks up kind 21; without such an entry the name
    // of kind 1 serves.
    const CResModelEntry* entry = m_Models.FindEntry(KindOfStage(stage), false);
    const std::string name = entry ? entry->name : m_Models.GetModelName(1);
    // The old model is deleted only once the new mesh is found, so a missing mesh leaves the heap
    // with what it showed before.
    if (CDrwResource* mesh = name.empty() ? nullptr : VisResourceMesh(name)) {
        DeleteChild(m_Model);
        m_Model = new CDrwMeshFileNode(*mesh, GetScene(), VisResourceLink(*this));
    }
    // Stored also when the mesh is missing, so the same stage is not tried again every frame.
    m_Stage = stage;
}

void CVisObjectResource::AddGroundDecals(CVisTerrain* terrain) {
    if (!terrain) return;
    for (const CResModelEntry& entry : m_Models.GetEntries()) {
        if (entry.kind != 2 || (entry.flags & 1)) continue;
        CDrwResource* mesh = VisResourceMesh(entry.name);
        if (!mesh) continue;
        auto* decal = new CTrnDecalNodeStatic(&terrain->GetMain(), *mesh, GetScene(), VisResourceLink(*this));
        decal->SetFlags(decal->GetFlags() & ~FlagPickable);
    }
}

bool CVisObjectResource::Update(CDspView& view) {
    CVisNode::Update(view);
    if (m_Staged && m_Resource) {
        const std::uint8_t stage = StageOfAmount(m_Resource->GetResourceAmountCurrent());
        if (stage != m_Stage) SetStage(stage);
    }
    return true;
}

void CVisObjectResource::RegisterListeners() {
    // A live registration makes a second call do nothing, so the resource is not listened to
    // twice.
    if (m_Listening || !m_Resource) return;
    m_Listening.Listen(*m_Resource, static_cast<CGdObjectResourceListener*>(this),
                       "CVisObjectResource::CVisObjectResource");
}

void CVisObjectResource::UnregisterListeners() {
    m_Listening.Undo();
}

void CVisObjectResource::SetDonut(int kind) {
    UpdateWorldTransform();
    CVisNotificationNode::SetDonut(kind);
}

void CVisObjectResource::FollowResource() {
    SetTransform(m_Resource->GetTransform());
    if (IDrwScene* scene = GetScene(); scene && m_Model && m_TreeEntry)
        scene->GetDAQ().MoveElement(this, kResourceNodeList, GetTreeBox());
}

void CVisObjectResource::OnVisPositionChanged(CGdEntityPositioned*, const CMatVector3&) {
    FollowResource();
}

void CVisObjectResource::OnRotationChanged(CGdEntityPositioned*, const CMatEulerAngles&) {
    FollowResource();
}

void CVisObjectResource::OnResourceDestroyed(CGdObjectResource*) {
    UnregisterListeners();
    CVisManager::EraseEntityNode(*m_Resource, this);
    // Must come last: the lines above still use the object, and no member may be touched
    // afterwards.
    delete this;
}
