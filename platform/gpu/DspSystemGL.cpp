/*
 * Answers adapter questions from an OpenGL context and creates the device that draws through it.
 * The constructor makes the context current and gathers the identifier and mode list once; the
 * adapter and mode queries then only read those copies. Format checks combine the format table
 * with rules for each usage, and depend on the display format being X8R8G8B8. The capabilities
 * reported to callers and those handed to a new device come from the same function, so they agree.
 */
#include "DspSystemGL.h"

#include <GL/glcorearb.h>

#include <algorithm>

#include "DspContextProvider.h"
#include "DspDeviceGL.h"
#include "DspGlFormats.h"

namespace gpu {

namespace {
// glGetString returns null on an error, which becomes an empty string here because a std::string
// must not be built from null.
std::string GlString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}
}  // namespace

CDspSystemGL::CDspSystemGL(IDspContextProvider& context, std::vector<ModeSize> extraModes) : m_Context(context) {
    // The GL queries below need a current context; without one the identifier strings stay
    // unfilled and the mode list stays empty.
    if (!m_Context.MakeCurrent()) return;
    m_Valid = true;
    m_Identifier.description = GlString(GL_RENDERER);
    m_Identifier.deviceName = "OpenGL";
    m_Identifier.driver = GlString(GL_VENDOR) + " " + GlString(GL_VERSION);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Major goes into bits 48 and up, minor into bits 32 and up, so 4.5 gives 0x0004000500000000
    // and versions compare in order.
    m_Identifier.driverVersion = (static_cast<std::uint64_t>(major) << 48) | (static_cast<std::uint64_t>(minor) << 32);

    std::vector<ModeSize> sizes;
    std::uint32_t w = 0, h = 0;
    m_Context.GetScreenSize(w, h);
    sizes.push_back({w, h});
    sizes.insert(sizes.end(), extraModes.begin(), extraModes.end());
    m_Context.GetClientSize(w, h);
    sizes.push_back({w, h});
    // Sizes with a zero side are dropped and a repeat keeps its first position: screen 1920x1080,
    // extra 1280x720 and client 1280x720 give two modes, screen first.
    for (const ModeSize& size : sizes) {
        if (size.width == 0 || size.height == 0) continue;
        const DisplayMode mode{size.width, size.height, 60, Format::X8R8G8B8};
        if (std::find(m_Modes.begin(), m_Modes.end(), mode) == m_Modes.end()) m_Modes.push_back(mode);
    }
}

Result CDspSystemGL::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t, AdapterIdentifier& out) const {
    if (adapter >= GetAdapterCount()) return kErrInvalidCall;
    out = m_Identifier;
    return kOk;
}

std::uint32_t CDspSystemGL::GetAdapterModeCount(std::uint32_t adapter, Format format) const {
    if (adapter >= GetAdapterCount() || format != Format::X8R8G8B8) return 0;
    return static_cast<std::uint32_t>(m_Modes.size());
}

Result CDspSystemGL::EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                                      DisplayMode& out) const {
    // The count is 0 for a bad adapter or another format, so this one comparison also rejects
    // those.
    if (mode >= GetAdapterModeCount(adapter, format)) return kErrInvalidCall;
    out = m_Modes[mode];
    return kOk;
}

Result CDspSystemGL::CheckDeviceFormat(std::uint32_t adapter, Format adapterFormat, std::uint32_t usage,
                                       ResourceType type, Format checkFormat) const {
    if (adapter >= GetAdapterCount() || adapterFormat != Format::X8R8G8B8) return kErrNotAvailable;
    const FormatInfo* info = FindFormatInfo(checkFormat);
    if (!info) return kErrNotAvailable;
    // Depth-stencil usage is settled here alone; the render target and sRGB flags are not looked
    // at.
    if (usage & kUsageDepthStencil) {
        // 24-bit depth with stencil is the one depth-stencil storage; D16 for small targets.
        const bool ok = checkFormat == Format::D24X8 || checkFormat == Format::D24S8 || checkFormat == Format::D16;
        return ok && type == ResourceType::Surface ? kOk : kErrNotAvailable;
    }
    if (info->depth) return kErrNotAvailable;
    if ((usage & kUsageRenderTarget) && !info->renderTarget) return kErrNotAvailable;
    if ((usage & (kUsageQuerySrgbRead | kUsageQuerySrgbWrite)) && !info->srgb) return kErrNotAvailable;
    // sRGB writing needs a renderable format even when the caller leaves out the render target
    // flag.
    if ((usage & kUsageQuerySrgbWrite) && !info->renderTarget) return kErrNotAvailable;
    if ((usage & kUsageAutoGenMipMap) && (info->compressed || info->expansion != CpuExpansion::None))
        return kErrNotAvailable;
    return kOk;
}

Result CDspSystemGL::CheckDepthStencilMatch(std::uint32_t adapter, Format adapterFormat, Format,
                                            Format depthStencilFormat) const {
    return CheckDeviceFormat(adapter, adapterFormat, kUsageDepthStencil, ResourceType::Surface, depthStencilFormat);
}

Caps CDspSystemGL::DeviceCaps() {
    Caps caps;
    caps.vertexShaderVersion = 0xFFFE0300u;
    caps.pixelShaderVersion = 0xFFFF0300u;
    caps.maxTextureBlendStages = 8;
    caps.maxSimultaneousTextures = 8;
    caps.maxTextureWidth = caps.maxTextureHeight = 8192;
    caps.maxAnisotropy = 16;
    caps.numSimultaneousRTs = kMaxRenderTargets;
    return caps;
}

Result CDspSystemGL::GetDeviceCaps(std::uint32_t adapter, Caps& out) const {
    if (adapter >= GetAdapterCount()) return kErrInvalidCall;
    out = DeviceCaps();
    return kOk;
}

Result CDspSystemGL::CreateDevice(std::uint32_t adapter, std::uint32_t, const PresentParameters& params,
                                  std::unique_ptr<IDspDevice>& out) {
    out.reset();
    if (adapter >= GetAdapterCount()) return kErrInvalidCall;
    auto device = std::make_unique<CDspDeviceGL>(m_Context, DeviceCaps());
    // The device stays local until Create succeeds; on failure it is destroyed and out remains
    // null.
    const Result r = device->Create(params);
    if (Failed(r)) return r;
    out = std::move(device);
    return kOk;
}

}  // namespace gpu
