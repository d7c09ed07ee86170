#pragma once

#include <cstdint>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"

class CBaseStreamInput;
class CDspStdCubeTexture;

// A swirling, semi-transparent vortex: the inner environment cube seen through a lens that squashes depth along
// the view axis, warped by two lookups into the lava handler's noise volume, its transparency frayed by the noise
// and the vertex alpha. Owns its cube. GUI thread only.
class CMtlBlackHole : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x6268;
    static constexpr std::uint32_t kRenderKey = 0x1400;
    // The vertex elements the main pass reads.
    static constexpr std::uint32_t kFormat = 0x6E028813;

    // No inner environment, the defaults of the members below.
    CMtlBlackHole();
    // The record after the type code. Only parameter version 1 is read: the inner environment cube from 'dffs'
    // (sRGB read, own linear filtering, mirror addressing) and the five numbers from noiseSize on as the first
    // five float entries, by position. Other versions and entries a short record lacks keep the defaults. Throws
    // what CDspMaterial's reader throws.
    explicit CMtlBlackHole(CBaseStreamInput& in);
    ~CMtlBlackHole() override;

    // → kFormat (with the skinning elements of a skinned draw), or 0 at opacity 0 or below.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    CDspStdCubeTexture* innerEnvironment = nullptr;  // owned, may be null
    // Object-space size of the noise pattern (coordinates = position / (64 · size)).
    float noiseSize = 1.0f;
    float noiseSpeed = 0.0f;
    float noiseTurbulence = 0.0f;
    float noiseHardness = 0.0f;
    float warpMass = 0.0f;
};


// Register-map entries of the two black-hole sets.
namespace MtlBlackHoleInputs {
enum EVertex : std::uint32_t {
    V_BONES,
    V_NOISE_OFFSET2,
    V_NOISE_SCALE2,
    V_VIEW_AXIS,
    V_NOISE_OFFSET1,
    V_NOISE_SCALE1,
    V_POINT_LIGHT_COUNT
};
enum EPixel : std::uint32_t {
    P_UP_WARP,
    P_RIGHT_WARP,
    P_COLOR_OFFSET,
    P_COLOR_SCALE,
    P_OPACITY,
    P_NOISE_PARAMETERS,
    P_INNER_ENVIRONMENT,
    P_NOISE_VOLUME
};
}  // namespace MtlBlackHoleInputs

// The shader classes (tests compile every variant through them).
namespace MtlBlackHoleShaderClasses {
const SDspShaderClass& VS_BH();
const SDspShaderClass& PS_BH();
}  // namespace MtlBlackHoleShaderClasses

// Owns CShdVS_BH (keys 0 and 1, 1.1 and 2.0; skinning only) and CShdPS_BH (1.1, 1.4, 2.0).
class CMtlBlackHoleHandler : public TDspMaterialHandlerSingleton<CMtlBlackHoleHandler> {
public:
    CMtlBlackHoleHandler();
    ~CMtlBlackHoleHandler() override;

    // The main pass of a material drawn at an opacity above 0. → the vertex set's result | kFormat.
    std::uint32_t Render(const CMtlBlackHole& material, CDspView& view, const CDrwRenderContext& context);

    CDspTableVertexShader vs;
    CDspTablePixelShader ps;
};
