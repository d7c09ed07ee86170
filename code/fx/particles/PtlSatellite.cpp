/*
 * Draws a swarm of orbiting particles by packing one parameter block into vertex-program
 * constants; the program works out every particle's place, size and colour itself. RenderColor
 * reads the block afresh on each call, so most settings show at the next draw without further
 * steps. The particle count and the trail are different: they are kept outside the block and must
 * be pushed by a constructor, ApplyChanges, UpdateTrail or CopySettings. All satellites share one
 * vertex set, counted through the shared set's Acquire and Release.
 */
#include "PtlSatellite.h"

#include <cmath>

#include "DrwRenderContext.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MatMatrix44.h"
#include "PtlSharedSet.h"

namespace {

constexpr float kPtlTwoPi = 6.2831855f;

struct SPtlSatelliteSet {
    CDspTableVertexShader vertex{PtlSatelliteShaderClasses::VS_Satellite(), 0};
};
// Each constructor acquires once and the destructor releases once. A constructor added without its
// Acquire would let the set be deleted while other satellites still draw with it.
TPtlSharedSet<SPtlSatelliteSet> g_PtlSatelliteSet;

}  // namespace

CPtlSatellite::CPtlSatellite(const std::string& textureName, CPtlMesh* mesh) : m_Mesh(mesh) {
    settings.SetTexture(textureName);
    g_PtlSatelliteSet.Acquire();
    // The next lines apply the count and the trail directly, so nothing is left pending for
    // ApplyChanges.
    settings.changed = false;
    SetDrawnParticles(settings.parameters.particleCount);
    UpdateTrail();
}

CPtlSatellite::CPtlSatellite(const CPtlSatellite& source, CPtlMesh* mesh) : m_Mesh(mesh) {
    settings.parameters = source.settings.parameters;
    settings.SetTexture(source.settings.textureName);
    settings.changed = false;
    SetDrawnParticles(settings.parameters.particleCount);
    UpdateTrail();
    g_PtlSatelliteSet.Acquire();
}

// The settings delete the texture.
CPtlSatellite::~CPtlSatellite() {
    m_Trail.reset();
    g_PtlSatelliteSet.Release();
}

CDspTableVertexShader* CPtlSatellite::GetVertexSet() {
    return g_PtlSatelliteSet.Get() ? &g_PtlSatelliteSet.Get()->vertex : nullptr;
}

std::uint32_t CPtlSatellite::GetShaderSetUses() { return g_PtlSatelliteSet.GetUses(); }

// The flag is cleared even when the trail is not rebuilt, so a later call with rebuildTrail set
// does nothing until a setter raises it again.
void CPtlSatellite::ApplyChanges(bool rebuildTrail) {
    if (!settings.changed) return;
    settings.changed = false;
    SetDrawnParticles(settings.parameters.particleCount);
    if (rebuildTrail) UpdateTrail();
}

void CPtlSatellite::UpdateTrail() { ApplyTrailLength(m_Trail, settings.parameters.trailLength); }

// Takes over the parameter block only; this satellite keeps its own texture.
void CPtlSatellite::CopySettings(const SPtlSatelliteSettings& source) {
    // Must be read before the block is overwritten, or the comparison below would never see a
    // difference.
    const float oldLength = settings.parameters.trailLength;
    settings.parameters = source.parameters;
    settings.changed = false;
    SetDrawnParticles(settings.parameters.particleCount);
    if (settings.parameters.trailLength != oldLength) UpdateTrail();
}

std::uint32_t CPtlSatellite::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                         const CDspMaterialDynamicData*, std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    CDspTableVertexShader* vs = GetVertexSet();
    if (!rs || !vs) return 0;
    const SPtlSatelliteParameters& p = settings.parameters;
    SetupRender(p.blendKind, p.glowAlpha, settings.texture, view, context, false);
    vs->Activate(context, 8);

    using namespace PtlSatelliteInputs;
    // The count is in registers of four floats, so three matrix rows are a count of 3.
    const auto write = [vs](std::uint32_t entry, const float* value, std::uint32_t count = 1) {
        DspWriteVertexEntry(*vs, entry, value, count);
    };
    // Scratch register reused by the writes below: each set needs its write before the next set
    // overwrites it.
    float v[4];
    const auto set = [&v](float a, float b, float c, float d) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
        v[3] = d;
    };
    const float t = time;

    float worldView[3][4];
    GetWorldViewRows(view, worldView);
    write(S_WORLD_VIEW, &worldView[0][0], 3);
    const CMatMatrix44 projection = view.GetCamera().GetProjectionMatrix();
    write(S_PROJECTION, &projection.m[0][0], 4);

    set(p.startColor[0], p.startColor[1], p.startColor[2], p.startAlpha);
    write(S_START_COLOR, v);
    set(p.endColor[0], p.endColor[1], p.endColor[2], p.endAlpha);
    write(S_END_COLOR, v);
    write(S_GEOMETRY, p.geometry);
    // Turns the block's row per axis into one register of phases and one of frequencies. The
    // program takes sin(frequency * (phi + phase)), so only the frequency carries the 2 pi and a
    // phase is a fraction of the cycle. At phi 0 the defaults give x = sin(0) = 0, y = sin(pi / 2)
    // = 1 and z = sin(pi) = 0. The sines close on themselves only for whole frequencies.
    const float oscillators[2][4] = {
        {p.oscillators[0][0], p.oscillators[1][0], p.oscillators[2][0], 0.0f},
        {kPtlTwoPi * p.oscillators[0][1], kPtlTwoPi * p.oscillators[1][1], kPtlTwoPi * p.oscillators[2][1], 0.0f}};
    write(S_OSCILLATORS, &oscillators[0][0], 2);
    // Added to each particle's own phase and wrapped: phase 0.75 with variance 1 and cycle 0.5
    // gives path position 0.25.
    const float cycle = EvaluatePlayback(p.playbackMode, t * p.speedFactor);
    set(cycle, 1.0f - cycle, cycle, cycle);
    write(S_CYCLE, v);
    set(p.randomColor, p.phaseVariance, 0.0f, 0.0f);
    write(S_COLOR_RANDOM, v);
    set(p.randomLuminance, 0.0f, 0.0f, 0.0f);
    write(S_RANDOM_LUMINANCE, v);
    set(p.startSize, p.endSize, 1.0f - p.synchrony, p.synchrony);
    // The last two weights mix selector and phase into the start-to-end position: synchrony 0.25,
    // phase 0.8 and selector 0.4 give 0.2 + 0.3 = 0.5.
    write(S_SIZE, v);
    // The square: a negative speed turns the sprites the same way as a positive one.
    const float theta = p.rotationSpeed * p.rotationSpeed * t;
    const float c = std::cos(theta), s = std::sin(theta);
    const float rotation[2][4] = {{c, s, 0.0f, 0.0f}, {-s, c, 0.0f, 0.0f}};
    write(S_ROTATION, &rotation[0][0], 2);
    // Scales the amplitudes by 1 + size * (y sine - 1) / 2: 0 leaves them constant, 2 makes them
    // equal to the y sine.
    write(S_SINE_SIZE, p.sineSize);
    set(p.startEndWeight * 0.5f + 0.5f, std::fabs(p.startEndWeight), 0.0f, 0.0f);
    // Bends the start-to-end position u. Weight 0 keeps u, 1 gives u^4 and -1 gives |u|^0.125, so
    // u = 0.5 becomes 0.5, 0.0625 or about 0.92.
    write(S_WEIGHT, v);
    // Below level 2 the register map has no place for these two entries and the program does not
    // read them.
    if (DspHandlerShaderLevel() >= 2) {
        GetSoftTerms(context, p.hardness, v);
        write(S_SOFT, v);
        float screen[4][4];
        GetScreenMapping(view, screen);
        write(S_SCREEN, &screen[0][0], 4);
    }
    set(p.radius * p.radiusWeight[0], p.radius * p.radiusWeight[1], p.radius * p.radiusWeight[2],
        p.radius * p.radiusWeight[3]);
    write(S_RADIUS, v);
    set(p.randomSize, 1.0f - p.randomSize, 0.0f, 0.0f);
    // Size factor is randomSize * selector + 1 - randomSize: with 0.5, selector 0 halves a sprite
    // and selector 1 leaves it full size.
    write(S_RANDOM_SIZE, v);
    // Relative to the node's place only: the path is added before the object-to-view transform turns it.
    float trail[kTrailSamples][4];
    GetTrailRegisters(m_Trail.get(), view.GetCamera().GetWorldMatrix(), false, trail);
    write(S_TRAIL, &trail[0][0], kTrailSamples);
    write(S_CELLS, &p.cells[0][0], 3);

    ApplyDrawStates(*rs);
    return kVertexFormat;
}
