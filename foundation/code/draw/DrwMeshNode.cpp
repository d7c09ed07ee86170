/*
 * Connects meshes to the scene graph in two forms: a node for one mesh with one material, and a
 * node for a mesh file with its many pairs. Both transform the mesh's box into world space for
 * their volumes, pick against a separate picking mesh in local space and submit their meshes to
 * the render queue. The file node gets its data from a pooled resource it has to give back, or
 * from one the caller supplies.
 */
#include "DrwMeshNode.h"

#include "BaseStreamException.h"
#include "DrwRenderQueue.h"
#include "DrwResource.h"
#include "DrwResourcePool.h"
#include "DspMesh.h"
#include "DspMeshFile.h"
#include "GeoMesh.h"

CGeoRayHit DrwIntersectPickingMesh(const CGeoMesh& mesh, const CGeoRay& localRay, float tolerance) {
    const auto& vertices = mesh.GetVertices();
    const auto& indices = mesh.GetIndices();
    // Fewer than three indices make no triangle, so this reports a miss. Beyond that, leftover
    // indices are ignored: seven indices are tested as two triangles.
    if (vertices.empty() || indices.size() < 3) return CGeoRayHit{0, 1.0f, 0.0f};
    return localRay.IntersectTriangles(tolerance, vertices.data(), sizeof(CGeoMesh::SVertex), indices.data(),
                                       uint32_t(indices.size() / 3), false);
}

CDrwMeshNode::CDrwMeshNode(CDspMesh* mesh, const CGeoMesh* pickingMesh, CDspMaterial* material, IDrwScene* scene,
                           std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_Mesh(mesh), m_PickingMesh(pickingMesh), m_Material(material) {
    SetFlags(GetFlags() | kMeshFlags);
    SetTransform(GetLocalTransform());
}

CGeoRayHit CDrwMeshNode::IntersectRay(const CGeoRay& ray, float tolerance) const {
    // Without a picking mesh the search ends here and the children are not asked, unlike in
    // CDrwMeshFileNode.
    if (!(GetFlags() & FlagPickable) || !m_PickingMesh) return CGeoRayHit{0, 0.0f, 0.0f};
    const CGeoRayHit hit = DrwIntersectPickingMesh(*m_PickingMesh, ToLocal(ray), tolerance);
    // A hit on the node's own mesh is returned at once, even if a child lies nearer along the ray.
    if (hit.hit) return hit;
    return IntersectChildren(ray, 1.0f);
}

void CDrwMeshNode::UpdateVolumes() {
    if (!m_Mesh) {
        CDrwNode::UpdateVolumes();
        return;
    }
    m_Volumes.Clear();
    // Both volume kinds get the same world-space box, so this has to run again after the world
    // transform or the mesh changes.
    const CGeoAABox box = m_Mesh->GetBox().Transform(GetWorldTransform());
    m_Volumes.SetBBox(CDrwVolumes::Draw, box);
    m_Volumes.SetBBox(CDrwVolumes::Position, box);
}

void CDrwMeshNode::Render(CDrwRenderQueue& queue, float passArgument) {
    if (m_Mesh && m_Material) queue.AddMesh(*this, *m_Mesh, *m_Material, m_DynamicData, passArgument, nullptr);
}

CDrwMeshFileNode::CDrwMeshFileNode(const std::string& resourceName, IDrwScene* scene,
                                   std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)) {
    try {
        // Only stream exceptions are absorbed; others leave the constructor. A successful Acquire
        // is paired with the Release in the destructor.
        m_PooledResource = CDrwResourcePool::GetInstance().Acquire(resourceName);
    } catch (const CBaseStreamException&) {
        // A missing or unreadable file: the node stays, without meshes (effects keep their mesh elements).
        m_PooledResource = nullptr;
    }
    TakeResource(m_PooledResource);
}

CDrwMeshFileNode::CDrwMeshFileNode(const CDrwResource& resource, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)) {
    // The resource is not recorded as pooled, so the destructor does not release it. The node
    // keeps pointers obtained from it, and the caller has to keep it alive as long as the node.
    TakeResource(&resource);
}

CDrwMeshFileNode::~CDrwMeshFileNode() {
    if (m_PooledResource) CDrwResourcePool::GetInstance().Release(m_PooledResource);
}

void CDrwMeshFileNode::TakeResource(const CDrwResource* resource) {
    // A null resource leaves the node without meshes, but the flags and transform below are still
    // applied.
    if (resource) {
        m_MeshFile = resource->GetMeshFile();
        m_PickingMesh = resource->GetGeometryMesh(0);
        SetLocatorOffset(resource->GetLocatorOffset());
    }
    SetFlags(GetFlags() | kMeshFlags);
    SetTransform(GetLocalTransform());
}

CGeoRayHit CDrwMeshFileNode::IntersectRay(const CGeoRay& ray, float tolerance) const {
    if (!(GetFlags() & FlagPickable)) return CGeoRayHit{0, 0.0f, 0.0f};
    // A missing picking mesh only skips this node's own test; the children are still searched.
    if (m_PickingMesh) {
        const CGeoRayHit hit = DrwIntersectPickingMesh(*m_PickingMesh, ToLocal(ray), tolerance);
        if (hit.hit) return hit;
    }
    return IntersectChildren(ray, 1.0f);
}

bool DrwSetMeshFileVolumes(CDrwVolumes& volumes, const CDspMeshFile* file, const CMatMatrix43& world) {
    // Returns before touching the volumes, so the caller can fall back to the base class's
    // handling.
    if (!file) return false;
    volumes.Clear();
    const CGeoAABox box = file->GetBoundingBox().Transform(world);
    volumes.SetBBox(CDrwVolumes::Draw, box);
    volumes.SetBBox(CDrwVolumes::Position, box);
    return true;
}

void CDrwMeshFileNode::UpdateVolumes() {
    if (!DrwSetMeshFileVolumes(m_Volumes, m_MeshFile, GetWorldTransform())) CDrwNode::UpdateVolumes();
}

void CDrwMeshFileNode::Render(CDrwRenderQueue& queue, float passArgument) {
    if (!m_MeshFile) return;
    for (const CDspMeshFile::SPair& pair : m_MeshFile->GetPairs()) {
        // The override replaces the material of every pair and also makes pairs without a material
        // of their own drawable.
        CDspMaterial* material = m_OverrideMaterial ? m_OverrideMaterial : pair.material.get();
        if (pair.mesh && material) queue.AddMesh(*this, *pair.mesh, *material, m_DynamicData, passArgument, nullptr);
    }
}
