/*
 * Prepares per-object draw state: Reset puts a context back to neutral values, AddPointLight packs
 * lights into eight-float records, and UploadSkinMatrices copies joint matrices into the render
 * state's vertex constants. To reuse a context for another object, call Reset before adding
 * lights, because AddPointLight only appends.
 */
#include "DrwRenderContext.h"

#include <cmath>
#include <unordered_set>

#include "DbgLogger.h"
#include "DspRenderState.h"

namespace {
// Names of the meshes already reported: once per mesh, not once per frame.
std::unordered_set<std::string>& ReportedMeshes() {
    static std::unordered_set<std::string> names;
    return names;
}
}  // namespace

float CDrwRenderContext::GetScaledIntensity(float exponent) const {
    return intensityScale * (linearColor ? intensityBase : std::pow(intensityBase, exponent));
}

void CDrwRenderContext::UploadSkinMatrices(std::uint32_t firstRegister) const {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return;
    // The name is inserted only when the limit is exceeded, and second is true just the first
    // time, which keeps the warning to one per name.
    if (skinning.joints.size() > kMaxUploadedJoints && ReportedMeshes().insert(skinning.meshName).second) {
        CDbgLogger::GetInstance().LogFormat(
            CDbgLogger::LEVEL_WARN, "DSP",
            "CDrwRenderContext::UploadSkinMatrices: mesh \"%s\" has %zu joints, only the first %u are uploaded",
            skinning.meshName.c_str(), skinning.joints.size(), kMaxUploadedJoints);
    }
    std::uint32_t r = firstRegister;
    std::uint32_t uploaded = 0;
    for (std::uint16_t joint : skinning.joints) {
        if (uploaded == kMaxUploadedJoints) break;
        // Joint 2 starts at float 24, so the array must hold at least 36 floats for it to be
        // uploaded.
        const std::size_t first = static_cast<std::size_t>(joint) * 12;
        if (first + 12 <= skinning.matrices.size()) rs->SetVertexConstants(r, &skinning.matrices[first], 3);
        // Advances even when the matrix was skipped, so later joints keep their places: the third
        // joint in the list starts at firstRegister + 6 either way.
        r += 3;
        ++uploaded;
    }
}

void CDrwRenderContext::Reset() {
    skinned = 0;
    linearColor = false;
    skinning = {};
    for (auto& row : objectBlock)
        for (float& v : row) v = 0.0f;
    pointLights = {};
    pointLightCount = 0;
    shadowTexture = nullptr;
    for (float& v : colorFactor) v = 1.0f;
    for (std::uint32_t& w : inScattering) w = 0;
    for (auto& row : lightingVectors)
        for (float& v : row) v = 0.0f;
    opacity = intensityBase = intensityScale = secondFactor = 1.0f;
}

void CDrwRenderContext::AddPointLight(const SPointLightParameters& light, float parameter) {
    if (pointLightCount >= kMaxPointLights) return;
    std::array<float, 8>& v = pointLights[pointLightCount].values;
    v[0] = light.position[0];
    v[1] = light.position[1];
    v[2] = light.position[2];
    v[3] = 1.0f / (light.radius * light.radius);
    // The power turns a gamma-encoded colour linear before it is scaled: 0.5 at intensity 2 gives
    // about 0.435.
    for (int c = 0; c < 3; ++c) v[4 + c] = std::pow(light.color[c], 2.2f) * light.intensity;
    v[7] = parameter;
    ++pointLightCount;
}
