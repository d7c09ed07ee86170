/*
 * Sets up one pass of the water surface: derives the values for the pass, activates a vertex and a
 * pixel program, writes their constants and textures, and sets blending and depth. The values
 * build up through a chain of base structs, from waves and camera over the grid to light, haze and
 * optics, while the wave and optics constants arrive ready-made with the material. Pass 0 darkens
 * the frame and pass 1 adds light on top, so the two belong together in that order. Pass 2 draws
 * the same moving surface in a single colour.
 */
#include <algorithm>
#include <cmath>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlFrame.h"
#include "MtlWater.h"
#include "MtlWaterSurface.h"

// The set-up of the water passes (surface modes 1, 2 and 4): the per-pass values, the sets by water quality,
// their constants through the register maps, textures and render states.

namespace {

void Copy3(float out[4], const float in[3], float w = 0.0f) {
    MtlSet4(out, in[0], in[1], in[2], w);
}

// Everything a pass writes, computed at its start.
struct SWaterPassValues : SMtlSurfaceValues {
    float hazeExtinction[4];    // H × log2 e
    float hazeCoefficients[4];  // K
    float ambient[8];           // ((√U + √L) / 2, 0), ((√U − √L) / 2, 0)
    float light[8];             // (direction, 0), (√colour, 0)
    float extinction[4];  // (half extinction × log2 e, 0)
    float albedoRoot[4];
    float lightMapScale[4];
    float lightMapOffset[4];
    bool reflection;

    // The base constructor runs first and fills the wave, camera and grid values; this body adds
    // what depends on lighting, haze and quality.
    SWaterPassValues(const CMtlWater& m, const CDspView& view, const CDrwRenderContext& context,
                     const CDrwSceneTargets& targets, std::int32_t waterQuality, std::uint32_t features)
        : SMtlSurfaceValues(m, view, targets) {
        const CMtlWaterParameters::SWaterOptics& o = m.optics;

        // Haze only when the display grants both fog features.
        const bool haze = (features & 3u) == 3u;
        // With a haze extinction of zero the shaders' exp2(−f · H) is 1, so the haze drops out and
        // needs no separate program. The factor log2 e lets exp2 compute exp.
        for (int i = 0; i < 4; ++i) {
            hazeExtinction[i] = haze ? context.lightingVectors[0][i] * 1.6f * kMtlLog2E : 0.0f;
            hazeCoefficients[i] = haze ? context.lightingVectors[1][i] : 0.0f;
        }

        // Quality 1 runs the ripple programs but reflects the environment cube instead of the
        // reflection map. The programs of quality 0 are not given this flag.
        reflection = o.reflection && m.reflectionEnabled && waterQuality != 1;

        // As read here, row 0 is the light's direction, row 1 its colour, and rows 2 and 3 are U
        // and L of the ambient light.
        const float(&block)[4][3] = context.objectBlock;
        for (int c = 0; c < 3; ++c) {
            // The lower bound keeps a negative component from becoming NaN in the root.
            const float u = std::sqrt(std::max(0.0f, block[2][c]));
            const float l = std::sqrt(std::max(0.0f, block[3][c]));
            // Mean and half difference of the roots: U = 0.64 and L = 0.04 give 0.5 and 0.3. Their
            // sum is √U = 0.8, which LitColour in the water GLSL adds for a surface facing up.
            ambient[c] = (u + l) * 0.5f;
            ambient[4 + c] = (u - l) * 0.5f;
            light[c] = block[0][c];
            light[4 + c] = std::sqrt(std::max(0.0f, block[1][c]));
        }
        ambient[3] = ambient[7] = light[3] = light[7] = 0.0f;

        // exp2(d · e · log2 e) equals exp(d · e), so the conversion is done once per pass and not
        // per vertex or pixel.
        MtlSet4(extinction, o.halfExtinction[0] * kMtlLog2E, o.halfExtinction[1] * kMtlLog2E,
                o.halfExtinction[2] * kMtlLog2E, 0.0f);
        Copy3(albedoRoot, o.albedoRoot);
        for (int i = 0; i < 4; ++i) {
            lightMapScale[i] = targets.GetTerrainLightMapScale()[i];
            lightMapOffset[i] = targets.GetTerrainLightMapOffset()[i];
        }
    }
};

// The four vectors turn a displaced point and the time into two pairs of texture coordinates, one
// pair for each ripple layer.
void WriteRipples(const CDspGeneratedShader& vs, const CMtlWater& m, std::uint32_t cross0,
                  std::uint32_t along0, std::uint32_t cross1, std::uint32_t along1) {
    DspWriteVertexEntry(vs, cross0, m.waveConstants.ripple0Cross);
    DspWriteVertexEntry(vs, along0, m.waveConstants.ripple0Along);
    DspWriteVertexEntry(vs, cross1, m.waveConstants.ripple1Cross);
    DspWriteVertexEntry(vs, along1, m.waveConstants.ripple1Along);
}

}  // namespace

SMtlWaveValues::SMtlWaveValues(const CMtlWaterParameters::SWaveConstants& w, const CDspView& view,
                               const CDrwSceneTargets& targets) {
    const float* a = w.waveAmplitude;
    // Each wave term lies between −1 and 1, so for positive amplitudes s is the largest height
    // sum. Its square is what the shader subtracts: 0.25, 0.1, 0.05 and 0.05 give 0.45 and 0.2025.
    const float s = a[0] + a[1] + a[2] + a[3];
    MtlSet4(time, CBaseTimer::GetInstance().GetTotalTime(), s * s, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i) {
        // The height follows the squared wave sum h, and the normal is (−slope x, 1, −slope z).
        // The minus sign is folded in here; the shader supplies the remaining factor 2 · h ·
        // weight.
        slopeX[i] = -a[i] * w.waveVector[i][0];
        slopeZ[i] = -a[i] * w.waveVector[i][2];
    }
    const float r0 = w.rippleAmplitude[0], r1 = w.rippleAmplitude[1];
    // Lets the pixel program turn two texels a and b from 0…1 into a signed tilt, r0 · (2a − 1) +
    // r1 · (2b − 1). With r0 = r1 = 0.4 the vector is (−0.8, 0.8, −0.8, 0.8), and texels of 0.5
    // cancel out to no tilt.
    MtlSet4(rippleMix, -(r0 + r1), 2.0f * r0, -(r0 + r1), 2.0f * r1);

    const CMatMatrix44& projection = view.GetCamera().GetProjectionMatrix();
    const float m11 = projection.m[0][0], m22 = projection.m[1][1];
    // Takes clip x to reflection map coordinates, the shader adding 0.5 · w. If the reflection
    // scale equals m11, the factor is 0.5 and −1…1 becomes 0…1. A zero m11 gives 0 and not a
    // division by zero.
    const float sx = m11 != 0.0f ? targets.GetReflectionScaleX() / m11 * 0.5f : 0.0f;
    const float sy = m22 != 0.0f ? targets.GetReflectionScaleY() / m22 * 0.5f : 0.0f;
    MtlSet4(screen, sx, sy, 0.0f, 0.0f);
    const CMatMatrix43& camera = view.GetCamera().GetCameraMatrix();
    const CMatVector3 up = camera.GetRow(1), right = camera.GetRow(0);
    // With sy multiplied in, the dot product with a normal's tilt is already a shift in reflection
    // map coordinates; the right axis takes sx in the same way.
    MtlSet4(cameraUp, up.x * sy * 0.5f, up.y * sy * 0.5f, up.z * sy * 0.5f, 0.0f);
    MtlSet4(cameraRight, right.x * sx * 0.5f, right.y * sx * 0.5f, right.z * sx * 0.5f, 0.0f);
}

SMtlSurfaceValues::SMtlSurfaceValues(const CMtlWater& m, const CDspView& view, const CDrwSceneTargets& targets)
    : SMtlWaveValues(m.waveConstants, view, targets) {
    const float* a = m.waveConstants.waveAmplitude;
    // The shader scales the grid position by x and y and takes z as the height of the surface at
    // rest.
    MtlSet4(grid, m.gridScaleX, m.gridScaleZ, m.waterLevel, m.gridW);
    MtlSet4(amplitudes, a[0], a[1], a[2], a[3]);
}

// Register entries differ from program to program, so the caller names them. The calls fill the
// entry struct by position, with the z slope ahead of the x slope.
void MtlWriteWaveModel(const CDspGeneratedShader& vs, const CMtlWater& m, const SMtlSurfaceValues& v,
                       const SMtlWaveEntries& e) {
    DspWriteVertexEntry(vs, e.amplitudes, v.amplitudes);
    DspWriteVertexEntry(vs, e.grid, v.grid);
    DspWriteVertexEntry(vs, e.time, v.time);
    DspWriteVertexEntry(vs, e.wave0, m.waveConstants.waveVector[0]);
    DspWriteVertexEntry(vs, e.wave1, m.waveConstants.waveVector[1]);
    DspWriteVertexEntry(vs, e.wave2, m.waveConstants.waveVector[2]);
    DspWriteVertexEntry(vs, e.wave3, m.waveConstants.waveVector[3]);
    DspWriteVertexEntry(vs, e.slopeZ, v.slopeZ);
    DspWriteVertexEntry(vs, e.slopeX, v.slopeX);
}

// Picks the programs by quality and pass: quality 0 moves and shades with vertex normals only, 1
// and 2 add the ripple map per pixel. Returns 0 before touching any state if the display, render
// state or scene targets are absent or if pass or quality is out of range; otherwise returns the
// vertex format.
std::uint32_t CMtlWaterHandler::RenderWater(const CMtlWater& m, CDspView& view,
                                            const CDrwRenderContext& context, std::uint32_t pass) {
    using namespace MtlWaterInputs;
    const CDspBaseMain* display = DspGetDisplay();
    CDspRenderState* rs = DspGetRenderState();
    if (!display || !rs || !context.sceneTargets || pass > 2) return 0;
    const CDspDisplayParameters& parameters = display->GetDisplayParameters();
    const std::int32_t quality = parameters.waterQuality;
    if (quality < 0 || quality > 2) return 0;
    const CDrwSceneTargets& targets = *context.sceneTargets;
    const SWaterPassValues v(m, view, context, targets, quality, parameters.features);

    if (pass == 2) {
        DspActivateWithoutFeatures(vsSingle);
        // This program uses no normal and its class names no slopes, hence the two empty entries.
        MtlWriteWaveModel(
            vsSingle, m, v,
            {VS_AMPLITUDES, VS_GRID, VS_TIME, VS_WAVE0, VS_WAVE1, VS_WAVE2, VS_WAVE3, kMtlNoEntry, kMtlNoEntry});
        psSingle.Activate();
        // Source · (1 − frame) + frame: the program's red of 0.71 over a frame red of 0.5 gives
        // 0.855, so the sum does not pass 1.
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_INVDESTCOLOR, DSP_BLEND_ONE);
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    } else if (quality == 0 && pass == 0) {
        DspActivateWithoutFeatures(vsMul);
        MtlWriteWaveModel(vsMul, m, v,
                       {VM_AMPLITUDES, VM_GRID, VM_TIME, VM_WAVE0, VM_WAVE1, VM_WAVE2, VM_WAVE3, VM_SLOPE_Z,
                        VM_SLOPE_X});
        DspWriteVertexEntry(vsMul, VM_EXTINCTION, v.extinction);
        psMul.Activate();
    } else if (quality == 0) {
        DspActivateWithoutFeatures(vsAdd);
        MtlWriteWaveModel(vsAdd, m, v,
                       {VA_AMPLITUDES, VA_GRID, VA_TIME, VA_WAVE0, VA_WAVE1, VA_WAVE2, VA_WAVE3, VA_SLOPE_Z,
                        VA_SLOPE_X});
        DspWriteVertexEntry(vsAdd, VA_ALBEDO_ROOT, v.albedoRoot);
        DspWriteVertexEntry(vsAdd, VA_EXTINCTION, v.extinction);
        DspWriteVertexEntry(vsAdd, VA_HAZE_COEFFICIENTS, v.hazeCoefficients);
        DspWriteVertexEntry(vsAdd, VA_HAZE_EXTINCTION, v.hazeExtinction);
        // Writes two registers, the direction and then the rooted colour, which the GLSL reads as
        // R_Light + 1. Ambient is laid out alike.
        DspWriteVertexEntry(vsAdd, VA_LIGHT, v.light, 2);
        DspWriteVertexEntry(vsAdd, VA_AMBIENT, v.ambient, 2);
        psAdd.Activate();
        // One cube serves both entries, looked up along the mirrored and along the view direction.
        DspBindTextureEntry(psAdd, PA_CUBE_REFLECTED, targets.GetEnvironmentCube());
        DspBindTextureEntry(psAdd, PA_CUBE_VIEW, targets.GetEnvironmentCube());
    } else if (pass == 0) {
        DspActivateWithoutFeatures(vsBumpMul);
        MtlWriteWaveModel(vsBumpMul, m, v,
                       {VBM_AMPLITUDES, VBM_GRID, VBM_TIME, VBM_WAVE0, VBM_WAVE1, VBM_WAVE2, VBM_WAVE3,
                        VBM_SLOPE_Z, VBM_SLOPE_X});
        WriteRipples(vsBumpMul, m, VBM_RIPPLE0_CROSS, VBM_RIPPLE0_ALONG, VBM_RIPPLE1_CROSS,
                     VBM_RIPPLE1_ALONG);
        psBumpMul.Activate();
        // Transmittance is worked out per pixel in the ripple programs, so extinction goes to the
        // pixel stage.
        DspWritePixelEntry(psBumpMul, PBM_EXTINCTION, v.extinction);
        DspWritePixelEntry(psBumpMul, PBM_RIPPLE_MIX, v.rippleMix);
        DspBindTextureEntry(psBumpMul, PBM_RIPPLE_MAP, rippleMap.get());
    } else {
        DspActivateWithoutFeatures(vsBumpAdd);
        MtlWriteWaveModel(vsBumpAdd, m, v,
                       {VBA_AMPLITUDES, VBA_GRID, VBA_TIME, VBA_WAVE0, VBA_WAVE1, VBA_WAVE2, VBA_WAVE3,
                        VBA_SLOPE_Z, VBA_SLOPE_X});
        WriteRipples(vsBumpAdd, m, VBA_RIPPLE0_CROSS, VBA_RIPPLE0_ALONG, VBA_RIPPLE1_CROSS,
                     VBA_RIPPLE1_ALONG);
        DspWriteVertexEntry(vsBumpAdd, VBA_ALBEDO_ROOT, v.albedoRoot);
        DspWriteVertexEntry(vsBumpAdd, VBA_SCREEN, v.screen);
        // The light map scale and offset apply to the raw grid position, before the grid scale.
        DspWriteVertexEntry(vsBumpAdd, VBA_LIGHT_MAP_SCALE, v.lightMapScale);
        DspWriteVertexEntry(vsBumpAdd, VBA_LIGHT_MAP_OFFSET, v.lightMapOffset);
        DspWriteVertexEntry(vsBumpAdd, VBA_HAZE_COEFFICIENTS, v.hazeCoefficients);
        DspWriteVertexEntry(vsBumpAdd, VBA_HAZE_EXTINCTION, v.hazeExtinction);
        DspWriteVertexEntry(vsBumpAdd, VBA_LIGHT, v.light, 2);
        DspWriteVertexEntry(vsBumpAdd, VBA_AMBIENT, v.ambient, 2);

        psBumpAdd.Activate();
        float value[4];
        Copy3(value, m.optics.halfExtinction);
        for (int c = 0; c < 3; ++c) value[c] *= kMtlLog2E;
        // The spare fourth component carries the reflection switch. The shader mixes by min(map
        // alpha, w), so 0 leaves the cube as the only reflection.
        value[3] = v.reflection ? 1.0f : 0.0f;
        DspWritePixelEntry(psBumpAdd, PBA_EXTINCTION_REFLECTION, value);
        DspWritePixelEntry(psBumpAdd, PBA_CAMERA_UP, v.cameraUp);
        DspWritePixelEntry(psBumpAdd, PBA_CAMERA_RIGHT, v.cameraRight);
        DspWritePixelEntry(psBumpAdd, PBA_RIPPLE_MIX, v.rippleMix);
        // The plain ADD vertex program has the same 11.3 written in its GLSL; change both to keep
        // the highlight alike across qualities.
        MtlSet4(value, v.light[4] * 11.3f, v.light[5] * 11.3f, v.light[6] * 11.3f, 0.0f);
        DspWritePixelEntry(psBumpAdd, PBA_HIGHLIGHT, value);
        DspWritePixelEntry(psBumpAdd, PBA_LIGHT_DIRECTION, v.light);
        DspBindTextureEntry(psBumpAdd, PBA_CUBE, targets.GetEnvironmentCube());
        DspBindTextureEntry(psBumpAdd, PBA_LIGHT_MAP, targets.GetTerrainLightMap());
        DspBindTextureEntry(psBumpAdd, PBA_REFLECTION, targets.GetReflectionMap());
        DspBindTextureEntry(psBumpAdd, PBA_RIPPLE_MAP, rippleMap.get());
    }

    if (pass == 0) {
        // Source · frame: the program returns the share of the frame that still shows through the
        // water.
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_DESTCOLOR, DSP_BLEND_ZERO);
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    } else if (pass == 1) {
        // The bump paths add over the depth the multiply pass wrote.
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE);
        // Less-or-equal lets this pass through at the very depth pass 0 wrote; both displace the
        // grid with the same GLSL and constants.
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, quality == 0);
    }
    rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
    rs->SetColorSpace(0x801);
    return CMtlWater::kFormat;
}
