#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a draw knows about the object it draws: skinning, the point lights chosen for it, its light block and
// the intensity settings. The render queue fills one per object; the vertex-shader activation reads it. Only the
// fields the shader activation and the material passes read live here so far. GUI thread only.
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

    // intensity scale × (linear colour ? intensity base : intensity base^exponent).
    float GetScaledIntensity(float exponent) const;
    // Three rows per joint into vertex registers first, first + 1, … of the render state's constant store, at
    // most kMaxUploadedJoints joints; a joint whose matrix lies outside the array leaves its registers as they are.
    // A skin with more joints is logged (WARN, once per mesh name for the run): the rest would deform wrongly.
    void UploadSkinMatrices(std::uint32_t firstRegister) const;
};
