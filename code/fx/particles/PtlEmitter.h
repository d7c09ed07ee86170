#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DspGeneratedShader.h"
#include "GeoAABox.h"
#include "PtlParticleSystem.h"

class CPtlMesh;

// The parameter block of an emitter; defaults are those of an emitter built from a texture name.
struct SPtlEmitterParameters {
    float glowAlpha = 0.0f;
    float startColor[3] = {1.0f, 1.0f, 0.0f};
    float startAlpha = 1.0f;
    float endColor[3] = {0.0f, 0.0f, 1.0f};
    float endAlpha = 0.5f;
    float startSize = 0.381f;
    float endSize = 0.715f;
    float randomColor = 0.2f;
    float phaseVariance = 0.9f;
    float phaseStart = 0.0f;
    std::int32_t blendKind = 5;
    std::int32_t particleCount = 250;
    float speedFactor = 0.3f;
    float rotationSpeed = 3.1415927f;
    float gravity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float forceDirection[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float geometry[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float force = 4.8f;
    float forceVariance[3] = {0.27f, 0.27f, 0.27f};
    float randomForceFactor = 0.0f;
    float startEndWeight = 0.0f;
    std::int32_t playbackMode = 0;
    float randomSize = 0.0f;
    float randomLuminance = 0.0f;
    float trailLength = 0.0f;
    std::uint8_t useLighting = 0;
    std::int32_t useRadiance = 0;
    float startRadiance = 1.0f;
    float endRadiance = 1.0f;
    // Degrees.
    float rotationOffset = 0.0f;
    float startEmissive[3] = {0.0f, 0.0f, 0.0f};
    float endEmissive[3] = {0.0f, 0.0f, 0.0f};
    float opticalDensity = 0.0f;
    float hdrExponent = 1.0f;
    float hardness = 5.0f;
    // (offset u, v, size u, v) of the three texture cells.
    float cells[3][4] = {{0.0f, 0.0f, 0.125f, 0.125f}, {0.0f, 0.0f, 0.125f, 0.125f}, {0.0f, 0.0f, 0.125f, 0.125f}};
};

// An emitter's settings: its texture (owned) and name, the parameter block and three change flags that
// CPtlEmitter::ApplyChanges consumes. Setters are named after the effect parameters.
struct SPtlEmitterSettings : SPtlTextureSettings {
    const SPtlEmitterParameters* GetParameters() const { return &parameters; }

    void SetGlowAlpha(float v) { parameters.glowAlpha = v; }
    void SetStartColor(const float c[3]) { Copy3(parameters.startColor, c); }
    void SetStartAlpha(float v) { parameters.startAlpha = v; }
    void SetEndColor(const float c[3]) { Copy3(parameters.endColor, c); }
    void SetEndAlpha(float v) { parameters.endAlpha = v; }
    void SetStartSize(float v) {
        parameters.startSize = v;
        boundsChanged = true;
    }
    void SetEndSize(float v) { parameters.endSize = v; }
    void SetRandomColor(float v) { parameters.randomColor = v; }
    void SetPhaseVariance(float v) { parameters.phaseVariance = v; }
    void SetPhaseStart(float v) { parameters.phaseStart = v; }
    void SetParticleBlendMode(std::int32_t v) { parameters.blendKind = v; }
    void SetParticles(std::int32_t v) {
        parameters.particleCount = v;
        countChanged = true;
    }
    void SetSpeedFactor(float v) { parameters.speedFactor = v; }
    void SetRotationSpeed(float v) { parameters.rotationSpeed = v; }
    void SetForceGravity(const float v[3]) { SetVector(parameters.gravity, v, 0.0f); }
    void SetForceDirection(const float v[3]) { SetVector(parameters.forceDirection, v, 0.0f); }
    void SetEmitterGeometry(const float v[3]) { SetVector(parameters.geometry, v, 1.0f); }
    void SetForce(float v) {
        parameters.force = v;
        boundsChanged = true;
    }
    void SetForceVariance(const float v[3]) {
        Copy3(parameters.forceVariance, v);
        boundsChanged = true;
    }
    void SetRandomForceFactor(float v) {
        parameters.randomForceFactor = v;
        boundsChanged = true;
    }
    void SetStartEndWeight(float v) { parameters.startEndWeight = v; }
    void SetPlaybackMode(std::int32_t v) { parameters.playbackMode = v; }
    void SetRandomSize(float v) { parameters.randomSize = v; }
    void SetRandomLuminance(float v) { parameters.randomLuminance = v; }
    void SetTrailLength(float v) {
        parameters.trailLength = v;
        trailChanged = true;
    }
    void SetUseLighting(bool on) { parameters.useLighting = on ? 1 : 0; }
    void SetUseRadiance(std::int32_t v) { parameters.useRadiance = v; }
    void SetStartRadiance(float v) { parameters.startRadiance = v; }
    void SetEndRadiance(float v) { parameters.endRadiance = v; }
    void SetRotationOffset(float degrees) { parameters.rotationOffset = degrees; }
    void SetEmissiveColor(bool end, const float c[3]) { Copy3(end ? parameters.endEmissive : parameters.startEmissive, c); }
    void SetOpticalDensity(float v) { parameters.opticalDensity = v; }
    void SetHDRExponent(float v) { parameters.hdrExponent = v; }
    // A value not above 0 (NaN included) stores 5.
    void SetHardnessModifier(float v) { parameters.hardness = v > 0.0f ? v : 5.0f; }
    // The same cell size for all three shapes.
    void SetCellSize(float u, float v) {
        for (float* cell : parameters.cells) {
            cell[2] = u;
            cell[3] = v;
        }
    }
    void SetShapeOffset(float u, float v) { SetCellOffset(0, u, v); }
    void SetShape2Offset(float u, float v) { SetCellOffset(1, u, v); }
    void SetShape3Offset(float u, float v) { SetCellOffset(2, u, v); }

    SPtlEmitterParameters parameters;
    bool countChanged = true;
    bool trailChanged = true;
    bool boundsChanged = true;

private:
    static void Copy3(float out[3], const float v[3]) {
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
    }
    void SetVector(float out[4], const float v[3], float w) {
        Copy3(out, v);
        out[3] = w;
        boundsChanged = true;
    }
    void SetCellOffset(int k, float u, float v) {
        parameters.cells[k][0] = u;
        parameters.cells[k][1] = v;
    }
};

// Particles that stream out of a source: the whole life of every particle is computed by the vertex program
// (CShdVS_Emitter, or CShdVS_Emitter_Legacy in legacy mode) from the shared mesh's random values, the settings
// and the time. Optionally follows its recent path (trail). GUI thread only.
class CPtlEmitter : public CPtlParticleSystem {
public:
    static constexpr std::uint16_t kType = 0xFF01;
    static constexpr const char* kDisplayName = "Ptl Emitter";
    static constexpr std::uint32_t kTextureFlags = SPtlTextureSettings::kTextureFlags;

    // Legacy mode, the defaults, the texture loaded from the name; the mesh is not owned.
    CPtlEmitter(const std::string& textureName, CPtlMesh* mesh);
    // The source's parameter block and texture name (the texture loaded anew) and its legacy mode.
    CPtlEmitter(const CPtlEmitter& source, CPtlMesh* mesh);
    ~CPtlEmitter() override;

    // Consumes the change flags in order: count (primitive count 2 × count, a negative count as 0), trail,
    // bounds.
    void ApplyChanges();
    // Copies the parameter block, raises all three flags and applies them.
    void CopySettings(const SPtlEmitterSettings& source);
    bool IsLegacy() const { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }

    // The main pass: set-up, vertex set, constants, states. → kVertexFormat.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    std::uint16_t GetMaterialType() const override { return kType; }

    // The larger black-body spectral radiance of temperature T at 700 nm and 400 nm.
    static float BlackBodyRadiance(float T);

    const CGeoAABox& GetBounds() const { return m_Bounds; }
    const CPtlTrail* GetTrail() const { return m_Trail.get(); }
    CPtlMesh* GetMesh() const { return m_Mesh; }
    // The vertex set of the current mode (tests read its map).
    CDspTableVertexShader& GetVertexSet() const;
    static std::uint32_t GetShaderSetUses();

    SPtlEmitterSettings settings;

private:
    void ComputeBounds();

    std::unique_ptr<CPtlTrail> m_Trail;
    CPtlMesh* m_Mesh = nullptr;
    bool m_Legacy = true;
    CGeoAABox m_Bounds;
};

// Register-map entries of the two emitter vertex sets.
namespace PtlEmitterInputs {
enum EVertex : std::uint32_t {
    V_POINT_LIGHTS, V_DIRECTIONAL, V_SOFT, V_SCREEN, V_RANDOM_SIZE, V_PROJECTION, V_CELLS, V_TRAIL, V_CYCLE,
    V_GEOMETRY, V_WEIGHT, V_START_EMISSIVE, V_SIZE, V_START_COLOR, V_SPREAD, V_RADIANCE, V_PHASE_ROTATION,
    V_COLOR_RANDOM, V_WORLD_VIEW, V_GRAVITY, V_FORCE_DIRECTION, V_EMISSIVE_CHANGE, V_COLOR_CHANGE, V_AMBIENT,
    V_LIGHT_COUNT
};
enum ELegacy : std::uint32_t {
    L_POINT_LIGHTS, L_DIRECTIONAL, L_SOFT, L_SCREEN, L_RANDOM_SIZE, L_PROJECTION, L_CELLS, L_TRAIL, L_CYCLE,
    L_GEOMETRY, L_WEIGHT, L_SIZE, L_START_COLOR, L_SPREAD, L_RADIANCE, L_PHASE_ROTATION, L_COLOR_RANDOM,
    L_WORLD_VIEW, L_GRAVITY, L_FORCE_DIRECTION, L_COLOR_CHANGE, L_AMBIENT, L_LIGHT_COUNT
};
}  // namespace PtlEmitterInputs

namespace PtlEmitterShaderClasses {
const SDspShaderClass& VS_Emitter();
const SDspShaderClass& VS_Emitter_Legacy();
}  // namespace PtlEmitterShaderClasses
