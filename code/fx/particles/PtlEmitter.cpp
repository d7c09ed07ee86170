/*
 * Turns an emitter's settings and the current time into the registers that its vertex program
 * reads; no particle is moved on the CPU. Setters store values and raise flags, and ApplyChanges
 * turns raised flags into a primitive count, a trail and a bounding box, while colours, sizes and
 * forces are read afresh by each RenderColor. Both vertex sets are shared and use-counted, so each
 * constructor acquires them once and the destructor releases them once.
 */
#include "PtlEmitter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DrwRenderContext.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "PtlMesh.h"
#include "PtlSharedSet.h"

namespace {

constexpr float kPtlDegreesToRadians = 0.017453292f;
// ln 2 × 0.65570486: the radiance exponent's scale in normal mode.
constexpr float kPtlRadianceScale = 0.4545f;
// 2 / ln 2.
constexpr float kPtlDensityScale = 2.88539f;
constexpr float kPtlLn2 = 0.6931472f;
constexpr std::uint32_t kPtlNoEntry = 0xFFFFFFFFu;

// The two vertex sets, shared by all emitters.
struct SPtlEmitterSets {
    CDspTableVertexShader normal{PtlEmitterShaderClasses::VS_Emitter(), 62};
    CDspTableVertexShader legacy{PtlEmitterShaderClasses::VS_Emitter_Legacy(), 62};
};
TPtlSharedSet<SPtlEmitterSets> g_PtlEmitterSets;

// Entries of the normal set in the legacy set's map (the emissive entries have none there).
std::uint32_t PtlLegacyEntry(std::uint32_t entry) {
    using namespace PtlEmitterInputs;
    // The legacy numbering closes the two emissive gaps: V_SIZE goes from 12 to 11, V_COLOR_CHANGE
    // from 22 to 20. Both enums must keep the same order for this to hold.
    if (entry < V_START_EMISSIVE) return entry;
    if (entry == V_START_EMISSIVE || entry == V_EMISSIVE_CHANGE) return kPtlNoEntry;
    if (entry < V_EMISSIVE_CHANGE) return entry - 1;
    return entry - 2;
}

}  // namespace

// ---- emitter ----

CPtlEmitter::CPtlEmitter(const std::string& textureName, CPtlMesh* mesh) : m_Mesh(mesh), m_Legacy(true) {
    // Only a starting value: the bounds flag begins raised, so ApplyChanges below replaces this
    // box.
    m_Bounds.min = CMatVector3(-0.5f, -0.5f, -0.5f);
    m_Bounds.max = CMatVector3(0.5f, 0.5f, 0.5f);
    settings.SetTexture(textureName);
    dynamicData.primitiveCount = 2 * 250;
    ApplyChanges();
    g_PtlEmitterSets.Acquire();
}

CPtlEmitter::CPtlEmitter(const CPtlEmitter& source, CPtlMesh* mesh) : m_Mesh(mesh), m_Legacy(source.m_Legacy) {
    m_Bounds.min = CMatVector3(-0.5f, -0.5f, -0.5f);
    m_Bounds.max = CMatVector3(0.5f, 0.5f, 0.5f);
    settings.parameters = source.settings.parameters;
    // Loaded by name instead of sharing the pointer, since each settings object deletes its own
    // texture. The source's time and trail history are not taken over.
    settings.SetTexture(source.settings.textureName);
    settings.countChanged = settings.trailChanged = settings.boundsChanged = true;
    ApplyChanges();
    g_PtlEmitterSets.Acquire();
}

// The settings delete the texture.
CPtlEmitter::~CPtlEmitter() {
    m_Trail.reset();
    g_PtlEmitterSets.Release();
}

std::uint32_t CPtlEmitter::GetShaderSetUses() { return g_PtlEmitterSets.GetUses(); }

// Needs a live shared set, which RenderColor checks first. The choice is made per call, so
// SetLegacy takes effect at the next draw.
CDspTableVertexShader& CPtlEmitter::GetVertexSet() const {
    return m_Legacy ? g_PtlEmitterSets.Get()->legacy : g_PtlEmitterSets.Get()->normal;
}

// RenderColor does not call this, so a new count, trail length or bounds-related value has no
// effect until the owner does.
void CPtlEmitter::ApplyChanges() {
    const SPtlEmitterParameters& p = settings.parameters;
    if (settings.countChanged) {
        settings.countChanged = false;
        SetDrawnParticles(p.particleCount);
    }
    if (settings.trailChanged) {
        settings.trailChanged = false;
        ApplyTrailLength(m_Trail, p.trailLength);
    }
    if (settings.boundsChanged) {
        settings.boundsChanged = false;
        ComputeBounds();
    }
}

void CPtlEmitter::CopySettings(const SPtlEmitterSettings& source) {
    settings.parameters = source.parameters;
    // The block was replaced without its setters, so the flags are raised by hand. The texture
    // stays as it was.
    settings.countChanged = settings.trailChanged = settings.boundsChanged = true;
    ApplyChanges();
}

// Collects 150 points: for each of six axis directions the geometry offset alone, then 24 sums of
// force, variance and gravity. With the defaults the variance reaches 4.8 × 0.27 = 1.296, and the
// margin of 0.6 × 0.381 = 0.2286 widens the box to about ±1.525.
void CPtlEmitter::ComputeBounds() {
    const SPtlEmitterParameters& p = settings.parameters;
    CGeoAABox box;
    box.min = CMatVector3(-0.0001f, -0.0001f, -0.0001f);
    box.max = CMatVector3(0.0001f, 0.0001f, 0.0001f);
    // Force strengthens gravity only above 1: 0.5 leaves it unscaled, 4.8 multiplies it.
    // RenderColor applies the same rule, and the two must agree.
    const float gravityScale = p.force > 1.0f ? p.force : 1.0f;
    const CMatVector3 G(p.gravity[0] * gravityScale, p.gravity[1] * gravityScale, p.gravity[2] * gravityScale);
    const CMatVector3 D(p.force * p.forceDirection[0], p.force * p.forceDirection[1], p.force * p.forceDirection[2]);
    const CMatVector3 V(p.force * p.forceVariance[0], p.force * p.forceVariance[1], p.force * p.forceVariance[2]);
    const float us[2] = {1.0f, 1.0f - p.randomForceFactor};
    const CMatVector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const CMatVector3& d : axes) {
        const CMatVector3 g(d.x * p.geometry[0], d.y * p.geometry[1], d.z * p.geometry[2]);
        box.AddPoint(g);
        for (const CMatVector3& e : axes) {
            const CMatVector3 v(e.x * V.x, e.y * V.y, e.z * V.z);
            for (const float u : us) {
                const CMatVector3 base = D * u + v + g;
                box.AddPoint(base + G);
                box.AddPoint(base + G * 0.1f);
            }
        }
    }
    const float grow = 0.6f * p.startSize;
    box.min = box.min - CMatVector3(grow, grow, grow);
    box.max = box.max + CMatVector3(grow, grow, grow);
    m_Bounds = box;
}

// Planck's law at both ends of the visible range. At 3000 the 700 nm term is the larger, at 8000
// the 400 nm one; a T of 0 or below gives 0.
float CPtlEmitter::BlackBodyRadiance(float T) {
    constexpr double c1 = 3.72198e-16, c2 = 0.0143563;
    double best = 0.0;
    for (const double lambda : {700e-9, 400e-9}) {
        const double r = c1 / (std::pow(lambda, 5.0) * (std::exp(c2 / (lambda * T)) - 1.0));
        best = std::max(best, r);
    }
    return static_cast<float>(best);
}

std::uint32_t CPtlEmitter::RenderColor(CDspView& view, const CDrwRenderContext& context,
                                       const CDspMaterialDynamicData*, std::uint32_t) {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs || !g_PtlEmitterSets.Get()) return 0;
    const SPtlEmitterParameters& p = settings.parameters;
    SetupRender(p.blendKind, p.glowAlpha, settings.texture, view, context, false);
    CDspTableVertexShader& vs = GetVertexSet();
    vs.Activate(context, 8);

    using namespace PtlEmitterInputs;
    // Callers use the normal set's numbering throughout. In legacy mode the entry is shifted and
    // emissive writes are dropped, so the code below needs no branches for them. The count is in
    // registers of four floats.
    const auto write = [&](std::uint32_t entry, const float* value, std::uint32_t count = 1) {
        const std::uint32_t e = m_Legacy ? PtlLegacyEntry(entry) : entry;
        if (e != kPtlNoEntry) DspWriteVertexEntry(vs, e, value, count);
    };
    const float t = time;

    float worldView[3][4];
    GetWorldViewRows(view, worldView);
    write(V_WORLD_VIEW, &worldView[0][0], 3);
    const CMatMatrix44 projection = view.GetCamera().GetProjectionMatrix();
    write(V_PROJECTION, &projection.m[0][0], 4);

    float v[4];
    const auto set = [&v](float a, float b, float c, float d) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
        v[3] = d;
    };
    set(p.startColor[0], p.startColor[1], p.startColor[2], p.startAlpha);
    write(V_START_COLOR, v);
    set(p.endColor[0] - p.startColor[0], p.endColor[1] - p.startColor[1], p.endColor[2] - p.startColor[2],
        p.endAlpha - p.startAlpha);
    // Sent as differences because the program computes start + t' × change: alpha 1 to 0.5 sends
    // -0.5 and gives 0.75 halfway.
    write(V_COLOR_CHANGE, v);
    set(p.startEmissive[0], p.startEmissive[1], p.startEmissive[2], 0.0f);
    write(V_START_EMISSIVE, v);
    set(p.endEmissive[0] - p.startEmissive[0], p.endEmissive[1] - p.startEmissive[1],
        p.endEmissive[2] - p.startEmissive[2], 0.0f);
    write(V_EMISSIVE_CHANGE, v);
    write(V_GEOMETRY, p.geometry);
    // The program adds the cycle to phase × variance and keeps the fraction as the age: phase 0.5,
    // variance 0.9 and cycle 0.75 make 1.2, so age 0.2.
    const float cycle = EvaluatePlayback(p.playbackMode, t * p.speedFactor);
    set(cycle, 1.0f - cycle, cycle, cycle);
    write(V_CYCLE, v);
    set(p.randomColor, p.randomLuminance, p.phaseStart, 1.0f - p.phaseStart);
    // The last two terms map age to travel: a phase start of 0.25 puts age 0.5 at 0.25 + 0.5 ×
    // 0.75 = 0.625.
    write(V_COLOR_RANDOM, v);
    set(p.phaseVariance, p.useLighting ? 1.0f : 0.0f, p.rotationOffset * kPtlDegreesToRadians, t * p.rotationSpeed);
    // The offset is in degrees but the speed in radians, so only the offset is converted. Rotation
    // runs on plain time, unaffected by the speed factor.
    write(V_PHASE_ROTATION, v);
    set(p.startSize, p.endSize - p.startSize, 0.0f, 0.0f);
    write(V_SIZE, v);
    set(p.force * p.forceVariance[0], p.force * p.forceVariance[1], p.force * p.forceVariance[2],
        p.randomForceFactor);
    write(V_SPREAD, v);
    set(p.startEndWeight * 0.5f + 0.5f, std::fabs(p.startEndWeight), 0.0f, 0.0f);
    // Picks the ageing curve: weight 0 is linear, 1 gives age^8, which lingers at the start
    // values, and -1 gives age^(1/8), which rushes to the end ones. Age 0.5 becomes 0.5, 0.004 or
    // 0.917.
    write(V_WEIGHT, v);
    set(p.force * p.forceDirection[0], p.force * p.forceDirection[1], p.force * p.forceDirection[2],
        p.force * p.forceDirection[3]);
    write(V_FORCE_DIRECTION, v);
    const float g = p.force > 1.0f ? p.force : 1.0f;
    set(p.gravity[0] * g, p.gravity[1] * g, p.gravity[2] * g, p.gravity[3] * g);
    write(V_GRAVITY, v);
    set(p.randomSize, 1.0f - p.randomSize, 0.0f, 0.0f);
    write(V_RANDOM_SIZE, v);

    // Radiance: exponents of the factor 2^(r_s + t' (r_e − r_s)).
    float rs0 = 0.0f, re0 = 0.0f, density = 0.0f;
    // Here a disabled radiance leaves both exponents 0, a factor of 1.
    if (!m_Legacy) {
        if (p.useRadiance) {
            const float I = context.GetScaledIntensity(p.hdrExponent);
            rs0 = kPtlRadianceScale * p.startRadiance * I;
            re0 = kPtlRadianceScale * p.endRadiance * I;
        }
        // The scale turns the program's exp2 into exp(-2 × density / size²): density 0.5 at size 1
        // multiplies alpha by about 0.63 before the end-of-life fade. Density 0 skips this step.
        density = p.opticalDensity * kPtlDensityScale;
    } else if (p.startRadiance > 0.0f && p.endRadiance > 0.0f && p.useRadiance) {
        const float I1 = context.GetScaledIntensity(1.0f);
        // In legacy mode the radiance settings are temperatures. Dividing the logarithm by 8 makes
        // the factor the eighth root of the scaled radiance.
        rs0 = std::log2(BlackBodyRadiance(p.startRadiance) * I1) / 8.0f;
        re0 = std::log2(BlackBodyRadiance(p.endRadiance) * I1) / 8.0f;
    } else {
        // Equal exponents give a constant factor, 2^0.693 or about 1.62, not 1 as in normal mode.
        rs0 = re0 = kPtlLn2;
    }
    set(rs0, re0 - rs0, density, 0.0f);
    write(V_RADIANCE, v);

    // Only the level 2 variants map registers for these two entries.
    if (DspHandlerShaderLevel() >= 2) {
        GetSoftTerms(context, p.hardness, v);
        write(V_SOFT, v);
        float screen[4][4];
        GetScreenMapping(view, screen);
        write(V_SCREEN, &screen[0][0], 4);
    }
    // The node's frame: the trail is added before the object-to-view transform.
    float trail[kTrailSamples][4];
    // The program adds a trail sample to every particle, so the block is written at each draw
    // whatever the trail length. Travel 0.5 lands at 47 × 0.5 = 23.5, midway between samples 23
    // and 24.
    GetTrailRegisters(m_Trail.get(), view.GetCamera().GetWorldMatrix(), true, trail);
    write(V_TRAIL, &trail[0][0], kTrailSamples);
    write(V_CELLS, &p.cells[0][0], 3);

    ApplyDrawStates(*rs);
    return kVertexFormat;
}
