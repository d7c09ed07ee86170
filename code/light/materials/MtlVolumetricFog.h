#pragma once

#include <cstdint>
#include <memory>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"

class CBaseStreamInput;
class CDspMonoColorMaterial;
class CDspStdTexture;

// A closed mesh drawn as a body of fog: at each pixel of its front faces the fog's thickness is the scene
// targets' linear depth (the nearer of the scene and the volume's back faces, which the depth pass writes) minus
// the face's own; its opacity follows an exponential extinction, modulated by a scrolling density map. Draws only
// while the display's volumetric-fog option is on and the device has pixel shader 2.0. Owns its density map and
// a mono-colour fallback for the water reflection. GUI thread only.
class CMtlVolumetricFog : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0xFF00;
    static constexpr std::uint32_t kRenderKey = 0x1500;
    // The vertex elements the main pass reads.
    static constexpr std::uint32_t kFormat = 0x20801;

    // No density map, the defaults of the members below.
    CMtlVolumetricFog();
    // The record after the type code: the density map from 'dffs' (sRGB read, own linear filtering, wrap
    // addressing), the fog colour from the first colour entry, extinction and density-map influence from the
    // first two float entries (by position). Entries a short record lacks keep the defaults. Throws what
    // CDspMaterial's reader throws.
    explicit CMtlVolumetricFog(CBaseStreamInput& in);
    ~CMtlVolumetricFog() override;

    // → kFormat (with the skinning elements of a skinned draw), or 0 when the option is off, the device is below
    // pixel shader 2.0, the opacity is 0 or below, or the context links no scene targets with a depth view. A
    // view of pass kind 8 is drawn by RenderFallback.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    // Draws nothing.
    std::uint32_t RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                  const CDspMaterialDynamicData* data) override;
    // The volume's back faces into the depth pass (clockwise faces culled); 0 when the option is off or the
    // device is below pixel shader 2.0.
    std::uint32_t RenderDepth(CDspView& view, const CDrwRenderContext& context,
                              const CDspMaterialDynamicData* data) override;
    // The fallback mono-colour material in the fog colour with opacity 1 − e^(−1.5 · o · |colour| · extinction);
    // 0 at opacity 0 or below.
    virtual std::uint32_t RenderFallback(CDspView& view, const CDrwRenderContext& context,
                                         const CDspMaterialDynamicData* data, std::uint32_t pass);
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    // Whether the display's volumetric-fog option is on and the device has pixel shader 2.0.
    static bool IsEnabled();

    CDspStdTexture* densityMap = nullptr;  // owned, may be null
    float fogColor[3] = {1.0f, 1.0f, 1.0f};
    // Extinction per unit of distance along the view.
    float extinction = 1.0f;
    // Kept with the material; the passes do not read it.
    float densityMapInfluence = 0.0f;
    // Density map scroll per second.
    float scrollSpeed[3] = {0.1f, 0.1f, 0.1f};
    std::unique_ptr<CDspMonoColorMaterial> fallback;
};

// Register-map entries of the two fog sets.
namespace MtlVolumetricFogInputs {
enum EVertex : std::uint32_t { V_DEPTH_PLANE, V_SCREEN };
enum EPixel : std::uint32_t { P_SCROLL, P_FOG, P_DEPTH_MAP, P_DENSITY_MAP };
}  // namespace MtlVolumetricFogInputs

// The shader classes (tests compile every variant through them).
namespace MtlVolumetricFogShaderClasses {
const SDspShaderClass& VS_VOLFOG();
const SDspShaderClass& PS_VOLFOG();
}  // namespace MtlVolumetricFogShaderClasses

// "MtlFog": owns CShdVS_VOLFOG (key 0 as 1.1 and 2.0) and CShdPS_VOLFOG (1.1, 1.4, 2.0).
class CMtlVolumetricFogHandler : public TDspMaterialHandlerSingleton<CMtlVolumetricFogHandler> {
public:
    CMtlVolumetricFogHandler();
    ~CMtlVolumetricFogHandler() override;

    // The main pass of a material drawn at an opacity above 0. → the vertex set's result | kFormat, 0 without
    // the scene targets' depth view.
    std::uint32_t Render(const CMtlVolumetricFog& material, CDspView& view, const CDrwRenderContext& context);

    CDspTableVertexShader vs;
    CDspTablePixelShader ps;
};
