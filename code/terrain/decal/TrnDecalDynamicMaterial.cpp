/*
 * Draws a decal whose shape comes from constants instead of its own vertices: a shared grid mesh
 * is placed by a grid origin, cell size and height table, and two rows turn world points into
 * texture coordinates. Setters store raw effect values and raise a flag. The next colour pass
 * normalises blend mode and texture display together, picks the pixel shader from the pair, and
 * then sets blending, vertex constants, pixel constants and tests in that order. Rows, origin and
 * heights have to be written by the node before the pass, since nothing here computes them.
 */
#include "TrnDecalDynamicMaterial.h"

#include <algorithm>
#include <cmath>

#include "DrwRenderContext.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GeoHeightField.h"
#include "MatVector4.h"
#include "TrnDecalPass.h"
#include "TrnDecalShaders.h"
#include "TrnShaderParameters.h"

namespace {

using TrnShaderParameters::BindPS;
using TrnShaderParameters::WritePS;
using TrnShaderParameters::WriteVS;

constexpr std::uint32_t kLoadFlags = 0x40000000u;
// Four heights share one register, so 64 registers hold 256 values, exactly the (15 + 1)² grid
// points of the largest shared mesh.
constexpr std::uint32_t kHeightRegisters = 64;

// None falls to the default and yields null, which RenderColor takes as nothing to draw.
CDspTablePixelShader* PixelShader(CTrnDecalDynamicMaterialHandler& h, CTrnDecalDynamicMaterial::EPixelShader which) {
    switch (which) {
    case CTrnDecalDynamicMaterial::TDD: return &h.psTDD;
    case CTrnDecalDynamicMaterial::TDDP: return &h.psTDDP;
    case CTrnDecalDynamicMaterial::TDDPPF: return &h.psTDDPPF;
    case CTrnDecalDynamicMaterial::TDDPPA: return &h.psTDDPPA;
    case CTrnDecalDynamicMaterial::TDDIP: return &h.psTDDIP;
    case CTrnDecalDynamicMaterial::TDDSA: return &h.psTDDSA;
    case CTrnDecalDynamicMaterial::TDDSB: return &h.psTDDSB;
    default: return nullptr;
    }
}

// Both bases are clamped at 0 because pow of a negative base with a fractional exponent is NaN.
// With p = 0 the result is q^0.4545, and with p = 1 it is 0 whatever q is.
float LinearOffset(float q, float p) {
    return std::pow(std::max(1.0f - p, 0.0f), 0.5454f) * std::pow(std::max(q, 0.0f), 0.4545f);
}

}  // namespace

// The name stays empty here, and that is how a later copy of the node knows to share this texture
// instead of loading one.
CTrnDecalDynamicMaterial::CTrnDecalDynamicMaterial(const CGeoHeightField* heightField, CDspTexture* texture)
    : CDspMaterial(kRenderFlags), m_HeightField(heightField), m_Texture(texture) {
    alphaTexture = texture;
}

CTrnDecalDynamicMaterial::CTrnDecalDynamicMaterial(const CGeoHeightField* heightField, const std::string& textureName)
    : CDspMaterial(kRenderFlags), m_HeightField(heightField) {
    LoadTexture(textureName);
}

CTrnDecalDynamicMaterial::CTrnDecalDynamicMaterial(const CTrnDecalDynamicMaterial& other,
                                                   const std::string& textureName)
    : CDspMaterial(kRenderFlags),
      colorRGB(other.colorRGB),
      blendMode(other.blendMode),
      textureDisplay(other.textureDisplay),
      alpha(other.alpha),
      glowAlpha(other.glowAlpha),
      changed(other.changed),
      m_HeightField(other.m_HeightField) {
    // Sharing copies the bare pointer, so the texture has to outlive this material as well as
    // other.
    if (textureName.empty()) {
        m_Texture = other.m_Texture;
        alphaTexture = m_Texture;
    } else {
        LoadTexture(textureName);
    }
}

CTrnDecalDynamicMaterial::~CTrnDecalDynamicMaterial() = default;

// The two raw pointers must follow the owning one on each load, or they would keep pointing at a
// texture that the assignment has just destroyed.
void CTrnDecalDynamicMaterial::LoadTexture(const std::string& textureName) {
    m_TextureName = textureName;
    m_OwnedTexture = std::make_unique<CDspStdTexture>(textureName, 0.0f, kLoadFlags);
    m_Texture = m_OwnedTexture.get();
    alphaTexture = m_Texture;
    TrnDecalPass::SetBorderSamplers(*m_Texture);
}

// A short mode of 2 becomes 771 and keeps its display. 10 becomes 779, then 780 with display 1,
// and 3 becomes 772, then 771 with display 1. The forced display replaces whatever was set.
void CTrnDecalDynamicMaterial::Normalize(std::int32_t& mode, std::int32_t& display) {
    if (mode < 768) mode += 769;
    if (mode == 779) {
        mode = 780;
        display = 1;
    } else if (mode == 772) {
        mode = 771;
        display = 1;
    }
}

// Mode matters for display 1 alone. It expects normalised values: 772 and 779 have no case here
// and would give None.
CTrnDecalDynamicMaterial::EPixelShader CTrnDecalDynamicMaterial::SelectPixelShader(std::int32_t display,
                                                                                   std::int32_t mode) {
    switch (display) {
    case 0: return TDD;
    case 1:
        switch (mode) {
        case 770:
        case 771:
        case 773:
        case 774:
        case 783: return TDDPPF;
        case 776: return TDDPPA;
        case 780: return TDDP;
        case 782: return TDDIP;
        default: return None;
        }
    case 2: return TDDIP;
    case 3: return TDDSB;
    case 4: return TDDSA;
    default: return None;
    }
}

// Floor rounds downwards, so 2.9 gives 2 and -0.5 gives -1, where a bare cast would give 0.
// Normalising waits for the next colour pass, so mode and display may be written in either order.
void CTrnDecalDynamicMaterial::SetBlendMode(float value) {
    blendMode = static_cast<std::int32_t>(std::floor(value));
    changed = true;
}

void CTrnDecalDynamicMaterial::SetTextureDisplay(float value) {
    textureDisplay = static_cast<std::int32_t>(std::floor(value));
    changed = true;
}

// Each return of 0 comes before the first state or constant is written, so a decal that cannot be
// drawn leaves the device as it found it.
std::uint32_t CTrnDecalDynamicMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                                    const CDspMaterialDynamicData*, std::uint32_t) {
    if (changed) {
        Normalize(blendMode, textureDisplay);
        changed = false;
    }
    const CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    CDspRenderState* state = DspGetRenderState();
    if (!display || !state) return 0;
    CTrnDecalDynamicMaterialHandler& handler = CTrnDecalDynamicMaterialHandler::GetInstance();
    CDspTableVertexShader& vs = handler.vsTerrainDecalDynamic;
    // Without a pixel shader of its own the decal would draw with whatever program was bound last.
    CDspTablePixelShader* ps = PixelShader(handler, SelectPixelShader(textureDisplay, blendMode));
    if (!ps || !TrnDecalHasVariant(vs) || !TrnDecalHasVariant(*ps)) return 0;

    // Fog scale P and offset Q, the offset's fourth value the view's fog.
    CMatVector4 P(context.colorFactor[0], context.colorFactor[1], context.colorFactor[2], context.colorFactor[3]);
    float in[4];
    DspContextInScattering(context, in);
    float fog = 0.0f;
    // The glow value is a weighted sum of the three in-scattering channels, scaled and shifted. It
    // is taken before the linear conversion below, so it works on the unconverted channels.
    if (view.IsGlowEnabled()) {
        const CDspGlowParameters& g = view.GetGlowParameters();
        fog = (in[0] * g.w0 + in[1] * g.w1 + in[2] * g.w2) * g.scale + g.offset;
    }
    CMatVector4 Q(in[0], in[1], in[2], fog);
    if (display->GetColorSpace() == DSP_COLORSPACE_LINEAR) {
        Q.x = LinearOffset(Q.x, P.x);
        Q.y = LinearOffset(Q.y, P.y);
        Q.z = LinearOffset(Q.z, P.z);
    }
    state->SetBlendMode(static_cast<std::uint32_t>(blendMode), context.opacity, glowAlpha, context.secondFactor, P, Q);

    DspActivateWithoutFeatures(vs);
    // Without a height field the cells fall back to 1 by 1 world units.
    const float cell[4] = {m_HeightField ? m_HeightField->GetCellSizeX() : 1.0f,
                           m_HeightField ? m_HeightField->GetCellSizeZ() : 1.0f, 0.0f, 0.0f};
    WriteVS(vs, "CellSize", cell);
    WriteVS(vs, "GridOrigin", gridOrigin.data());
    WriteVS(vs, "URow", uRow.data());
    WriteVS(vs, "VRow", vRow.data());
    // All 64 registers are sent whatever the cell count, so the pointer must have 256 readable
    // floats behind it even for a mesh of one cell.
    if (heights) DspWriteVertexEntry(vs, TrnShaderParameters::Entry(vs, "Heights"), heights, kHeightRegisters);

    ps->Activate();
    const float c[4] = {colorRGB[0], colorRGB[1], colorRGB[2], alpha};
    const float scale[4] = {P.x, P.y, P.z, P.w};
    const float offset[4] = {Q.x, Q.y, Q.z, Q.w};
    BindPS(*ps, "Texture", m_Texture);
    WritePS(*ps, "Color", c);
    WritePS(*ps, "Scale", scale);
    WritePS(*ps, "Offset", offset);

    // Less-or-equal lets the decal pass where its depth equals that of the ground it lies on.
    state->SetDepthTest(DSP_CMP_LESSEQUAL, false);
    state->SetAlphaTest(DSP_CMP_GREATEREQUAL, kAlphaReference);
    state->SetColorSpace(DSP_COLORSPACE_RGB);
    return kVertexFormat;
}
