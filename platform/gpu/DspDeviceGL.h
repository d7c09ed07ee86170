#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "DspDevice.h"

namespace gpu {

class IDspContextProvider;
class CDspTextureGL;
struct DspGlShared;

// The device over OpenGL 3.3 core (see README.md for the mapping). The back buffer is a texture of the
// back-buffer size (sRGB A8R8G8B8) behind an FBO; Present blits it to the window upside down, or only counts
// frames without a window. The gamma ramp is kept, not applied (a windowed device never applied it either).
// Created by CDspSystemGL; the context must stay current on this thread.
class CDspDeviceGL : public IDspDevice {
public:
    // Fails (Create → false) when the context cannot be made current or lacks what the device needs
    // (clip control, texture storage, S3TC).
    CDspDeviceGL(IDspContextProvider& context, const Caps& caps);
    ~CDspDeviceGL() override;
    Result Create(const PresentParameters& params);

    Caps GetDeviceCaps() const override { return m_Caps; }
    Result TestCooperativeLevel() override;
    Result Reset(const PresentParameters& params) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    std::uint64_t GetPresentCount() const override { return m_PresentCount; }
    Result CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                     std::shared_ptr<IDspSurface>& out) override;
    Result SetDepthStencilSurface(std::shared_ptr<IDspSurface> surface) override;
    void SetGammaRamp(const GammaRamp& ramp) override { m_Gamma = ramp; }
    void GetGammaRamp(GammaRamp& out) const override { out = m_Gamma; }
    Result SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                               const std::shared_ptr<IDspSurface>& image) override;
    bool ShowCursor(bool show) override;
    void SetCursorPosition(std::int32_t x, std::int32_t y) override;
    Result Clear(const std::vector<Rect>& rects, std::uint32_t flags, std::uint32_t color, float z,
                 std::uint32_t stencil) override;
    Result GetBackBuffer(std::shared_ptr<IDspSurface>& out) override;

    Result SetRenderTarget(std::uint32_t index, std::shared_ptr<IDspSurface> surface) override;
    std::shared_ptr<IDspSurface> GetRenderTarget(std::uint32_t index) const override;
    Result SetViewport(const Viewport& viewport) override;
    Viewport GetViewport() const override { return m_Viewport; }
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
    std::uint32_t GetRenderState(RenderState state) const override;
    Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) override;
    std::uint32_t GetSamplerState(std::uint32_t sampler, SamplerState state) const override;
    Result SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) override;
    Result SetTexture(std::uint32_t sampler, std::shared_ptr<IDspTexture> texture) override;
    Result SetVertexShaderConstantF(std::uint32_t startRegister, const float* data, std::uint32_t count) override;
    Result SetPixelShaderConstantF(std::uint32_t startRegister, const float* data, std::uint32_t count) override;
    Result GetVertexShaderConstantF(std::uint32_t startRegister, float* data, std::uint32_t count) const override;
    Result GetPixelShaderConstantF(std::uint32_t startRegister, float* data, std::uint32_t count) const override;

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
    const std::string& GetLastShaderLog() const override { return m_ShaderLog; }
    Result CreateVertexDeclaration(const std::vector<VertexElement>& elements,
                                   std::shared_ptr<IDspVertexDeclaration>& out) override;
    Result SetVertexShader(std::shared_ptr<IDspVertexShader> shader) override;
    Result SetPixelShader(std::shared_ptr<IDspPixelShader> shader) override;
    Result CreateEffectFromFile(const std::string& name, std::shared_ptr<IDspEffect>& out) override;
    void SetSimulatedLoss(SimulatedLoss loss) override { m_Loss = loss; }

private:
    struct Stream {
        std::shared_ptr<IDspVertexBuffer> buffer;
        std::uint32_t offset = 0, stride = 0;
    };

    Result CreateTextureOfKind(TextureKind kind, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                               std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                               std::shared_ptr<CDspTextureGL>& out, bool counted = true);
    Result CreateBackBuffer(const PresentParameters& params);
    void SetDefaultStates();
    void ResetBindings();
    bool BindTargets();
    void ApplyRenderStates();
    bool ApplyProgram();
    void ApplyTextures();
    void ApplyConstants();
    bool PrepareDraw();
    void AfterDraw();
    std::uint32_t SamplerObject(std::uint32_t sampler);
    Result CompileShader(std::uint32_t type, const std::string& source, std::uint32_t& name);

    IDspContextProvider& m_Context;
    Caps m_Caps;
    std::shared_ptr<DspGlShared> m_Shared;
    PresentParameters m_Params;
    SimulatedLoss m_Loss = SimulatedLoss::None;
    std::uint64_t m_PresentCount = 0;
    bool m_InScene = false;
    bool m_CursorVisible = false;
    GammaRamp m_Gamma;
    std::string m_ShaderLog;

    std::shared_ptr<CDspTextureGL> m_BackBuffer;
    std::array<std::shared_ptr<IDspSurface>, kMaxRenderTargets> m_Targets;
    std::shared_ptr<IDspSurface> m_DepthStencil;
    bool m_TargetsDirty = true;
    Viewport m_Viewport;
    Rect m_Scissor;
    std::array<std::array<float, 4>, 6> m_ClipPlanes{};

    std::array<Stream, kMaxStreams> m_Streams;
    std::shared_ptr<IDspIndexBuffer> m_Indices;
    std::shared_ptr<IDspVertexDeclaration> m_Declaration;
    std::shared_ptr<IDspVertexShader> m_VertexShader;
    std::shared_ptr<IDspPixelShader> m_PixelShader;
    bool m_InputsDirty = true;

    std::array<std::uint32_t, kRenderStateCount> m_RenderStates{};
    bool m_RenderStatesDirty = true;
    std::array<std::array<std::uint32_t, kSamplerStateCount>, kMaxSamplers> m_SamplerStates{};
    std::array<std::array<std::uint32_t, kTextureStageStateCount>, 8> m_StageStates{};
    std::array<std::shared_ptr<IDspTexture>, kMaxSamplers> m_Textures;
    std::map<std::array<std::uint32_t, 11>, std::uint32_t> m_SamplerObjects;

    std::array<float, kShaderConstantCount * 4> m_VertexConstants{};
    std::array<float, kShaderConstantCount * 4> m_PixelConstants{};
    std::uint32_t m_VertexDirtyBegin = 0, m_VertexDirtyEnd = kShaderConstantCount;
    std::uint32_t m_PixelDirtyBegin = 0, m_PixelDirtyEnd = kShaderConstantCount;

    std::uint32_t m_Fbo = 0, m_ReadFbo = 0, m_DrawFbo = 0, m_Vao = 0;
    std::uint32_t m_VertexUbo = 0, m_PixelUbo = 0, m_FixedUbo = 0;
    std::uint32_t m_BoundProgram = 0;
};

}  // namespace gpu
