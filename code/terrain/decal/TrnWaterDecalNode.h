#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "TrnDecalDynamicBase.h"
#include "TrnWaterDecalMaterial.h"

class CGeoAABox;
class CMtlWaterParametersProvider;

// A dynamic decal that floats flat on the water under it and rides its waves (the effect element "WaterDecal"
// embeds one). Each update looks for the water under the decal: a water body of the scene's spatial tree that
// takes the decal (grid step 1), else the scene's default water (the ocean; step 4, its coarser waves), else dry
// land (0.25 above the terrain, no presets). A change of step takes effect at once and forces one more full
// refresh on the next frame's update; the lookup also runs once more one frame after creation, when the water
// bodies have registered.
// GUI thread only.
class CTrnWaterDecalNode : public CTrnDecalDynamicBase {
public:
    // Height of a decal over dry land above the terrain, and half the height of its draw volume.
    static constexpr float kDryLandOffset = 0.25f;
    static constexpr float kVolumeHalfHeight = 0.1f;
    // Grid steps over local water (and dry land) and over the default water.
    static constexpr std::int32_t kLocalStep = 1, kDefaultStep = 4;

    // The "Shadow Mode" choices, as shadow flags 0x2 (casts) and 0x10000 (receives).
    enum EShadowMode : std::uint32_t { ShadowNone = 0, ShadowCast = 0x2, ShadowReceive = 0x10000,
                                       ShadowCastReceive = 0x10002 };

    // The material loads and owns the named volume texture. The height field is not owned.
    CTrnWaterDecalNode(const CGeoHeightField* heightField, const std::string& textureName, float size,
                       IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link);
    // A copy for another scene: height field, size and material settings of other, its texture shared (other's
    // must outlive the copy); preset names empty until the copy's own water lookup; update state fresh; no link.
    CTrnWaterDecalNode(const CTrnWaterDecalNode& other, IDrwScene* scene);
    ~CTrnWaterDecalNode() override;

    // Projection and rows into the material, then (when pending or moved to other cells) the water lookup,
    // grid step, cell size and draw volume at the water level.
    void UpdateVolumes() override;
    // Queues the current shared mesh with the water material.
    void Render(CDrwRenderQueue& queue, float passArgument) override;

    // Sets and clears the shadow flags 0x2 and 0x10000 of the pass mask as the mode says.
    void SetShadowMode(EShadowMode mode);
    // "none", "cast", "receive", "cast + receive"; false (mode untouched) for any other text.
    static bool ShadowModeFromChoice(std::string_view choice, EShadowMode& mode);

    CTrnWaterDecalMaterial& GetMaterial() { return m_Material; }
    const CTrnWaterDecalMaterial& GetMaterial() const { return m_Material; }

private:
    void Setup();
    // The water under the box: presets and level into the material; → the grid step it calls for.
    std::int32_t FindWaterParameters(const CGeoAABox& box);
    void TakeWater(const CMtlWaterParametersProvider& provider);
    std::uint64_t FrameNumber() const;

    CTrnWaterDecalMaterial m_Material;
};
