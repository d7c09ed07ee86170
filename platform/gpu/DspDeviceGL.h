/*
 * Declares the OpenGL device that sits on the shared base device and adds the GL objects behind
 * it. Public setters check that a resource belongs to this backend and then let the base record
 * it; GL sees most of that state later, when PrepareDraw runs the private Apply methods. The
 * private fields hold GL names as plain 32-bit integers, so users of this header need no GL
 * header. Create must succeed before the other calls are used.
 */
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "DspDeviceBase.h"

namespace gpu {

// Forward declarations are enough because the class holds these types by reference or shared
// pointer. The source files include the full definitions.
class IDspContextProvider;
class CDspTextureGL;
struct DspGlShared;

// The device over OpenGL 3.3 core (see README.md for the mapping). The back buffer is a texture of the
// back-buffer size (sRGB A8R8G8B8) behind an FBO; Present blits it to the window upside down, or only counts
// frames without a window. The gamma ramp is kept, not applied (a windowed device never applied it either).
// Created by CDspSystemGL; the context must stay current on this thread.
class CDspDeviceGL : public CDspDeviceBase {
public:
    // Fails (Create → false) when the context cannot be made current or lacks what the device needs
    // (clip control, texture storage, S3TC).
    CDspDeviceGL(IDspContextProvider& context, const Caps& caps);
    ~CDspDeviceGL() override;
    // Makes the GL objects and the first back buffer. It returns a Result, and after a failure the
    // device has no back buffer to draw into.
    Result Create(const PresentParameters& params);

    // The caller must first release its tracked default-pool resources, otherwise the call fails
    // with kErrInvalidCall.
    Result Reset(const PresentParameters& params) override;
    Result Present() override;
    Result CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                     std::shared_ptr<IDspSurface>& out) override;
    Result SetDepthStencilSurface(std::shared_ptr<IDspSurface> surface) override;
    Result SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                               const std::shared_ptr<IDspSurface>& image) override;
    bool ShowCursor(bool show) override;
    void SetCursorPosition(std::int32_t x, std::int32_t y) override;
    Result Clear(const std::vector<Rect>& rects, std::uint32_t flags, std::uint32_t color, float z,
                 std::uint32_t stencil) override;
    Result GetBackBuffer(std::shared_ptr<IDspSurface>& out) override;

    // From here to SetPixelShader, setters accept null to unbind and refuse objects of another
    // backend, which is what makes the unchecked casts at draw time valid.
    Result SetRenderTarget(std::uint32_t index, std::shared_ptr<IDspSurface> surface) override;
    Result StretchRect(const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect,
                       const std::shared_ptr<IDspSurface>& dest, const Rect* destRect, TextureFilter filter) override;
    Result SetStreamSource(std::uint32_t stream, std::shared_ptr<IDspVertexBuffer> buffer, std::uint32_t offset,
                           std::uint32_t stride) override;
    Result SetIndices(std::shared_ptr<IDspIndexBuffer> buffer) override;
    Result DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex, std::uint32_t minIndex,
                                std::uint32_t numVertices, std::uint32_t startIndex,
                                std::uint32_t primitiveCount) override;
    Result DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;

    Result SetTexture(std::uint32_t sampler, std::shared_ptr<IDspTexture> texture) override;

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
    // Shared path for all textures and surfaces. With counted false the texture is not given to
    // the resource tracker, which the back buffer needs so that it does not block Reset.
    Result CreateTextureOfKind(TextureKind kind, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                               std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                               std::shared_ptr<CDspTextureGL>& out, bool counted = true);
    Result CreateBackBuffer(const PresentParameters& params);
    // Has the same name as a base method that takes a surface, and hides it. This version passes
    // the back buffer.
    void ResetBindings();
    // False means that there is no render target 0, so neither a clear nor a draw can go ahead.
    bool BindTargets();
    void ApplyRenderStates();
    // False means that a shader is missing or that the pair did not link.
    bool ApplyProgram();
    void ApplyTextures();
    void ApplyConstants();
    // Brings GL in line with the recorded state; a draw call must not be issued when it returns
    // false.
    bool PrepareDraw();
    void AfterDraw();
    // Takes a sampler slot, not a GL name, and returns the GL sampler object for the states now
    // set in that slot.
    std::uint32_t SamplerObject(std::uint32_t sampler);
    Result CompileShader(std::uint32_t type, const std::string& source, std::uint32_t& name);

    // Not owned. It must outlive the device, because the destructor still calls it.
    IDspContextProvider& m_Context;
    // Handed to every resource the device creates, so it can outlive the device. It carries the
    // program cache, the default-pool count and the deviceAlive flag.
    std::shared_ptr<DspGlShared> m_Shared;

    std::shared_ptr<CDspTextureGL> m_BackBuffer;
    // One sampler object per distinct set of eleven state values, shared by all slots. Entries
    // stay until the device is destroyed.
    std::map<std::array<std::uint32_t, 11>, std::uint32_t> m_SamplerObjects;

    // m_Fbo carries the current targets; the read and draw framebuffers serve copies, so these do
    // not disturb its attachments.
    std::uint32_t m_Fbo = 0, m_ReadFbo = 0, m_DrawFbo = 0, m_Vao = 0;
    // Uniform buffers for vertex constants, pixel constants and the fixed block, at binding points
    // 0, 1 and 2.
    std::uint32_t m_VertexUbo = 0, m_PixelUbo = 0, m_FixedUbo = 0;
    // The program last passed to glUseProgram, 0 before the first. Code that calls glUseProgram
    // must update it, or ApplyProgram will skip a switch it needs.
    std::uint32_t m_BoundProgram = 0;
};

}  // namespace gpu
