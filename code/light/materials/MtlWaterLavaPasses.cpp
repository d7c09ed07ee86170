/*
 * Computes all constants of a lava pass in one value object, from the lava preset, the frame's
 * lighting and the scene targets, then feeds them to the shader sets of the branch chosen by
 * shader level and pass index. Each branch keeps the same order: vertex set with wave model and
 * entries, pixel set with textures and constants, then blend, alpha and depth state. The early
 * returns come before any of this, so a refused pass changes nothing. Both passes of the two-pass
 * form take the same wave model, which keeps the glow on the lit surface.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include "DrwRenderContext.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MtlFrame.h"
#include "MtlLava.h"
#include "MtlWater.h"
#include "MtlWaterSurface.h"

// The set-up of the lava passes (surface mode 3): one opaque pass on pixel shader 2.0, else an opaque lit pass
// and an additive glow pass; the surface moves with the water's waves.

namespace {

// The diffuse texture repeats every six grid cells (the float 0.166667).
const float kTiling = std::bit_cast<float>(0x3E2AAAC1u);

// Everything a lava pass writes, computed at its start.
struct SLavaPassValues : SMtlSurfaceValues {
    float hazeExtinction[4];    // H × log2 e, unscaled (water scales it by 1.6)
    float hazeCoefficients[4];  // K
    float lightDirection[4];
    float lightColour[4];
    float upperAmbient[4];
    float cold[4];
    // Kept as a difference so that a blend by t is one multiply and add: cold + t · hotMinusCold.
    float hotMinusCold[4];
    // (turbulence, temperature, colour, hardness): the first three halved, the last divided by 2
    // or 32.
    float perturbation[4];
    float noiseScale1[4];   // (s, s, s, 0)
    float noiseScale2[4];   // (s3, s3, s3, 0)
    float noiseScroll1[4];  // (0, −v·s, 0, 0)
    float noiseScroll2[4];  // (0, 0.3·v·s3, 0, 0)
    float lightMap[4];      // (scale x, scale z, offset x, offset z)
    float tiling[4];

    // The base is built first and supplies time, which the noise scroll below depends on.
    SLavaPassValues(const CMtlWater& m, const CDspView& view, const CDrwRenderContext& context,
                    const CDrwSceneTargets& targets, bool singlePass, bool linear, std::uint32_t features)
        : SMtlSurfaceValues(m, view, targets) {
        const CMtlWaterParameters::SLavaParameters& l = m.lava;

        // Haze needs both low feature bits: 3 or 7 turns it on, 1 or 2 does not. When it is off
        // the entries are still written, as zeros, so no earlier draw's values stay in them.
        const bool haze = (features & 3u) == 3u;
        for (int i = 0; i < 4; ++i) {
            // Multiplying by log2 e rebases the exponent for a power of two, since e^x = 2^(x ·
            // log2 e).
            hazeExtinction[i] = haze ? context.lightingVectors[0][i] * kMtlLog2E : 0.0f;
            hazeCoefficients[i] = haze ? context.lightingVectors[1][i] : 0.0f;
        }

        // Light and ambient are stored squared; only the single pass in linear colours takes them as they are.
        const bool raw = singlePass && linear;
        // A stored 0.25 is passed on as 0.25 when raw and as 0.5 otherwise. The clamp at 0 keeps a
        // negative value from becoming NaN in the root.
        const auto colour = [raw](float squared) { return raw ? squared : std::sqrt(std::max(0.0f, squared)); };
        // Row 0 is the light direction, row 1 the light colour and row 2 the upper ambient; the
        // fourth row is not used here.
        const float(&block)[4][3] = context.objectBlock;
        MtlSet4(lightDirection, block[0][0], block[0][1], block[0][2], 0.0f);
        MtlSet4(lightColour, colour(block[1][0]), colour(block[1][1]), colour(block[1][2]), 0.0f);
        MtlSet4(upperAmbient, colour(block[2][0]), colour(block[2][1]), colour(block[2][2]), 0.0f);

        MtlLavaGlowColours(l.coldColor, l.hotColor, l.coldRadiance, l.hotRadiance,
                           context.GetScaledIntensity(l.hdrExponent), singlePass, cold, hotMinusCold);
        // The two-pass form divides hardness by 32, a sixteenth of the single pass's value and the
        // same factor RenderLava applies to the glow colours: a hardness of 8 becomes 4 or 0.25.
        MtlSet4(perturbation, l.noiseTurbulence / 2.0f, l.temperaturePerturb / 2.0f, l.colorPerturb / 2.0f,
                l.noiseHardness / (singlePass ? 2.0f : 32.0f));

        // A noise size of 0 (the "default" preset) would make the scales infinite: the noise then stands still
        // at one texel instead of sending inf and NaN to the shaders.
        const float s = MtlNoiseScale(l.noiseSize), s3 = 3.0f * s;
        // Each scroll below is multiplied by its layer's scale, which makes it an offset in
        // texture coordinates. With s = 0.1 and v = 2 the first layer moves by -0.2 and the
        // second, at s3 = 0.3, by 0.18, so the layers drift in opposite directions.
        const float v = time[0] * l.noiseSpeed;
        MtlSet4(noiseScale1, s, s, s, 0.0f);
        MtlSet4(noiseScale2, s3, s3, s3, 0.0f);
        MtlSet4(noiseScroll1, 0.0f, -v * s, 0.0f, 0.0f);
        MtlSet4(noiseScroll2, 0.0f, 0.3f * v * s3, 0.0f, 0.0f);

        const float* scale = targets.GetTerrainLightMapScale();
        const float* offset = targets.GetTerrainLightMapOffset();
        MtlSet4(lightMap, scale[0], scale[1], offset[0], offset[1]);
        MtlSet4(tiling, kTiling, kTiling, 0.0f, 0.0f);
    }
};

}  // namespace

std::uint32_t CMtlWaterHandler::RenderLava(const CMtlWater& m, CDspView& view, const CDrwRenderContext& context,
                                           std::uint32_t pass) {
    using namespace MtlWaterInputs;
    const CDspBaseMain* display = DspGetDisplay();
    CDspRenderState* rs = DspGetRenderState();
    if (!display || !rs || !context.sceneTargets) return 0;
    const bool singlePass = DspHandlerShaderLevel() >= 2;
    if (!singlePass && pass > 1) return 0;
    const CDrwSceneTargets& targets = *context.sceneTargets;
    // Built before any set is activated. The display's colour space and feature bits are read on
    // each call, so a changed setting takes effect with the next pass.
    const SLavaPassValues v(m, view, context, targets, singlePass,
                            display->GetColorSpace() == DSP_COLORSPACE_LINEAR,
                            display->GetDisplayParameters().features);
    // Null when the preset names no texture; the bind calls receive it as it is.
    const CDspTexture* lavaTexture = m.lavaTexture.get();

    if (singlePass) {
        DspActivateWithoutFeatures(vsLava);
        // The list is positional: amplitudes, grid, time, waves 0 to 3, then the z and x slopes.
        // The enum numbers the waves from 3 down to 0, so the entries must be named here, not
        // counted up; a swapped pair would still compile.
        MtlWriteWaveModel(vsLava, m, v,
                       {VL_AMPLITUDES, VL_GRID, VL_TIME, VL_WAVE0, VL_WAVE1, VL_WAVE2, VL_WAVE3, VL_SLOPE_Z,
                        VL_SLOPE_X});
        // The matrix goes over as four groups of four floats. The register map orders them 2, 1,
        // 0, 3, so each is addressed by name.
        DspWriteVertexEntry(vsLava, VL_SHADOW_ROW0, &context.shadowMatrix[0]);
        DspWriteVertexEntry(vsLava, VL_SHADOW_ROW1, &context.shadowMatrix[4]);
        DspWriteVertexEntry(vsLava, VL_SHADOW_ROW2, &context.shadowMatrix[8]);
        DspWriteVertexEntry(vsLava, VL_SHADOW_ROW3, &context.shadowMatrix[12]);
        DspWriteVertexEntry(vsLava, VL_NOISE_SCROLL2, v.noiseScroll2);
        DspWriteVertexEntry(vsLava, VL_NOISE_SCROLL1, v.noiseScroll1);
        DspWriteVertexEntry(vsLava, VL_NOISE_SCALE2, v.noiseScale2);
        DspWriteVertexEntry(vsLava, VL_NOISE_SCALE1, v.noiseScale1);
        DspWriteVertexEntry(vsLava, VL_LIGHT_MAP, v.lightMap);
        DspWriteVertexEntry(vsLava, VL_HAZE_COEFFICIENTS, v.hazeCoefficients);
        DspWriteVertexEntry(vsLava, VL_HAZE_EXTINCTION, v.hazeExtinction);
        DspWriteVertexEntry(vsLava, VL_TILING, v.tiling);

        psLava.Activate();
        DspBindTextureEntry(psLava, PL_LAVA_TEXTURE, lavaTexture);
        DspBindTextureEntry(psLava, PL_CUBE, targets.GetEnvironmentCube());
        DspBindTextureEntry(psLava, PL_LIGHT_MAP, targets.GetTerrainLightMap());
        // The noise texture comes from CMtlLavaHandler, and the glow pass binds the same one.
        DspBindTextureEntry(psLava, PL_NOISE, CMtlLavaHandler::GetNoiseTexture());
        DspWritePixelEntry(psLava, PL_PERTURBATION, v.perturbation);
        DspWritePixelEntry(psLava, PL_LIGHT_DIRECTION, v.lightDirection);
        DspWritePixelEntry(psLava, PL_LIGHT_COLOUR, v.lightColour);
        DspWritePixelEntry(psLava, PL_HOT_MINUS_COLD, v.hotMinusCold);
        DspWritePixelEntry(psLava, PL_COLD, v.cold);
        DspWritePixelEntry(psLava, PL_UPPER_AMBIENT, v.upperAmbient);

        rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
        rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
        rs->SetColorSpace(DSP_COLORSPACE_LINEAR);
    } else if (pass == 0) {
        // The lit base uses no noise and no glow colours. Light and ambient go to the vertex set
        // here, whereas the single pass gives them to the pixel set.
        DspActivateWithoutFeatures(vsLavaDC);
        MtlWriteWaveModel(vsLavaDC, m, v,
                       {VLD_AMPLITUDES, VLD_GRID, VLD_TIME, VLD_WAVE0, VLD_WAVE1, VLD_WAVE2, VLD_WAVE3, VLD_SLOPE_Z,
                        VLD_SLOPE_X});
        DspWriteVertexEntry(vsLavaDC, VLD_LIGHT_MAP, v.lightMap);
        DspWriteVertexEntry(vsLavaDC, VLD_LIGHT_DIRECTION, v.lightDirection);
        DspWriteVertexEntry(vsLavaDC, VLD_LIGHT_COLOUR, v.lightColour);
        DspWriteVertexEntry(vsLavaDC, VLD_HAZE_COEFFICIENTS, v.hazeCoefficients);
        DspWriteVertexEntry(vsLavaDC, VLD_HAZE_EXTINCTION, v.hazeExtinction);
        DspWriteVertexEntry(vsLavaDC, VLD_TILING, v.tiling);
        DspWriteVertexEntry(vsLavaDC, VLD_UPPER_AMBIENT, v.upperAmbient);

        psLavaDC.Activate();
        DspBindTextureEntry(psLavaDC, PLD_LAVA_TEXTURE, lavaTexture);
        DspBindTextureEntry(psLavaDC, PLD_CUBE, targets.GetEnvironmentCube());
        DspBindTextureEntry(psLavaDC, PLD_LIGHT_MAP, targets.GetTerrainLightMap());

        // The colour space stays as the frame has it.
        rs->SetBlend(DSP_BLENDOP_OFF, DSP_BLEND_ONE, DSP_BLEND_ZERO);
        rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, true);
    } else {
        DspActivateWithoutFeatures(vsLavaNS);
        // This set's register map has no slope entries, hence kMtlNoEntry in both slope places.
        MtlWriteWaveModel(vsLavaNS, m, v,
                       {VLN_AMPLITUDES, VLN_GRID, VLN_TIME, VLN_WAVE0, VLN_WAVE1, VLN_WAVE2, VLN_WAVE3, kMtlNoEntry,
                        kMtlNoEntry});
        // Only the first noise layer has entries in this set; the second layer's scale and scroll
        // serve the single pass alone.
        DspWriteVertexEntry(vsLavaNS, VLN_NOISE_SCROLL1, v.noiseScroll1);
        DspWriteVertexEntry(vsLavaNS, VLN_NOISE_SCALE1, v.noiseScale1);
        DspWriteVertexEntry(vsLavaNS, VLN_LIGHT_MAP, v.lightMap);
        DspWriteVertexEntry(vsLavaNS, VLN_HAZE_COEFFICIENTS, v.hazeCoefficients);
        DspWriteVertexEntry(vsLavaNS, VLN_HAZE_EXTINCTION, v.hazeExtinction);
        DspWriteVertexEntry(vsLavaNS, VLN_TILING, v.tiling);

        psLavaNS.Activate();
        DspBindTextureEntry(psLavaNS, PLN_LAVA_TEXTURE, lavaTexture);
        DspBindTextureEntry(psLavaNS, PLN_NOISE, CMtlLavaHandler::GetNoiseTexture());
        DspBindTextureEntry(psLavaNS, PLN_LIGHT_MAP, targets.GetTerrainLightMap());
        // A 1.x pixel constant stays within ±1: the glow colours go over at a sixteenth.
        float value[4];
        // A glow of 8 is sent as 0.5. The array is refilled for the second colour, so each write
        // has to come before the next fill.
        MtlSet4(value, v.hotMinusCold[0] / 16.0f, v.hotMinusCold[1] / 16.0f, v.hotMinusCold[2] / 16.0f, 0.0f);
        DspWritePixelEntry(psLavaNS, PLN_HOT_MINUS_COLD, value);
        MtlSet4(value, v.cold[0] / 16.0f, v.cold[1] / 16.0f, v.cold[2] / 16.0f, 0.0f);
        DspWritePixelEntry(psLavaNS, PLN_COLD, value);
        // Sent without a further division, because the constructor has already put hardness over
        // 32 for this form.
        DspWritePixelEntry(psLavaNS, PLN_PERTURBATION, v.perturbation);

        // Source and target both count in full, so the glow is added to what pass 0 left in the
        // frame.
        rs->SetBlend(DSP_BLENDOP_ADD, DSP_BLEND_ONE, DSP_BLEND_ONE);
        rs->SetAlphaTest(DSP_CMP_OFF, 0.0f);
        // The surface lies at the same depth as in pass 0, which a less-or-equal test lets
        // through; a strict less test would reject the glow.
        rs->SetDepthTest(DSP_CMP_LESSEQUAL, false);
    }
    return CMtlWater::kFormat;
}
