/*
 * Draws a mesh file skinned by a skeleton instance and tests rays against it. Construction fills
 * one skin binding per mesh from the resource and poses the instance once. After that the
 * self-animated class moves its instance forward in Update, Render copies the current skin
 * constants into the bindings and queues the meshes, and IntersectRay skins the picking vertices
 * into a scratch buffer. Bindings, joint lists and mesh pairs share one index, so they must stay
 * the same length.
 */
#include "DrwAnimatedMeshFileNode.h"

#include <algorithm>

#include "DbgLogger.h"
#include "DrwMeshNode.h"
#include "DrwRenderQueue.h"
#include "DrwResource.h"
#include "DrwResourcePool.h"
#include "DspJointMap.h"
#include "DspMeshFile.h"
#include "GeoMesh.h"
#include "SkSkeleton.h"
#include "SkSkeletonInstance.h"
#include "SkSkinInfo.h"

namespace {
// Skinned picking positions, shared by every animated node: picking is not reentrant.
std::vector<float>& PickScratch() {
    // The buffer grows to the largest mesh picked so far and is not shrunk, so floats past the
    // current mesh's vertices may be left over from an earlier pick.
    static std::vector<float> positions;
    return positions;
}
}  // namespace

CDrwAnimatedMeshFileNodeBase::CDrwAnimatedMeshFileNodeBase(const CDrwResource& resource, CSkSkeletonInstance* instance,
                                                           IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_Instance(instance) {
    TakeResource(&resource, std::string());
}

CDrwAnimatedMeshFileNodeBase::CDrwAnimatedMeshFileNodeBase(const std::string& resourceName,
                                                           CSkSkeletonInstance* instance, IDrwScene* scene,
                                                           std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_Instance(instance) {
    m_PooledResource = CDrwResourcePool::GetInstance().Acquire(resourceName);
    // TakeResource keeps bare pointers into the resource, so the pool reference must be held until
    // the destructor. A null resource passes through: the node then has no mesh file, no bindings
    // and nothing to draw.
    TakeResource(m_PooledResource, resourceName);
}

CDrwAnimatedMeshFileNodeBase::~CDrwAnimatedMeshFileNodeBase() {
    if (m_PooledResource) CDrwResourcePool::GetInstance().Release(m_PooledResource);
}

void CDrwAnimatedMeshFileNodeBase::TakeResource(const CDrwResource* resource, const std::string& name) {
    if (resource) {
        m_MeshFile = resource->GetMeshFile();
        m_JointMap = resource->GetJointMap();
        m_Skeleton = resource->GetSkeleton();
        m_PickingMesh = resource->GetGeometryMesh(0);
        m_SkinInfo = resource->GetSkinInfo();
    }
    const size_t meshes = m_MeshFile ? m_MeshFile->GetPairs().size() : 0;
    const uint32_t jointCount = m_Instance ? m_Instance->GetJointCount() : 0;
    m_SkinBindings.resize(meshes);
    // Sized once, before the loop, because each binding stores the address of its list. Resizing
    // this vector later could move the lists and leave those pointers dangling.
    m_JointLists.resize(meshes);
    uint32_t dropped = 0;
    for (size_t i = 0; i < meshes; ++i) {
        SDrwSkinBinding& b = m_SkinBindings[i];
        // Only the address is kept, so Render reads the instance's constants as they are at that
        // moment without binding again.
        if (m_Instance) b.constants = &m_Instance->GetSkinConstants();
        b.skinning.meshName = name + ":" + std::to_string(i);
        // A mesh without a list keeps joints null, which makes Render queue it unskinned.
        if (!m_JointMap || i >= m_JointMap->GetLists().size()) continue;
        // A joint past the instance's matrices would be read out of the skin constants.
        for (uint16_t joint : m_JointMap->GetLists()[i]) {
            // With 30 joints, entry 29 is kept and entry 30 is counted as dropped. Without an
            // instance the joint count is 0, so every entry is dropped.
            if (joint < jointCount)
                m_JointLists[i].push_back(joint);
            else
                ++dropped;
        }
        b.joints = &m_JointLists[i];
        b.count = uint32_t(m_JointLists[i].size());
        b.skinning.joints = m_JointLists[i];
    }
    if (dropped)
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DSP",
                                            "CDrwAnimatedMeshFileNode: \"%s\": %u joint-map entries past the "
                                            "skeleton's %u joints left out",
                                            name.c_str(), dropped, jointCount);
    // Poses the instance now, so a node rendered or picked before its first Update already has
    // matrices to read.
    if (m_Instance) {
        m_Instance->Animate();
        m_Instance->BuildMatrices();
    }
    if (resource) SetLocatorOffset(resource->GetLocatorOffset());
    SetFlags(GetFlags() | kMeshFlags);
    SetTransform(GetLocalTransform());
}

void CDrwAnimatedMeshFileNodeBase::UpdateVolumes() {
    if (!DrwSetMeshFileVolumes(m_Volumes, m_MeshFile, GetWorldTransform())) CDrwNode::UpdateVolumes();
}

void CDrwAnimatedMeshFileNodeBase::Render(CDrwRenderQueue& queue, float passArgument) {
    if (!m_MeshFile) return;
    const auto& pairs = m_MeshFile->GetPairs();
    for (size_t i = 0; i < pairs.size(); ++i) {
        // The override replaces the material of every pair, so a pair without a material of its
        // own is still drawn while an override is set.
        CDspMaterial* material = m_OverrideMaterial ? m_OverrideMaterial : pairs[i].material.get();
        if (!pairs[i].mesh || !material) continue;
        SDrwSkinBinding& b = m_SkinBindings[i];
        const CDrwRenderContext::SSkinning* skinning = nullptr;
        if (b.joints && b.constants) {
            // Twelve floats per joint, packed without gaps: joint 2 fills elements 24 to 35. All
            // constants of the instance are copied, not just those the mesh's list names.
            b.skinning.matrices.resize(b.constants->size() * 12);
            for (size_t j = 0; j < b.constants->size(); ++j)
                std::copy_n((*b.constants)[j].v, 12, b.skinning.matrices.begin() + std::ptrdiff_t(12 * j));
            // Points into the node's own binding rather than a local, so the record outlives this
            // call. The next Render overwrites its matrices.
            skinning = &b.skinning;
        }
        queue.AddMesh(*this, *pairs[i].mesh, *material, m_DynamicData, passArgument, skinning);
    }
}

CGeoRayHit CDrwAnimatedMeshFileNodeBase::IntersectRay(const CGeoRay& ray, float tolerance) const {
    // A node that is not pickable also hides its children from the ray, since this returns before
    // they are tested.
    if (!(GetFlags() & FlagPickable)) return CGeoRayHit{0, 0.0f, 0.0f};
    if (m_PickingMesh) {
        // The picking mesh is stored in node space, so the ray is brought there instead of
        // transforming every vertex.
        const CGeoRay local = ToLocal(ray);
        const auto& vertices = m_PickingMesh->GetVertices();
        const auto& indices = m_PickingMesh->GetIndices();
        CGeoRayHit hit{0, 1.0f, 0.0f};
        // Vertex i takes skin record i: other counts belong to another mesh.
        const bool skinnable = m_Instance && m_SkinInfo && m_SkinInfo->GetRecords().size() == vertices.size();
        // The vertex test also protects the &vertices[0] below, and fewer than three indices make
        // no triangle.
        if (skinnable && !vertices.empty() && indices.size() >= 3) {
            std::vector<float>& scratch = PickScratch();
            if (scratch.size() < 3 * vertices.size()) scratch.resize(3 * vertices.size());
            const uint32_t dropped = SkDriverTable().Get().SkinPositions(
                scratch.data(), &vertices[0].x, uint32_t(vertices.size()), m_SkinInfo->GetRecords().data(),
                m_Instance->GetSkinMatrices().data(), m_Instance->GetJointCount());
            // One flag serves both warnings here, so a node logs at most one of them in its life.
            // It is mutable because picking is const.
            if (dropped && !m_PickReported) {
                m_PickReported = true;
                CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DSP",
                                                    "CDrwAnimatedMeshFileNode::IntersectRay: %u skin influences name "
                                                    "no joint of the skeleton; left out",
                                                    dropped);
            }
            // The stride of 12 bytes is the three floats per vertex written to the scratch buffer.
            // Indices left over after the last whole triangle are ignored by the division.
            hit = local.IntersectTriangles(tolerance, scratch.data(), 12, indices.data(), uint32_t(indices.size() / 3),
                                           false);
        } else {
            // With both an instance and skin info present, not skinnable can only mean that the
            // counts differ. A node that lacks either one is picked unskinned without a warning.
            if (!skinnable && !m_PickReported && m_Instance && m_SkinInfo) {
                m_PickReported = true;
                CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DSP",
                                                    "CDrwAnimatedMeshFileNode::IntersectRay: %zu skin records for %zu "
                                                    "picking vertices; picked unskinned",
                                                    m_SkinInfo->GetRecords().size(), vertices.size());
            }
            hit = DrwIntersectPickingMesh(*m_PickingMesh, local, tolerance);
        }
        if (hit.hit) return hit;
    }
    // Reached only when the node's own mesh gives no hit, so a child lying nearer does not replace
    // a hit on the parent. The children get the original ray, not the local one.
    return IntersectChildren(ray, 1.0f);
}

// Static because it runs while the base's arguments are evaluated, before any member exists. The
// reference it takes is not returned; the constructor body recovers it from the base's pooled
// resource.
CSkSkeletonInstance* CDrwAnimatedMeshFileNode::AcquireWithInstance(const std::string& resourceName) {
    const CDrwResource* resource = CDrwResourcePool::GetInstance().Acquire(resourceName);
    return new CSkSkeletonInstance(resource ? resource->GetSkeleton() : nullptr);
}

CDrwAnimatedMeshFileNode::CDrwAnimatedMeshFileNode(const CDrwResource& resource, IDrwScene* scene,
                                                   std::unique_ptr<CDrwNodeLink> link)
    : CDrwAnimatedMeshFileNodeBase(resource, new CSkSkeletonInstance(resource.GetSkeleton()), scene, std::move(link)) {}

CDrwAnimatedMeshFileNode::CDrwAnimatedMeshFileNode(const std::string& resourceName, IDrwScene* scene,
                                                   std::unique_ptr<CDrwNodeLink> link)
    : CDrwAnimatedMeshFileNodeBase(resourceName, AcquireWithInstance(resourceName), scene, std::move(link)) {
    // The pool shares by name: the base's resource is the one the instance was made for.
    m_ExtraReference = GetPooledResource();
    m_OwnsPooledReference = true;
}

CDrwAnimatedMeshFileNode::~CDrwAnimatedMeshFileNode() {
    // The base still holds its own reference here, so the resource whose skeleton the instance was
    // made from stays acquired until the instance is deleted.
    if (m_OwnsPooledReference && m_ExtraReference) CDrwResourcePool::GetInstance().Release(m_ExtraReference);
    delete m_Instance;
    m_Instance = nullptr;
}

bool CDrwAnimatedMeshFileNode::Update(CDspView&) {
    // No null test is needed: both constructors pass the base an instance fresh from new, and only
    // the destructor clears it.
    m_Instance->Animate();
    m_Instance->BuildMatrices();
    return true;
}
