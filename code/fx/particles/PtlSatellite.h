#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DspGeneratedShader.h"
#include "PtlParticleSystem.h"

class CPtlMesh;

// The parameter block of a satellite; defaults are those of a satellite built from a texture name.
struct SPtlSatelliteParameters {
    float glowAlpha = 0.0f;
    float startColor[3] = {1.0f, 1.0f, 1.0f};
    float startAlpha = 1.0f;
    float endColor[3] = {0.0f, 0.0f, 0.0f};
    float endAlpha = 1.0f;
    float startSize = 0.5f;
    float endSize = 0.6f;
    float randomColor = 0.2f;
    // No effect parameter sets it.
    float phaseVariance = 1.0f;
    std::int32_t blendKind = 5;
    std::int32_t particleCount = 150;
    float speedFactor = 0.3f;
    float rotationSpeed = 3.1415927f;
    float radiusWeight[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float radius = 2.0f;
    // One row per axis x, y, z: phase, frequency, height influence (kept for the files; no draw reads it).
    float oscillators[3][3] = {{0.0f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}};
    float geometry[4] = {0.5f, 0.5f, 0.5f, 0.0f};
    float startEndWeight = 0.0f;
    float hardness = 5.0f;
    std::int32_t playbackMode = 0;
    float randomSize = 0.0f;
    float synchrony = 1.0f;
    float sineSize[4] = {2.0f, 2.0f, 2.0f, 1.0f};
    float randomLuminance = 0.0f;
    float trailLength = 0.0f;
    // (offset u, v, size u, v) of the three texture cells.
    float cells[3][4] = {{0.0f, 0.0f, 0.125f, 0.125f}, {0.0f, 0.0f, 0.125f, 0.125f}, {0.0f, 0.0f, 0.125f, 0.125f}};
};

// A satellite's settings: its texture, the parameter block and one change flag that CPtlSatellite::ApplyChanges
// consumes. Only the count, the three shape offsets and the cell size raise the flag. Setters are named after
// the effect parameters; the effect writes single oscillator components into the block directly.
struct SPtlSatelliteSettings : SPtlTextureSettings {
    enum EOscillator { OSC_PHASE, OSC_FREQUENCY, OSC_HEIGHT };

    void SetGlowAlpha(float v) { parameters.glowAlpha = v; }
    void SetStartColor(const float c[3]) { Copy(parameters.startColor, c, 3); }
    void SetStartAlpha(float v) { parameters.startAlpha = v; }
    void SetEndColor(const float c[3]) { Copy(parameters.endColor, c, 3); }
    void SetEndAlpha(float v) { parameters.endAlpha = v; }
    void SetStartSize(float v) { parameters.startSize = v; }
    void SetEndSize(float v) { parameters.endSize = v; }
    void SetRandomColor(float v) { parameters.randomColor = v; }
    void SetPhaseVariance(float v) { parameters.phaseVariance = v; }
    void SetParticleBlendMode(std::int32_t v) { parameters.blendKind = v; }
    void SetParticles(std::int32_t v) {
        parameters.particleCount = v;
        changed = true;
    }
    void SetSpeedFactor(float v) { parameters.speedFactor = v; }
    void SetRotationSpeed(float v) { parameters.rotationSpeed = v; }
    void SetRadiusWeight(const float v[3]) { SetVector(parameters.radiusWeight, v, 0.0f); }
    void SetRadius(float v) { parameters.radius = v; }
    void SetOscillators(const float rows[3][3]) {
        for (int k = 0; k < 3; ++k) Copy(parameters.oscillators[k], rows[k], 3);
    }
    // Component k of the vector goes to row k.
    void SetOscillatorColumn(EOscillator column, const float v[3]) {
        for (int k = 0; k < 3; ++k) parameters.oscillators[k][column] = v[k];
    }
    void SetPhase(const float v[3]) { SetOscillatorColumn(OSC_PHASE, v); }
    void SetFrequency(const float v[3]) { SetOscillatorColumn(OSC_FREQUENCY, v); }
    void SetHeightInfluence(const float v[3]) { SetOscillatorColumn(OSC_HEIGHT, v); }
    void SetEmitterGeometry(const float v[3]) { SetVector(parameters.geometry, v, 1.0f); }
    void SetStartEndWeight(float v) { parameters.startEndWeight = v; }
    // A value not above 0 (NaN included) stores 5.
    void SetHardnessModifier(float v) { parameters.hardness = v > 0.0f ? v : 5.0f; }
    void SetPlaybackMode(std::int32_t v) { parameters.playbackMode = v; }
    void SetRandomSize(float v) { parameters.randomSize = v; }
    void SetSynchrony(float v) { parameters.synchrony = v; }
    void SetSineSize(const float v[3]) { SetVector(parameters.sineSize, v, 0.0f); }
    void SetRandomLuminance(float v) { parameters.randomLuminance = v; }
    // Takes effect at the next ApplyChanges that finds the flag raised, or through CopySettings.
    void SetTrailLength(float v) { parameters.trailLength = v; }
    // The same cell size for all three shapes.
    void SetCellSize(float u, float v) {
        for (float* cell : parameters.cells) {
            cell[2] = u;
            cell[3] = v;
        }
        changed = true;
    }
    void SetShapeOffset(float u, float v) { SetCellOffset(0, u, v); }
    void SetShape2Offset(float u, float v) { SetCellOffset(1, u, v); }
    void SetShape3Offset(float u, float v) { SetCellOffset(2, u, v); }

    SPtlSatelliteParameters parameters;
    bool changed = false;

private:
    static void Copy(float* out, const float* v, int n) {
        for (int i = 0; i < n; ++i) out[i] = v[i];
    }
    static void SetVector(float out[4], const float v[3], float w) {
        Copy(out, v, 3);
        out[3] = w;
    }
    void SetCellOffset(int k, float u, float v) {
        parameters.cells[k][0] = u;
        parameters.cells[k][1] = v;
        changed = true;
    }
};

// Particles circling their source on closed paths: each runs along a sine curve per axis, spread over the path
// by its phase value, the swarm advancing with time. Colour and size are fixed per particle. Everything per
// particle is computed by the vertex program (CShdVS_Satellite) from the shared mesh's random values.
// Optionally follows its recent path (trail). GUI thread only.
class CPtlSatellite : public CPtlParticleSystem {
public:
    static constexpr std::uint16_t kType = 0xFF02;
    static constexpr const char* kDisplayName = "Ptl Satellite";

    // The defaults, the texture loaded from the name, no trail; the mesh is not owned.
    CPtlSatellite(const std::string& textureName, CPtlMesh* mesh);
    // The source's parameter block and texture name (the texture loaded anew).
    CPtlSatellite(const CPtlSatellite& source, CPtlMesh* mesh);
    ~CPtlSatellite() override;

    // When the change flag is raised: clears it, primitive count 2 × count (a negative count as 0) and, when
    // asked, the trail follows the trail length.
    void ApplyChanges(bool rebuildTrail);
    void UpdateTrail();
    // Copies the parameter block and applies the count; the trail follows only a changed trail length.
    void CopySettings(const SPtlSatelliteSettings& source);

    // The main pass: set-up, vertex set, constants, states. → kVertexFormat.
    std::uint32_t RenderColor(CDspView& view, const CDrwRenderContext& context, const CDspMaterialDynamicData* data,
                              std::uint32_t pass) override;
    std::uint16_t GetMaterialType() const override { return kType; }

    const CPtlTrail* GetTrail() const { return m_Trail.get(); }
    CPtlMesh* GetMesh() const { return m_Mesh; }
    // The shared vertex set (tests read its map); null while no satellite lives.
    static CDspTableVertexShader* GetVertexSet();
    static std::uint32_t GetShaderSetUses();

    SPtlSatelliteSettings settings;

private:
    std::unique_ptr<CPtlTrail> m_Trail;
    CPtlMesh* m_Mesh = nullptr;
};

// Register-map entries of the satellite vertex set.
namespace PtlSatelliteInputs {
enum EVertex : std::uint32_t {
    S_SOFT, S_SCREEN, S_RANDOM_SIZE, S_PROJECTION, S_ROTATION, S_CELLS, S_TRAIL, S_CYCLE, S_GEOMETRY, S_WEIGHT,
    S_SIZE, S_START_COLOR, S_SINE_SIZE, S_OSCILLATORS, S_RANDOM_LUMINANCE, S_COLOR_RANDOM, S_WORLD_VIEW,
    S_END_COLOR, S_RADIUS, S_LIGHT_COUNT
};
}  // namespace PtlSatelliteInputs

namespace PtlSatelliteShaderClasses {
const SDspShaderClass& VS_Satellite();
}  // namespace PtlSatelliteShaderClasses
