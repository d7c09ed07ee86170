#include "DspGpuTypes.h"

namespace gpu {

const char* ResultName(Result r) {
    switch (r) {
    case kOk: return "D3D_OK";
    case kErrFail: return "E_FAIL";
    case kErrOutOfMemory: return "E_OUTOFMEMORY";
    case kErrInvalidCall: return "D3DERR_INVALIDCALL";
    case kErrNotAvailable: return "D3DERR_NOTAVAILABLE";
    case kErrDeviceLost: return "D3DERR_DEVICELOST";
    case kErrDeviceNotReset: return "D3DERR_DEVICENOTRESET";
    case kErrOutOfVideoMemory: return "D3DERR_OUTOFVIDEOMEMORY";
    case kErrDriverInternal: return "D3DERR_DRIVERINTERNALERROR";
    default: return "Unknown";
    }
}

std::string VertexInputName(DeclUsage usage, std::uint8_t usageIndex) {
    static const char* const kNames[] = {"Position", "BlendWeight", "BlendIndices", "Normal",    "PSize",
                                         "TexCoord", "Tangent",     "Binormal",     "TessFactor", "PositionT",
                                         "Color",    "Fog",         "Depth",        "Sample"};
    const auto u = static_cast<std::size_t>(usage);
    return std::string("i") + (u < std::size(kNames) ? kNames[u] : "Unknown") + std::to_string(usageIndex);
}

}  // namespace gpu
