#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseRegistration.h"
#include "DspBaseMain.h"
#include "DspFrameStatistics.h"
#include "DspGpuTypes.h"

namespace gpu {
class IDspSurface;
class IDspSystem;
}  // namespace gpu

class CDspViewDX9;

// One adapter of the device system with its mode lists for the display formats 2 and 3.
struct CDspAdapterDX9 {
    std::uint32_t ordinal = 0;
    gpu::AdapterIdentifier identifier;
    std::vector<CDspDisplayMode> modes[2];
    CDspAdapterInfo info;
};

// The display over the device layer (platform/gpu): adapters and modes, device creation with capability
// checks, the frame, resets, the cursor and the gamma ramp. The device-wide services are reached through
// DspGetDisplayServices().
class CDspBaseMainDX9 : public CDspBaseMain {
public:
    // `system` may be null (no device system on this machine): the display then has no adapters and never
    // creates a device.
    CDspBaseMainDX9(gpu::IDspContextProvider* window, std::uint32_t creationArgument,
                    std::unique_ptr<gpu::IDspSystem> system);
    ~CDspBaseMainDX9() override;

    std::uint32_t GetAdapterCount() const override;
    const CDspAdapterInfo* GetAdapterInfo(std::uint32_t adapter) const override;
    const std::vector<CDspDisplayMode>& GetDisplayModes(std::int32_t adapter, std::uint32_t format) const override;
    void GetAdapterName(std::string& out, std::int32_t adapter) const override;
    std::uint32_t SelectAdapter(std::int32_t adapter) override;
    std::uint32_t FindDisplayMode(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t refreshLimit) const override;
    CDspView* CreateView(const std::string& name, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                         std::uint32_t height, std::int32_t texture, std::uint32_t cubeFace) override;
    CDspView* CreateView(const std::string& name, std::int32_t texture, std::uint32_t cubeFace) override;
    bool CreateDevice(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t refreshLimit,
                      bool fullscreen) override;
    bool CreateDevice(std::uint32_t format, std::uint32_t width, std::uint32_t height, bool fullscreen) override;
    void SetGamma(float gamma) override;
    bool GetVertexDeclaration(const std::uint32_t masks[4], const std::uint32_t codes[4], std::uint32_t streamCount,
                              std::int32_t& handle) override;
    void SetCursorTexture(const std::int32_t* handle, std::uint32_t hotSpotX, std::uint32_t hotSpotY) override;
    void ShowCursor() override;
    void SetCursorVisible(bool visible) override;
    bool IsCursorVisible() const override { return m_CursorVisible; }
    void SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t ignored) override;
    void ConfineCursor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool release) override;
    bool GetValidDevice(bool& reset) override;
    bool EndFrame() override;
    std::int32_t ClearDepth() override;
    std::int32_t ClearColor(const float color[3], float alpha) override;
    void GetBackBufferSize(std::uint32_t& width, std::uint32_t& height) const override;
    void ToggleFullscreen() override;
    void ResetWindowed() override;
    void ResetDevice() override;
    std::uint32_t GetShaderLevel() const override;
    bool SetShadowmapPixelShader(std::int32_t textureHandle, float alphaReference) override;
    bool ValidateDisplayParameters(const CDspDisplayParameters& requested) override;
    std::int32_t RunPostProcedure(const std::string& name) override;
    std::int32_t GrabBackBuffer() override;
    void CopyBackBuffer(const CDspTexture& texture) override;
    void CopyRenderTarget(const CDspTexture& texture) override;
    bool ReadDepth(std::uint32_t width, std::uint32_t height, std::vector<float>& out) override;
    void SetEffectTexture(std::int32_t textureHandle, const std::string& parameter) override;
    gpu::IDspDevice* GetDevice() const override { return m_Device.get(); }

    // The views registered for re-binding after a reset (the view table, 512 entries).
    TDspHandleTable<IDspRegisteredView*>& GetViews() { return m_Views; }
    // The begun views, the most recently begun last.
    std::deque<CDspViewDX9*>& GetViewStack() { return m_ViewStack; }
    CDspFrameStatistics& GetFrameStatistics() { return m_FrameStatistics; }
    const CDspDisplayMode& GetCurrentMode() const { return m_CurrentMode; }
    std::uint32_t GetDisplayFormat() const { return m_DisplayFormat; }
    bool IsFullscreen() const { return m_Fullscreen; }
    bool IsDeviceValid() const { return m_DeviceValid; }
    std::uint32_t GetCurrentAdapter() const { return m_CurrentAdapter; }
    std::uint16_t GetVertexShaderVersion() const { return m_VertexShaderVersion; }
    std::uint16_t GetPixelShaderVersion() const { return m_PixelShaderVersion16; }
    const gpu::PresentParameters& GetPresentParameters() const { return m_PresentParameters; }
    const std::shared_ptr<gpu::IDspSurface>& GetDepthStencilSurface() const { return m_DepthStencil; }

    // The global display over the device layer while one exists.
    static CDspBaseMainDX9* GetInstance();

    // The gamma ramp entry i of gamma g: atan(tan((i + 0.5) / 256 · π/2) · g) · 2/π · 65535 + 0.5, truncated.
    static void BuildGammaRamp(float gamma, std::uint16_t ramp[256]);

private:
    void EnumerateModes(CDspAdapterDX9& adapter);
    const CDspDisplayMode* SearchMode(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t refreshLimit) const;
    void BuildPresentParameters();
    void CreateDepthStencilSurface();
    void ReleaseDeviceResources();
    void RestoreDeviceResources();
    // Release, Reset (failure: the fatal error with `failureText`), cursor, restore.
    void ResetWith(const char* failureText, bool confineCursor);
    void DecideShaderLevel();
    std::int32_t Clear(std::uint32_t flags, std::uint32_t color, float z);

    gpu::IDspContextProvider* m_Window;
    std::uint32_t m_CreationArgument;
    std::unique_ptr<gpu::IDspSystem> m_System;
    std::unique_ptr<gpu::IDspDevice> m_Device;
    gpu::Caps m_Caps;
    gpu::PresentParameters m_PresentParameters;
    std::vector<CDspAdapterDX9> m_Adapters;
    std::uint32_t m_CurrentAdapter = 0;
    bool m_Fullscreen = false;
    bool m_DeviceValid = false;
    CDspDisplayMode m_CurrentMode;
    std::uint32_t m_DisplayFormat = 2;
    TDspHandleTable<IDspRegisteredView*> m_Views{512};
    struct SDeclarationEntry {
        std::array<std::uint32_t, 4> masks{}, codes{};
        std::int32_t handle = -1;
    };
    std::vector<SDeclarationEntry> m_Declarations;
    std::uint16_t m_VertexShaderVersion = 0;
    std::uint16_t m_PixelShaderVersion16 = 0;
    std::shared_ptr<gpu::IDspSurface> m_DepthStencil;
    std::deque<CDspViewDX9*> m_ViewStack;
    CDspFrameStatistics m_FrameStatistics;
    CBaseRegistration m_Instance;  // GetInstance's answer
};

// The device system the display creates for its window (in place of creating Direct3D). By default the OpenGL
// system over the window's context, with the mode sizes set by SetDspConfiguredModeSizes; null without a window
// or when its context cannot be made current. Tests install their own. Main thread only.
using DspSystemFactory = std::function<std::unique_ptr<gpu::IDspSystem>(gpu::IDspContextProvider* window)>;
DspSystemFactory SetDspSystemFactory(DspSystemFactory factory);
// Creates the system through the installed factory.
std::unique_ptr<gpu::IDspSystem> DspCreateSystem(gpu::IDspContextProvider* window);
// Extra display-mode sizes of the OpenGL system, beside the screen's and the window's.
void SetDspConfiguredModeSizes(std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes);
