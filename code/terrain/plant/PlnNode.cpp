/*
 * Puts one shared tree into the scene as a draw node. The constructor borrows the tree from the
 * plant manager and the destructor gives it back. Each Update lets the node's instance choose the
 * levels of detail and stores the resulting counts, alphas and wind pointers in m_Data; Render
 * then queues the parts with a count above 0. Without a tree the node stays valid but draws
 * nothing and is never hit.
 */
#include "PlnNode.h"

#include <algorithm>

#include "BaseStreamException.h"
#include "DrwRenderQueue.h"
#include "PlnInstance.h"
#include "PlnMain.h"
#include "PlnResource.h"
#include "PlnWind.h"

CPlnNode::CPlnNode(const std::string& treeFile, std::uint32_t seed, CPlnWind* wind, IDrwScene* scene,
                   std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_Manager(CPlnMain::GetMain()), m_Wind(wind) {
    if (m_Manager) {
        // Only file errors are absorbed; any other exception leaves the constructor.
        try {
            m_Resource = m_Manager->LoadTree(treeFile, seed);
        } catch (const CFsException&) {
            // A tree file missing from the data: the node stands there without a tree.
            m_Resource = nullptr;
        }
    }
    // Nothing is drawn before the first Update.
    for (CPlnMaterialDynamicData& data : m_Data) data.primitiveCount = 0;
    SetFlags(GetFlags() | kMeshFlags);
    UpdateWorldTransform();
}

CPlnNode::~CPlnNode() {
    // The instance holds a reference to the tree, so it must go before the tree is released. Left
    // to member destruction, it would go afterwards.
    m_Instance.reset();
    if (m_Resource && m_Manager) m_Manager->ReleaseTree(m_Resource);
}

// The cap keeps the index 2 + i within m_Data: a tree with 8 leaf levels uses 6, the last at index
// 7. Render and Update both rely on it.
std::uint32_t CPlnNode::LeafLevels() const {
    return m_Resource ? std::min(m_Resource->GetLeafLodCount(), kMaxLeafLevels) : 0u;
}

CGeoRayHit CPlnNode::IntersectRay(const CGeoRay& ray, float /*tolerance*/) const {
    if (!m_Resource) return {};
    return m_Resource->IntersectRay(ToLocal(ray));
}

void CPlnNode::UpdateVolumes() {
    if (!m_Resource) {
        CDrwNode::UpdateVolumes();
        return;
    }
    m_Volumes.Clear();
    // Starts from the tree's own box each time, not from the previous world box, so repeated turns
    // do not inflate it.
    const CGeoAABox box = m_Resource->GetBoundingBox().Transform(GetWorldTransform());
    m_Volumes.SetBBox(CDrwVolumes::Draw, box);
    m_Volumes.SetBBox(CDrwVolumes::Position, box);
}

void CPlnNode::Render(CDrwRenderQueue& queue, float passArgument) {
    if (!m_Resource) return;
    if (m_Data[0].primitiveCount > 0) {
        CDspMesh* mesh = m_Resource->GetBranchMesh();
        if (mesh && m_Resource->GetBranchMaterial())
            queue.AddMesh(*this, *mesh, *m_Resource->GetBranchMaterial(), &m_Data[0], passArgument, nullptr);
    }
    if (m_Data[1].primitiveCount > 0) {
        CDspMesh* mesh = m_Resource->GetFrondMesh();
        if (mesh && m_Resource->GetFrondMaterial())
            queue.AddMesh(*this, *mesh, *m_Resource->GetFrondMaterial(), &m_Data[1], passArgument, nullptr);
    }
    CPlnLeafMaterial* leafMaterial = m_Resource->GetLeafMaterial();
    for (std::uint32_t i = 0, n = LeafLevels(); i < n && leafMaterial; ++i) {
        if (m_Data[2 + i].primitiveCount <= 0) continue;
        if (CDspMesh* mesh = m_Resource->GetLeafMesh(i))
            queue.AddMesh(*this, *mesh, *leafMaterial, &m_Data[2 + i], passArgument, nullptr);
    }
}

bool CPlnNode::Update(CDspView& /*view*/) {
    if (!m_Resource) return true;
    if (!m_Instance) {
        // Only the position at this moment is passed on; later moves of the node do not place the
        // instance again. If no instance comes back, the next Update tries once more.
        m_Instance = m_Resource->CreateInstance(GetWorldTransform().t);
        if (!m_Instance) return true;
    }
    // Has to precede the calls below, which report the levels chosen here.
    m_Instance->ComputeLod();
    // Without a wind (or with an empty block) the materials use still matrices.
    const float* windMatrices =
        m_Wind && m_Wind->GetMatrixCount() ? &m_Wind->GetMatrices()->m[0][0] : nullptr;
    // Tested apart from the branch matrices, so a wind may supply one set without the other. Both
    // pointers are fetched anew on each Update.
    const float* rocking = m_Wind && m_Wind->GetLeafMatrixCount() ? &m_Wind->GetLeafMatrices()->m[0][0] : nullptr;
    for (CPlnMaterialDynamicData& data : m_Data) {
        data.windMatrices = windMatrices;
        data.rockingMatrices = rocking;
    }
    if (m_Manager) m_Instance->AddBillboards(*m_Manager);

    // A count of 0 leaves the part out of Render.
    auto take = [](CPlnMaterialDynamicData& data, bool drawn, std::uint32_t primitives, float alpha) {
        data.primitiveCount = drawn ? std::int32_t(primitives) : 0;
        // The alpha of a part not drawn keeps its old value, which Render never passes on because
        // the count is 0.
        if (drawn) data.vectors[0][0] = alpha;
    };
    std::uint32_t primitives = 0;
    float alpha = 0.0f;
    bool drawn = m_Instance->GetBranchDraw(primitives, alpha);
    take(m_Data[0], drawn, primitives, alpha);
    drawn = m_Instance->GetFrondDraw(primitives, alpha);
    take(m_Data[1], drawn, primitives, alpha);
    for (std::uint32_t i = 0, n = LeafLevels(); i < n; ++i) {
        // Takes alpha before the count, the reverse of the branch and frond calls. Levels beyond
        // LeafLevels are not visited and keep the 0 set in the constructor.
        drawn = m_Instance->GetLeafDraw(i, alpha, primitives);
        take(m_Data[2 + i], drawn, primitives, alpha);
    }
    return true;
}
