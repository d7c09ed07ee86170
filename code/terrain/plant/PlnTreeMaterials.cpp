/*
 * Prepares the device for drawing a tree's branches, fronds and leaves, in colour and into the
 * shadow map. A colour draw activates the vertex set of its kind's handler, lets SetUpLitPass
 * choose the pixel set and write light and wind, and sets the alpha test and fade states besides.
 * A shadow draw runs the shared shadow-map pass first and then puts the kind's own depth vertex
 * set on top. The handlers are shared by the trees of a kind, so wind, leaf table and alpha are
 * written at draw time. Both paths return the vertex format, or 0 when there is nothing to draw
 * with.
 */
#include "PlnTreeMaterials.h"

#include <algorithm>
#include <cstring>

#include "DrwRenderContext.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspStdMaterialHandler.h"
#include "DspStdRenderToShadowmapMaterialHandler.h"
#include "DspTexture.h"
#include "DspView.h"
#include "PlnTreeShaders.h"

namespace {

constexpr std::uint32_t kBranchFilter = 0x603;   // linear
constexpr std::uint32_t kBranchAddress = 0x501;  // wrap
constexpr float kTreeShadowAlphaReference = 0.5f;

namespace TreeEntry = PlnTreeShaderEntry;

// Four identity matrices: a draw without wind data stands still instead of taking the previous draw's wind.
const float* IdentityBlock() {
    static const std::array<float, CPlnMaterialDynamicData::kBlockFloats> block = [] {
        std::array<float, CPlnMaterialDynamicData::kBlockFloats> b{};
        // Step 5 walks the diagonal of a 4x4 matrix and step 16 goes to the next one: m = 1, r = 2
        // gives index 26, row 2 and column 2 of the second matrix.
        for (int m = 0; m < 4; ++m)
            for (int r = 0; r < 4; ++r) b[static_cast<std::size_t>(16 * m + 5 * r)] = 1.0f;
        return b;
    }();
    return block.data();
}

// The cast gives null for missing data and for data of another type, so either falls back to the
// identity block. A given block must hold kBlockFloats floats, since 16 four-float rows are
// written from it.
const float* WindOf(const CDspMaterialDynamicData* data) {
    const auto* tree = dynamic_cast<const CPlnMaterialDynamicData*>(data);
    return tree && tree->windMatrices ? tree->windMatrices : IdentityBlock();
}

// Falls back independently of the wind; with identity matrices the leaf table rows are used as
// they are.
const float* RockingOf(const CDspMaterialDynamicData* data) {
    const auto* tree = dynamic_cast<const CPlnMaterialDynamicData*>(data);
    return tree && tree->rockingMatrices ? tree->rockingMatrices : IdentityBlock();
}

// The leaf table and the rocking matrices of a leaf draw into the vertex class's registers.
void WriteLeafBlocks(const CDspGeneratedShader& vs, std::uint32_t tableEntry, std::uint32_t rockingEntry,
                     const CPlnLeafMaterial& leaf, const CDspMaterialDynamicData* data) {
    // The count is in four-float rows, not in floats.
    if (leaf.GetLeafTableCount() > 0)
        DspWriteVertexEntry(vs, tableEntry, leaf.GetLeafTable(), leaf.GetLeafTableCount());
    DspWriteVertexEntry(vs, rockingEntry, RockingOf(data), 16);
}

// The pixel set of a lit tree draw: branches take the irregular set from shadow mode 1 on, fronds and leaves
// from mode 2 on; no shadow set has a variant below level 2.
CDspTablePixelShader& ChoosePixelSet(CPlnTreeShaderSets& sets, const CDrwRenderContext& context,
                                     bool irregularFromMode1, bool levelTwo) {
    if (!levelTwo || !DspShadowsOn(context)) return sets.ps;
    // With quality 1 a branch gets the irregular set, a frond or leaf the 1x1 set. A value outside
    // 0 to 2 draws without shadows.
    switch (DspShadowMapQuality()) {
        case 0:
            return sets.psShadowmap1x1;
        case 1:
            return irregularFromMode1 ? sets.psShadowmapIrregular : sets.psShadowmap1x1;
        case 2:
            return sets.psShadowmapIrregular;
        default:
            return sets.ps;
    }
}

// Steps shared by every colour pass once the vertex set is active: shadow rows, the pixel set with the
// texture and the shadow map, the light values, the wind.
CDspTablePixelShader& SetUpLitPass(CPlnTreeShaderSets& sets, const CDrwRenderContext& context,
                                   CDspTexture* texture, bool irregularFromMode1, bool levelTwo,
                                   const CDspMaterialDynamicData* data) {
    CDspTablePixelShader& ps = ChoosePixelSet(sets, context, irregularFromMode1, levelTwo);
    // The address tells whether a shadowed set was chosen. The plain set has no place for a shadow
    // map, so the rows and the map are skipped for it.
    if (&ps != &sets.ps) DspWriteShadowRows(sets.vs, context);
    ps.Activate();
    DspBindTextureEntry(ps, TreeEntry::kTexture, texture);
    if (&ps != &sets.ps) DspBindTextureEntry(ps, TreeEntry::kShadowMap, context.shadowTexture);
    float color[4], inScattering[4];
    DspContextColor(context, color);
    DspContextInScattering(context, inScattering);
    // The pixel shader multiplies the lit texture by the colour and then adds the in-scattering.
    DspWritePixelEntry(ps, TreeEntry::kColor, color);
    DspWritePixelEntry(ps, TreeEntry::kInScatter, inScattering);
    DspWriteVertexEntry(sets.vs, TreeEntry::kWind, WindOf(data), 16);
    return ps;
}

// A fading tree blends with the constant factor and stops writing depth below one half.
void SetFadeStates(CDspRenderState& rs, const CDrwRenderContext& context) {
    const float f = context.opacity;
    if (f < 1.0f) {
        // At opacity 0.3 the result is 0.3 of the tree plus 0.7 of what is behind it, with depth
        // tested but not written; at exactly 0.5 depth is still written.
        rs.SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_BLENDFACTOR, DSP_BLEND_INVBLENDFACTOR);
        rs.SetBlendColor(f, f, f, f);
        rs.SetDepthTest(DSP_CMP_LESSEQUAL, f >= 0.5f);
    } else {
        // Set explicitly, because an earlier fading draw may have left blending on and depth
        // writes off.
        rs.SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
        rs.SetDepthTest(DSP_CMP_LESSEQUAL, true);
    }
    rs.SetCullMode(DSP_CULL_CCW);
    rs.SetColorSpace(DSP_COLORSPACE_LINEAR);
}

// Colour pass of fronds and leaves; at level 1 the device's alpha test cuts them out, above it the pixel
// shader.
std::uint32_t RenderCutoutColor(CPlnTreeShaderSets& sets, CDspTexture* texture,
                                const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                                std::uint32_t maxPointLightsBelowTwo, std::uint32_t format,
                                const CPlnLeafMaterial* leaf) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return 0;
    const bool levelTwo = DspHandlerShaderLevel() >= 2;
    // From level 2 on up to 8 point lights are allowed; below it the caller decides, 8 for fronds
    // and 1 for leaves.
    const std::uint32_t result = sets.vs.Activate(context, levelTwo ? 8 : maxPointLightsBelowTwo);
    const float alpha = CPlnMaterialDynamicData::AlphaOf(data);
    // The two tests differ at the edge: the device passes only alpha greater than the reference,
    // while the pixel shader discards only what is below it, so an equal texel stays at level 2.
    rs->SetAlphaTest(levelTwo ? DSP_CMP_OFF : DSP_CMP_GREATER, levelTwo ? 0.0f : alpha);
    CDspTablePixelShader& ps = SetUpLitPass(sets, context, texture, false, levelTwo, data);
    // The 1.x variants place no threshold: there the device's test cuts.
    const float threshold[4] = {alpha, 0.0f, 0.0f, 0.0f};
    // Goes to the set that SetUpLitPass returned, which may be the plain or a shadowed one.
    DspWritePixelEntry(ps, TreeEntry::kAlphaThreshold, threshold);
    if (leaf) WriteLeafBlocks(sets.vs, TreeEntry::kLeafTable, TreeEntry::kRocking, *leaf, data);
    SetFadeStates(*rs, context);
    return format | result;
}

// Shadow-map pass of every kind: the shared pass sets up the pixel side, the kind's depth class replaces its
// vertex side so the depth follows the wind.
std::uint32_t RenderTreeShadowmap(CPlnTreeShaderSets& sets, CDspView& view, CDspTexture* alphaTexture,
                                  const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                                  std::uint32_t format, const CPlnLeafMaterial* leaf) {
    CDspRenderState* rs = DspGetRenderState();
    CDspShadowMapData& shadow = view.GetShadowMapData();
    // A refusal ends the draw before any tree state is set. The reference is fixed at 0.5 instead
    // of the draw's alpha, so the shadow's outline does not change with that value.
    if (!rs || DspGetPassMaterialHandlers().RenderToShadowmap(alphaTexture, shadow, context,
                                                              kTreeShadowAlphaReference, 0) == 0)
        return 0;
    rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
    // Has to come after the shared pass, whose vertex side would otherwise stay active and cast
    // the shadow of an unmoved tree.
    sets.vsRtsm.Activate(context, 8);
    CDspStdRenderToShadowmapMaterialHandler::WriteDepthConstants(
        sets.vsRtsm, shadow, TreeEntry::kRtsmBias, TreeEntry::kRtsmLight, TreeEntry::kRtsmDepthRow);
    // The depth classes number their entries differently: wind is 0 here and 1 in the colour
    // classes, so vsRtsm needs the kRtsm names.
    DspWriteVertexEntry(sets.vsRtsm, TreeEntry::kRtsmWind, WindOf(data), 16);
    if (leaf) WriteLeafBlocks(sets.vsRtsm, TreeEntry::kRtsmLeafTable, TreeEntry::kRtsmRocking, *leaf, data);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    return format;
}

}  // namespace

// ---- branches ----

CPlnBranchMaterial::CPlnBranchMaterial(const std::string& textureTitle) : CPlnTreeMaterialBase(kRenderFlags) {
    // Case-sensitive and limited to the first five characters: "blank_bark" matches, "Blank" does
    // not.
    if (textureTitle.compare(0, 5, "blank") == 0) return;
    m_Texture = std::make_unique<CDspStdTexture>(textureTitle, 0.0f, 512);
    if (CDspBaseTextures* service = DspGetTextures()) {
        service->SetOwnSamplerStates(m_Texture->GetHandle(), true);
        service->SetSamplerState(m_Texture->GetHandle(), CDspBaseTextures::SAMPLER_FILTER, kBranchFilter);
        service->SetSamplerState(m_Texture->GetHandle(), CDspBaseTextures::SAMPLER_ADDRESS, kBranchAddress);
    }
}

// Defined here because the header only forward-declares CDspStdTexture, and unique_ptr needs the
// full type to delete it.
CPlnBranchMaterial::~CPlnBranchMaterial() = default;

void CPlnBranchMaterial::SetSecondTexture(const std::string& title) {
    // The old texture goes before the new one is created. Pointers obtained earlier from
    // GetSecondTexture end here, and secondTexture must be set again below.
    m_SecondTexture.reset();
    m_SecondTexture = std::make_unique<CDspStdTexture>(title, 0.0f, 0);
    secondTexture = m_SecondTexture.get();
}

std::uint32_t CPlnBranchMaterial::RenderColor(CDspView&, const CDrwRenderContext& context,
                                              const CDspMaterialDynamicData* data, std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    if (!m_Texture || !rs) return 0;
    // Fetched after the texture check, so a tree with blank bark does not create the handler.
    CPlnBranchMaterialHandler& sets = CPlnBranchMaterialHandler::GetInstance();
    const std::uint32_t result = sets.vs.Activate(context, 8);
    SetUpLitPass(sets, context, m_Texture.get(), true, DspHandlerShaderLevel() >= 2, data);
    // A frond or leaf draw at level 1 leaves the alpha test on, and bark must not be cut by it.
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    SetFadeStates(*rs, context);
    return SPlnBranchVertex::kFormat | result;
}

std::uint32_t CPlnBranchMaterial::RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                                  const CDspMaterialDynamicData* data) {
    // Keeps an undrawn trunk from casting a shadow. The null passed below is the alpha texture,
    // which bark does without.
    if (!m_Texture) return 0;
    return RenderTreeShadowmap(CPlnBranchMaterialHandler::GetInstance(), view, nullptr, context, data,
                               SPlnBranchVertex::kFormat, nullptr);
}

// ---- fronds ----

std::uint32_t CPlnFrondMaterial::RenderColor(CDspView&, const CDrwRenderContext& context,
                                             const CDspMaterialDynamicData* data, std::uint32_t) {
    return RenderCutoutColor(CPlnFrondMaterialHandler::GetInstance(), m_Texture, context, data, 8,
                             SPlnFrondVertex::kFormat, nullptr);
}

std::uint32_t CPlnFrondMaterial::RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                                 const CDspMaterialDynamicData* data) {
    return RenderTreeShadowmap(CPlnFrondMaterialHandler::GetInstance(), view, m_Texture, context, data,
                               SPlnFrondVertex::kFormat, nullptr);
}

// ---- leaves ----

void CPlnLeafMaterial::SetLeafTable(const float* entries, std::uint32_t count) {
    // Extra entries are dropped: a count of 60 stores 48, or 768 bytes, and the vertex shader
    // clamps its row index to 47 to match. With a count of 0 nothing is read from entries.
    m_TableCount = std::min(count, kMaxTableEntries);
    if (m_TableCount > 0) std::memcpy(m_Table.data(), entries, sizeof(float) * 4 * m_TableCount);
}

std::uint32_t CPlnLeafMaterial::RenderColor(CDspView&, const CDrwRenderContext& context,
                                            const CDspMaterialDynamicData* data, std::uint32_t) {
    // Passing this sends the leaf table and rocking matrices along with the draw.
    return RenderCutoutColor(CPlnLeafMaterialHandler::GetInstance(), m_Texture, context, data, 1,
                             SPlnLeafVertex::kFormat, this);
}

std::uint32_t CPlnLeafMaterial::RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                                const CDspMaterialDynamicData* data) {
    return RenderTreeShadowmap(CPlnLeafMaterialHandler::GetInstance(), view, m_Texture, context, data,
                               SPlnLeafVertex::kFormat, this);
}
