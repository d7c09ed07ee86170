/*
 * Test doubles for a graphics device and for the adapter system that creates it, both keeping a
 * text log that a test reads back. A test fills in the system's public fields, has the code under
 * test call CreateDevice, then inspects the results through accessors the device interface does
 * not have. System and device each keep their own log, so clearing one leaves the other as it was.
 * What they share is a small heap cell holding a raw pointer to the live device; through it the
 * system can find a device that somebody else owns.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DspDeviceBase.h"
#include "DspSystem.h"

namespace gpu {

// Only declared here. A shared_ptr member can hold an incomplete type, so the definition is needed
// only where the tracker is created or used, and changing it does not touch this header.
struct DspResourceTracker;

// A device without GL for unit tests: every call is logged as one line ("Clear(0,1,0xff3f7fbf,1,0)"),
// resources live on the CPU. State and its checks are the GL device's own (CDspDeviceBase); loss and reset
// follow the GL device's rules (Reset refuses while default-pool resources are alive).
class CDspDeviceRecorder : public CDspDeviceBase {
public:
    explicit CDspDeviceRecorder(const Caps& caps, const PresentParameters& params);
    ~CDspDeviceRecorder() override;

    // A reference to the live log, not a snapshot: later calls append to it and ClearCalls empties
    // it. Copy it to compare the state before and after a step.
    const std::vector<std::string>& Calls() const { return m_Calls; }
    // Empties the log alone. The draw counter, the bindings and the logging switch keep their
    // values, so a test that counts draws from here on must take the difference of two DrawCount
    // readings.
    void ClearCalls() { m_Calls.clear(); }
    // Off, calls are neither formatted nor kept: benchmarks time the caller, not the log.
    void SetLogging(bool on) { m_Logging = on; }
    // Lines that start with the prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    const PresentParameters& GetPresentParameters() const { return m_Params; }
    // Lets a test see beforehand whether resources still stand in the way of Reset, which refuses
    // while this kind is alive.
    std::uint32_t LiveDefaultPoolResources() const;
    std::uint32_t DrawCount() const { return m_DrawCount; }
    // Returned as a shared_ptr by value, so a test that keeps the result also keeps the surface
    // alive. Drop it before a Reset that is meant to succeed if the surface is in the default
    // pool.
    std::shared_ptr<IDspSurface> GetDepthStencilSurface() const { return m_DepthStencil; }
    std::shared_ptr<IDspTexture> GetTexture(std::uint32_t sampler) const;
    bool IsCursorVisible() const { return m_CursorVisible; }
    // The system's pointer to its live device, cleared when this device goes.
    void SetLiveSlot(std::shared_ptr<CDspDeviceRecorder*> slot) { m_LiveSlot = std::move(slot); }
    // Makes the next Reset fail with this result (once).
    void FailNextReset(Result result) { m_NextResetFailure = result; }

    Result TestCooperativeLevel() override;
    Result Reset(const PresentParameters& params) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                     std::shared_ptr<IDspSurface>& out) override;
    Result SetDepthStencilSurface(std::shared_ptr<IDspSurface> surface) override;
    void SetGammaRamp(const GammaRamp& ramp) override;
    Result SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                               const std::shared_ptr<IDspSurface>& image) override;
    bool ShowCursor(bool show) override;
    void SetCursorPosition(std::int32_t x, std::int32_t y) override;
    Result Clear(const std::vector<Rect>& rects, std::uint32_t flags, std::uint32_t color, float z,
                 std::uint32_t stencil) override;
    Result GetBackBuffer(std::shared_ptr<IDspSurface>& out) override;

    Result SetRenderTarget(std::uint32_t index, std::shared_ptr<IDspSurface> surface) override;
    Result SetViewport(const Viewport& viewport) override;
    Result SetScissorRect(const Rect& rect) override;
    Result SetClipPlane(std::uint32_t index, const float plane[4]) override;
    Result StretchRect(const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect,
                       const std::shared_ptr<IDspSurface>& dest, const Rect* destRect, TextureFilter filter) override;
    Result SetStreamSource(std::uint32_t stream, std::shared_ptr<IDspVertexBuffer> buffer, std::uint32_t offset,
                           std::uint32_t stride) override;
    Result SetIndices(std::shared_ptr<IDspIndexBuffer> buffer) override;
    Result SetVertexDeclaration(std::shared_ptr<IDspVertexDeclaration> declaration) override;
    Result DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex, std::uint32_t minIndex,
                                std::uint32_t numVertices, std::uint32_t startIndex,
                                std::uint32_t primitiveCount) override;
    Result DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;

    Result SetRenderState(RenderState state, std::uint32_t value) override;
    Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) override;
    Result SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) override;
    Result SetTexture(std::uint32_t sampler, std::shared_ptr<IDspTexture> texture) override;
    Result SetVertexShaderConstantF(std::uint32_t startRegister, const float* data, std::uint32_t count) override;
    Result SetPixelShaderConstantF(std::uint32_t startRegister, const float* data, std::uint32_t count) override;

    // The create calls report success through the Result and pass the new object through out.
    // Ownership is shared, so a resource goes away when its last holder, a binding included, lets
    // go of it.
    Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool,
                              std::shared_ptr<IDspVertexBuffer>& out) override;
    Result CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                             std::shared_ptr<IDspIndexBuffer>& out) override;
    Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                         Format format, Pool pool, std::shared_ptr<IDspTexture>& out) override;
    Result CreateCubeTexture(std::uint32_t edgeLength, std::uint32_t levels, std::uint32_t usage, Format format,
                             Pool pool, std::shared_ptr<IDspTexture>& out) override;
    Result CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                               std::uint32_t usage, Format format, Pool pool,
                               std::shared_ptr<IDspTexture>& out) override;
    Result CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format, Pool pool,
                                       std::shared_ptr<IDspSurface>& out) override;
    Result UpdateSurface(const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect,
                         const std::shared_ptr<IDspSurface>& dest, std::int32_t destX, std::int32_t destY) override;
    Result GetRenderTargetData(const std::shared_ptr<IDspSurface>& renderTarget,
                               const std::shared_ptr<IDspSurface>& dest) override;
    Result FillTexture(const std::shared_ptr<IDspTexture>& texture, const TexelFillFunction& function) override;

    Result CreateVertexShader(const std::string& source, std::shared_ptr<IDspVertexShader>& out) override;
    Result CreatePixelShader(const std::string& source, std::shared_ptr<IDspPixelShader>& out) override;
    Result CreateVertexDeclaration(const std::vector<VertexElement>& elements,
                                   std::shared_ptr<IDspVertexDeclaration>& out) override;
    Result SetVertexShader(std::shared_ptr<IDspVertexShader> shader) override;
    Result SetPixelShader(std::shared_ptr<IDspPixelShader> shader) override;
    Result CreateEffectFromFile(const std::string& name, std::shared_ptr<IDspEffect>& out) override;

private:
    // For lines that need no formatting: the text is stored as it stands, so a percent sign has no
    // special meaning. The string is copied into the log, so the caller may reuse its buffer.
    void Log(const char* line) {
        if (m_Logging) m_Calls.emplace_back(line);
    }
    // In a member function the implicit this is argument 1, so the format string is argument 2 and
    // the variable ones start at 3. With other numbers the compiler would check the wrong
    // arguments against the format.
    void LogF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One signature for the three texture kinds: kind selects which, and the width, height and
    // depth parameters are enough to describe a flat, cube or volume texture.
    Result MakeTexture(TextureKind kind, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                       std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                       std::shared_ptr<IDspTexture>& out, bool counted = true);
    void ResetBindings();

    std::shared_ptr<DspResourceTracker> m_Tracker;
    std::vector<std::string> m_Calls;
    bool m_Logging = true;
    // kOk, the initial value, means that no failure is pending, so passing kOk to FailNextReset
    // takes back a failure that has not been used yet.
    Result m_NextResetFailure = kOk;
    // Kept apart from the log, so the count does not have to be worked out from the text lines.
    std::uint32_t m_DrawCount = 0;
    // Held as a texture although GetBackBuffer hands out a surface.
    std::shared_ptr<IDspTexture> m_BackBuffer;
    // Points to a cell that holds the device pointer, and owns the cell, not the device. Because
    // the ownership is shared, the cell still exists when the device outlives the system, and
    // clearing it then writes to valid memory.
    std::shared_ptr<CDspDeviceRecorder*> m_LiveSlot;
};

// The adapter side for unit tests: adapters, modes, capabilities and format answers are set by the test;
// every call is logged. CreateDevice makes a CDspDeviceRecorder (LastDevice points at it while it lives).
class CDspSystemRecorder : public IDspSystem {
public:
    struct Adapter {
        AdapterIdentifier identifier;
        std::vector<DisplayMode> modes;  // of every format; listed per format in this order
    };
    // Public and read at the time of the call: GetAdapterCount gives the current size, so a test
    // can add or remove adapters between two calls.
    std::vector<Adapter> adapters;
    // One set of capabilities for the whole system, although GetDeviceCaps takes an adapter index.
    Caps caps;
    // (usage, format) pairs CheckDeviceFormat refuses; depth formats CheckDepthStencilMatch accepts.
    std::set<std::pair<std::uint32_t, Format>> refusedFormats;
    // D32 and D24X4S4 are not in the starting set; a test that needs them accepted has to insert
    // them.
    std::set<Format> depthFormats{Format::D24X8, Format::D24S8, Format::D16};
    Result createDeviceResult = kOk;

    CDspSystemRecorder();
    const std::vector<std::string>& Calls() const { return m_Calls; }
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    void ClearCalls() { m_Calls.clear(); }
    // A borrowed pointer, good only while the device lives. Ask again after anything that may have
    // destroyed the device instead of keeping the old value.
    CDspDeviceRecorder* LastDevice() const;

    // Answered straight from the list and leaves no line in the log, so a test cannot look for
    // this call there.
    std::uint32_t GetAdapterCount() const override { return static_cast<std::uint32_t>(adapters.size()); }
    Result GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, AdapterIdentifier& out) const override;
    // The count is per format, and EnumAdapterModes takes the same format, so a mode index only
    // has meaning together with the format it was counted for.
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter, Format format) const override;
    Result EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode, DisplayMode& out) const override;
    Result CheckDeviceFormat(std::uint32_t adapter, Format adapterFormat, std::uint32_t usage, ResourceType type,
                             Format checkFormat) const override;
    Result CheckDepthStencilMatch(std::uint32_t adapter, Format adapterFormat, Format renderTargetFormat,
                                  Format depthStencilFormat) const override;
    Result GetDeviceCaps(std::uint32_t adapter, Caps& out) const override;
    // The caller becomes the sole owner and sees a plain IDspDevice. The recorder's own accessors,
    // such as Calls or FailNextReset, are reached through LastDevice without a cast.
    Result CreateDevice(std::uint32_t adapter, std::uint32_t behaviourFlags, const PresentParameters& params,
                        std::unique_ptr<IDspDevice>& out) override;

private:
    // Mutable because the adapter queries are const in the interface and still have to append
    // their lines.
    mutable std::vector<std::string> m_Calls;
    std::shared_ptr<CDspDeviceRecorder*> m_LiveDevice;
};

}  // namespace gpu
