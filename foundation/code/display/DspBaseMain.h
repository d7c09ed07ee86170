#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DspHandleTable.h"

namespace gpu {
class IDspContextProvider;
class IDspDevice;
}  // namespace gpu

class CDspMaterialHandler;
class CDspTexture;
class CDspView;

// The display quality record, always copied whole.
struct CDspDisplayParameters {
    std::uint32_t features = 0;  // bit 1 fog, 2 shadow maps, 4 fog of war, 5 glow; bit 6 never granted
    float textureSizeBias = 0.0f;
    std::uint32_t detailLimit = 0;
    std::int32_t shadowMapQuality = 0;
    std::int32_t waterQuality = 0;
    // The second option byte: kVolumetricFogOn draws the fog volumes. Off until a caller sets it (no
    // configuration key reads it).
    std::uint8_t secondOptions = 0;
    static constexpr std::uint8_t kVolumetricFogOn = 4;
    // Particles fade where they meet the scene's depth. Off until a caller sets it (nothing in the editor does).
    bool softParticles = false;
    bool operator==(const CDspDisplayParameters&) const = default;
};

struct CDspAdapterInfo {
    std::uint32_t vendorId = 0, deviceId = 0, subSysId = 0;
    std::string deviceName, description, driver;
    std::uint64_t driverVersion = 0;
};

struct CDspDisplayMode {
    std::uint32_t width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
    std::uint32_t depthFormat = 0;  // EDspFormat depth code 33 to 37, 0 when none fits
    bool operator==(const CDspDisplayMode&) const = default;
};

// What the display needs of a registered view: release it (it unregisters itself) and bind it to the device
// again after a reset. CDspView (DspView.h) is built on this.
class IDspRegisteredView {
public:
    virtual ~IDspRegisteredView() = default;
    virtual void Release() = 0;
    virtual void BindDevice() = 0;
};

enum EDspColorSpace : std::uint32_t { DSP_COLORSPACE_RGB = 2049, DSP_COLORSPACE_LINEAR = 2050 };

// The one display device of the process, reached through DspGetDisplay(). Everything runs on the GUI thread.
class CDspBaseMain {
public:
    CDspBaseMain();
    virtual ~CDspBaseMain();
    CDspBaseMain(const CDspBaseMain&) = delete;
    CDspBaseMain& operator=(const CDspBaseMain&) = delete;

    std::uint64_t GetFrameCount() const { return m_FrameCounter; }
    // The back buffer's size while windowed: 0 × 0 (the default) follows the window's client area; any other size
    // stays whatever the window's, and each frame drawn at it is shown whole in the window, centred, scaled down
    // where the window is smaller (gpu::PresentRect). Takes effect at the next device reset.
    void SetFixedBackBufferSize(std::uint32_t width, std::uint32_t height) {
        m_FixedBackBufferWidth = width;
        m_FixedBackBufferHeight = height;
    }
    bool HasFixedBackBufferSize() const { return m_FixedBackBufferWidth != 0 && m_FixedBackBufferHeight != 0; }
    // On success writes the handler's index and returns true; when the table is full writes −1 and returns false.
    bool RegisterMaterialHandler(CDspMaterialHandler* handler, std::int32_t& index);
    void UnregisterMaterialHandler(std::int32_t index);
    TDspHandleTable<CDspMaterialHandler*>& GetMaterialHandlers() { return m_MaterialHandlers; }

    const CDspDisplayParameters& GetDisplayParameters() const { return m_DisplayParameters; }
    std::uint32_t GetColorSpace() const { return m_ColorSpace; }
    std::uint32_t GetShaderVersionLimit() const { return m_ShaderVersionLimit; }
    void SetShaderVersionLimit(std::uint32_t limit) { m_ShaderVersionLimit = limit; }
    std::uint32_t GetCapabilityMask() const { return m_CapabilityMask; }
    std::uint32_t GetPixelShaderVersion32() const { return m_PixelShaderVersion; }
    std::uint32_t GetDetailCap() const { return m_DetailCap; }
    std::int32_t GetShadowMapCap() const { return m_ShadowMapCap; }
    std::int32_t GetWaterCap() const { return m_WaterCap; }
    float GetGamma() const { return m_Gamma; }
    // Accumulation region x0, y0, x1, y1 in texture coordinates of the accumulation target.
    float* GetAccumulationRegion() { return m_AccumulationRegion; }
    // Texture-service handle of the current accumulation target (−1 while there is none); set by the post
    // procedures that own the accumulation chain.
    std::int32_t GetAccumulationTarget() const { return m_AccumulationTarget; }
    void SetAccumulationTarget(std::int32_t handle) { m_AccumulationTarget = handle; }

    // The display's operations.
    virtual std::uint32_t GetAdapterCount() const = 0;
    // Adapter index 0 to count − 1 (the caller keeps to this range; null outside it).
    virtual const CDspAdapterInfo* GetAdapterInfo(std::uint32_t adapter) const = 0;
    // Adapter −1 = current; format 2 or 3. A shared empty list for anything else.
    virtual const std::vector<CDspDisplayMode>& GetDisplayModes(std::int32_t adapter, std::uint32_t format) const = 0;
    // The adapter's description, or "<Invalid adapter>".
    virtual void GetAdapterName(std::string& out, std::int32_t adapter) const = 0;
    virtual std::uint32_t SelectAdapter(std::int32_t adapter) = 0;
    virtual std::uint32_t FindDisplayMode(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t refreshLimit) const = 0;
    // A view on a rectangle of the target (x, y from the top) or on the whole target: a texture-service handle
    // of a render-target texture, or −1 for the back buffer, and a cube face. The view is registered in the
    // view table; null when the table is full. The caller releases it through CDspView::Release.
    virtual CDspView* CreateView(const std::string& name, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                 std::uint32_t height, std::int32_t texture, std::uint32_t cubeFace) = 0;
    virtual CDspView* CreateView(const std::string& name, std::int32_t texture, std::uint32_t cubeFace) = 0;
    virtual bool CreateDevice(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                              std::uint32_t refreshLimit, bool fullscreen) = 0;
    virtual bool CreateDevice(std::uint32_t format, std::uint32_t width, std::uint32_t height, bool fullscreen) = 0;
    virtual void SetGamma(float gamma) = 0;
    virtual bool GetVertexDeclaration(const std::uint32_t masks[4], const std::uint32_t codes[4],
                                      std::uint32_t streamCount, std::int32_t& handle) = 0;
    // Hardware cursor image from the texture service's level-0 surface of the handle *handle.
    virtual void SetCursorTexture(const std::int32_t* handle, std::uint32_t hotSpotX, std::uint32_t hotSpotY) = 0;
    virtual void ShowCursor() = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual bool IsCursorVisible() const = 0;
    virtual void SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t ignored) = 0;
    virtual void ConfineCursor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               bool release) = 0;
    // Frame begin: → false when the frame is to be skipped; reset tells that the device was reset.
    virtual bool GetValidDevice(bool& reset) = 0;
    // Frame end; the base counts the frame.
    virtual bool EndFrame();
    virtual std::int32_t ClearDepth() = 0;
    virtual std::int32_t ClearColor(const float color[3], float alpha) = 0;
    virtual void GetBackBufferSize(std::uint32_t& width, std::uint32_t& height) const = 0;
    virtual void ToggleFullscreen() = 0;
    virtual void ResetWindowed() = 0;
    virtual void ResetDevice() = 0;
    virtual std::uint32_t GetShaderLevel() const = 0;
    // Texture handle or −1 for none.
    virtual bool SetShadowmapPixelShader(std::int32_t textureHandle, float alphaReference) = 0;
    virtual bool ValidateDisplayParameters(const CDspDisplayParameters& requested) = 0;
    // Deletes the display.
    virtual void Release();

    // Post procedures by name (DspPostEffects.h): "glowProcedure" (only while glow is granted), "accuLoad",
    // "accuBlur", "accuSuperposition", "accuReturn"; 0 for any other name.
    virtual std::int32_t RunPostProcedure(const std::string& name) = 0;
    // The back buffer read into a new system-memory pixel buffer of the texture service; the caller releases the
    // handle. −1 when no buffer could be made.
    virtual std::int32_t GrabBackBuffer() = 0;
    // The whole back buffer, or the whole target of the current view, stretched over the texture's level 0
    // (linear filtering). A failed copy shows the fatal error box; the copy of the view does nothing without one.
    virtual void CopyBackBuffer(const CDspTexture& texture) = 0;
    virtual void CopyRenderTarget(const CDspTexture& texture) = 0;
    // The depth (0 near … 1 far) of the top-left width × height pixels of the shared depth buffer, rows top
    // first; what the last view drawn left there. False (out empty) without a device or beyond the buffer.
    virtual bool ReadDepth(std::uint32_t width, std::uint32_t height, std::vector<float>& out) = 0;
    // The named texture parameter of the effects that take textures; the handle must be live.
    virtual void SetEffectTexture(std::int32_t textureHandle, const std::string& parameter) = 0;

    // The device the display created (null before creation). Callers must not keep it across CreateDevice.
    virtual gpu::IDspDevice* GetDevice() const = 0;

protected:
    TDspHandleTable<CDspMaterialHandler*> m_MaterialHandlers{100};
    bool m_CursorVisible = true;
    CDspDisplayParameters m_DisplayParameters;
    std::uint32_t m_ShaderVersionLimit = 0;
    std::uint32_t m_ColorSpace = DSP_COLORSPACE_RGB;
    float m_AccumulationRegion[4] = {0, 0, 0, 0};
    std::int32_t m_AccumulationTarget = -1;
    std::uint32_t m_CapabilityMask = 0;
    std::uint32_t m_PixelShaderVersion = 0;
    std::uint32_t m_DetailCap = 0;
    std::int32_t m_ShadowMapCap = 0;
    std::int32_t m_WaterCap = 0;
    float m_Gamma = 1.0f;
    std::uint64_t m_FrameCounter = 0;
    std::uint32_t m_FixedBackBufferWidth = 0;
    std::uint32_t m_FixedBackBufferHeight = 0;
};

// Creates the display: kind 0 for the window (its GL context), with the shader version limit. False when a
// display already exists (nothing changes) or for another kind. The creation argument is kept, unused.
bool CreateDisplay(std::uint32_t kind, gpu::IDspContextProvider* window, std::uint32_t creationArgument,
                   std::uint32_t shaderVersionLimit);
// Releases the display, when one exists.
void DestroyDisplay();
// The display, or null.
CDspBaseMain* DspGetDisplay();
