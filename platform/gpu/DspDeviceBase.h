#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DspDevice.h"

namespace gpu {

// The state every device keeps and the checks every device makes before a call changes it or draws: targets,
// viewport, scissor, clip planes, inputs, shaders, render, sampler and stage states, textures, constants, the
// scene bracket and the simulated loss. The GL device and the recording device both derive from it, so tests on
// the recorder exercise the same validation the GL device applies. A device adds its own checks (resources of
// its own kind) by overriding a setter and calling this one; the dirty flags tell it what changed.
class CDspDeviceBase : public IDspDevice {
public:
    Caps GetDeviceCaps() const override { return m_Caps; }
    Result TestCooperativeLevel() override;
    Result BeginScene() override;
    Result EndScene() override;
    std::uint64_t GetPresentCount() const override { return m_PresentCount; }
    void SetGammaRamp(const GammaRamp& ramp) override { m_Gamma = ramp; }
    void GetGammaRamp(GammaRamp& out) const override { out = m_Gamma; }
    bool ShowCursor(bool show) override;

    // Target 0 must be a surface; every target a render-target surface. Setting target 0 resets viewport and
    // scissor to the whole target, as on the original API.
    Result SetRenderTarget(std::uint32_t index, std::shared_ptr<IDspSurface> surface) override;
    std::shared_ptr<IDspSurface> GetRenderTarget(std::uint32_t index) const override;
    // A depth-format surface, or null.
    Result SetDepthStencilSurface(std::shared_ptr<IDspSurface> surface) override;
    Result SetViewport(const Viewport& viewport) override;
    Viewport GetViewport() const override { return m_Viewport; }
    Result SetScissorRect(const Rect& rect) override;
    Result SetClipPlane(std::uint32_t index, const float plane[4]) override;
    Result SetStreamSource(std::uint32_t stream, std::shared_ptr<IDspVertexBuffer> buffer, std::uint32_t offset,
                           std::uint32_t stride) override;
    Result SetIndices(std::shared_ptr<IDspIndexBuffer> buffer) override;
    Result SetVertexDeclaration(std::shared_ptr<IDspVertexDeclaration> declaration) override;
    Result SetVertexShader(std::shared_ptr<IDspVertexShader> shader) override;
    Result SetPixelShader(std::shared_ptr<IDspPixelShader> shader) override;

    Result SetRenderState(RenderState state, std::uint32_t value) override;
    std::uint32_t GetRenderState(RenderState state) const override;
    Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) override;
    std::uint32_t GetSamplerState(std::uint32_t sampler, SamplerState state) const override;
    Result SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) override;
    Result SetTexture(std::uint32_t sampler, std::shared_ptr<IDspTexture> texture) override;
    Result SetVertexShaderConstantF(std::uint32_t startRegister, const float* data, std::uint32_t count) override;
    Result SetPixelShaderConstantF(std::uint32_t startRegister, const float* data, std::uint32_t count) override;
    Result GetVertexShaderConstantF(std::uint32_t startRegister, float* data, std::uint32_t count) const override;
    Result GetPixelShaderConstantF(std::uint32_t startRegister, float* data, std::uint32_t count) const override;

    Result GetDepthStencilData(const std::shared_ptr<IDspSurface>& depthStencil, const Rect* rect,
                               std::vector<float>& out) override;

    const std::string& GetLastShaderLog() const override { return m_ShaderLog; }
    void SetSimulatedLoss(SimulatedLoss loss) override { m_Loss = loss; }

protected:
    struct Stream {
        std::shared_ptr<IDspVertexBuffer> buffer;
        std::uint32_t offset = 0, stride = 0;
    };
    using Constants = std::array<float, kShaderConstantCount * 4>;

    CDspDeviceBase(const Caps& caps, const PresentParameters& params);

    // kErrInvalidCall unless a Clear with these flags can run: depth or stencil need a depth surface, stencil one
    // with a stencil.
    Result CheckClear(std::uint32_t flags) const;
    // kErrInvalidCall for a primitive type outside point list … triangle fan.
    static Result CheckDraw(PrimitiveType type);
    // CheckDraw, and (for a non-empty draw) an index buffer bound that holds the indices the draw reads.
    Result CheckDrawIndexed(PrimitiveType type, std::uint32_t startIndex, std::uint32_t primitiveCount) const;
    static std::uint32_t VertexCount(PrimitiveType type, std::uint32_t primitives);

    // Unbinds everything but `backBuffer`, which becomes target 0 (viewport and scissor cover it).
    void ResetBindings(std::shared_ptr<IDspSurface> backBuffer);
    // The original API's initial render, sampler and stage states and zeroed constants and clip planes.
    void SetDefaultStates();

    Caps m_Caps;
    PresentParameters m_Params;
    SimulatedLoss m_Loss = SimulatedLoss::None;
    std::uint64_t m_PresentCount = 0;
    bool m_InScene = false;
    bool m_CursorVisible = false;
    GammaRamp m_Gamma;
    std::string m_ShaderLog;

    std::array<std::shared_ptr<IDspSurface>, kMaxRenderTargets> m_Targets;
    std::shared_ptr<IDspSurface> m_DepthStencil;
    Viewport m_Viewport;
    Rect m_Scissor;
    std::array<std::array<float, 4>, 6> m_ClipPlanes{};
    std::array<Stream, kMaxStreams> m_Streams;
    std::shared_ptr<IDspIndexBuffer> m_Indices;
    std::shared_ptr<IDspVertexDeclaration> m_Declaration;
    std::shared_ptr<IDspVertexShader> m_VertexShader;
    std::shared_ptr<IDspPixelShader> m_PixelShader;
    std::array<std::uint32_t, kRenderStateCount> m_RenderStates{};
    std::array<std::array<std::uint32_t, kSamplerStateCount>, kMaxSamplers> m_SamplerStates{};
    std::array<std::array<std::uint32_t, kTextureStageStateCount>, 8> m_StageStates{};
    std::array<std::shared_ptr<IDspTexture>, kMaxSamplers> m_Textures;
    Constants m_VertexConstants{};
    Constants m_PixelConstants{};

    // What changed since the device last applied it (the GL device's business; the recorder ignores them).
    bool m_TargetsDirty = true;
    bool m_RenderStatesDirty = true;
    bool m_InputsDirty = true;
    std::uint32_t m_VertexDirtyBegin = 0, m_VertexDirtyEnd = kShaderConstantCount;
    std::uint32_t m_PixelDirtyBegin = 0, m_PixelDirtyEnd = kShaderConstantCount;
};

}  // namespace gpu
