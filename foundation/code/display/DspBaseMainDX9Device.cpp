/*
 * Turns a requested mode into a working device and carries it through resets. CreateDevice looks
 * up the mode, builds the present parameters, creates the device, settles shader level and color
 * space, and then recreates the services and feature limits on top. ToggleFullscreen,
 * ResetWindowed and ResetDevice rebuild the present parameters and go through ResetWith, which
 * releases device resources, resets, and restores them. GetValidDevice uses the same release and
 * restore pair when a lost device returns. The limits set at creation bound each later
 * ValidateDisplayParameters call.
 */
#include <algorithm>

#include "DbgLogger.h"
#include "DspBaseMainDX9.h"
#include "DspContextProvider.h"
#include "DspDevice.h"
#include "DspDisplayServices.h"
#include "DspFatalError.h"
#include "DspFormats.h"
#include "DspMaterialHandler.h"
#include "DspSystem.h"

// Device creation, the capability decisions and the release-and-restore cycle around resets.

namespace {
const char* const kModule = "Create Device";

CDbgLogger& Log() { return CDbgLogger::GetInstance(); }

struct SSrgbCheck {
    std::uint32_t usage;
    gpu::Format format;
};
// Writing is checked for the two uncompressed formats, reading for those and the DXT formats. One
// failure is enough to give up linear color space.
const SSrgbCheck kSrgbChecks[] = {
    {gpu::kUsageQuerySrgbWrite, gpu::Format::A8R8G8B8}, {gpu::kUsageQuerySrgbWrite, gpu::Format::X8R8G8B8},
    {gpu::kUsageQuerySrgbRead, gpu::Format::A8R8G8B8},  {gpu::kUsageQuerySrgbRead, gpu::Format::X8R8G8B8},
    {gpu::kUsageQuerySrgbRead, gpu::Format::DXT1},      {gpu::kUsageQuerySrgbRead, gpu::Format::DXT3},
    {gpu::kUsageQuerySrgbRead, gpu::Format::DXT5},
};
}  // namespace

// A refresh limit of 0 means none, so the highest listed rate is taken.
bool CDspBaseMainDX9::CreateDevice(std::uint32_t format, std::uint32_t width, std::uint32_t height, bool fullscreen) {
    return CreateDevice(format, width, height, 0, fullscreen);
}

// An unknown mode returns false before anything is touched, and the old device keeps running.
// Failures after that point leave the display without a device.
bool CDspBaseMainDX9::CreateDevice(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t refreshLimit, bool fullscreen) {
    const CDspDisplayMode* found = SearchMode(format, width, height, refreshLimit);
    if (!found || !m_System) return false;
    const CDspDisplayMode mode = *found;

    // The old device's surfaces go before the device itself.
    m_DepthStencil.reset();
    m_Device.reset();
    m_CurrentMode = mode;
    m_Fullscreen = fullscreen;
    m_DisplayFormat = format;
    m_DeviceValid = true;
    // A windowed device has no refresh rate of its own. The 0 also acts as no limit when
    // SelectAdapter passes this mode back in.
    if (!fullscreen) m_CurrentMode.refreshRate = 0;
    BuildPresentParameters();

    const gpu::Result created = m_System->CreateDevice(
        m_CurrentAdapter, gpu::kCreateHardwareVertexProcessing | gpu::kCreatePureDevice, m_PresentParameters, m_Device);
    // A success code without a device is handled as a failure too.
    if (gpu::Failed(created) || !m_Device) {
        m_Device.reset();
        DspFatalError(created, "Create D3D Device");
        return false;
    }

    const gpu::AdapterIdentifier& id = m_Adapters[m_CurrentAdapter].identifier;
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Vendor ID = 0x%x", id.vendorId);
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Device ID = 0x%x", id.deviceId);
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Subsystem ID = 0x%x", id.subSysId);
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Device name = %s", id.deviceName.c_str());
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Device description = %s", id.description.c_str());
    // The version packs four 16-bit parts into 64 bits: 0x0006000E000A1234 is logged as
    // 6.14.10.4660.
    const auto high = static_cast<std::uint32_t>(id.driverVersion >> 32);
    const auto low = static_cast<std::uint32_t>(id.driverVersion);
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Driver version = %d.%d.%d.%d",
                    static_cast<int>(high >> 16), static_cast<int>(high & 0xFFFF),
                    static_cast<int>(low >> 16), static_cast<int>(low & 0xFFFF));
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Driver description = %s", id.driver.c_str());

    m_Caps = m_Device->GetDeviceCaps();
    // Direct3D 9 marks the shader type in the upper 16 bits, so a vertex shader version 0xFFFE0300
    // becomes 0x300 and can be compared as a plain number.
    m_VertexShaderVersion = static_cast<std::uint16_t>(m_Caps.vertexShaderVersion & 0xFFFF);
    m_PixelShaderVersion16 = static_cast<std::uint16_t>(m_Caps.pixelShaderVersion & 0xFFFF);
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Vertex shader = 0x%x; Pixel shader = 0x%x.",
                    m_VertexShaderVersion, m_PixelShaderVersion16);
    // Shader version 1.1 is the minimum. The test comes before DecideShaderLevel and so sees what
    // the hardware reports, not a limited version.
    if (m_VertexShaderVersion < 0x101 || m_PixelShaderVersion16 < 0x101) {
        Log().LogFormat(CDbgLogger::LEVEL_ERROR, kModule, "Insufficient shader support.");
        m_Device.reset();
        return false;
    }
    // Must run before the sampler count and the feature limits are chosen, as it can lower both
    // versions. If 0x300 drops to 0x104, the samplers come from maxTextureBlendStages instead of
    // being 16.
    DecideShaderLevel();

    const CDspDisplayServices& services = DspGetDisplayServices();
    const std::uint32_t samplers = m_PixelShaderVersion16 >= 0x200 ? 16u : m_Caps.maxTextureBlendStages;
    // Each service is emptied before it is built on the new device. Destroy also runs on the very
    // first creation, so a service has to accept it before any Create.
    services.renderState->Destroy();
    services.renderState->Create(*m_Device, samplers, m_Caps.maxTextureBlendStages);
    services.shaderManager->Destroy();
    services.shaderManager->Create(*m_Device, 1000, 200);
    services.textureService->Destroy();
    services.textureService->Create(*m_Device, 3000);
    services.bufferManager->Destroy();
    services.bufferManager->CreateInstance(*m_Device);
    // Uses the depth format of m_CurrentMode and the back buffer size from BuildPresentParameters,
    // so both must be settled by now.
    CreateDepthStencilSurface();
    services.postEffects->CreateAccumulationTargets(*m_Device);
    services.dynamicMesh->Destroy();
    services.dynamicMesh->Create(*m_Device, 1048576, 262144);

    m_PixelShaderVersion = m_PixelShaderVersion16;
    // The limits follow the decided version, so a capable card held at 1.4 gets the lower set.
    if (m_PixelShaderVersion16 < 0x200) {
        m_CapabilityMask = 0x593;
        m_DetailCap = 2;
        m_ShadowMapCap = 3;
        m_WaterCap = 0;
    } else {
        m_CapabilityMask = 0x7BF;
        m_DetailCap = 8;
        m_ShadowMapCap = 2;
        m_WaterCap = 2;
    }
    CDspDisplayParameters request = m_DisplayParameters;
    // Switches the low seven feature bits on and two higher ones off, keeping the rest. Starting
    // from 0 this gives 0x7F, of which the mask 0x593 leaves 0x13 and the mask 0x7BF leaves 0x3F.
    request.features = (request.features | 0x7Fu) & ~0xC00u;
    request.textureSizeBias = 0.0f;
    request.detailLimit = 8;
    request.shadowMapQuality = 2;
    request.waterQuality = 2;
    // The result is not needed: asking for more than the device can do is expected here, and the
    // reduced set is what gets stored.
    ValidateDisplayParameters(request);

    if (m_Fullscreen)
        ConfineCursor(0, 0, static_cast<std::int32_t>(m_CurrentMode.width),
                      static_cast<std::int32_t>(m_CurrentMode.height), false);
    services.postEffects->LoadEffects(*m_Device);
    return true;
}

// Runs at most twice. If an sRGB check fails, the limit drops below 2.0, and the second pass then
// leaves at the version test.
void CDspBaseMainDX9::DecideShaderLevel() {
    for (;;) {
        // 0 means no limit. Otherwise both versions are lowered to it and are not raised.
        if (m_ShaderVersionLimit != 0) {
            Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Shader version has been limited to 0x%x.",
                            m_ShaderVersionLimit);
            m_VertexShaderVersion = static_cast<std::uint16_t>(
                std::min<std::uint32_t>(m_VertexShaderVersion, m_ShaderVersionLimit));
            m_PixelShaderVersion16 = static_cast<std::uint16_t>(
                std::min<std::uint32_t>(m_PixelShaderVersion16, m_ShaderVersionLimit));
        }
        m_ColorSpace = DSP_COLORSPACE_RGB;
        // Below pixel shader 2.0 the color space stays RGB, and the sRGB checks are not made.
        if (m_PixelShaderVersion16 < 0x200) break;
        m_ColorSpace = DSP_COLORSPACE_LINEAR;
        bool failed = false;
        for (const SSrgbCheck& check : kSrgbChecks) {
            const bool pass = !gpu::Failed(m_System->CheckDeviceFormat(m_CurrentAdapter, DspFormatToD3D(m_DisplayFormat),
                                                                       check.usage, gpu::ResourceType::Texture,
                                                                       check.format));
            Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule,
                            "Testing sRGB support for display format 0x%x, %s.",
                            static_cast<unsigned>(check.format), pass ? "pass" : "fail");
            if (!pass) {
                failed = true;
                break;
            }
        }
        if (!failed) break;
        // Without sRGB the engine runs at shader level 1.4 in RGB space.
        m_ColorSpace = DSP_COLORSPACE_RGB;
        // Getting here takes a pixel version of at least 0x200, so a limit already set is at least
        // that high and also becomes 0x104. The member keeps the value, so a later CreateDevice
        // starts out limited.
        m_ShaderVersionLimit = m_ShaderVersionLimit == 0 ? 0x104u : std::min(m_ShaderVersionLimit, 0x104u);
    }
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Engine color space is %s.",
                    m_ColorSpace == DSP_COLORSPACE_LINEAR ? "linear" : "RGB");
}

// Starts from a blank structure each time, so nothing from the previous mode survives. It reads
// m_Fullscreen, m_CurrentMode and m_DisplayFormat, which callers must update first.
void CDspBaseMainDX9::BuildPresentParameters() {
    gpu::PresentParameters& pp = m_PresentParameters;
    pp = gpu::PresentParameters{};
    pp.backBufferCount = 1;
    // The back buffer of the X8R8G8B8 display format carries alpha.
    pp.backBufferFormat = DspFormatToD3D(m_DisplayFormat == DSP_FMT_X8R8G8B8 ? DSP_FMT_A8R8G8B8 : m_DisplayFormat);
    pp.multiSampleType = 0;
    pp.multiSampleQuality = 0;
    pp.swapEffect = gpu::SwapEffect::Discard;
    pp.deviceWindow = m_Window;
    pp.windowed = !m_Fullscreen;
    // The display creates its own depth surface, which can be larger than the back buffer.
    pp.enableAutoDepthStencil = false;
    pp.autoDepthStencilFormat = DspFormatToD3D(m_CurrentMode.depthFormat);
    pp.flags = 0;
    // Presenting does not wait for the vertical retrace.
    pp.presentationInterval = gpu::kPresentIntervalImmediate;
    if (m_Fullscreen) {
        pp.backBufferWidth = m_CurrentMode.width;
        pp.backBufferHeight = m_CurrentMode.height;
        pp.fullScreenRefreshRate = m_CurrentMode.refreshRate;
    } else {
        // A fixed back buffer size takes precedence over the window's client area.
        std::uint32_t w = m_FixedBackBufferWidth, h = m_FixedBackBufferHeight;
        if (m_Window && !HasFixedBackBufferSize()) m_Window->GetClientSize(w, h);
        // A minimised window can report a client area of 0 × 0; each side is held at 1 or more.
        pp.backBufferWidth = std::max(1u, w);
        pp.backBufferHeight = std::max(1u, h);
        pp.fullScreenRefreshRate = 0;
    }
    // The escape is the multiplication sign as a single Latin-1 byte, and the space after it ends
    // the hex digits.
    Log().LogFormat(CDbgLogger::LEVEL_INFO, kModule, "Switch to display parameters: %d \xD7 %d @ %d Hz, %s.",
                    static_cast<int>(pp.backBufferWidth), static_cast<int>(pp.backBufferHeight),
                    static_cast<int>(pp.fullScreenRefreshRate), m_Fullscreen ? "fullscreen" : "windowed");
}

void CDspBaseMainDX9::CreateDepthStencilSurface() {
    m_DepthStencil.reset();
    if (!m_Device) return;
    // Shared by the back buffer and every render target up to 1024 × 1024.
    const gpu::Result r = m_Device->CreateDepthStencilSurface(std::max(m_PresentParameters.backBufferWidth, 1024u),
                                                              std::max(m_PresentParameters.backBufferHeight, 1024u),
                                                              DspFormatToD3D(m_CurrentMode.depthFormat), m_DepthStencil);
    if (gpu::Failed(r)) {
        m_DepthStencil.reset();
        DspFatalError(r, "Create global depth stencil surface");
    }
}

// Cuts the request down to the device's limits and stores the outcome even when it differs. True
// means everything was granted: asking for water quality 2 where the limit is 0 stores 0 and
// returns false.
bool CDspBaseMainDX9::ValidateDisplayParameters(const CDspDisplayParameters& requested) {
    CDspDisplayParameters granted;
    granted.features = m_CapabilityMask & requested.features;
    granted.textureSizeBias = requested.textureSizeBias;
    granted.detailLimit = std::min(m_DetailCap, requested.detailLimit);
    granted.shadowMapQuality = std::min(m_ShadowMapCap, requested.shadowMapQuality);
    granted.waterQuality = std::min(m_WaterCap, requested.waterQuality);
    granted.secondOptions = requested.secondOptions;
    granted.softParticles = requested.softParticles;
    m_DisplayParameters = granted;
    return granted == requested;
}

// Lets go of what would block a Reset while keeping the device itself. RestoreDeviceResources is
// the counterpart and must follow once the reset is done.
void CDspBaseMainDX9::ReleaseDeviceResources() {
    const CDspDisplayServices& services = DspGetDisplayServices();
    services.postEffects->ReleaseEffects();
    services.shaderManager->OnLostDevice();
    services.bufferManager->ReleaseDeviceBuffers();
    services.textureService->OnDeviceLost();
    services.postEffects->ReleaseAccumulationTargets();
    m_DepthStencil.reset();
}

// Needs a device that has been reset. The depth surface and textures come back before the views,
// and the buffers before the material handlers.
void CDspBaseMainDX9::RestoreDeviceResources() {
    const CDspDisplayServices& services = DspGetDisplayServices();
    CreateDepthStencilSurface();
    services.postEffects->CreateAccumulationTargets(*m_Device);
    services.textureService->OnDeviceReset();
    services.shaderManager->SetDevice(*m_Device);
    // A view can be created on a texture handle, so views rebind after the texture service has
    // recovered. The table holds the iteration position itself, so BindDevice must not walk
    // m_Views.
    for (std::int32_t i = m_Views.IterateFirst(); i >= 0; i = m_Views.IterateNext()) m_Views.Get(i)->BindDevice();
    services.bufferManager->RestoreDeviceBuffers();
    for (std::int32_t i = m_MaterialHandlers.IterateFirst(); i >= 0; i = m_MaterialHandlers.IterateNext())
        m_MaterialHandlers.Get(i)->OnDeviceRestored();
    services.postEffects->LoadEffects(*m_Device);
}

// Expects a device and freshly built present parameters; the three callers below see to both.
void CDspBaseMainDX9::ResetWith(const char* failureText, bool confineCursor) {
    ReleaseDeviceResources();
    const gpu::Result r = m_Device->Reset(m_PresentParameters);
    if (gpu::Failed(r)) DspFatalError(r, failureText);
    // Going to windowed mode frees the cursor, while fullscreen clips it to the mode's area.
    if (confineCursor) {
        if (m_Fullscreen)
            ConfineCursor(0, 0, static_cast<std::int32_t>(m_CurrentMode.width),
                          static_cast<std::int32_t>(m_CurrentMode.height), false);
        else
            ConfineCursor(0, 0, 0, 0, true);
    }
    RestoreDeviceResources();
}

void CDspBaseMainDX9::ToggleFullscreen() {
    if (!m_Device) return;
    // Flipped before the parameters are built, since they depend on it. m_CurrentMode is kept, so
    // fullscreen uses the size chosen in the last CreateDevice.
    m_Fullscreen = !m_Fullscreen;
    BuildPresentParameters();
    ResetWith("Reset device", true);
}

// Picks up a changed client size. It does nothing in fullscreen, where the back buffer size comes
// from the mode instead of the window.
void CDspBaseMainDX9::ResetWindowed() {
    if (!m_Device || m_Fullscreen) return;
    BuildPresentParameters();
    ResetWith("Reset device", false);
}

// Works in both modes and leaves the cursor clipping as it is.
void CDspBaseMainDX9::ResetDevice() {
    if (!m_Device) return;
    BuildPresentParameters();
    ResetWith("Reset device", false);
}
