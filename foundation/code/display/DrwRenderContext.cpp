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
        const std::size_t first = static_cast<std::size_t>(joint) * 12;
        if (first + 12 <= skinning.matrices.size()) rs->SetVertexConstants(r, &skinning.matrices[first], 3);
        r += 3;
        ++uploaded;
    }
}
