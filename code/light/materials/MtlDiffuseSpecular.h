#pragma once

#include <cstdint>
#include <string>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMaterialHandler.h"
#include "MtlDiffuseSpecularMaskedColorRuntimeData.h"

class CBaseStreamInput;
class CDspStdTexture;

// The diffuse-specular family: a diffuse map lit by diffuse light plus a specular map lit by specular light (one
// directional light that may cast shadows, up to eight point lights, a hemisphere ambient along the normal and
// along the reflected view). The members differ in what the specular map's alpha means: nothing, ambient
// occlusion, nothing with the occlusion taken from the vertex colour, or a mask for a tint colour.
//
// Materials own their two maps; the alpha texture is the diffuse map and the second texture the specular map.
// The stream constructors take the stream after the type code and throw what CDspMaterial's reader throws.

// Pixel register-map entries of the family's sets.
enum EMtlDiffuseSpecularInput : std::uint32_t {
    MTL_DS_ALPHA_A = 0,
    MTL_DS_ALPHA_B = 1,
    MTL_DS_COLOR_SCALE = 2,
    MTL_DS_COLOR_OFFSET = 3,
    MTL_DS_DIFFUSE_MAP = 4,
    MTL_DS_SPECULAR_MAP = 5,
    MTL_DS_EXTRA = 6,  // shadow sets: the shadow map; masked-colour main set: the masked colour
    MTL_DS_MASKED_COLOR_SHADOWED = 7,  // masked-colour shadow sets: the masked colour
};

class CMtlDiffuseSpecular : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x6470;

    explicit CMtlDiffuseSpecular(CBaseStreamInput& in);
    // Both maps loaded with the family's sampling; specular power 12.
    CMtlDiffuseSpecular(const std::string& diffuseMap, const std::string& specularMap, bool alphaTest);
    ~CMtlDiffuseSpecular() override;

    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    // Part of the material and its description only; the shaders use a fixed exponent.
    void SetSpecularPower(float value) { specularPower = value; }
    void SetTranslucency(float value) { translucency = value; }

    CDspStdTexture* diffuseMap = nullptr;
    CDspStdTexture* specularMap = nullptr;
    float specularPower = 16.0f;
    bool alphaTest = false;
    float translucency = 0.0f;
};

class CMtlDiffuseSpecularAmbientOcclusion : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x6461;

    explicit CMtlDiffuseSpecularAmbientOcclusion(CBaseStreamInput& in);
    CMtlDiffuseSpecularAmbientOcclusion(const std::string& diffuseMap, const std::string& specularMap, bool alphaTest);
    ~CMtlDiffuseSpecularAmbientOcclusion() override;

    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    CDspStdTexture* diffuseMap = nullptr;
    CDspStdTexture* specularMap = nullptr;
    bool alphaTest = false;
};

// Normals stored as 16-bit integers; the occlusion comes from the vertex colour.
class CMtlDiffuseSpecularAmbientOcclusionPerVertex : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x6476;

    explicit CMtlDiffuseSpecularAmbientOcclusionPerVertex(CBaseStreamInput& in);
    CMtlDiffuseSpecularAmbientOcclusionPerVertex(const std::string& diffuseMap, const std::string& specularMap,
                                                 bool alphaTest);
    ~CMtlDiffuseSpecularAmbientOcclusionPerVertex() override;

    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    CDspStdTexture* diffuseMap = nullptr;
    CDspStdTexture* specularMap = nullptr;
    bool alphaTest = false;
};

class CMtlDiffuseSpecularMaskedColor : public CDspMaterial {
public:
    static constexpr std::uint16_t kType = 0x6426;

    explicit CMtlDiffuseSpecularMaskedColor(CBaseStreamInput& in);
    // Masked colour (128, 128, 128), translucency 0.
    CMtlDiffuseSpecularMaskedColor(const std::string& diffuseMap, const std::string& specularMap, bool alphaTest);
    ~CMtlDiffuseSpecularMaskedColor() override;

    // The draw's dynamic data, when given, supplies the masked colour and glow (its vector 0).
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t passArgument) override;
    std::uint16_t GetMaterialType() const override { return kType; }
    void Describe(CDspMaterialDescription& d) const override { DescribeKind(d); }
    static void DescribeKind(CDspMaterialDescription& d);

    void SetSpecularPower(float value) { specularPower = value; }
    void SetTranslucency(float value) { translucency = value; }
    void SetMaskedColor(float r, float g, float b) {
        maskedColor[0] = r;
        maskedColor[1] = g;
        maskedColor[2] = b;
    }

    CDspStdTexture* diffuseMap = nullptr;
    CDspStdTexture* specularMap = nullptr;
    float specularPower = 16.0f;
    bool alphaTest = false;
    float translucency = 0.0f;
    float maskedColor[3] = {1.0f, 0.0f, 1.0f};
};


// The family's shader classes (tests compile every variant through them).
namespace MtlDiffuseSpecularShaderClasses {
const SDspShaderClass& VS_DS();
const SDspShaderClass& VS_DSAO();
const SDspShaderClass& VS_DSAOV();
// kind: 0 plain (also the per-vertex member's), 1 ambient occlusion, 2 masked colour; shadow: 0 none, 1 the
// 1x1 set, 2 the 2x2 set, 3 the irregular set.
const SDspShaderClass& PS(int kind, int shadow);
}  // namespace MtlDiffuseSpecularShaderClasses

class CMtlDiffuseSpecularHandler : public TDspMaterialHandlerSingleton<CMtlDiffuseSpecularHandler> {
public:
    CMtlDiffuseSpecularHandler();
    ~CMtlDiffuseSpecularHandler() override;
    std::uint32_t Render(CDspView& view, CDspStdTexture* diffuseMap, CDspStdTexture* specularMap, bool alphaTest,
                         const CDrwRenderContext& context, const CDspMaterialDynamicData* data);

    CDspTablePixelShader ps;
    CDspTablePixelShader psShadowmap1x1;
    CDspTablePixelShader psShadowmap2x2;
    CDspTablePixelShader psShadowmapIrregular;
    CDspTableVertexShader vs;
};

class CMtlDiffuseSpecularAmbientOcclusionHandler
    : public TDspMaterialHandlerSingleton<CMtlDiffuseSpecularAmbientOcclusionHandler> {
public:
    CMtlDiffuseSpecularAmbientOcclusionHandler();
    ~CMtlDiffuseSpecularAmbientOcclusionHandler() override;
    std::uint32_t Render(CDspView& view, CDspStdTexture* diffuseMap, CDspStdTexture* specularMap, bool alphaTest,
                         const CDrwRenderContext& context, const CDspMaterialDynamicData* data);

    CDspTablePixelShader ps;
    CDspTablePixelShader psShadowmap1x1;
    CDspTablePixelShader psShadowmap2x2;
    CDspTablePixelShader psShadowmapIrregular;
    CDspTableVertexShader vs;
};

// The per-vertex member draws itself; its handler only holds the sets.
class CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler
    : public TDspMaterialHandlerSingleton<CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler> {
public:
    CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler();
    ~CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler() override;

    CDspTableVertexShader vs;
    CDspTablePixelShader ps;
    CDspTablePixelShader psShadowmap1x1;
    CDspTablePixelShader psShadowmap2x2;
    CDspTablePixelShader psShadowmapIrregular;
};

class CMtlDiffuseSpecularMaskedColorHandler : public TDspMaterialHandlerSingleton<CMtlDiffuseSpecularMaskedColorHandler> {
public:
    CMtlDiffuseSpecularMaskedColorHandler();
    ~CMtlDiffuseSpecularMaskedColorHandler() override;
    std::uint32_t Render(CDspView& view, CDspStdTexture* diffuseMap, CDspStdTexture* specularMap, bool alphaTest,
                         const float maskedColor[3], const CDrwRenderContext& context,
                         const CDspMaterialDynamicData* data);

    CDspTablePixelShader ps;
    CDspTablePixelShader psShadowmap1x1;
    CDspTablePixelShader psShadowmap2x2;
    CDspTablePixelShader psShadowmapIrregular;
    CDspTableVertexShader vs;
};
