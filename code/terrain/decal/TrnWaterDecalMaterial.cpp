/*
 * Prepares the device for drawing a decal that lies on moving water, once for the colour pass and
 * once for the shadow map. Both passes check their requirements first and return 0 to draw
 * nothing; otherwise they activate programs, write constants, set render states and return the
 * vertex format of the grid. They share one routine for grid, time and wave constants, so the
 * shadow follows the same displaced surface as the visible decal. Wave data arrives in two steps:
 * preset names are stored, then the change callback copies the named presets into the blocks the
 * passes read.
 */
#include "TrnWaterDecalMaterial.h"

#include <cmath>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DspBaseMainDX9.h"
#include "DspBaseTextures.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "TrnDecalPass.h"
#include "TrnDecalShaders.h"
#include "TrnShaderParameters.h"
#include "TrnWaterDecalShaders.h"

namespace {

using TrnShaderParameters::BindPS;
using TrnShaderParameters::WritePS;
using TrnShaderParameters::WriteVS;

// Matches the largest point-light count among the vertex program's variants, the 8 of light bits
// 0x3C.
constexpr std::uint32_t kMaxPointLights = 8;
constexpr float kShadowAlphaReference = 0.5f;

// What the colour and shadow passes write alike: grid, time and wave constants.
void WriteGridAndWaves(const CDspGeneratedShader& vs, const CTrnWaterDecalMaterial& m) {
    // The vertex program offsets the surface by d² − S², where d is the amplitude-weighted sum of
    // wave terms and S the amplitude sum computed here. With four amplitudes of 0.1, S² is 0.16:
    // terms all at 1 leave the point at the water level, terms all at 0 put it 0.16 below.
    const CMtlWaterParameters::SWaveConstants& w = m.waveParameters;
    const float* a = w.waveAmplitude;
    const float sum = a[0] + a[1] + a[2] + a[3];
    const float cell[4] = {m.cellSize[0], m.cellSize[1], 0.0f, 0.0f};
    // The components serve different clocks and must keep their order: x moves the waves, y is S²,
    // z is the decal's own time and picks the slice of the volume texture, w is the water level.
    const float time[4] = {CBaseTimer::GetInstance().GetTotalTime(), sum * sum, m.time, m.waterLevel};
    float slopeX[4], slopeZ[4];
    for (int i = 0; i < 4; ++i) {
        // The vertex program multiplies these by 2d, the derivative of d², and uses them as x and
        // z of a normal whose y is 1. A change to the wave height formula therefore needs a
        // matching change here.
        slopeX[i] = -a[i] * w.waveVector[i][0];
        slopeZ[i] = -a[i] * w.waveVector[i][2];
    }
    WriteVS(vs, "CellSize", cell);
    WriteVS(vs, "GridOrigin", m.gridOrigin.data());
    WriteVS(vs, "URow", m.uRow.data());
    WriteVS(vs, "VRow", m.vRow.data());
    WriteVS(vs, "Time", time);
    for (int i = 0; i < 4; ++i) WriteVS(vs, "Wave" + std::to_string(i), w.waveVector[i]);
    WriteVS(vs, "Amplitudes", a);
    WriteVS(vs, "SlopeX", slopeX);
    WriteVS(vs, "SlopeZ", slopeZ);
}

}  // namespace

CTrnWaterDecalMaterial::CTrnWaterDecalMaterial(const std::string& textureName) : CDspMaterial(kRenderFlags) {
    // Both name slots must exist from the start, since they are indexed without a size check.
    strings.resize(2);
    m_OwnedTexture = std::make_unique<CDspStdTexture>(textureName, 0.0f, kLoadFlags);
    m_Texture = m_OwnedTexture.get();
    alphaTexture = m_Texture;
    TrnDecalPass::SetBorderSamplers(*m_Texture);
    SetTimeAddress(kTimeRepeat);
}

// The copy holds only the raw texture pointer, so destroying it leaves the texture alone. A later
// SetTimeAddress on either material acts on the same texture handle and so affects both. The
// copied wave block stays in use until OnWaterParametersChanged runs on the copy.
CTrnWaterDecalMaterial::CTrnWaterDecalMaterial(const CTrnWaterDecalMaterial& other)
    : CDspMaterial(kRenderFlags),
      CMtlWaterParametersListener(),
      cellSize(other.cellSize),
      waterLevel(other.waterLevel),
      time(other.time),
      colorRGB(other.colorRGB),
      alpha(other.alpha),
      uRow(other.uRow),
      vRow(other.vRow),
      gridOrigin(other.gridOrigin),
      colorParameters(other.colorParameters),
      waveParameters(other.waveParameters),
      m_Texture(other.m_Texture) {
    strings.resize(2);
    alphaTexture = m_Texture;
}

CTrnWaterDecalMaterial::~CTrnWaterDecalMaterial() = default;

// The parameter blocks still belong to the old names after this, so OnWaterParametersChanged has
// to follow.
void CTrnWaterDecalMaterial::SetPresetNames(const std::string& colorPreset, const std::string& wavePreset) {
    strings[0] = colorPreset;
    strings[1] = wavePreset;
}

void CTrnWaterDecalMaterial::OnWaterParametersChanged() {
    const CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    // The presets fall back to "default" for an empty name; a decal over no water must not take its waves.
    colorParameters = strings[0].empty() ? CMtlWaterParameters::SColorParameters{}
                                         : presets.GetColorParameters(strings[0]);
    // With zero amplitudes both d and S² are 0 in the vertex program, which leaves the grid flat
    // at the water level with the normal (0, 1, 0).
    waveParameters = strings[1].empty() ? CMtlWaterParameters::SWaveConstants{}
                                        : CMtlWaterParameters::ComputeWaveConstants(presets.GetWaveParameters(strings[1]));
}

void CTrnWaterDecalMaterial::SetTimeAddress(std::uint32_t address) {
    CDspBaseTextures* service = DspGetTextures();
    // W is the third texture coordinate, the one that carries the effect's time.
    if (service && m_Texture) service->SetSamplerState(m_Texture->GetHandle(), CDspBaseTextures::SAMPLER_ADDRESSW, address);
}

bool CTrnWaterDecalMaterial::TimeAddressFromChoice(std::string_view choice, std::uint32_t& address) {
    if (choice == "repeat")
        address = kTimeRepeat;
    else if (choice == "clamp")
        address = kTimeClamp;
    else if (choice == "clamp to transparency")
        address = kTimeClampToTransparency;
    else
        return false;
    return true;
}

std::uint32_t CTrnWaterDecalMaterial::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                                  const CDspMaterialDynamicData*, std::uint32_t) {
    const float intensity = context.opacity;
    if (intensity <= 0.0f) return 0;
    const CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance();
    CDspRenderState* state = DspGetRenderState();
    if (!display || !state) return 0;
    CTrnWaterDecalMaterialHandler& handler = CTrnWaterDecalMaterialHandler::GetInstance();
    CDspTableVertexShader& vs = handler.vsTDW;

    const bool shadows = DspShadowsOn(context);
    CDspTablePixelShader* ps =
        TrnDecalPass::PickPixelShader(shadows, handler.psTDW, handler.psShadowmap1x1, handler.psShadowmapIrregular);
    // Without programs of its own the decal would draw with whatever was bound last.
    if (!ps || !TrnDecalHasVariant(vs, DSP_SHADER_DIRECTIONAL_LIGHT) || !TrnDecalHasVariant(*ps)) return 0;

    const bool linear = display->GetColorSpace() == DSP_COLORSPACE_LINEAR;
    float c[4];
    // In linear colour space squaring stands in for gamma decoding: a component of 0.5 becomes
    // 0.25. The context's factor is applied after the squaring, so it is not squared itself.
    for (int k = 0; k < 3; ++k) c[k] = (linear ? colorRGB[k] * colorRGB[k] : colorRGB[k]) * context.colorFactor[k];
    c[3] = alpha * intensity;

    vs.Activate(context, kMaxPointLights);
    WriteGridAndWaves(vs, *this);
    // Each row takes four consecutive floats of the matrix, so row 2 starts at element 8.
    if (shadows)
        for (int i = 0; i < 4; ++i) WriteVS(vs, "ShadowRow" + std::to_string(i), &context.shadowMatrix[4 * i]);

    ps->Activate();
    float fogOffset[4];
    DspContextInScattering(context, fogOffset);
    WritePS(*ps, "Color", c);
    WritePS(*ps, "FogOffset", fogOffset);
    BindPS(*ps, "Volume", m_Texture);
    // The pixel program without shadows declares no ShadowMap parameter, so the map is bound only
    // when shadows are on.
    if (shadows) BindPS(*ps, "ShadowMap", context.shadowTexture);

    TrnDecalPass::SetOverlayStates(*state, view, display->GetPixelShaderVersion() >= 0x200);
    return kVertexFormat;
}

std::uint32_t CTrnWaterDecalMaterial::RenderShadowmap(CDspView& view, const CDrwRenderContext& context,
                                                      const CDspMaterialDynamicData*) {
    if (context.opacity <= 0.0f) return 0;
    CDspBaseMain* display = DspGetDisplay();
    CDspRenderState* state = DspGetRenderState();
    if (!display || !state) return 0;
    CDspTableVertexShader& vs = CTrnWaterDecalMaterialHandler::GetInstance().vsTDWRtsm;
    // Tested before the shadow-map pixel stage is set, so a missing variant returns without having
    // changed that stage.
    if (!TrnDecalHasVariant(vs)) return 0;
    if (!display->SetShadowmapPixelShader(m_Texture ? m_Texture->GetHandle() : -1, kShadowAlphaReference)) return 0;

    DspActivateWithoutFeatures(vs);
    WriteGridAndWaves(vs, *this);
    const CDspShadowMapData& data = view.GetShadowMapData();
    const CMatVector4& row = data.rows[2];
    // The normalised row serves as light direction for the slope-dependent bias, while DepthRow
    // keeps its original scale because it yields the depth itself. A row of (0, -2, 0) has length
    // 2 and gives the direction (0, -1, 0). A zero row gives a zero direction instead of a
    // division by zero.
    const float length = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
    const float s = length > 0.0f ? 1.0f / length : 0.0f;
    const float depthRow[4] = {row.x, row.y, row.z, row.w};
    const float bias[4] = {data.bias.x, data.bias.y, data.bias.z, 0.0f};
    const float direction[4] = {row.x * s, row.y * s, row.z * s, 0.0f};
    WriteVS(vs, "DepthRow", depthRow);
    WriteVS(vs, "Bias", bias);
    WriteVS(vs, "LightDirection", direction);

    state->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ZERO, DSP_BLEND_ONE);
    // The alpha reference already went to the shadow-map pixel stage, so the separate alpha test
    // stays off.
    state->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    state->SetColorSpace(DSP_COLORSPACE_RGB);
    state->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    return kVertexFormat;
}
