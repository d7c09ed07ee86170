#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlnResource.h"
#include "PlnTreeMeshes.h"
#include "TreeKit.h"

class CPlnMain;

// A tree file computed by the tree kit and turned into meshes and materials. Kit failures are reported as
// critical errors and leave the tree without the parts the kit did not give; a file that cannot be opened
// throws the file system's exception. GUI thread only.
class CPlnResourceST : public CPlnResource {
public:
    // `owner` gives the billboard texture of the composite image; `size` 0 keeps the file's size.
    CPlnResourceST(CPlnMain& owner, ITreeKit& kit, const std::string& path, std::uint32_t seed, float size);
    ~CPlnResourceST() override;

    std::unique_ptr<CPlnInstance> CreateInstance(const CMatVector3& position) override;
    CGeoRayHit IntersectRay(const CGeoRay& ray) const override;
    CDspMesh* GetBranchMesh() const override { return m_BranchMesh.get(); }
    CPlnBranchMaterial* GetBranchMaterial() const override { return m_BranchMaterial.get(); }
    CDspMesh* GetFrondMesh() const override { return m_FrondMesh.get(); }
    CPlnFrondMaterial* GetFrondMaterial() const override { return m_FrondMaterial.get(); }
    std::uint32_t GetLeafLodCount() const override { return std::uint32_t(m_LeafMeshes.size()); }
    CDspMesh* GetLeafMesh(std::uint32_t level) const override {
        return level < m_LeafMeshes.size() ? m_LeafMeshes[level].get() : nullptr;
    }
    CPlnLeafMaterial* GetLeafMaterial() const override { return m_LeafMaterial.get(); }
    CGeoAABox GetBoundingBox() const override { return m_Box; }

    // The leaf material takes the kit's leaf table for its current camera.
    void UpdateLeafTable();

    const std::vector<std::uint16_t>& GetBranchIndexCounts() const { return m_BranchCounts; }
    const std::vector<std::uint16_t>& GetFrondIndexCounts() const { return m_FrondCounts; }
    const std::string& GetCompositeTitle() const { return m_CompositeTitle; }
    const std::string& GetBranchTitle() const { return m_BranchTitle; }
    const std::string& GetShadowTitle() const { return m_ShadowTitle; }
    // The record every query of the tree and its instances fills.
    STreeKitGeometry& GetGeometry() const { return *m_Geometry; }

private:
    void BuildBranches();
    void BuildFronds();
    void BuildLeaves();

    CGeoAABox m_Box{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<std::uint16_t> m_BranchCounts;
    std::unique_ptr<CPlnBranchMesh> m_BranchMesh;
    std::unique_ptr<CPlnBranchMaterial> m_BranchMaterial;
    std::vector<std::uint16_t> m_FrondCounts;
    std::unique_ptr<CPlnFrondMesh> m_FrondMesh;
    std::unique_ptr<CPlnFrondMaterial> m_FrondMaterial;
    std::vector<std::unique_ptr<CPlnLeafMesh>> m_LeafMeshes;
    std::unique_ptr<CPlnLeafMaterial> m_LeafMaterial;
    std::string m_CompositeTitle;
    std::string m_BranchTitle;
    std::string m_ShadowTitle;
    std::unique_ptr<ITreeKitTree> m_Tree;
    std::unique_ptr<STreeKitGeometry> m_Geometry;
};
