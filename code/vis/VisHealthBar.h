#pragma once

#include <cstdint>
#include <string>

#include "DspMesh.h"
#include "VisOverlayNode.h"

class CDspTexturedMaterial;
class CSkSkeletonInstance;
class CVisNotificationNode;

// A camera-facing bar above an entity: a black frame and a fill quad 0.1 in front of it whose length and
// colour (red → yellow → green) follow the fill fraction the owner writes. Follows the owner's position, or a
// joint of its skeleton; updates once per clock frame while health bars are switched on (CVisMain's overlay
// switches). At the end of a fade-out it detaches and the owner deletes it (RemoveHealthBar). The owner's
// overlay holder owns it. GUI thread only.
class CVisHealthBar : public CVisOverlayNode {
public:
    CVisHealthBar(CVisNotificationNode& owner, float fill, float offsetX, float offsetY, float offsetZ);
    // The instance is not owned and must outlive the bar.
    CVisHealthBar(CVisNotificationNode& owner, const CSkSkeletonInstance* skeleton,
                  const std::string& jointName, float fill, float offsetX, float offsetY, float offsetZ);
    ~CVisHealthBar() override;

    // Once per clock frame while bars are on: turns to the camera, colour and fill quad, fade; false once a
    // fade-out has ended (the bar is gone then).
    bool Update(CDspView& view) override;
    // World position ± (0.5, 0.05, 0.1).
    void UpdateVolumes() override;
    // The mesh with the manager's health-bar material, while bars are on.
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    float GetFill() const { return m_Fill; }
    void SetFill(float fill) { m_Fill = fill; }
    float GetWidthScale() const { return m_WidthScale; }
    const float* GetColour() const { return m_Colour; }
    const CDspStreamMesh<SDspVertex_XYZ_Diffuse_Tex1>& GetMesh() const { return m_Mesh; }
    CDspTexturedMaterial* GetMaterial() const { return m_Material; }
    CVisNotificationNode* GetOwner() const { return m_Owner; }

    // The colour of a fill: red (0) → yellow (0.5) → green (1), linear in each half.
    static void FillColour(float fill, float rgb[3]);
    // A8R8G8B8 with alpha 255.
    static std::uint32_t PackColour(const float rgb[3]);

protected:
    void OnFadedOut() override;

private:
    void Setup(float offsetX, float offsetY, float offsetZ);

    float m_Fill;
    float m_Colour[3] = {0.0f, 0.0f, 0.0f};
    CDspTexturedMaterial* m_Material = nullptr;
    CDspStreamMesh<SDspVertex_XYZ_Diffuse_Tex1> m_Mesh;
    CVisNotificationNode* m_Owner;
    float m_WidthScale = 1.0f;
    std::uint64_t m_LastFrame = 0;
};
