/*
 * Wraps one cached model in a scene node and keeps its entry in the spatial tree current. The
 * constructor loads, places and registers the model; afterwards Update and SnapToEntity refresh
 * the tree position, and Update also advances an animated model.
 */
#include "VisFileNode.h"

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DrwResource.h"
#include "GdEntityPositioned.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "VisManager.h"

namespace {
constexpr std::uint32_t kFileNodeList = 0;  // the draw nodes' list of the spatial tree
}  // namespace

CVisFileNode::CVisFileNode(IDrwScene* scene, const std::string& fileName, bool animated,
                           const CMatMatrix43& transform)
    : CVisNodeBase(scene), m_Animated(animated) {
    CVisManager* manager = CVisManager::GetInstance();
    CDrwResource* model = manager ? manager->GetMesh(fileName) : nullptr;
    if (!model) return;
    auto link = std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3());
    if (m_Animated && model->GetSkeleton()) {
        m_Model = new CDrwAnimatedMeshFileNode(*model, scene, std::move(link));
    } else {
        m_Model = new CDrwMeshFileNode(*model, scene, std::move(link));
        // Cleared when the model has no skeleton, so IsAnimated and Update go by the node that was
        // really built.
        m_Animated = false;
    }
    // Set before registering, so that the box given to the tree already lies at the final place.
    SetTransform(transform);
    if (scene) scene->GetDAQ().AddElement(m_TreeEntry, this, kFileNodeList, GetTreeBox());
}

CVisFileNode::~CVisFileNode() {
    m_TreeEntry.Undo();
    SetLink(nullptr);
}

void CVisFileNode::MoveInTree() {
    IDrwScene* scene = GetScene();
    // A negative index means the node is not in the tree, as when its model did not load.
    if (!scene || scene->GetDAQ().FindCellIndex(this) < 0) return;
    scene->GetDAQ().MoveElement(this, kFileNodeList, GetTreeBox());
}

bool CVisFileNode::Update(CDspView& view) {
    MoveInTree();
    // The frame stamp keeps the scene's own walk from animating the model a second time.
    if (m_Animated && m_Model) m_Model->UpdateFrame(view);
    return true;
}

void CVisFileNode::SnapToEntity(const CGdEntityPositioned& entity) {
    SetTransform(entity.GetTransform());
    MoveInTree();
}
