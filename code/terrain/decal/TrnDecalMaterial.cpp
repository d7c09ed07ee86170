/*
 * Draws a prebuilt decal mesh lit like the ground beneath it, from the decal and gloss textures,
 * the terrain's light map and a projected sun shadow that blends between two projections. Each
 * colour pass first settles whether it can draw at all, then copies the terrain display's current
 * values into the ground record and writes them out as shader constants. The light comes from the
 * render context and is reshaped for the colour space and the pixel shader level. The u and v rows
 * must already match the mesh, because the node writes them when it builds.
 */
#include "TrnDecalMaterial.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "DrwRenderContext.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MatMatrix44.h"
#include "TrnDecalPass.h"
#include "TrnDecalShaders.h"
#include "TrnDisplay.h"
#include "TrnShaderParameters.h"

namespace {

using TrnShaderParameters::BindPS;
using TrnShaderParameters::Column;
using TrnShaderParameters::WritePS;
using TrnShaderParameters::WriteVS;

constexpr std::uint32_t kDecalShadowFeature = 0x4;
}  // namespace

// The grid offset keeps its zero default, so grid point (0, 0) lies at world x = z = 0.
STrnDecalGround STrnDecalGround::FromDisplay(const CTrnDisplay& display) {
    STrnDecalGround g;
    g.gridScale = {display.GetCellSizeX(), display.GetCellSizeZ(), 0.0f, 0.0f};
    // The light map holds one texel per grid point, sampled at its centre.
    const float w = display.GetMapWidth() > 0 ? 1.0f / float(display.GetMapWidth()) : 0.0f;
    const float h = display.GetMapHeight() > 0 ? 1.0f / float(display.GetMapHeight()) : 0.0f;
    // For a map 256 wide the scale is 1/256 and the offset 0.5/256: grid point 0 samples at
    // 0.5/256 and grid point 255 at 255.5/256, both texel centres. An empty map gives zeros
    // instead of a division by zero.
    g.lightMapScale = {w, h, 0.0f, 0.0f};
    g.lightMapOffset = {0.5f * w, 0.5f * h, 0.0f, 0.0f};
    Column(display.GetPreviousSunShadowMatrix(), 0, g.previousColumns[0].data());
    Column(display.GetPreviousSunShadowMatrix(), 1, g.previousColumns[1].data());
    Column(display.GetSunShadowMatrix(), 0, g.currentColumns[0].data());
    Column(display.GetSunShadowMatrix(), 1, g.currentColumns[1].data());
    g.shadowBlend = display.GetSunShadowProgress();
    g.lightTexture = display.GetLightMap();
    g.shadowTexture = display.GetSunShadowTexture();
    return g;
}

// The textures also go into the base class's two slots, the same slots from which a static node
// reads the textures of a resource's material.
CTrnDecalMaterial::CTrnDecalMaterial(const CTrnDisplay* display, CDspTexture* texture, CDspTexture* gloss)
    : CDspMaterial(kRenderFlags), m_Display(display), m_Texture(texture), m_Gloss(gloss) {
    alphaTexture = texture;
    secondTexture = gloss;
    if (CDspBaseTextures* service = DspGetTextures()) {
        // Either texture may be null. The states are set through the texture's handle, so a caller
        // that needs another address mode must set it after this constructor, as the resource
        // constructor of the static node does.
        for (CDspTexture* t : {texture, gloss}) {
            if (!t) continue;
            service->SetOwnSamplerStates(t->GetHandle(), true);
            service->SetSamplerState(t->GetHandle(), CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
            service->SetSamplerState(t->GetHandle(), CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressClamp);
        }
    }
}

CTrnDecalMaterial::~CTrnDecalMaterial() = default;

// Outside linear space, C = 0.25 and A = 0.39 give C' = 0.5 and A' = √0.64 − 0.5 = 0.3, so full
// light adds up to 0.8. Negative sums are clamped to 0 to keep the root defined.
void CTrnDecalMaterial::ConvertLight(const float color[3], const float ambient[3], bool linear, float outColor[4],
                                     float outAmbient[4]) {
    for (int c = 0; c < 3; ++c) {
        if (linear) {
            outColor[c] = color[c];
            outAmbient[c] = ambient[c];
        } else {
            const float root = std::sqrt(std::max(color[c], 0.0f));
            outColor[c] = root;
            outAmbient[c] = std::sqrt(std::max(ambient[c] + color[c], 0.0f)) - root;
        }
    }
    outColor[3] = outAmbient[3] = 0.0f;
}

std::uint32_t CTrnDecalMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                             const CDspMaterialDynamicData*, std::uint32_t) {
    const float intensity = context.opacity;
    if (intensity <= 0.0f) return 0;
    const CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    CDspRenderState* state = DspGetRenderState();
    if (!display || !state) return 0;
    CTrnDecalMaterialHandler& handler = CTrnDecalMaterialHandler::GetInstance();
    CDspTableVertexShader& vs = handler.vsTerrainDecal;

    // Both conditions are needed: the feature bit alone would select a shadow shader with no map
    // to bind.
    const bool shadows =
        (display->GetDisplayParameters().features & kDecalShadowFeature) && context.shadowTexture;
    CDspTablePixelShader* ps = TrnDecalPass::PickPixelShader(shadows, handler.psTerrainDecal, handler.psShadowmap1x1,
                                                             handler.psShadowmap12Irregular);
    // Without a pixel shader of its own the decal would draw with whatever program was bound last.
    if (!ps || !TrnDecalHasVariant(vs) || !TrnDecalHasVariant(*ps)) return 0;
    DspActivateWithoutFeatures(vs);
    ps->Activate();

    // Read again on each pass because the sun shadow's progress and projections may have moved on.
    // Without a display the values set from outside stay in force.
    if (m_Display) ground = STrnDecalGround::FromDisplay(*m_Display);
    // The fourth component carries the light's intensity, so direction and strength travel in one
    // constant.
    const float direction[4] = {context.objectBlock[0][0], context.objectBlock[0][1], context.objectBlock[0][2],
                                intensity};
    if (display->GetVertexShaderVersion() >= 0x200) WriteVS(vs, "LightDirection", direction);
    WriteVS(vs, "GridScale", ground.gridScale.data());
    WriteVS(vs, "GridOffset", ground.gridOffset.data());
    WriteVS(vs, "LightMapScale", ground.lightMapScale.data());
    WriteVS(vs, "LightMapOffset", ground.lightMapOffset.data());
    WriteVS(vs, "PreviousColumn0", ground.previousColumns[0].data());
    WriteVS(vs, "PreviousColumn1", ground.previousColumns[1].data());
    WriteVS(vs, "CurrentColumn0", ground.currentColumns[0].data());
    WriteVS(vs, "CurrentColumn1", ground.currentColumns[1].data());
    WriteVS(vs, "URow", uRow.data());
    WriteVS(vs, "VRow", vRow.data());
    // The matrix is 16 floats in a row, so row i starts at element 4 · i.
    if (shadows)
        for (int i = 0; i < 4; ++i) WriteVS(vs, "ShadowRow" + std::to_string(i), &context.shadowMatrix[4 * i]);

    const bool level2 = display->GetPixelShaderVersion() >= 0x200;
    BindPS(*ps, "Decal", m_Texture);
    BindPS(*ps, "LightMap", ground.lightTexture);
    // Previous and current shadow are one texture bound twice. They differ in the columns that
    // project into it, and the blend value weighs the two results.
    BindPS(*ps, "ShadowPrevious", ground.shadowTexture);
    BindPS(*ps, "ShadowCurrent", ground.shadowTexture);
    if (level2) BindPS(*ps, "Gloss", m_Gloss);
    if (shadows) BindPS(*ps, "ShadowMap", context.shadowTexture);

    float light[4], ambient[4];
    ConvertLight(context.objectBlock[1], context.objectBlock[2], display->GetColorSpace() == DSP_COLORSPACE_LINEAR,
                 light, ambient);
    // Pixel shader 1.x constants are limited to −1..1, so halving lets values up to 2 through.
    // Both are halved after the conversion, which keeps their ratio: 0.5 and 0.3 become 0.25 and
    // 0.15.
    if (!level2)
        for (int c = 0; c < 3; ++c) light[c] *= 0.5f, ambient[c] *= 0.5f;
    float fogOffset[4];
    DspContextInScattering(context, fogOffset);
    const float blend[4] = {0.0f, 0.0f, 0.0f, ground.shadowBlend};
    WritePS(*ps, "LightDirection", direction);
    WritePS(*ps, "FogScale", context.colorFactor);
    WritePS(*ps, "FogOffset", fogOffset);
    WritePS(*ps, "ShadowBlend", blend);
    WritePS(*ps, "LightColor", light);
    WritePS(*ps, "Ambient", ambient);

    TrnDecalPass::SetOverlayStates(*state, view, true);
    return kVertexFormat;
}
