/*
 * Small helpers without device state: result codes to text, placement of the picture in the
 * window, and shader input names.
 */
#include "DspGpuTypes.h"

#include <algorithm>

namespace gpu {

// Returns string literals, so the caller frees nothing; unlisted codes give "Unknown".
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

// Centres the picture in the client area, shrinking it with its aspect kept if it does not fit,
// but never enlarging it: 640 × 480 in 800 × 600 starts at 80, 60. If any size is zero, the back
// buffer's own size is returned at the origin, which also avoids dividing by zero.
Rect PresentRect(std::uint32_t backWidth, std::uint32_t backHeight, std::uint32_t clientWidth,
                 std::uint32_t clientHeight) {
    const auto whole = [](std::uint64_t w, std::uint64_t h) {
        return Rect{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    };
    if (backWidth == 0 || backHeight == 0 || clientWidth == 0 || clientHeight == 0)
        return whole(backWidth, backHeight);
    std::uint64_t w = backWidth, h = backHeight;
    const std::uint64_t cw = clientWidth, ch = clientHeight;
    if (w > cw || h > ch) {
        // The side that is shorter for the picture's aspect sets the scale, rounded to the nearest pixel.
        if (w * ch >= h * cw) {
            // Adding half the divisor rounds to nearest: 1920 × 1080 into 1280 × 1024 gives a
            // height of 720. The minimum of 1 keeps very flat pictures visible.
            h = std::max<std::uint64_t>(1, (h * cw * 2 + w) / (w * 2));
            w = cw;
        } else {
            w = std::max<std::uint64_t>(1, (w * ch * 2 + h) / (h * 2));
            h = ch;
        }
    }
    Rect r = whole(w, h);
    // Both sides now fit, so the unsigned differences cannot wrap. An odd leftover pixel goes to
    // the right or bottom.
    const auto left = static_cast<std::int32_t>((cw - w) / 2), top = static_cast<std::int32_t>((ch - h) / 2);
    r.left += left;
    r.right += left;
    r.top += top;
    r.bottom += top;
    return r;
}

// The usage's numeric value indexes the table, so the table must follow the enum's order. Value 5
// with index 1 gives "iTexCoord1"; a value past the end gives "iUnknown" plus the index.
std::string VertexInputName(DeclUsage usage, std::uint8_t usageIndex) {
    static const char* const kNames[] = {"Position", "BlendWeight", "BlendIndices", "Normal",    "PSize",
                                         "TexCoord", "Tangent",     "Binormal",     "TessFactor", "PositionT",
                                         "Color",    "Fog",         "Depth",        "Sample"};
    const auto u = static_cast<std::size_t>(usage);
    return std::string("i") + (u < std::size(kNames) ? kNames[u] : "Unknown") + std::to_string(usageIndex);
}

}  // namespace gpu
