#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CDrwSceneTargets;
class CDspTexture;

// What a draw knows about the object it draws: skinning, the point lights chosen for it, its light block, the
// colour factors, shadow map and the intensity settings. The render queue fills one per object; the vertex-shader
// activation and the material handlers read it. Copied member by member. GUI thread only.
class CDrwRenderContext {
public:
    // One point light: position x, y, z, 1 / radius², colour r, g, b, and the intensity exponent.
    struct SPointLight {
        std::array<float, 8> values{};
    };
    // Joint indices of the draw's skin, in upload order, selecting 3 × 4 matrices (twelve floats each, three rows
    // of four) of the matrix array.
    struct SSkinning {
        std::vector<std::uint16_t> joints;
        std::vector<float> matrices;
        // The skinned mesh's name, for the warning about joints beyond the upload limit.
        std::string meshName;
    };

    // What a point-light node hands over: colour, one word, radius, intensity and position.
    struct SPointLightParameters {
        float color[3] = {1.0f, 1.0f, 1.0f};
        std::uint32_t word = 0;
        float radius = 1.0f;
        float intensity = 1.0f;
        float position[3] = {0.0f, 0.0f, 0.0f};
    };

    static constexpr std::uint32_t kMaxPointLights = 8;
    // Joints that fit between the first skinning register and the registers above it.
    static constexpr std::uint32_t kMaxUploadedJoints = 25;

    std::uint32_t skinned = 0;
    SSkinning skinning;
    std::array<SPointLight, kMaxPointLights> pointLights{};
    std::uint32_t pointLightCount = 0;
    // Rows: directional light direction, its colour, hemisphere colours A and B.
    float objectBlock[4][3] = {};
    float intensityScale = 1.0f;
    float intensityBase = 1.0f;
    bool linearColor = false;
    float opacity = 1.0f;
    // The lighting environment's values (an SDrwLightingValues of the draw layer, DrwLightingValues.h; not owned).
    const void* lighting = nullptr;
    // Extinction or fog-of-war tint.
    float colorFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // In-scattering colour, stored as words and read as four floats.
    std::uint32_t inScattering[4] = {0, 0, 0, 0};
    // Extinction coefficients (r, g, b, 0) and the distance polynomial k0, k1, k2, 0 of the atmosphere.
    float lightingVectors[2][4] = {};
    // The shadow map (not owned) and its texture matrix: four rows, each dotted with (x, y, z, 1). Until a shadow
    // map is set, element 0 holds the receive flag (1 or 0).
    CDspTexture* shadowTexture = nullptr;
    float shadowMatrix[16] = {};
    float secondFactor = 1.0f;
    // The frame's extra render targets (reflection, environment cube, terrain light map; code/light), null when
    // the scene has none. Not owned; kept by Reset like the lighting pointer.
    const CDrwSceneTargets* sceneTargets = nullptr;

    CDrwRenderContext() { Reset(); }

    // Clears skinning, light block, point lights and shadow texture; colour factor (1, 1, 1, 1), in-scattering
    // and lighting vectors zero; opacity, intensity base and scale and second factor 1. The lighting pointer and
    // the shadow matrix stay.
    void Reset();
    // Fills the next point-light record: position, 1 / radius², colour^2.2 × intensity, the parameter. Nothing when
    // all eight are in use.
    void AddPointLight(const SPointLightParameters& light, float parameter);

    // intensity scale × (linear colour ? intensity base : intensity base^exponent).
    float GetScaledIntensity(float exponent) const;
    // Three rows per joint into vertex registers first, first + 1, … of the render state's constant store, at
    // most kMaxUploadedJoints joints; a joint whose matrix lies outside the array leaves its registers as they are.
    // A skin with more joints is logged (WARN, once per mesh name for the run): the rest would deform wrongly.
    void UploadSkinMatrices(std::uint32_t firstRegister) const;
};
