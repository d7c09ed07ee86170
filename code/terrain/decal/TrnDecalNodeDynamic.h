#pragma once

#include <array>
#include <string>

#include "TrnDecalDynamicBase.h"
#include "TrnDecalDynamicMaterial.h"

class CDspTexture;

// A dynamic terrain decal with its material (effect decals, the ring decal of the visualisation): each update
// takes the projection into the material and refills the heights under it when it is pending or its grid
// origin or cell count changed; a height edit under a decal that does not move shows when it moves. GUI thread
// only.
class CTrnDecalNodeDynamic : public CTrnDecalDynamicBase {
public:
    // A texture given and not owned.
    CTrnDecalNodeDynamic(const CGeoHeightField* heightField, CDspTexture* texture, float size, IDrwScene* scene,
                         std::unique_ptr<CDrwNodeLink> link);
    // The material loads and owns the named texture.
    CTrnDecalNodeDynamic(const CGeoHeightField* heightField, const std::string& textureName, float size,
                         IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link);
    // A copy for another scene: height field, size and material settings of other, its texture loaded again (or
    // shared when other was given one); flip, grid step and update state fresh; no link.
    CTrnDecalNodeDynamic(const CTrnDecalNodeDynamic& other, IDrwScene* scene);
    ~CTrnDecalNodeDynamic() override;

    // Projection into the material, then heights and draw volume when pending or moved to other cells.
    void UpdateVolumes() override;
    // Queues the current shared mesh with the material.
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    CTrnDecalDynamicMaterial& GetMaterial() { return m_Material; }
    const CTrnDecalDynamicMaterial& GetMaterial() const { return m_Material; }
    const std::array<float, 257>& GetHeights() const { return m_Heights; }

private:
    void Setup();

    CTrnDecalDynamicMaterial m_Material;
    std::array<float, 257> m_Heights{};
};
