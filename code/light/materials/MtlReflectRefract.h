#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"

class CBaseStreamInput;
class CDspStdTexture;

// A transparent surface that refracts the scene drawn so far (the scene targets' luminance source, looked up at a
// screen position pushed along the normal), tints it, mixes in reflected light by a Fresnel term and lets an
// opaque decal cover parts of it. The highlight is two-sided, so thin surfaces also shine when lit from behind.
// Owns its two maps. GUI thread only.
class CMtlReflectRefract : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x7272;
    static constexpr std::uint32_t kRenderKey = 0x1800;
    // The vertex elements the main pass reads.
    static constexpr std::uint32_t kFormat = 0x6E024813;

    // No maps, no refraction and no reflection.
    CMtlReflectRefract();
    // The record after the type code: the tint/blur map from 'cst1', the decal map from 'cst2' (each only when
    // present), and from the float list by position (ids not compared): one value a gives refraction strength and
    // reflectivity a − 1; two or more, a and b, give refraction strength a − 1 and reflectivity b / 3 (a b of 0
    // counts as 1). An empty float list keeps the defaults. Throws what CDspMaterial's reader throws.
    explicit CMtlReflectRefract(CBaseStreamInput& in);
    ~CMtlReflectRefract() override;

    // → kFormat (with the skinning elements of a skinned draw), or 0 at opacity 0 or below.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    CDspStdTexture* tintBlurMap = nullptr;  // owned, may be null; rgb tint, alpha blur
    CDspStdTexture* decalMap = nullptr;     // owned, may be null; rgb colour, alpha coverage
    float refractionStrength = 0.0f;        // index of refraction − 1
    float reflectivity = 0.0f;
};

// The Fresnel constants (k1, k2) of reflectivity r: F = k1 · (1 − max(N·E, 0))² + k2. A reflectivity below 0 (or
// NaN) counts as 0, no reflection; an infinite one reflects fully.
void MtlReflectRefractFresnel(float r, float& k1, float& k2);

// Register-map entries of the reflect-refract sets.
namespace MtlReflectRefractInputs {
enum EVertex : std::uint32_t {
    V_POINT_LIGHTS,
    V_BONES,
    V_SHADOW_ROW2,
    V_SHADOW_ROW1,
    V_SHADOW_ROW0,
    V_SHADOW_ROW3,
    V_REFRACTION_AXIS_Y,
    V_REFRACTION_AXIS_X,
    V_FRESNEL,
    V_DIRECTIONAL,
    V_AMBIENT,
    V_POINT_LIGHT_COUNT
};
enum EPixel : std::uint32_t {
    P_ALPHA_A,
    P_ALPHA_B,
    P_COLOR_SCALE,
    P_COLOR_OFFSET,
    P_TINT_BLUR_MAP,
    P_DECAL_MAP,
    P_REFRACTION,
    P_SHADOW_MAP  // shadow sets; the main set's 1.4 variant places a marker here
};
}  // namespace MtlReflectRefractInputs

// The shader classes (tests compile every variant through them).
namespace MtlReflectRefractShaderClasses {
const SDspShaderClass& VS_ReflectRefract();
const SDspShaderClass& PS_ReflectRefract();
// The one-tap shadow program (all three shadow sets share it).
const SDspShaderClass& PS_ReflectRefract_Shadowmap();
}  // namespace MtlReflectRefractShaderClasses

// Owns CShdVS_ReflectRefract (the 20 lit variants), CShdPS_ReflectRefract (1.1, 1.4, 2.0) and the three shadow
// sets (one 2.0 variant each, the same program).
class CMtlReflectRefractHandler : public TDspMaterialHandlerSingleton<CMtlReflectRefractHandler> {
public:
    CMtlReflectRefractHandler();
    ~CMtlReflectRefractHandler() override;

    // The main pass of a material drawn at an opacity above 0. → the vertex set's result | kFormat.
    std::uint32_t Render(const CMtlReflectRefract& material, CDspView& view, const CDrwRenderContext& context);

    CDspTableVertexShader vs;
    CDspTablePixelShader ps;
    CDspTablePixelShader psShadowmap1x1;
    CDspTablePixelShader psShadowmap2x2;
    CDspTablePixelShader psShadowmap16irregular;
};
