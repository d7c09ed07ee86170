#pragma once

#include <string>

#include "DrwNode.h"

class CDrwResource;
class CDspMesh;
class CDspMeshFile;
class CGeoMesh;

// One mesh with its material; picking through an optional geometry mesh. Owns none of them: they must
// outlive the node.
class CDrwMeshNode : public CDrwNode {
public:
    CDrwMeshNode(CDspMesh* mesh, const CGeoMesh* pickingMesh, CDspMaterial* material, IDrwScene* scene,
                 std::unique_ptr<CDrwNodeLink> link = nullptr);

    // Needs flag 0x100 and a picking mesh; the children are tested only when the own triangles miss.
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;
    void SetDynamicData(CDspMaterialDynamicData* data) override { m_DynamicData = data; }
    // The mesh's box in world space, kinds 0 and 3.
    void UpdateVolumes() override;
    // One AddMesh of the mesh and material.
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    CDspMesh* GetMesh() const { return m_Mesh; }
    CDspMaterial* GetMaterial() const { return m_Material; }
    CDspMaterialDynamicData* GetDynamicData() const { return m_DynamicData; }

private:
    CDspMaterialDynamicData* m_DynamicData = nullptr;
    CDspMesh* m_Mesh;
    const CGeoMesh* m_PickingMesh;
    CDspMaterial* m_Material;
};

// The meshes of a display resource, picked through its first geometry mesh.
class CDrwMeshFileNode : public CDrwNode {
public:
    // Acquires the resource from the resource pool (released again by the destructor). A file that does not
    // load gives a node without meshes.
    CDrwMeshFileNode(const std::string& resourceName, IDrwScene* scene,
                     std::unique_ptr<CDrwNodeLink> link = nullptr);
    // Uses a resource owned by somebody else; it must outlive the node.
    CDrwMeshFileNode(const CDrwResource& resource, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link = nullptr);
    ~CDrwMeshFileNode() override;

    // Needs flag 0x100; without a triangle hit the children are tested with tolerance 1.
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;
    void SetDynamicData(CDspMaterialDynamicData* data) override { m_DynamicData = data; }
    void SetOverrideMaterial(CDspMaterial* material) override { m_OverrideMaterial = material; }
    // The mesh file's box in world space, kinds 0 and 3 (the base's point box without a mesh file).
    void UpdateVolumes() override;
    // One AddMesh per (mesh, material) pair, the override material in place of each material when set.
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    const CDspMeshFile* GetMeshFile() const { return m_MeshFile; }
    const CDrwResource* GetPooledResource() const { return m_PooledResource; }
    CDspMaterialDynamicData* GetDynamicData() const { return m_DynamicData; }

private:
    void TakeResource(const CDrwResource* resource);

    CDspMaterialDynamicData* m_DynamicData = nullptr;
    CDspMaterial* m_OverrideMaterial = nullptr;
    const CDrwResource* m_PooledResource = nullptr;
    const CDspMeshFile* m_MeshFile = nullptr;
    const CGeoMesh* m_PickingMesh = nullptr;
};

// Kinds 0 and 3 := the mesh file's box through the world transform; false (volumes untouched) without a file.
bool DrwSetMeshFileVolumes(CDrwVolumes& volumes, const CDspMeshFile* file, const CMatMatrix43& world);

// The nearest hit of the ray, brought into the node's frame, with the picking mesh's triangles (one-sided).
CGeoRayHit DrwIntersectPickingMesh(const CGeoMesh& mesh, const CGeoRay& localRay, float tolerance);
