/*
 * Loads and draws the diffuse-specular materials, which share one colour pass. Each constructor
 * loads a diffuse and a specular map, from a stream record or from two names, and then links them
 * into the base class. RenderColor fetches the singleton handler of its own kind, whose shader
 * sets go with the maps into RenderFamily; that fills one pass description and hands it to
 * MtlRenderMainPass. The kinds differ in their shader sets, in the vertex format and in whether a
 * masked colour is written. Handlers keep no per-material state, so whatever a draw needs travels
 * as arguments.
 */
#include "MtlDiffuseSpecular.h"

#include "DrwRenderContext.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspTexture.h"
#include "MtlFrame.h"

namespace {

constexpr std::uint32_t kDiffuseTag = DspTag("dffs");
// This tag names a texture and also the specular power, as the next one names both a float and a
// colour. Textures, floats and colours are looked up by separate calls, so one tag can serve
// several kinds of entry.
constexpr std::uint32_t kSpecularTag = DspTag("spcl");
constexpr std::uint32_t kCustom1Tag = DspTag("cst1");
constexpr std::uint32_t kFormat = 0x6E020813u;
// Equals kFormat plus bit 0x8000; only the kind that takes its occlusion from the vertex colour
// draws with it.
constexpr std::uint32_t kPerVertexFormat = 0x6E028813u;

// What every member does after its maps are loaded: the base's texture links and the main pass's render key.
template <typename M>
void Finish(M& material) {
    // These are second pointers to maps the material itself owns, copied by value, so this must
    // run after loading or the base would keep null. An alpha-tested material takes key 0x800 in
    // place of the 0x400 that each constructor here passes to the base.
    material.alphaTexture = material.diffuseMap;
    material.secondTexture = material.specularMap;
    if (material.alphaTest) material.renderKeys[0] = 0x800;
}

template <typename M>
void LoadNamed(M& material, const std::string& diffuseMap, const std::string& specularMap, bool alphaTest) {
    material.diffuseMap = new CDspStdTexture(diffuseMap, 0.0f, 512);
    material.specularMap = new CDspStdTexture(specularMap, 0.0f, 512);
    for (CDspStdTexture* t : {material.diffuseMap, material.specularMap})
        t->UseOwnSampling(CDspBaseTextures::kFilterLinear, CDspBaseTextures::kAddressWrap);
    material.alphaTest = alphaTest;
    // Bit 0 carries the alpha test in a record's flags, so setting it here makes a material built
    // from names look the same as one that was read. The other bits are cleared.
    material.flags = alphaTest ? 1u : 0u;
    Finish(material);
}

template <typename M>
void LoadFromRecord(M& material, bool keepSharedSampling) {
    // The base constructor has read the flags by now, and the alpha test is derived from them.
    // Unlike LoadNamed this does not call Finish: the stream constructors do so themselves as
    // their last step, after reading any numbers of their own. Finish depends on both alphaTest
    // and the maps set here.
    material.alphaTest = (material.flags & 1) != 0;
    material.diffuseMap = MtlLoadTexture(material, kDiffuseTag, keepSharedSampling);
    material.specularMap = MtlLoadTexture(material, kSpecularTag, keepSharedSampling);
}

// Fills in only what the kinds have in common; each DescribeKind then adds its own numbers and the
// alpha-test flag. The specular map's label is a parameter because its alpha channel means
// something different from kind to kind.
void DescribeCommon(CDspMaterialDescription& d, const char* name, const char* specularName,
                    std::uint32_t vertexFormat) {
    d.name = name;
    d.vertexFormat = vertexFormat;
    d.AddTexture("Diffuse Map [M]", kDiffuseTag);
    d.AddTexture(specularName, kSpecularTag);
}

// The colour pass of a member over its handler's sets.
std::uint32_t RenderFamily(CDspView& view, const CDrwRenderContext& context, CDspTableVertexShader& vs,
                           CDspTablePixelShader& ps, CDspTablePixelShader& ps1x1, CDspTablePixelShader& psIrregular,
                           std::uint32_t format, CDspStdTexture* diffuseMap, CDspStdTexture* specularMap,
                           bool alphaTest, const float* maskedColor) {
    float scale[4], offset[4];
    DspContextColor(context, scale);
    DspContextInScattering(context, offset);
    SMtlMainPass pass;
    pass.vertex = &vs;
    pass.pixel = &ps;
    // Quality 1 and 2 both draw with the irregular taps; the four-tap set is never chosen.
    pass.shadow[0] = &ps1x1;
    pass.shadow[1] = &psIrregular;
    pass.shadow[2] = &psIrregular;
    // Entry 6 is the shadow map in the shadow sets but the masked colour in the unshadowed masked
    // set, which is why bind has to tell the two apart.
    pass.shadowMapEntry = MTL_DS_EXTRA;
    pass.format = format;
    pass.alphaTest = alphaTest;
    // The lambda captures by reference, including the local scale and offset arrays, so it is
    // valid only until this function returns. It must be called from within MtlRenderMainPass and
    // not be kept for a later draw.
    pass.bind = [&](CDspGeneratedPixelShader& pixel) {
        DspBindTextureEntry(pixel, MTL_DS_DIFFUSE_MAP, diffuseMap);
        DspBindTextureEntry(pixel, MTL_DS_SPECULAR_MAP, specularMap);
        DspWritePixelEntry(pixel, MTL_DS_COLOR_SCALE, scale);
        DspWritePixelEntry(pixel, MTL_DS_COLOR_OFFSET, offset);
        // The set handed in is compared by address with the unshadowed one. For a masked material
        // drawn with ps the colour goes to entry 6; drawn with ps1x1 or psIrregular it goes to
        // entry 7, since 6 is taken by the shadow map. The other kinds pass null and write
        // nothing.
        if (maskedColor)
            DspWritePixelEntry(pixel, &pixel == &ps ? MTL_DS_EXTRA : MTL_DS_MASKED_COLOR_SHADOWED, maskedColor);
    };
    return MtlRenderMainPass(view, context, pass);
}

}  // namespace

// ---- plain ----

CMtlDiffuseSpecular::CMtlDiffuseSpecular(CBaseStreamInput& in) : CDspMaterial(in, 0x400) {
    LoadFromRecord(*this, true);
    // Neither number reaches the handler: RenderColor passes on only the maps, the alpha test, the
    // context and the dynamic data.
    FindFloat(kSpecularTag, specularPower);
    FindFloat(kCustom1Tag, translucency);
    Finish(*this);
}

CMtlDiffuseSpecular::CMtlDiffuseSpecular(const std::string& diffuse, const std::string& specular, bool alpha)
    : CDspMaterial(0x400) {
    LoadNamed(*this, diffuse, specular, alpha);
    // Replaces the member default of 16, which the masked-colour kind keeps when it is built from
    // names.
    specularPower = 12.0f;
}

// The maps are freed through the owning members alone. The base's alphaTexture and secondTexture
// point at the same two objects, so deleting through those as well would free them twice.
CMtlDiffuseSpecular::~CMtlDiffuseSpecular() {
    delete diffuseMap;
    delete specularMap;
}

std::uint32_t CMtlDiffuseSpecular::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                               const CDspMaterialDynamicData* data, std::uint32_t) {
    return CMtlDiffuseSpecularHandler::GetInstance().Render(view, diffuseMap, specularMap, alphaTest, context, data);
}

void CMtlDiffuseSpecular::DescribeKind(CDspMaterialDescription& d) {
    DescribeCommon(d, "Diff/Spec", "Specular Map", 0x00020801);
    d.AddFloat("Specular Power", kSpecularTag, 0.0f, 128.0f, 16.0f);
    d.AddFloat("Translucency", kCustom1Tag, 0.0f, 1.0f, 0.0f);
    d.AddAlphaTestFlag();
}

// ---- ambient occlusion ----

CMtlDiffuseSpecularAmbientOcclusion::CMtlDiffuseSpecularAmbientOcclusion(CBaseStreamInput& in)
    : CDspMaterial(in, 0x400) {
    // Passes false for keepSharedSampling, as the other kinds do apart from the plain one. This
    // kind has no numbers of its own, so Finish can follow at once.
    LoadFromRecord(*this, false);
    Finish(*this);
}

CMtlDiffuseSpecularAmbientOcclusion::CMtlDiffuseSpecularAmbientOcclusion(const std::string& diffuse,
                                                                         const std::string& specular, bool alpha)
    : CDspMaterial(0x400) {
    LoadNamed(*this, diffuse, specular, alpha);
}

CMtlDiffuseSpecularAmbientOcclusion::~CMtlDiffuseSpecularAmbientOcclusion() {
    delete diffuseMap;
    delete specularMap;
}

std::uint32_t CMtlDiffuseSpecularAmbientOcclusion::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                                               const CDspMaterialDynamicData* data, std::uint32_t) {
    return CMtlDiffuseSpecularAmbientOcclusionHandler::GetInstance().Render(view, diffuseMap, specularMap, alphaTest,
                                                                            context, data);
}

void CMtlDiffuseSpecularAmbientOcclusion::DescribeKind(CDspMaterialDescription& d) {
    DescribeCommon(d, "Diff/Spec AO", "Specular Map [AO]", 0x00020801);
    d.AddAlphaTestFlag();
}

// ---- ambient occlusion per vertex ----

CMtlDiffuseSpecularAmbientOcclusionPerVertex::CMtlDiffuseSpecularAmbientOcclusionPerVertex(CBaseStreamInput& in)
    : CDspMaterial(in, 0x400) {
    LoadFromRecord(*this, false);
    Finish(*this);
}

CMtlDiffuseSpecularAmbientOcclusionPerVertex::CMtlDiffuseSpecularAmbientOcclusionPerVertex(
    const std::string& diffuse, const std::string& specular, bool alpha)
    : CDspMaterial(0x400) {
    LoadNamed(*this, diffuse, specular, alpha);
}

CMtlDiffuseSpecularAmbientOcclusionPerVertex::~CMtlDiffuseSpecularAmbientOcclusionPerVertex() {
    delete diffuseMap;
    delete specularMap;
}

std::uint32_t CMtlDiffuseSpecularAmbientOcclusionPerVertex::RenderColor(CDspView& view,
                                                                        const CDrwRenderContext& context,
                                                                        const CDspMaterialDynamicData*, std::uint32_t) {
    CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler& h =
        CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler::GetInstance();
    // Calls the shared pass directly with the handler's public sets, where the other kinds go
    // through their handler's Render. The null masked colour makes bind skip that constant, and
    // the draw's dynamic data is ignored.
    return RenderFamily(view, context, h.vs, h.ps, h.psShadowmap1x1, h.psShadowmapIrregular, kPerVertexFormat,
                        diffuseMap, specularMap, alphaTest, nullptr);
}

void CMtlDiffuseSpecularAmbientOcclusionPerVertex::DescribeKind(CDspMaterialDescription& d) {
    DescribeCommon(d, "Diff/Spec AO per Vtx", "Specular Map [AO]", 0x08028001);
    d.AddAlphaTestFlag();
}

// ---- masked colour ----

CMtlDiffuseSpecularMaskedColor::CMtlDiffuseSpecularMaskedColor(CBaseStreamInput& in) : CDspMaterial(in, 0x400) {
    LoadFromRecord(*this, false);
    FindFloat(kSpecularTag, specularPower);
    FindFloat(kCustom1Tag, translucency);
    // The colour shares its tag with the translucency read just above; the two are separate
    // entries of different kinds.
    FindColor(kCustom1Tag, maskedColor[0], maskedColor[1], maskedColor[2]);
    Finish(*this);
}

CMtlDiffuseSpecularMaskedColor::CMtlDiffuseSpecularMaskedColor(const std::string& diffuse,
                                                               const std::string& specular, bool alpha)
    : CDspMaterial(0x400) {
    LoadNamed(*this, diffuse, specular, alpha);
    // Replaces the member default of (1, 0, 1), which is what the stream constructor starts from.
    SetMaskedColor(128.0f, 128.0f, 128.0f);
}

CMtlDiffuseSpecularMaskedColor::~CMtlDiffuseSpecularMaskedColor() {
    delete diffuseMap;
    delete specularMap;
}

std::uint32_t CMtlDiffuseSpecularMaskedColor::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                                          const CDspMaterialDynamicData* data, std::uint32_t) {
    return CMtlDiffuseSpecularMaskedColorHandler::GetInstance().Render(view, diffuseMap, specularMap, alphaTest,
                                                                       maskedColor, context, data);
}

void CMtlDiffuseSpecularMaskedColor::DescribeKind(CDspMaterialDescription& d) {
    DescribeCommon(d, "Diff/Spec PC", "Specular Map [PC]", 0x00020801);
    d.AddColor("default Masked Color", kCustom1Tag);
    d.AddFloat("Specular Power", kSpecularTag, 0.0f, 128.0f, 16.0f);
    d.AddFloat("Translucency", kCustom1Tag, 0.0f, 1.0f, 0.0f);
    d.AddAlphaTestFlag();
}

// ---- handlers ----

CMtlDiffuseSpecularHandler::CMtlDiffuseSpecularHandler()
    : TDspMaterialHandlerSingleton("Diffuse Specular"),
      ps(MtlDiffuseSpecularShaderClasses::PS(0, 0), 0),
      psShadowmap1x1(MtlDiffuseSpecularShaderClasses::PS(0, 1), 0),
      psShadowmap2x2(MtlDiffuseSpecularShaderClasses::PS(0, 2), 0),
      psShadowmapIrregular(MtlDiffuseSpecularShaderClasses::PS(0, 3), 0),
      vs(MtlDiffuseSpecularShaderClasses::VS_DS(), 63) {}

CMtlDiffuseSpecularHandler::~CMtlDiffuseSpecularHandler() = default;

std::uint32_t CMtlDiffuseSpecularHandler::Render(CDspView& view, CDspStdTexture* diffuseMap,
                                                 CDspStdTexture* specularMap, bool alphaTest,
                                                 const CDrwRenderContext& context, const CDspMaterialDynamicData*) {
    return RenderFamily(view, context, vs, ps, psShadowmap1x1, psShadowmapIrregular, kFormat, diffuseMap,
                        specularMap, alphaTest, nullptr);
}

CMtlDiffuseSpecularAmbientOcclusionHandler::CMtlDiffuseSpecularAmbientOcclusionHandler()
    : TDspMaterialHandlerSingleton("Diffuse Specular Ambient Occlusion"),
      ps(MtlDiffuseSpecularShaderClasses::PS(1, 0), 0),
      psShadowmap1x1(MtlDiffuseSpecularShaderClasses::PS(1, 1), 0),
      psShadowmap2x2(MtlDiffuseSpecularShaderClasses::PS(1, 2), 0),
      psShadowmapIrregular(MtlDiffuseSpecularShaderClasses::PS(1, 3), 0),
      vs(MtlDiffuseSpecularShaderClasses::VS_DSAO(), 63) {}

CMtlDiffuseSpecularAmbientOcclusionHandler::~CMtlDiffuseSpecularAmbientOcclusionHandler() = default;

std::uint32_t CMtlDiffuseSpecularAmbientOcclusionHandler::Render(CDspView& view, CDspStdTexture* diffuseMap,
                                                                 CDspStdTexture* specularMap, bool alphaTest,
                                                                 const CDrwRenderContext& context,
                                                                 const CDspMaterialDynamicData*) {
    // The same call as the plain kind makes. The occlusion comes entirely from this handler's own
    // vertex and pixel programs, so no extra constant is passed.
    return RenderFamily(view, context, vs, ps, psShadowmap1x1, psShadowmapIrregular, kFormat, diffuseMap,
                        specularMap, alphaTest, nullptr);
}

// The per-vertex member shares the plain pixel programs.
CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler::CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler()
    : TDspMaterialHandlerSingleton("MtlHyaline"),
      vs(MtlDiffuseSpecularShaderClasses::VS_DSAOV(), 63),
      ps(MtlDiffuseSpecularShaderClasses::PS(0, 0), 0),
      psShadowmap1x1(MtlDiffuseSpecularShaderClasses::PS(0, 1), 0),
      psShadowmap2x2(MtlDiffuseSpecularShaderClasses::PS(0, 2), 0),
      psShadowmapIrregular(MtlDiffuseSpecularShaderClasses::PS(0, 3), 0) {}

CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler::~CMtlDiffuseSpecularAmbientOcclusionPerVertexHandler() = default;

// Masking happens in the pixel programs, so this handler uses the plain kind's vertex class, in a
// set of its own.
CMtlDiffuseSpecularMaskedColorHandler::CMtlDiffuseSpecularMaskedColorHandler()
    : TDspMaterialHandlerSingleton("Diffuse Specular w/ Masked Color"),
      ps(MtlDiffuseSpecularShaderClasses::PS(2, 0), 0),
      psShadowmap1x1(MtlDiffuseSpecularShaderClasses::PS(2, 1), 0),
      psShadowmap2x2(MtlDiffuseSpecularShaderClasses::PS(2, 2), 0),
      psShadowmapIrregular(MtlDiffuseSpecularShaderClasses::PS(2, 3), 0),
      vs(MtlDiffuseSpecularShaderClasses::VS_DS(), 63) {}

CMtlDiffuseSpecularMaskedColorHandler::~CMtlDiffuseSpecularMaskedColorHandler() = default;

std::uint32_t CMtlDiffuseSpecularMaskedColorHandler::Render(CDspView& view, CDspStdTexture* diffuseMap,
                                                            CDspStdTexture* specularMap, bool alphaTest,
                                                            const float maskedColor[3],
                                                            const CDrwRenderContext& context,
                                                            const CDspMaterialDynamicData* data) {
    // The material stores three components, so the fourth starts at 0. Dynamic data replaces all
    // four instead of blending: a material colour of (128, 128, 128) with a data vector of (1, 0,
    // 0, 0.5) draws with exactly (1, 0, 0, 0.5), while without data it draws with (128, 128, 128,
    // 0).
    float m[4] = {maskedColor[0], maskedColor[1], maskedColor[2], 0.0f};
    if (data) {
        const float* v = data->GetVector(0);
        for (int c = 0; c < 4; ++c) m[c] = v[c];
    }
    // Passing the address of the local array is enough because the pass reads it before this call
    // returns.
    return RenderFamily(view, context, vs, ps, psShadowmap1x1, psShadowmapIrregular, kFormat, diffuseMap,
                        specularMap, alphaTest, m);
}
