#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"

class CBaseStreamInput;
class CDspStdTexture;

// Fast, foaming water on meshes (rivers, rapids, waterfall faces): two scrolling copies of the rush map bend the
// normal and choose per pixel between foam from the water map, a reflecting and refracting surface, and
// transparency. Needs pixel shader 2.0 and the frame's scene targets (the refracted background is their luminance
// source). Owns its two maps. GUI thread only.
class CMtlRushwater : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x7277;
    static constexpr std::uint32_t kRenderKey = 0x1800;
    // The vertex elements the main pass reads.
    static constexpr std::uint32_t kFormat = 0x6E028813;

    // No maps, the defaults of the members below.
    CMtlRushwater();
    // The record after the type code: 'cst1' the rush map, 'cst2' the water map (load flags 0, no sRGB read); the
    // tint is the first colour entry and the six numbers from indexOfRefraction on are the first six float
    // entries, by position. Entries a short record lacks keep their defaults. Throws what CDspMaterial's reader
    // throws.
    explicit CMtlRushwater(CBaseStreamInput& in);
    ~CMtlRushwater() override;

    // → kFormat, or 0 (nothing drawn) without scene targets in the context or below pixel shader 2.0.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    CDspStdTexture* rushMap = nullptr;   // owned, may be null
    CDspStdTexture* waterMap = nullptr;  // owned, may be null
    float tint[3] = {1.0f, 0.0f, 1.0f};
    float indexOfRefraction = 1.5f;
    float bumpStrength = 1.0f;
    float rThreshold = 0.66f;
    float tThreshold = 0.33f;
    float uvSpeed1 = -0.1f;
    float uvSpeed2 = -0.141f;
};

// Register-map entries of the two rushing-water sets.
namespace MtlRushwaterInputs {
enum EVertex : std::uint32_t { V_UV_SCROLL };
enum EPixel : std::uint32_t {
    P_AMBIENT,
    P_LIGHT_DIRECTION,
    P_LIGHT_COLOR,
    P_REFRACTION_AXIS1,
    P_REFRACTION_AXIS2,
    P_BUMP_AXIS1,
    P_BUMP_AXIS2,
    P_THRESHOLDS,
    P_TINT,
    P_FRESNEL,
    P_RUSH_MAP,
    P_WATER_MAP,
    P_ENVIRONMENT_CUBE,
    P_LUMINANCE_SOURCE
};
}  // namespace MtlRushwaterInputs

// The shader classes (tests compile every variant through them).
namespace MtlRushwaterShaderClasses {
const SDspShaderClass& VS_Rushwater();
const SDspShaderClass& PS_Rushwater();
}  // namespace MtlRushwaterShaderClasses

// Fresnel scale and bias of an index of refraction n: b = n − 1, d = b / (b + 0.02), c = b / (b + 5);
// scale d·(1 − c), bias d·c.
void MtlRushwaterFresnel(float n, float& scale, float& bias);

// Owns CShdVS_Rushwater and CShdPS_Rushwater (one 2.0 variant each).
class CMtlRushwaterHandler : public TDspMaterialHandlerSingleton<CMtlRushwaterHandler> {
public:
    CMtlRushwaterHandler();
    ~CMtlRushwaterHandler() override;

    // The main pass of a material whose preconditions (scene targets, pixel shader 2.0) held. → kFormat.
    std::uint32_t Render(const CMtlRushwater& material, CDspView& view, const CDrwRenderContext& context);

    CDspTableVertexShader vs;
    CDspTablePixelShader ps;
};
