#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "DrwNode.h"
#include "PlnTreeMaterials.h"

class CPlnInstance;
class CPlnMain;
class CPlnResource;
class CPlnWind;

// One tree of the world as a draw node: the plant manager's shared tree of its file, an instance of it
// placed where the node stands at its first Update, and per part the alpha and triangle count the
// instance's level of detail asks for. Far trees add their billboards to the manager's batches. The manager
// and the wind (not owned; either may be null: no tree, or still matrices) must outlive the node. GUI thread
// only.
class CPlnNode : public CDrwNode {
public:
    // Material data: 0 branches, 1 fronds, 2 to 7 leaf levels 0 to 5 (8 is not used).
    static constexpr std::uint32_t kDataCount = 9;
    static constexpr std::uint32_t kMaxLeafLevels = 6;

    // The tree is the plant manager's (LoadTree with the file and `seed`); a file that cannot be read leaves
    // the node without one.
    CPlnNode(const std::string& treeFile, std::uint32_t seed, CPlnWind* wind, IDrwScene* scene,
             std::unique_ptr<CDrwNodeLink> link = nullptr);
    ~CPlnNode() override;

    // The tree's collision objects, the ray taken into the node's frame (uniform scale assumed).
    CGeoRayHit IntersectRay(const CGeoRay& ray, float tolerance) const override;
    // The tree's box through the world transform, kinds 0 and 3.
    void UpdateVolumes() override;
    // Branches, fronds and the leaf levels whose count is not 0.
    void Render(CDrwRenderQueue& queue, float passArgument) override;
    // Makes the instance on the first call, then level of detail, wind, billboards and the draw data. True.
    bool Update(CDspView& view) override;

    CPlnResource* GetResource() const { return m_Resource; }
    CPlnInstance* GetInstance() const { return m_Instance.get(); }
    const CPlnMaterialDynamicData& GetData(std::uint32_t i) const { return m_Data[i]; }

private:
    std::uint32_t LeafLevels() const;

    CPlnMain* m_Manager;
    CPlnResource* m_Resource = nullptr;
    CPlnWind* m_Wind;
    std::unique_ptr<CPlnInstance> m_Instance;
    std::array<CPlnMaterialDynamicData, kDataCount> m_Data;
};
