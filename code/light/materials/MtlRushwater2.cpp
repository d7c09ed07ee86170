/*
 * Draws a water mesh in two passes, first multiplying the background and then adding light on top.
 * The preset names in the material's string list are resolved into optics and wave constants when
 * it is built and whenever the presets change, so drawing reads only these cached results. For
 * each pass the handler computes all derived values in one structure, picks a shader set by water
 * quality and pass, writes the constants that set reads, and finally sets the blend and depth
 * states. Quality 0 uses the simple sets, 1 and 2 the full ones.
 */
#include "MtlRushwater2.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "DrwRenderContext.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlFrame.h"
#include "MtlWater.h"
#include "MtlWaveValues.h"

namespace {

constexpr std::uint32_t kRushwaterTag = DspTag("cst1");

// Widens three components to a shader constant with w = 0.
void Scaled3(float out[4], const float in[3], float k) {
    MtlSet4(out, in[0] * k, in[1] * k, in[2] * k, 0.0f);
}

// Everything a pass writes, computed at its start.
struct SRushPassValues : SMtlWaveValues {
    float uvScroll[4];
    float extinction[4];  // (half extinction × log2 e, 0)
    float hazeExtinction[4];
    float hazeCoefficients[4];
    float albedoRoot[4];
    float ambient[4];  // √ upper hemisphere colour
    float lightDirection[4];
    float lightColor[4];  // √ light colour
    bool reflection;

    // The base is built first and supplies time, slopes, screen and camera vectors; the body
    // relies on its time.
    SRushPassValues(const CMtlRushwater2& m, const CDspView& view, const CDrwRenderContext& context,
                    const CDrwSceneTargets& targets, std::int32_t quality, std::uint32_t features)
        : SMtlWaveValues(m.waveConstants, view, targets) {
        // Taking the time from the wave values keeps the foam scroll and the waves on one clock.
        const float t = time[0];
        MtlSet4(uvScroll, 0.0f, t * m.uvSpeed1, 0.0f, t * m.uvSpeed2);
        // The factor log2 e turns a base-e exponent into a base-2 one: e^−0.5 and 2^−0.7213 are
        // both about 0.607.
        Scaled3(extinction, m.optics.halfExtinction, kMtlLog2E);

        // The terrain's own haze vectors, only when the display grants both fog features.
        const float* haze = (features & 3u) == 3u ? MtlGetTerrainHaze().GetHazeVectors() : nullptr;
        // The source holds eight floats, extinction in 0 to 3 and coefficients in 4 to 7. Both
        // feature bits are needed: features 1 gives no haze, features 7 does. Without haze the
        // constants become zero and are still written, so no values of an earlier draw stay in
        // use.
        for (int i = 0; i < 4; ++i) {
            hazeExtinction[i] = haze ? haze[i] * kMtlLog2E : 0.0f;
            hazeCoefficients[i] = haze ? haze[4 + i] : 0.0f;
        }

        // The factor 1 only adds the zero w.
        Scaled3(albedoRoot, m.optics.albedoRoot, 1.0f);
        const float(&block)[4][3] = context.objectBlock;
        // Row 0 of the block is the light direction, row 1 the squared light colour and row 2 the
        // squared upper hemisphere colour. Row 3 is not read, so the ambient here is the upper
        // hemisphere alone.
        for (int c = 0; c < 3; ++c) {
            ambient[c] = std::sqrt(std::max(0.0f, block[2][c]));
            lightDirection[c] = block[0][c];
            lightColor[c] = std::sqrt(std::max(0.0f, block[1][c]));
        }
        // The loop fills only x, y and z; without this line w would be uninitialised.
        ambient[3] = lightDirection[3] = lightColor[3] = 0.0f;

        // Quality 1 turns the reflection off and the quality 0 branches never look at this flag,
        // so it matters only at quality 2.
        reflection = m.optics.reflection && view.GetPassKind() != 8 && quality != 1;
    }
};

// The wave model's constants of a vertex set: its entries for amplitudes, time, waves 0 to 3, slope x and z.
struct SWaveEntries {
    // Callers fill this by position, so reordering the fields means changing every braced list in
    // Render.
    std::uint32_t amplitudes, time, wave0, slopeX, slopeZ;
};

void WriteWaves(const CDspGeneratedShader& vs, const CMtlRushwater2& m, const SRushPassValues& v,
                const SWaveEntries& e) {
    DspWriteVertexEntry(vs, e.amplitudes, m.waveConstants.waveAmplitude);
    DspWriteVertexEntry(vs, e.time, v.time);
    // Only the entry of wave 0 is passed, so the enums must keep waves 0 to 3 consecutive.
    for (std::uint32_t i = 0; i < 4; ++i) DspWriteVertexEntry(vs, e.wave0 + i, m.waveConstants.waveVector[i]);
    DspWriteVertexEntry(vs, e.slopeX, v.slopeX);
    DspWriteVertexEntry(vs, e.slopeZ, v.slopeZ);
}

// Ripple 0 cross and along, ripple 1 cross and along from `first` on.
void WriteRushRipples(const CDspGeneratedShader& vs, const CMtlRushwater2& m, std::uint32_t first) {
    // Relies on the four ripple entries being consecutive and in this order in both vertex enums:
    // from VM_RIPPLE0_CROSS they are 7 to 10, from VA_RIPPLE0_CROSS 11 to 14.
    DspWriteVertexEntry(vs, first, m.waveConstants.ripple0Cross);
    DspWriteVertexEntry(vs, first + 1, m.waveConstants.ripple0Along);
    DspWriteVertexEntry(vs, first + 2, m.waveConstants.ripple1Cross);
    DspWriteVertexEntry(vs, first + 3, m.waveConstants.ripple1Along);
}

const std::string& PresetName(const CDspMaterial& material, std::size_t i) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string empty;
    return i < material.strings.size() ? material.strings[i] : empty;
}

}  // namespace

// ---- material ----

CMtlRushwater2::CMtlRushwater2() : CDspMaterial(0x1800) {
    Finish();
}

CMtlRushwater2::CMtlRushwater2(CBaseStreamInput& in) : CDspMaterial(in, 0x1800) {
    rushwaterMap = MtlLoadTexture(*this, kRushwaterTag, false, 0);
    // By position; a short list keeps the defaults instead of reading past it.
    if (floats.size() > 0) uvSpeed1 = floats[0].value;
    if (floats.size() > 1) uvSpeed2 = floats[1].value;
    // Has to follow the base's reading of the record, since it uses the string list.
    Finish();
}

void CMtlRushwater2::Finish() {
    passCount = 2;
    renderKeys[0] = 0x1000;
    renderKeys[1] = 0x1100;
    // The size must be settled before the presets are looked up. Describe hands out pointers to
    // these two strings, so a later resize could leave those pointers dangling.
    strings.resize(2);
    // Called during construction, this runs this class's version even if a derived class overrides
    // it.
    OnWaterParametersChanged();
}

CMtlRushwater2::~CMtlRushwater2() {
    delete rushwaterMap;
}

// A preset name edited through the pointers from Describe changes the drawing only once this has
// run again.
void CMtlRushwater2::OnWaterParametersChanged() {
    const CMtlWaterParameters& presets = CMtlWaterParameters::GetInstance();
    optics = CMtlWaterParameters::ComputeOptics(presets.GetColorParameters(PresetName(*this, 0)));
    waveConstants = CMtlWaterParameters::ComputeWaveConstants(presets.GetWaveParameters(PresetName(*this, 1)));
}

std::uint32_t CMtlRushwater2::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                          const CDspMaterialDynamicData*, std::uint32_t pass) {
    // Quality and pass number are checked in the handler, which also returns 0 when it refuses
    // them.
    if (!context.sceneTargets) return 0;
    return CMtlRushwater2Handler::GetInstance().Render(*this, view, context, pass);
}

void CMtlRushwater2::DescribeKind(CDspMaterialDescription& d) {
    // Static so that the pointers stored in the description stay valid after the return.
    static std::string emptyName;
    d.name = "Rushwater2";
    d.AddTexture("Rushwater Map", kRushwaterTag);
    d.AddFloat("UVSpeed 1", DspTag("cst1"), 0.0f, 0.0f, 0.0f);
    d.AddFloat("UVSpeed 2", DspTag("cst2"), 0.0f, 0.0f, 0.0f);
    // Colour before wave, matching strings[0] and strings[1]; Describe pairs them by this order.
    d.AddData("Color Params", &emptyName);
    d.AddData("Wave Params", &emptyName);
    d.vertexFormat = 0x2800C001;
    d.vertexDataName = "waterdepth";
    d.vertexDataFlag = true;
}

void CMtlRushwater2::Describe(CDspMaterialDescription& d) const {
    // Remembers where this kind's data entries start, so entries already present stay untouched:
    // with three of them, indices 3 and 4 are redirected.
    const std::size_t first = d.data.size();
    DescribeKind(d);
    // The editor edits the names in place.
    auto& names = const_cast<std::vector<std::string>&>(strings);
    for (std::size_t i = 0; i < 2 && first + i < d.data.size() && i < names.size(); ++i)
        d.data[first + i].pointer = &names[i];
}

// ---- handler ----

CMtlRushwater2Handler::CMtlRushwater2Handler()
    : TDspMaterialHandlerSingleton("MtlRushwater2"),
      vsMul(MtlRushwater2ShaderClasses::VS_RushWater2_MUL(), 0),
      psMul(MtlRushwater2ShaderClasses::PS_RushWater2_MUL(), 0),
      vsAdd(MtlRushwater2ShaderClasses::VS_RushWater2_ADD(), 0),
      psAdd(MtlRushwater2ShaderClasses::PS_RushWater2_ADD(), 0),
      psAddNoReflection(MtlRushwater2ShaderClasses::PS_RushWater2_ADD(), 0),
      vsSimpleMul(MtlRushwater2ShaderClasses::VS_RushWater2_Simple_MUL(), 0),
      psSimpleMul(MtlWaterShaderClasses::PS_Water_MUL(), 0),
      vsSimpleAdd(MtlRushwater2ShaderClasses::VS_RushWater2_Simple_ADD(), 0),
      psSimpleAdd(MtlWaterShaderClasses::PS_Water_ADD(), 0) {}

CMtlRushwater2Handler::~CMtlRushwater2Handler() = default;

std::uint32_t CMtlRushwater2Handler::Render(const CMtlRushwater2& m, CDspView& view, const CDrwRenderContext& context,
                                            std::uint32_t pass) {
    using namespace MtlRushwater2Inputs;
    const CDspBaseMain* display = DspGetDisplay();
    CDspRenderState* rs = DspGetRenderState();
    if (!display || !rs || !context.sceneTargets) return 0;
    const CDspDisplayParameters& parameters = display->GetDisplayParameters();
    const std::int32_t quality = parameters.waterQuality;
    // Nothing set would leave the previous draw's shaders in place: draw nothing.
    if (quality < 0 || quality > 2 || pass > 1) return 0;
    const CDrwSceneTargets& targets = *context.sceneTargets;
    // Computed after the checks, so a refused draw costs nothing, and before the branches, which
    // all read from it.
    const SRushPassValues v(m, view, context, targets, quality, parameters.features);
    float value[4];

    if (quality == 0 && pass == 0) {
        DspActivateWithoutFeatures(vsSimpleMul);
        WriteWaves(vsSimpleMul, m, v, {VSM_AMPLITUDES, VSM_TIME, VSM_WAVE0, VSM_SLOPE_X, VSM_SLOPE_Z});
        // In the simple sets the extinction goes to the vertex shader; the full sets take it in
        // the pixel shader.
        DspWriteVertexEntry(vsSimpleMul, VSM_EXTINCTION, v.extinction);
        psSimpleMul.Activate();
    } else if (quality == 0) {
        DspActivateWithoutFeatures(vsSimpleAdd);
        WriteWaves(vsSimpleAdd, m, v, {VSA_AMPLITUDES, VSA_TIME, VSA_WAVE0, VSA_SLOPE_X, VSA_SLOPE_Z});
        DspWriteVertexEntry(vsSimpleAdd, VSA_ALBEDO_ROOT, v.albedoRoot);
        DspWriteVertexEntry(vsSimpleAdd, VSA_EXTINCTION, v.extinction);
        DspWriteVertexEntry(vsSimpleAdd, VSA_AMBIENT, v.ambient);
        DspWriteVertexEntry(vsSimpleAdd, VSA_LIGHT_DIRECTION, v.lightDirection);
        DspWriteVertexEntry(vsSimpleAdd, VSA_LIGHT_COLOR, v.lightColor);
        DspWriteVertexEntry(vsSimpleAdd, VSA_HAZE_COEFFICIENTS, v.hazeCoefficients);
        DspWriteVertexEntry(vsSimpleAdd, VSA_HAZE_EXTINCTION, v.hazeExtinction);
        psSimpleAdd.Activate();
        // This pixel set is built from the water's ADD class, so its entries come from
        // MtlWaterInputs and not from the PA_ enum of this material.
        DspBindTextureEntry(psSimpleAdd, MtlWaterInputs::PA_CUBE_REFLECTED, targets.GetEnvironmentCube());
        DspBindTextureEntry(psSimpleAdd, MtlWaterInputs::PA_CUBE_VIEW, targets.GetFogEnvironmentCube());
    } else if (pass == 0) {
        DspActivateWithoutFeatures(vsMul);
        WriteWaves(vsMul, m, v, {VM_AMPLITUDES, VM_TIME, VM_WAVE0, VM_SLOPE_X, VM_SLOPE_Z});
        WriteRushRipples(vsMul, m, VM_RIPPLE0_CROSS);
        DspWriteVertexEntry(vsMul, VM_UV_SCROLL, v.uvScroll);
        psMul.Activate();
        DspWritePixelEntry(psMul, PM_EXTINCTION, v.extinction);
        DspWritePixelEntry(psMul, PM_RIPPLE_MIX, v.rippleMix);
        // The ripple map belongs to the water handler, not to the material; only the rushwater map
        // is the material's own.
        DspBindTextureEntry(psMul, PM_RIPPLE_MAP, CMtlWaterHandler::GetRippleMap());
        DspBindTextureEntry(psMul, PM_RUSHWATER_MAP, m.rushwaterMap);
    } else {
        DspActivateWithoutFeatures(vsAdd);
        WriteWaves(vsAdd, m, v, {VA_AMPLITUDES, VA_TIME, VA_WAVE0, VA_SLOPE_X, VA_SLOPE_Z});
        WriteRushRipples(vsAdd, m, VA_RIPPLE0_CROSS);
        DspWriteVertexEntry(vsAdd, VA_ALBEDO_ROOT, v.albedoRoot);
        DspWriteVertexEntry(vsAdd, VA_UV_SCROLL, v.uvScroll);
        DspWriteVertexEntry(vsAdd, VA_AMBIENT, v.ambient);
        DspWriteVertexEntry(vsAdd, VA_LIGHT_DIRECTION, v.lightDirection);
        DspWriteVertexEntry(vsAdd, VA_LIGHT_COLOR, v.lightColor);
        DspWriteVertexEntry(vsAdd, VA_SCREEN, v.screen);
        DspWriteVertexEntry(vsAdd, VA_HAZE_COEFFICIENTS, v.hazeCoefficients);
        DspWriteVertexEntry(vsAdd, VA_HAZE_EXTINCTION, v.hazeExtinction);

        // Both sets are built from the same shader class, so the same PA_ entries fit either and
        // one block of writes serves both.
        CDspTablePixelShader& ps = v.reflection ? psAdd : psAddNoReflection;
        ps.Activate();
        // The free w component carries the reflection switch, 1 or 0, next to the extinction.
        MtlSet4(value, v.extinction[0], v.extinction[1], v.extinction[2], v.reflection ? 1.0f : 0.0f);
        DspWritePixelEntry(ps, PA_EXTINCTION_REFLECTION, value);
        DspWritePixelEntry(ps, PA_CAMERA_UP, v.cameraUp);
        DspWritePixelEntry(ps, PA_CAMERA_RIGHT, v.cameraRight);
        DspWritePixelEntry(ps, PA_RIPPLE_MIX, v.rippleMix);
        DspWritePixelEntry(ps, PA_LIGHT_DIRECTION, v.lightDirection);
        // The factor applies to the root of the light colour: a stored 0.25 has the root 0.5 and
        // gives 5.65.
        Scaled3(value, v.lightColor, 11.3f);
        DspWritePixelEntry(ps, PA_HIGHLIGHT, value);
        DspWritePixelEntry(ps, PA_LIGHT_COLOR, v.lightColor);
        DspWritePixelEntry(ps, PA_AMBIENT, v.ambient);
        DspBindTextureEntry(ps, PA_CUBE, targets.GetEnvironmentCube());
        DspBindTextureEntry(ps, PA_FOG_CUBE, targets.GetFogEnvironmentCube());
        // Without reflection the map is neither fetched nor bound.
        if (v.reflection) DspBindTextureEntry(ps, PA_REFLECTION, targets.GetReflectionMap());
        DspBindTextureEntry(ps, PA_RIPPLE_MAP, CMtlWaterHandler::GetRippleMap());
        DspBindTextureEntry(ps, PA_RUSHWATER_MAP, m.rushwaterMap);
    }

    // Pass 0 yields source times background, pass 1 adds its source to that. A background of 0.5
    // with a pass 0 output of 0.4 becomes 0.2, and a pass 1 output of 0.3 raises it to 0.5. The
    // two passes cannot be swapped, because the added light would then be multiplied too.
    if (pass == 0)
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_DESTCOLOR, DSP_BLEND_ZERO);
    else
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE);
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    rs->SetCullMode(DSP_CULL_CCW);
    rs->SetColorSpace(DSP_COLORSPACE_RGB);
    // Equal depths must be accepted, because pass 1 draws the same mesh over pass 0.
    rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    return CMtlRushwater2::kFormat;
}
