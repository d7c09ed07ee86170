#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DrwNode.h"
#include "DrwRenderContext.h"

class CDrwResource;
class CDspJointMap;
class CDspMeshFile;
class CGeoMesh;
class CSkSkeleton;
class CSkSkeletonInstance;
class CSkSkinInfo;
struct SSkSkinConstants;

// How one mesh of an animated node is skinned: its joint list (from the joint map, entries past the skeleton
// dropped), the instance's skin constants, and the render context's skinning record the draw is handed,
// refreshed from the constants whenever the node renders.
struct SDrwSkinBinding {
    const std::vector<uint16_t>* joints = nullptr;  // null: the mesh has no list and is drawn unskinned
    uint32_t count = 0;
    const std::vector<SSkSkinConstants>* constants = nullptr;
    CDrwRenderContext::SSkinning skinning;
};

// A display resource drawn skinned by a skeleton instance. The resource (unless acquired by name, which the
// node releases) and the instance must outlive the node; the owner of a shared instance animates it.
class CDrwAnimatedMeshFileNodeBase : public CDrwNode {
public:
    CDrwAnimatedMeshFileNodeBase(const CDrwResource& resource, CSkSkeletonInstance* instance, IDrwScene* scene,
                                 std::unique_ptr<CDrwNodeLink> link = nullptr);
    // Acquires the resource from the resource pool; the pool's exceptions pass through.
    CDrwAnimatedMeshFileNodeBase(const std::string& resourceName, CSkSkeletonInstance* instance, IDrwScene* scene,
                                 std::unique_ptr<CDrwNodeLink> link = nullptr);
    ~CDrwAnimatedMeshFileNodeBase() override;

    // Needs flag 0x100. The picking mesh is skinned on the processor when the skin info holds one record per
    // picking vertex, else picked unskinned (logged once per node); without a hit the children are tested
    // with tolerance 1.
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;
    void SetDynamicData(CDspMaterialDynamicData* data) override { m_DynamicData = data; }
    void SetOverrideMaterial(CDspMaterial* material) override { m_OverrideMaterial = material; }
    // The unanimated mesh file's box in world space, kinds 0 and 3.
    void UpdateVolumes() override;
    // One AddMesh per (mesh, material) pair with that mesh's skin binding.
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    CSkSkeletonInstance* GetSkeletonInstance() const { return m_Instance; }
    const CDrwResource* GetPooledResource() const { return m_PooledResource; }
    const CDspMeshFile* GetMeshFile() const { return m_MeshFile; }
    const CSkSkeleton* GetSkeleton() const { return m_Skeleton; }
    const std::vector<SDrwSkinBinding>& GetSkinBindings() const { return m_SkinBindings; }

protected:
    CSkSkeletonInstance* m_Instance;

private:
    void TakeResource(const CDrwResource* resource, const std::string& name);

    CDspMaterialDynamicData* m_DynamicData = nullptr;
    CDspMaterial* m_OverrideMaterial = nullptr;
    const CDrwResource* m_PooledResource = nullptr;
    const CDspMeshFile* m_MeshFile = nullptr;
    const CDspJointMap* m_JointMap = nullptr;
    const CSkSkeleton* m_Skeleton = nullptr;
    const CGeoMesh* m_PickingMesh = nullptr;
    const CSkSkinInfo* m_SkinInfo = nullptr;
    std::vector<SDrwSkinBinding> m_SkinBindings;
    std::vector<std::vector<uint16_t>> m_JointLists;
    mutable bool m_PickReported = false;
};

// An animated node with its own skeleton instance, animated in its per-frame update.
class CDrwAnimatedMeshFileNode : public CDrwAnimatedMeshFileNodeBase {
public:
    // The resource must outlive the node.
    CDrwAnimatedMeshFileNode(const CDrwResource& resource, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link = nullptr);
    // Holds two pool references (one for the instance's skeleton, one in the base) and returns both.
    CDrwAnimatedMeshFileNode(const std::string& resourceName, IDrwScene* scene,
                             std::unique_ptr<CDrwNodeLink> link = nullptr);
    ~CDrwAnimatedMeshFileNode() override;

    // Animate, then BuildMatrices on the own instance; → true.
    bool Update(CDspView& view) override;

private:
    // Acquires the resource (the extra reference) and makes an instance of its skeleton.
    static CSkSkeletonInstance* AcquireWithInstance(const std::string& resourceName);

    const CDrwResource* m_ExtraReference = nullptr;
    bool m_OwnsPooledReference = false;
};
