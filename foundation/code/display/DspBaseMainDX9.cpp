/*
 * Runs the display around a device: lists adapters and their modes, hands out views and vertex
 * declarations, drives cursor and gamma, and brackets each frame. The constructor fills the
 * adapter list from the device system, and the mode search that CreateDevice depends on reads that
 * list. A frame opens with GetValidDevice, which also brings back a lost device, and closes with
 * EndFrame, which presents. The display can exist without a device, so the cursor, gamma and frame
 * methods test m_Device first. Teardown goes from effects, handlers and views through the services
 * to the device and last the system.
 */
#include "DspBaseMainDX9.h"

#include <algorithm>
#include <cmath>

#include "DspContextProvider.h"
#include "DspDevice.h"
#include "DspDisplayServices.h"
#include "DspFatalError.h"
#include "DspFormats.h"
#include "DspMaterialHandler.h"
#include "DspSystem.h"
#include "DspSystemGL.h"
#include "DspViewDX9.h"

// Construction, adapters and modes, cursor, gamma, declarations, the frame and clears. Device creation and
// resets: DspBaseMainDX9Device.cpp.

namespace {

// The display constructed last. A display clears it on the way out only while it still points at
// that display.
CDspBaseMainDX9* g_MainInstance = nullptr;

// A function-local static is built on first use, so the list can be set from other static
// initialisers without depending on their order.
std::vector<std::pair<std::uint32_t, std::uint32_t>>& ConfiguredModeSizes() {
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    return sizes;
}

// The configured sizes are copied in here, so a later SetDspConfiguredModeSizes affects only
// systems created after it.
std::unique_ptr<gpu::IDspSystem> DefaultSystem(gpu::IDspContextProvider* window) {
    if (!window) return nullptr;
    std::vector<gpu::CDspSystemGL::ModeSize> extra;
    for (const auto& [w, h] : ConfiguredModeSizes()) extra.push_back({w, h});
    auto system = std::make_unique<gpu::CDspSystemGL>(*window, std::move(extra));
    if (!system->IsValid()) return nullptr;
    return system;
}

// An empty factory is a valid state and selects DefaultSystem.
DspSystemFactory& Factory() {
    static DspSystemFactory factory;
    return factory;
}

// Depth codes in the order a display mode tries them.
const std::uint32_t kDepthOrder[] = {DSP_FMT_D32, DSP_FMT_D24X8, DSP_FMT_D24S8, DSP_FMT_D24X4S4, DSP_FMT_D16};

}  // namespace

// Hands back the factory that was installed, so a caller can put it back afterwards. Passing an
// empty function returns to the default system.
DspSystemFactory SetDspSystemFactory(DspSystemFactory factory) {
    DspSystemFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

std::unique_ptr<gpu::IDspSystem> DspCreateSystem(gpu::IDspContextProvider* window) {
    return Factory() ? Factory()(window) : DefaultSystem(window);
}

// Replaces the whole list rather than adding to it.
void SetDspConfiguredModeSizes(std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes) {
    ConfiguredModeSizes() = std::move(sizes);
}

CDspBaseMainDX9* CDspBaseMainDX9::GetInstance() {
    return g_MainInstance;
}

// Takes ownership of the system and reads each adapter's identity and modes once. No device is
// made here; m_Device stays null until CreateDevice succeeds.
CDspBaseMainDX9::CDspBaseMainDX9(gpu::IDspContextProvider* window, std::uint32_t creationArgument,
                                 std::unique_ptr<gpu::IDspSystem> system)
    : m_Window(window), m_CreationArgument(creationArgument), m_System(std::move(system)) {
    // The comparison matters when two displays overlap: if A is constructed, then B, and A goes
    // first, the pointer already names B and must stay.
    m_Instance.Hold([display = this] {
        if (g_MainInstance == display) g_MainInstance = nullptr;
    });
    g_MainInstance = this;
    BaseNoteRegistration("CDspBaseMainDX9::CDspBaseMainDX9");
    if (!m_System) return;  // no device system: no adapters, no device
    for (std::uint32_t ordinal = 0; ordinal < m_System->GetAdapterCount(); ++ordinal) {
        CDspAdapterDX9 adapter;
        adapter.ordinal = ordinal;
        m_System->GetAdapterIdentifier(ordinal, 0, adapter.identifier);
        adapter.info.vendorId = adapter.identifier.vendorId;
        adapter.info.deviceId = adapter.identifier.deviceId;
        adapter.info.subSysId = adapter.identifier.subSysId;
        adapter.info.deviceName = adapter.identifier.deviceName;
        adapter.info.description = adapter.identifier.description;
        adapter.info.driver = adapter.identifier.driver;
        adapter.info.driverVersion = adapter.identifier.driverVersion;
        // Needs adapter.ordinal to be set already, because the system is queried by it.
        EnumerateModes(adapter);
        m_Adapters.push_back(std::move(adapter));
    }
}

CDspBaseMainDX9::~CDspBaseMainDX9() {
    const CDspDisplayServices& services = DspGetDisplayServices();
    // The mesh, texture, shader, buffer and render state services are created by CreateDevice, so
    // their Destroy calls depend on a device being there.
    const bool servicesCreated = m_Device != nullptr;
    services.postEffects->ReleaseEffects();
    services.postEffects->ReleaseAccumulationTargets();
    m_DepthStencil.reset();
    if (servicesCreated) services.dynamicMesh->Destroy();
    // Each handler and view unregisters itself; one that does not is taken out so the loop ends.
    while (m_MaterialHandlers.GetCount() > 0) {
        const std::int32_t index = m_MaterialHandlers.IterateFirst();
        CDspMaterialHandler* handler = m_MaterialHandlers.Get(index);
        if (handler) handler->Destroy();
        // Destroy may already have freed the handler, so its pointer is only compared here and not
        // followed. If the slot still holds the same value, the entry is taken out by hand;
        // otherwise the count would not fall and the loop would not end.
        if (m_MaterialHandlers.Get(index) == handler) m_MaterialHandlers.Remove(index);
    }
    while (m_Views.GetCount() > 0) {
        const std::int32_t index = m_Views.IterateFirst();
        IDspRegisteredView* view = m_Views.Get(index);
        if (view) view->Release();
        if (m_Views.Get(index) == view) m_Views.Remove(index);
    }
    if (servicesCreated) {
        // These services were created on the device, so they let go of their objects while it
        // still exists.
        services.textureService->Destroy();
        services.shaderManager->Destroy();
        services.bufferManager->Destroy();
        services.renderState->Destroy();
    }
    m_Adapters.clear();
    // The device goes before the system that created it.
    m_Device.reset();
    m_System.reset();
    // Given up last, so GetInstance can still answer while handlers and views release themselves
    // above.
    m_Instance.Undo();
}

// Fills modes[0] for X8R8G8B8 and modes[1] for R5G6B5; GetDisplayModes relies on these two
// positions. SelectAdapter runs it again to refresh the lists.
void CDspBaseMainDX9::EnumerateModes(CDspAdapterDX9& adapter) {
    const std::uint32_t formats[2] = {DSP_FMT_X8R8G8B8, DSP_FMT_R5G6B5};
    for (int f = 0; f < 2; ++f) {
        const gpu::Format displayFormat = DspFormatToD3D(formats[f]);
        std::vector<CDspDisplayMode>& list = adapter.modes[f];
        // Assigning replaces the old entries instead of appending, which also invalidates mode
        // pointers handed out earlier by SearchMode.
        list.assign(m_System->GetAdapterModeCount(adapter.ordinal, displayFormat), CDspDisplayMode{});
        for (std::uint32_t i = 0; i < list.size(); ++i) {
            gpu::DisplayMode mode;
            m_System->EnumAdapterModes(adapter.ordinal, displayFormat, i, mode);
            CDspDisplayMode& out = list[i];
            out.width = mode.width;
            out.height = mode.height;
            out.bitsPerPixel = DspGetBitsPerPixel(formats[f]);
            out.refreshRate = mode.refreshRate;
            // 0 remains when no depth code passes both checks below.
            out.depthFormat = 0;
            // The first code that passes wins. If D32 fails and D24X8 passes, the result is D24X8
            // and D24S8 is not tried.
            for (std::uint32_t depth : kDepthOrder) {
                const gpu::Format depthFormat = DspFormatToD3D(depth);
                // Both answers are needed: the format must be usable as a depth surface on this
                // adapter, and it must also pair with a render target of the display format.
                if (!gpu::Failed(m_System->CheckDeviceFormat(adapter.ordinal, displayFormat, gpu::kUsageDepthStencil,
                                                             gpu::ResourceType::Surface, depthFormat)) &&
                    !gpu::Failed(m_System->CheckDepthStencilMatch(adapter.ordinal, displayFormat, displayFormat,
                                                                  depthFormat))) {
                    out.depthFormat = depth;
                    break;
                }
            }
        }
    }
}

std::uint32_t CDspBaseMainDX9::GetAdapterCount() const { return static_cast<std::uint32_t>(m_Adapters.size()); }

// The pointer leads into m_Adapters, which grows only in the constructor, so it holds until the
// display is destroyed. An ordinal out of range gives null.
const CDspAdapterInfo* CDspBaseMainDX9::GetAdapterInfo(std::uint32_t adapter) const {
    return adapter < m_Adapters.size() ? &m_Adapters[adapter].info : nullptr;
}

// Adapter -1 means the current one; other negative values, ordinals out of range and other formats
// give a shared empty list. The reference is to the stored list, whose contents change when
// SelectAdapter enumerates again.
const std::vector<CDspDisplayMode>& CDspBaseMainDX9::GetDisplayModes(std::int32_t adapter, std::uint32_t format) const {
    static const std::vector<CDspDisplayMode> kEmpty;
    // 64 bits hold both the unsigned current adapter and a negative argument, so -2 stays below
    // zero and is rejected instead of wrapping to a large index.
    const std::int64_t index = adapter == -1 ? static_cast<std::int64_t>(m_CurrentAdapter) : adapter;
    if (index < 0 || index >= static_cast<std::int64_t>(m_Adapters.size())) return kEmpty;
    if (format == DSP_FMT_X8R8G8B8) return m_Adapters[static_cast<std::size_t>(index)].modes[0];
    if (format == DSP_FMT_R5G6B5) return m_Adapters[static_cast<std::size_t>(index)].modes[1];
    return kEmpty;
}

// Unlike GetDisplayModes, -1 is not the current adapter here but an invalid one.
void CDspBaseMainDX9::GetAdapterName(std::string& out, std::int32_t adapter) const {
    if (adapter < 0 || static_cast<std::size_t>(adapter) >= m_Adapters.size())
        out = "<Invalid adapter>";
    else
        out = m_Adapters[static_cast<std::size_t>(adapter)].info.description;
}

// An index out of range changes nothing. The new adapter must be current before CreateDevice runs,
// because the mode search looks in the current adapter's lists.
std::uint32_t CDspBaseMainDX9::SelectAdapter(std::int32_t adapter) {
    if (adapter < 0 || static_cast<std::size_t>(adapter) >= m_Adapters.size()) return 0;
    EnumerateModes(m_Adapters[static_cast<std::size_t>(adapter)]);
    m_CurrentAdapter = static_cast<std::uint32_t>(adapter);
    const CDspDisplayMode mode = m_CurrentMode;
    // The stored refresh rate serves as the upper limit. In windowed mode it is 0, so the search
    // has no limit.
    CreateDevice(m_DisplayFormat, mode.width, mode.height, mode.refreshRate, m_Fullscreen);
    return 0;
}

// Finds the highest refresh rate at exactly this size, with a limit of 0 meaning none. With 60, 75
// and 85 Hz listed, a limit of 75 gives 75 and a limit of 0 gives 85. The pointer leads into the
// adapter's list and lasts only until that list is enumerated again.
const CDspDisplayMode* CDspBaseMainDX9::SearchMode(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t refreshLimit) const {
    if (format != DSP_FMT_X8R8G8B8 && format != DSP_FMT_R5G6B5) return nullptr;
    const CDspDisplayMode* best = nullptr;
    for (const CDspDisplayMode& mode : GetDisplayModes(-1, format)) {
        if (mode.width != width || mode.height != height) continue;
        if (refreshLimit != 0 && mode.refreshRate > refreshLimit) continue;
        // The strict comparison keeps the first of several modes with equal rates.
        if (!best || mode.refreshRate > best->refreshRate) best = &mode;
    }
    return best;
}

std::uint32_t CDspBaseMainDX9::FindDisplayMode(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                               std::uint32_t refreshLimit) const {
    const CDspDisplayMode* mode = SearchMode(format, width, height, refreshLimit);
    return mode ? mode->refreshRate : 0;
}

// The view is built with the current device, which may be null. It must be in m_Views, since
// RestoreDeviceResources rebinds views by walking that table.
CDspView* CDspBaseMainDX9::CreateView(const std::string& name, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                      std::uint32_t height, std::int32_t texture, std::uint32_t cubeFace) {
    auto* view = new CDspViewDX9(name, m_Device.get(), x, y, width, height, texture, cubeFace);
    const std::int32_t index = m_Views.Add(view);
    // A negative index means the table took no entry. The view is then released here, because
    // nobody else holds it.
    if (index < 0) {
        view->Release();
        return nullptr;
    }
    view->SetTableIndex(index);
    return view;
}

// Takes no rectangle; registration and the failure path are the same as in the other overload.
CDspView* CDspBaseMainDX9::CreateView(const std::string& name, std::int32_t texture, std::uint32_t cubeFace) {
    auto* view = new CDspViewDX9(name, m_Device.get(), texture, cubeFace);
    const std::int32_t index = m_Views.Add(view);
    if (index < 0) {
        view->Release();
        return nullptr;
    }
    view->SetTableIndex(index);
    return view;
}

// With gamma 1 the arctangent undoes the tangent and the ramp is a straight line: entry 0 is 128
// and entry 255 is 65407.
void CDspBaseMainDX9::BuildGammaRamp(float gamma, std::uint16_t ramp[256]) {
    const double halfPi = 1.5707963267948966;
    for (int i = 0; i < 256; ++i) {
        // The half step keeps the angle strictly between 0 and π/2, where the tangent is finite:
        // the last entry uses 255.5 / 256.
        const double v = std::atan(std::tan((i + 0.5) / 256.0 * halfPi) * static_cast<double>(gamma)) / halfPi;
        // Adding 0.5 before the truncating cast rounds to nearest. The clamp comes before the cast
        // because converting an out-of-range double to an integer is undefined.
        ramp[i] = static_cast<std::uint16_t>(std::clamp(v * 65535.0 + 0.5, 0.0, 65535.0));
    }
}

// The value is remembered even without a device; red, green and blue share one curve.
void CDspBaseMainDX9::SetGamma(float gamma) {
    m_Gamma = gamma;
    gpu::GammaRamp ramp;
    BuildGammaRamp(gamma, ramp.red.data());
    ramp.green = ramp.red;
    ramp.blue = ramp.red;
    if (m_Device) m_Device->SetGammaRamp(ramp);
}

// Looks for a declaration built earlier and builds one only on a miss. Streams past streamCount
// stay zero in the key, so two streams and three streams whose third mask and code are zero share
// one entry. Counts above 4 are treated as 4.
bool CDspBaseMainDX9::GetVertexDeclaration(const std::uint32_t masks[4], const std::uint32_t codes[4],
                                           std::uint32_t streamCount, std::int32_t& handle) {
    SDeclarationEntry key;
    for (std::uint32_t i = 0; i < std::min(streamCount, 4u); ++i) {
        key.masks[i] = masks[i];
        key.codes[i] = codes[i];
    }
    for (const SDeclarationEntry& entry : m_Declarations)
        if (entry.masks == key.masks && entry.codes == key.codes) {
            handle = entry.handle;
            return true;
        }
    // Only building needs the device; a known layout was already answered above.
    if (!m_Device) return false;
    // A failed build is not stored and leaves the caller's handle as it was, so the next request
    // tries again.
    if (!DspGetDisplayServices().declarations->BuildDeclaration(*m_Device, key.masks.data(), key.codes.data(),
                                                                 std::min(streamCount, 4u), key.handle))
        return false;
    m_Declarations.push_back(key);
    handle = key.handle;
    return true;
}

void CDspBaseMainDX9::SetCursorTexture(const std::int32_t* handle, std::uint32_t hotSpotX, std::uint32_t hotSpotY) {
    if (!handle || !m_Device) return;
    // A handle without a level-0 surface leaves the cursor as it was.
    std::shared_ptr<gpu::IDspSurface> surface = DspGetDisplayServices().textureService->GetSurfaceLevel0(*handle);
    if (surface) m_Device->SetCursorProperties(hotSpotX, hotSpotY, surface);
}

// Passes the stored flag to the device. EndFrame calls it after presenting, which brings the
// device in line with a flag set while there was none.
void CDspBaseMainDX9::ShowCursor() {
    if (m_Device) m_Device->ShowCursor(m_CursorVisible);
}

void CDspBaseMainDX9::SetCursorVisible(bool visible) {
    m_CursorVisible = visible;
    ShowCursor();
}

void CDspBaseMainDX9::SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t) {
    if (m_Device) m_Device->SetCursorPosition(x, y);
}

// In windowed mode the rectangle is in client coordinates, in fullscreen it is used as given. A
// release frees the cursor only in windowed mode; in fullscreen it goes back to the whole mode
// area.
void CDspBaseMainDX9::ConfineCursor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                    bool release) {
    if (!m_Window) return;
    if (release) {
        if (m_Fullscreen)
            m_Window->ClipCursor(0, 0, static_cast<std::int32_t>(m_CurrentMode.width),
                                 static_cast<std::int32_t>(m_CurrentMode.height), false);
        else
            m_Window->ClipCursor(0, 0, 0, 0, true);
        return;
    }
    // Runs before the far corner is computed, so both corners move together. With the client area
    // at 100, 50 on the screen, a 200 × 100 box at 10, 10 becomes 110, 60 to 310, 160.
    if (!m_Fullscreen) m_Window->ClientToScreen(x, y);
    m_Window->ClipCursor(x, y, x + width, y + height, false);
}

// Opens the frame. On false no scene was begun, so the caller must not draw; reset tells it that
// the device was reset during this call.
bool CDspBaseMainDX9::GetValidDevice(bool& reset) {
    reset = false;
    const CDspDisplayServices& services = DspGetDisplayServices();
    services.renderState->ResetToDefaults();
    if (!m_Device) return false;
    const gpu::Result level = m_Device->TestCooperativeLevel();
    // A lost device cannot be reset yet. The frame is skipped, and later calls ask again until the
    // level changes to not-reset.
    if (level == gpu::kErrDeviceLost) {
        m_DeviceValid = false;
    } else if (level == gpu::kErrDeviceNotReset) {
        m_DeviceValid = false;
        // Direct3D 9 refuses a Reset while default-pool resources are alive, so they are released
        // first and rebuilt afterwards.
        ReleaseDeviceResources();
        const gpu::Result r = m_Device->Reset(m_PresentParameters);
        if (gpu::Failed(r)) DspFatalError(r, "CDspBaseMainDX9::GetValidDevice:Reset()");
        m_DeviceValid = true;
        RestoreDeviceResources();
        reset = true;
    }
    // Once cleared, the flag becomes true again only through the reset above or a new
    // CreateDevice.
    if (!m_DeviceValid) return false;
    m_FrameStatistics.ResetFrameCounters();
    // The present parameters switch the automatic depth buffer off, so the display binds its own
    // surface for each frame.
    const gpu::Result r = m_Device->SetDepthStencilSurface(m_DepthStencil);
    if (gpu::Failed(r)) DspFatalError(r, "SetDepthStencilSurface");
    services.shaderManager->ResetCurrent();
    m_Device->BeginScene();
    return true;
}

bool CDspBaseMainDX9::EndFrame() {
    CDspBaseMain::EndFrame();
    if (!m_Device) return false;
    // Returns the viewport to the whole back buffer and the full depth range, whatever the frame's
    // views had set.
    m_Device->SetViewport(gpu::Viewport{0, 0, m_PresentParameters.backBufferWidth,
                                        m_PresentParameters.backBufferHeight, 0.0f, 1.0f});
    m_Device->EndScene();
    // Only a lost device counts as failure here; other results of Present are taken as a finished
    // frame.
    if (m_Device->Present() == gpu::kErrDeviceLost) return false;  // the next frame begin recovers
    ShowCursor();
    return true;
}

// The shared end of ClearDepth and ClearColor. Render states are applied before the device test,
// and the stencil value is 0.
std::int32_t CDspBaseMainDX9::Clear(std::uint32_t flags, std::uint32_t color, float z) {
    DspGetDisplayServices().renderState->Apply();
    if (!m_Device) return gpu::kErrInvalidCall;
    return m_Device->Clear({}, flags, color, z, 0);
}

// 1.0 is the far end of the depth range; the colour is unused because only the depth flag is
// passed.
std::int32_t CDspBaseMainDX9::ClearDepth() { return Clear(gpu::kClearZBuffer, 0, 1.0f); }

// Packs the colour as ARGB: red 1.0, green 0.5, blue 0 with alpha 1.0 gives 0xFFFF7F00, since
// 127.5 truncates to 127.
std::int32_t CDspBaseMainDX9::ClearColor(const float color[3], float alpha) {
    // × 255 truncated toward zero; out-of-range components are held at 0 and 255 instead of wrapping.
    auto channel = [](float c) -> std::uint32_t {
        const double v = std::trunc(static_cast<double>(c) * 255.0);
        // Written as a negated comparison so that NaN also ends up as 0 and does not reach the
        // integer cast.
        if (!(v > 0.0)) return 0;
        return v >= 255.0 ? 255u : static_cast<std::uint32_t>(v);
    };
    const std::uint32_t argb = channel(alpha) << 24 | channel(color[0]) << 16 | channel(color[1]) << 8 | channel(color[2]);
    return Clear(gpu::kClearTarget, argb, 1.0f);
}

// In windowed mode this is the size taken when the present parameters were last built, not the
// size of the chosen display mode.
void CDspBaseMainDX9::GetBackBufferSize(std::uint32_t& width, std::uint32_t& height) const {
    width = m_PresentParameters.backBufferWidth;
    height = m_PresentParameters.backBufferHeight;
}

// Versions hold the major number in the high byte, so 0x104 is 1.4 and counts as level 1. The
// value is the one left by DecideShaderLevel, which may be below the hardware's; before a device
// exists it is 0 and gives 1.
std::uint32_t CDspBaseMainDX9::GetShaderLevel() const { return m_VertexShaderVersion < 0x200 ? 1u : 2u; }

bool CDspBaseMainDX9::SetShadowmapPixelShader(std::int32_t textureHandle, float alphaReference) {
    DspGetDisplayServices().shadowmapPass->SetPixelShader(textureHandle, alphaReference);
    return true;
}
