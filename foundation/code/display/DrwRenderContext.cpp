#include "DrwRenderContext.h"

#include <cmath>

#include "DspRenderState.h"

float CDrwRenderContext::GetScaledIntensity(float exponent) const {
    return intensityScale * (linearColor ? intensityBase : std::pow(intensityBase, exponent));
}

void CDrwRenderContext::UploadSkinMatrices(std::uint32_t firstRegister) const {
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return;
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
