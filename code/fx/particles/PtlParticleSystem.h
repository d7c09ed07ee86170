#pragma once

#include <cstdint>
#include <vector>

#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "MatMatrix33.h"
#include "MatVector3.h"

class CDrwRenderContext;
class CDspRenderState;
class CDspTexture;
class CDspView;

// Base of the particle kinds: a material whose particles the vertex shader computes from the shared particle
// mesh, the system's time and per-draw constants. Keeps the time, the per-draw block (its primitive count is
// twice the particle count) and the render set-up both kinds share: blending by blend kind, the sixteen
// particle pixel sets and the fog constants. GUI thread only.
class CPtlParticleSystem : public CDspMaterial {
public:
    static constexpr std::uint32_t kRenderKey = 0x1500;
    // What the particle passes read: the 56-byte particle vertex.
    static constexpr std::uint32_t kVertexFormat = 0x6A801;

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
