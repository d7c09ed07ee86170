#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "MatMatrix33.h"
#include "MatVector3.h"

class CDrwRenderContext;
class CDspRenderState;
class CDspStdTexture;
class CDspTexture;
class CDspView;
class CPtlTrail;
struct CMatMatrix43;

// The texture part of a particle system's settings: the texture (owned) and the name it was loaded from.
struct SPtlTextureSettings {
    static constexpr std::uint32_t kTextureFlags = 0x40000000;

    SPtlTextureSettings() = default;
    ~SPtlTextureSettings();
    SPtlTextureSettings(const SPtlTextureSettings&) = delete;
    SPtlTextureSettings& operator=(const SPtlTextureSettings&) = delete;

    // Deletes the old texture and loads the named one (flags 0x40000000, own linear filtering, wrap).
    void SetTexture(const std::string& name);

    CDspStdTexture* texture = nullptr;
    std::string textureName;
};

// Base of the particle kinds: a material whose particles the vertex shader computes from the shared particle
// mesh, the system's time and per-draw constants. Keeps the time, the per-draw block (its primitive count is
// twice the particle count) and the render set-up both kinds share: blending by blend kind, the sixteen
// particle pixel sets and the fog constants. GUI thread only.
class CPtlParticleSystem : public CDspMaterial {
public:
    static constexpr std::uint32_t kRenderKey = 0x1500;
    // What the particle passes read: the 56-byte particle vertex.
    static constexpr std::uint32_t kVertexFormat = 0x6A801;
    static constexpr std::uint32_t kTrailSamples = 48;
    // Trail lengths below this delete the trail.
    static constexpr float kMinTrailLength = 0.000001f;

    class CDspMyMaterialDynamicData : public CDspMaterialDynamicData {
    public:
        CDspMyMaterialDynamicData() : CDspMaterialDynamicData(8, 0) {}
    };

    // Pixel families by blend kind and the engine blend mode that goes with each kind.
    enum EFamily : std::uint32_t { FAMILY_A, FAMILY_B, FAMILY_P, FAMILY_M };
    struct SBlendKind {
        std::uint32_t blendMode;
        EFamily family;
    };
    // The row of a blend kind; kinds outside 0 to 7 come from tracks or files and draw as kind 1 ("add").
    static const SBlendKind& GetBlendKind(std::int32_t kind);

    CPtlParticleSystem();
    // The last live system releases the device shaders of the sixteen pixel sets.
    ~CPtlParticleSystem() override;

    // previous time := time; time := t.
    void SetTime(float t) {
        previousTime = time;
        time = t;
    }

    // The cycle position of playback mode `mode` at x (time × speed factor); unknown modes give x.
    static float EvaluatePlayback(std::int32_t mode, float x);

    // The set-up both kinds run first: fog scale S and offset O from the context (sRGB-encoded under linear
    // colour), the blending of the blend kind, the pixel set for kind, texture format and soft-particle switch
    // (plain with keepHard), its texture stages and its two constants.
    void SetupRender(std::int32_t blendKind, float glowAlpha, const CDspTexture* texture, CDspView& view,
                     const CDrwRenderContext& context, bool keepHard);
    // The states both kinds end with: alpha test off, LESSEQUAL without depth writes, no culling, sRGB writes
    // off.
    static void ApplyDrawStates(CDspRenderState& rs);

    // The per-draw primitive count of `count` particles; a track can drive the count below 0, and the mesh draw
    // must never see a negative primitive count.
    void SetDrawnParticles(std::int32_t count);
    // A trail of kTrailSamples samples spaced length × 0.001 for lengths from kMinTrailLength on, else none.
    static void ApplyTrailLength(std::unique_ptr<CPtlTrail>& trail, float length);
    // The trail's registers for this frame, zeros without a trail: after a reset when the time went back, the
    // newest samples relative to the node's world translation (`intoNodeFrame`: also through its rotation and
    // scale); then this frame's sample is added.
    void GetTrailRegisters(CPtlTrail* trail, const CMatMatrix43& world, bool intoNodeFrame,
                           float out[kTrailSamples][4]) const;
    // Rows of the object-to-view transform: row i dotted with (position, 1) gives view coordinate i.
    static void GetWorldViewRows(const CDspView& view, float out[3][4]);
    // Soft-particle terms (scene-depth scale s, offset b, 0, hardness / s) and the mapping of clip positions to
    // screen texture positions.
    static void GetSoftTerms(const CDrwRenderContext& context, float hardness, float out[4]);
    static void GetScreenMapping(const CDspView& view, float out[4][4]);

    // The pixel set SetupRender chooses (null only for an index past the sixteen).
    static CDspTablePixelShader* GetPixelSet(std::uint32_t index);
    // Index into the sixteen: family, + 4 with a texture that carries colour, + 8 for the soft sets.
    static std::uint32_t ChoosePixelSet(std::int32_t blendKind, const CDspTexture* texture, bool soft);
    // Whether the display's soft-particle switch is on.
    static bool SoftParticlesOn();
    static std::uint32_t GetLiveCount();

    CDspMyMaterialDynamicData dynamicData;
    float time = 0.0f;
    float previousTime = 0.0f;
};

// Register-map entries of the particle pixel sets (the soft sets add the depth stage).
namespace PtlPixelInputs {
enum EPixel : std::uint32_t { P_SCALE, P_OFFSET, P_TEXTURE, P_DEPTH };
}

// The sixteen pixel classes in their order: PA, PB, PP, PM, the C sets, then the same eight soft.
namespace PtlParticleShaderClasses {
const SDspShaderClass& PixelClass(std::uint32_t index);
const char* PixelClassName(std::uint32_t index);
}  // namespace PtlParticleShaderClasses

// The recent path of a moving particle system: `count` samples (position and orientation) taken at fixed time
// steps of `spacing` seconds, newest at `head`.
class CPtlTrail {
public:
    static constexpr float kMinSpacing = 0.0001f;

    // Every position zero, every orientation the identity; the spacing as given.
    CPtlTrail(std::uint32_t count, float spacing);

    // At least kMinSpacing.
    void SetSpacing(float s);
    void Reset() { m_LastTime = 0.0f; }
    // A stale trail (lastTime + span < t) is filled with the sample; an older t changes nothing; otherwise one
    // sample per spacing step up to t, all with this position.
    void AddSample(const CMatVector3& position, const CMatMatrix33& orientation, float t);
    // n samples newest first: (x, y, z, 1), (x, y, z) or nine floats each. → the index after the last one read.
    std::uint32_t GetPositions(float* out, std::uint32_t n) const;
    std::uint32_t GetPositions3(float* out, std::uint32_t n) const;
    std::uint32_t GetOrientations(float* out, std::uint32_t n) const;

    std::uint32_t GetCount() const { return m_Count; }
    float GetSpacing() const { return m_Spacing; }
    float GetLastTime() const { return m_LastTime; }
    float GetSpan() const { return m_Span; }
    std::uint32_t GetHead() const { return m_Head; }

private:
    template <typename Write>
    std::uint32_t Walk(std::uint32_t n, Write write) const;

    std::uint32_t m_Count;
    std::vector<CMatVector3> m_Positions;
    std::vector<CMatMatrix33> m_Orientations;
    float m_Spacing;
    float m_LastTime = 0.0f;
    float m_Span;
    std::uint32_t m_Head = 0;
};
