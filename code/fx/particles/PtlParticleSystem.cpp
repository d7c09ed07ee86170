/*
 * Holds what the particle kinds share when they draw. SetupRender turns the context's colour
 * factor and fog, the blend kind and the texture format into a blend mode, one of sixteen pixel
 * sets and its constants; ApplyDrawStates sets the closing states. Other helpers compute constants
 * for the trail, the soft fade and the screen mapping. CPtlTrail is a ring of past positions that
 * GetTrailRegisters reads and then extends, so SetTime must have run for the frame before it. A
 * global count of live systems decides when the device shaders are released.
 */
#include "PtlParticleSystem.h"

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>

#include "DrwRenderContext.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspMaterialHandlerKit.h"
#include "DspRenderState.h"
#include "DspTexture.h"
#include "DspView.h"
#include "MatMatrix43.h"
#include "MatMatrix44.h"
#include "MatVector4.h"
#include "PtlSceneDepth.h"

namespace {

std::uint32_t g_PtlLiveSystems = 0;

// The blend kind is the row index: kind 5 gives blend mode 780 with family B.
constexpr CPtlParticleSystem::SBlendKind kPtlBlendKinds[8] = {
    // Kind 0 has no pixel family of its own; it draws with the A family and blending off.
    {770, CPtlParticleSystem::FAMILY_A}, {771, CPtlParticleSystem::FAMILY_A}, {773, CPtlParticleSystem::FAMILY_A},
    {774, CPtlParticleSystem::FAMILY_A}, {776, CPtlParticleSystem::FAMILY_P}, {780, CPtlParticleSystem::FAMILY_B},
    {782, CPtlParticleSystem::FAMILY_M}, {783, CPtlParticleSystem::FAMILY_A},
};

constexpr std::uint32_t kPtlPixelSetCount = 16;
constexpr std::uint32_t kPtlAlphaOnlyFormat = 14;

// The sixteen sets live for the whole program; only their device shaders come and go.
CDspTablePixelShader& PtlPixelSet(std::uint32_t index) {
    static const std::array<std::unique_ptr<CDspTablePixelShader>, kPtlPixelSetCount> sets = [] {
        std::array<std::unique_ptr<CDspTablePixelShader>, kPtlPixelSetCount> list;
        for (std::uint32_t i = 0; i < kPtlPixelSetCount; ++i)
            list[i] = std::make_unique<CDspTablePixelShader>(PtlParticleShaderClasses::PixelClass(i), 0);
        return list;
    }();
    // The index is not checked here; GetPixelSet does that for its callers.
    return *sets[index];
}

// The result keeps the sign of x: -0.25 over 1 stays -0.25, so the cyclic playback modes can go
// below 0 for negative x.
float PtlFmod(float x, float y) { return std::fmod(x, y); }

float PtlRatio(float numerator, float denominator) {
    const float r = numerator / denominator;
    // A zero denominator gives infinity or NaN, and both become 0, so neither reaches a shader
    // constant.
    return std::isfinite(r) ? r : 0.0f;
}

// (1 − s)^0.5454 · c^0.4545: the fog colour as an sRGB write would show it.
float PtlEncodeFogChannel(float c, float s) {
    // The clamps matter because a negative base under a fractional power gives NaN. A scale of 1
    // removes the fog whatever its colour; scale 0 with colour 1 gives 1.
    return std::pow(std::max(1.0f - s, 0.0f), 0.5454f) * std::pow(std::max(c, 0.0f), 0.4545f);
}

}  // namespace

SPtlSceneDepth PtlGetSceneDepth(const CDrwRenderContext& context) {
    SPtlSceneDepth depth;
    if (!context.sceneTargets) return depth;
    depth.texture = context.sceneTargets->GetDepthMap();
    // The texture and the view are looked up separately, so without a view the scale and offset
    // keep their defaults even when there is a texture.
    if (CDspView* view = context.sceneTargets->GetDepthView()) {
        depth.scale = view->GetShadowMapData().values[0];
        depth.offset = view->GetShadowMapData().values[1];
    }
    return depth;
}

const CPtlParticleSystem::SBlendKind& CPtlParticleSystem::GetBlendKind(std::int32_t kind) {
    return kPtlBlendKinds[kind >= 0 && kind < 8 ? kind : 1];
}

CPtlParticleSystem::CPtlParticleSystem() : CDspMaterial(kRenderKey) { ++g_PtlLiveSystems; }

CPtlParticleSystem::~CPtlParticleSystem() {
    // The set objects themselves stay, so a later system can use them again. If nothing has asked
    // for the sets before, this loop builds them first.
    if (--g_PtlLiveSystems == 0)
        for (std::uint32_t i = 0; i < kPtlPixelSetCount; ++i) PtlPixelSet(i).ReleaseShaders();
}

std::uint32_t CPtlParticleSystem::GetLiveCount() { return g_PtlLiveSystems; }

float CPtlParticleSystem::EvaluatePlayback(std::int32_t mode, float x) {
    constexpr float kPi = 3.14159265f;
    switch (mode) {
    case 0: return PtlFmod(x, 1.0f);
    case 1: return 1.0f - PtlFmod(x, 1.0f);
    case 2: {
        const float y = PtlFmod(x, 2.0f);
        // A triangle wave of period 2: x = 1.5 gives 0.5 on the way down.
        return y <= 1.0f ? y : 2.0f - y;
    }
    // Starts at 0.5, reaches 1 at x = 0.5 and 0 at x = 1.5.
    case 3: return std::sin(kPi * x) * 0.5f + 0.5f;
    case 4: {
        const float s = std::sin(kPi * x);
        // The fourth power makes a narrow pulse of period 1: 0 at whole x, 1 halfway between.
        return s * s * s * s;
    }
    case 5: {
        const float y = PtlFmod(x, 1.0f);
        // At y = 0.25 this is 0.0625 + 0.5 = 0.5625, at y = 0.75 it is 0.5625 - 0.5 = 0.0625.
        return y * y + 0.5f * std::sin(2.0f * kPi * y);
    }
    case 6: {
        const float y = PtlFmod(x, 2.0f);
        // Slow start, steep end: 0 at y = 0, about 0.03 at y = 1, towards 30/31 near 2. The
        // divisor cannot reach 0, because y stays below 2 and 15y therefore below 30.
        return 15.0f * y / (31.0f * (31.0f - 15.0f * y));
    }
    case 7: {
        const float y = PtlFmod(x, 2.0f);
        // The opposite shape, steep first and then flat: 1/31 at y = 0, about 0.97 at y = 1,
        // towards 1 near 2.
        return 15.0f * y / (15.0f * y + 1.0f) + 1.0f / 31.0f;
    }
    case 8: {
        const float y = PtlFmod(x, 2.0f);
        // The curve of mode 6 with a gentler bend: about 0.066 at y = 1, towards 12/13 near 2; 13
        // - 6y stays above 1.
        return 6.0f * y / (13.0f * (13.0f - 6.0f * y));
    }
    case 9: {
        const float y = PtlFmod(x, 2.0f);
        // The curve of mode 7 with a gentler bend: 1/13 at y = 0, towards 1 near 2.
        return 6.0f * y / (6.0f * y + 1.0f) + 1.0f / 13.0f;
    }
    default: return x;
    }
}

bool CPtlParticleSystem::SoftParticlesOn() {
    const CDspBaseMain* display = DspGetDisplay();
    return display && display->GetDisplayParameters().softParticles;
}

CDspTablePixelShader* CPtlParticleSystem::GetPixelSet(std::uint32_t index) {
    return index < kPtlPixelSetCount ? &PtlPixelSet(index) : nullptr;
}

std::uint32_t CPtlParticleSystem::ChoosePixelSet(std::int32_t blendKind, const CDspTexture* texture, bool soft) {
    // A missing texture counts as one with colour. Kind 6 (family M, 3) with an alpha-only texture
    // and soft particles gives 3 + 0 + 8 = 11.
    const bool color = !texture || texture->GetInfo().format != kPtlAlphaOnlyFormat;
    return GetBlendKind(blendKind).family + (color ? 4u : 0u) + (soft ? 8u : 0u);
}

void CPtlParticleSystem::SetupRender(std::int32_t blendKind, float glowAlpha, const CDspTexture* texture,
                                     CDspView& view, const CDrwRenderContext& context, bool keepHard) {
    CDspRenderState* rs = DspGetRenderState();
    const CDspBaseMain* display = DspGetDisplay();
    if (!rs || !display) return;
    // 1. Fog scale S, fog offset O (the view's plane term in w) and the alpha value A.
    CMatVector4 S(context.colorFactor[0], context.colorFactor[1], context.colorFactor[2], context.colorFactor[3]);
    float fog[4];
    DspContextInScattering(context, fog);
    // Ends up in the offset's w, which the pixel body adds to the alpha; it stays 0 for a view
    // without glow.
    float plane = 0.0f;
    if (view.IsGlowEnabled()) {
        const CDspGlowParameters& g = view.GetGlowParameters();
        plane = (fog[0] * g.w0 + fog[1] * g.w1 + fog[2] * g.w2) * g.scale + g.offset;
    }
    CMatVector4 O(fog[0], fog[1], fog[2], plane);
    float A = context.secondFactor;
    // 2. Under sRGB writes the offset must arrive encoded.
    if (display->GetColorSpace() == DSP_COLORSPACE_LINEAR) {
        O.x = PtlEncodeFogChannel(O.x, S.x);
        O.y = PtlEncodeFogChannel(O.y, S.y);
        O.z = PtlEncodeFogChannel(O.z, S.z);
        // The alpha value is encoded by a square root, 0.25 becoming 0.5; the clamp keeps a
        // negative value from turning into NaN.
        A = std::sqrt(std::max(A, 0.0f));
    }
    // 3. Blending.
    rs->SetBlendMode(GetBlendKind(blendKind).blendMode, context.opacity, glowAlpha, A, S, O);
    // 4. Pixel set, stages and constants.
    const bool soft = !keepHard && SoftParticlesOn();
    // The dereference holds because the highest index is 3 + 4 + 8 = 15.
    CDspTablePixelShader& ps = *GetPixelSet(ChoosePixelSet(blendKind, texture, soft));
    ps.Activate();
    DspBindTextureEntry(ps, PtlPixelInputs::P_TEXTURE, texture);
    // Only the soft sets have a depth entry in their parameter table, so it must not be bound for
    // a hard set.
    if (soft) DspBindTextureEntry(ps, PtlPixelInputs::P_DEPTH, PtlGetSceneDepth(context).texture);
    const float scale[4] = {S.x, S.y, S.z, S.w};
    const float offset[4] = {O.x, O.y, O.z, O.w};
    DspWritePixelEntry(ps, PtlPixelInputs::P_SCALE, scale);
    DspWritePixelEntry(ps, PtlPixelInputs::P_OFFSET, offset);
}

void CPtlParticleSystem::ApplyDrawStates(CDspRenderState& rs) {
    rs.SetAlphaTest(DSP_CMP_OFF, 0.0f);
    // Particles are hidden by nearer geometry in the depth buffer, but write no depth and so do
    // not cut each other off.
    rs.SetDepthTest(DSP_CMP_LESSEQUAL, false);
    rs.SetCullMode(DSP_CULL_NONE);
    rs.SetColorSpace(DSP_COLORSPACE_RGB);
}

// 300 particles give 600 triangles, -5 gives 0.
void CPtlParticleSystem::SetDrawnParticles(std::int32_t count) { dynamicData.primitiveCount = 2 * std::max(count, 0); }

void CPtlParticleSystem::ApplyTrailLength(std::unique_ptr<CPtlTrail>& trail, float length) {
    if (length >= kMinTrailLength) {
        // An existing trail is kept, so a changed length does not throw its samples away.
        if (!trail) trail = std::make_unique<CPtlTrail>(kTrailSamples, length * 0.001f);
        // Also needed for a new trail, whose constructor does not apply the minimum spacing.
        // Length 20 gives 0.02 s between samples and a span of 48 × 0.02 = 0.96 s; length 0.05
        // would give 0.00005 s and is raised to 0.0001 s.
        trail->SetSpacing(length * 0.001f);
    } else {
        trail.reset();
    }
}

void CPtlParticleSystem::GetTrailRegisters(CPtlTrail* trail, const CMatMatrix43& world, bool intoNodeFrame,
                                           float out[kTrailSamples][4]) const {
    // Without a trail w stays 0 too, whereas registers filled from a trail carry w = 1.
    for (std::uint32_t i = 0; i < kTrailSamples; ++i) out[i][0] = out[i][1] = out[i][2] = out[i][3] = 0.0f;
    if (!trail) return;
    // Without the reset AddSample would ignore the new times until they caught up with the old
    // last time. The old positions stay in the ring and are still read below.
    if (time < previousTime) trail->Reset();
    float samples[kTrailSamples][4];
    trail->GetPositions(&samples[0][0], kTrailSamples);
    const CMatVector3 row0 = world.GetRow(0);
    // The squared length of one row stands for all three, which assumes a uniform scale. At scale
    // 2 an offset of 4 along the first axis gives 8 / 4 = 2 in the node's frame; a scale of 0
    // gives 0.
    const float scale2 = row0.Dot(row0);
    for (std::uint32_t i = 0; i < kTrailSamples; ++i) {
        const CMatVector3 d(samples[i][0] - world.t.x, samples[i][1] - world.t.y, samples[i][2] - world.t.z);
        for (int k = 0; k < 3; ++k) out[i][k] = intoNodeFrame ? PtlRatio(d.Dot(world.GetRow(k)), scale2) : d[k];
        out[i][3] = 1.0f;
    }
    // Added after the read, so the registers hold the path up to earlier calls and not this
    // frame's position.
    trail->AddSample(world.t, CMatMatrix33(), time);
}

void CPtlParticleSystem::GetWorldViewRows(const CDspView& view, float out[3][4]) {
    const CMatMatrix43 wv = view.GetCamera().GetWorldViewMatrix();
    for (int i = 0; i < 3; ++i) {
        // The matrix keeps its axes as rows and the translation apart, so component i of each axis
        // and of the translation is gathered into output row i. A translation of (5, 6, 7) ends up
        // as the fourth entries of the three rows.
        out[i][0] = wv.m[0][i];
        out[i][1] = wv.m[1][i];
        out[i][2] = wv.m[2][i];
        out[i][3] = wv.t[i];
    }
}

void CPtlParticleSystem::GetSoftTerms(const CDrwRenderContext& context, float hardness, float out[4]) {
    const SPtlSceneDepth depth = PtlGetSceneDepth(context);
    out[0] = depth.scale;
    out[1] = depth.offset;
    out[2] = 0.0f;
    // The pixel body multiplies this by a depth gap in depth-map units, so dividing by the scale
    // makes the fade independent of it: hardness 0.5 at scale 0.01 gives 50.
    out[3] = PtlRatio(hardness, depth.scale);
}

void CPtlParticleSystem::GetScreenMapping(const CDspView& view, float out[4][4]) {
    const CDspViewport& viewport = view.GetViewport();
    // Maps clip x and y from -1..1 to 0..1 with y flipped, plus half a pixel. The last row is
    // multiplied by w, so the shift survives the pixel body's division by w. At width 800, x = -1
    // and w = 1 give -0.5 + 0.500625 = 0.000625, the centre of the first pixel.
    const float mapping[4][4] = {{0.5f, 0.0f, 0.0f, 0.0f},
                                 {0.0f, -0.5f, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 0.0f},
                                 {PtlRatio(0.5f, static_cast<float>(viewport.width)) + 0.5f,
                                  PtlRatio(0.5f, static_cast<float>(viewport.height)) + 0.5f, 0.0f, 1.0f}};
    std::copy(&mapping[0][0], &mapping[0][0] + 16, &out[0][0]);
}

// ---- texture ----

SPtlTextureSettings::~SPtlTextureSettings() { delete texture; }

void SPtlTextureSettings::SetTexture(const std::string& name) {
    delete texture;
    // Cleared before the load, so that if loading throws the destructor does not delete the old
    // texture a second time.
    texture = nullptr;
    textureName = name;
    texture = new CDspStdTexture(name, 0.0f, kTextureFlags);
    texture->UseOwnSampling(0x603, 0x501);
}

// ---- trail ----

CPtlTrail::CPtlTrail(std::uint32_t count, float spacing)
    : m_Count(count), m_Positions(count), m_Orientations(count), m_Spacing(spacing),
      m_Span(spacing * static_cast<float>(count)) {}

void CPtlTrail::SetSpacing(float s) {
    // With a spacing of 0 the loop in AddSample would not move the last time forward.
    m_Spacing = s < kMinSpacing ? kMinSpacing : s;
    // The span has to follow the spacing, because AddSample uses it to tell a stale trail.
    m_Span = m_Spacing * static_cast<float>(m_Count);
}

void CPtlTrail::AddSample(const CMatVector3& position, const CMatMatrix33& orientation, float t) {
    if (m_Count == 0) return;
    // With a span of 0.96 and a last time of 1.0, t = 2.5 refills the ring. A new or reset trail
    // has last time 0, so a first sample later than the span replaces its old contents as well.
    if (m_LastTime + m_Span < t) {
        std::fill(m_Positions.begin(), m_Positions.end(), position);
        std::fill(m_Orientations.begin(), m_Orientations.end(), orientation);
        m_Head = 0;
        m_LastTime = t;
        return;
    }
    // The last time usually lies a little ahead of the newest sample, so frames shorter than the
    // spacing stop here and add nothing.
    if (t < m_LastTime) return;
    for (std::uint32_t i = 0; i < m_Count; ++i) {
        m_Head = (m_Head + 1) % m_Count;
        m_Positions[m_Head] = position;
        m_Orientations[m_Head] = orientation;
        // With spacing 0.02 and last time 1.00, t = 1.03 steps to 1.02 and then 1.04, storing two
        // samples; the next one waits until t reaches 1.04.
        m_LastTime += m_Spacing;
        if (t < m_LastTime) break;
    }
}

// Visits n ring slots from the newest backwards and passes the output position and slot to write.
// An n above the count goes round again: count 3, head 1 and n = 4 visit 1, 0, 2, 1 and return 0.
// An empty ring writes nothing.
template <typename Write>
std::uint32_t CPtlTrail::Walk(std::uint32_t n, Write write) const {
    std::uint32_t index = m_Head;
    for (std::uint32_t i = 0; i < n && m_Count > 0; ++i) {
        write(i, index);
        index = index == 0 ? m_Count - 1 : index - 1;
    }
    return index;
}

// The buffer must hold 4 × n floats.
std::uint32_t CPtlTrail::GetPositions(float* out, std::uint32_t n) const {
    return Walk(n, [&](std::uint32_t i, std::uint32_t k) {
        const CMatVector3& p = m_Positions[k];
        float* o = out + 4 * i;
        o[0] = p.x;
        o[1] = p.y;
        o[2] = p.z;
        o[3] = 1.0f;
    });
}

// Packed without w, so 3 × n floats are enough.
std::uint32_t CPtlTrail::GetPositions3(float* out, std::uint32_t n) const {
    return Walk(n, [&](std::uint32_t i, std::uint32_t k) {
        const CMatVector3& p = m_Positions[k];
        out[3 * i] = p.x;
        out[3 * i + 1] = p.y;
        out[3 * i + 2] = p.z;
    });
}

std::uint32_t CPtlTrail::GetOrientations(float* out, std::uint32_t n) const {
    return Walk(n, [&](std::uint32_t i, std::uint32_t k) {
        // Stored row by row: row 1, column 0 of sample 2 lands at 18 + 3 + 0 = 21, and the buffer
        // needs 9 × n floats.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) out[9 * i + 3 * r + c] = m_Orientations[k].m[r][c];
    });
}
