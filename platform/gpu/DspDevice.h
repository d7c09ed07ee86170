#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DspGpuTypes.h"

// The device interface of the engine: Direct3D-shaped operations, implemented over OpenGL (CDspDeviceGL) and by
// a recording device for unit tests (CDspDeviceRecorder). Resources are reference counted through shared_ptr,
// as their COM counterparts were; a resource may outlive its device (its GL object is then dropped with the
// context). Everything runs on the thread that owns the context; nothing here locks.
namespace gpu {

class IDspSurface {
public:
    virtual ~IDspSurface() = default;
    virtual SurfaceDesc GetDesc() const = 0;
    // Maps the rectangle (the whole surface when null) for CPU access in Direct3D's memory layout (rows top
    // first; A8R8G8B8 stored as bytes B, G, R, A). The data are uploaded by UnlockRect. Fails with
    // kErrInvalidCall while locked, for a depth surface or a rectangle outside the surface.
    virtual Result LockRect(LockedRect& out, const Rect* rect, std::uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

enum class TextureKind : std::uint32_t { Texture2D, Cube, Volume };

class IDspTexture {
public:
    virtual ~IDspTexture() = default;
    virtual TextureKind GetKind() const = 0;
    virtual std::uint32_t GetLevelCount() const = 0;
    // Level size; fails with kErrInvalidCall for a level out of range.
    virtual Result GetLevelDesc(std::uint32_t level, SurfaceDesc& out) const = 0;
    virtual std::uint32_t GetDepth(std::uint32_t level) const = 0;  // 1 unless a volume texture
    // Surfaces of a 2D texture level / a cube face level (null for the wrong kind or a level out of range).
    // The surface keeps the texture alive.
    virtual std::shared_ptr<IDspSurface> GetSurfaceLevel(std::uint32_t level) = 0;
    virtual std::shared_ptr<IDspSurface> GetCubeMapSurface(CubeFace face, std::uint32_t level) = 0;
    // Volume levels: the whole box, slices top first.
    virtual Result LockBox(std::uint32_t level, LockedBox& out, std::uint32_t flags) = 0;
    virtual Result UnlockBox(std::uint32_t level) = 0;
};

class IDspVertexBuffer {
public:
    virtual ~IDspVertexBuffer() = default;
    virtual std::uint32_t GetLength() const = 0;
    virtual std::uint32_t GetUsage() const = 0;
    virtual Pool GetPool() const = 0;
    // size 0 maps from offset to the end. Fails with kErrInvalidCall for a range outside the buffer or while locked.
    virtual Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

class IDspIndexBuffer {
public:
    virtual ~IDspIndexBuffer() = default;
    virtual std::uint32_t GetLength() const = 0;
    virtual Format GetFormat() const = 0;  // Index16 or Index32
    virtual std::uint32_t GetUsage() const = 0;
    virtual Pool GetPool() const = 0;
    virtual Result Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

class IDspVertexDeclaration {
public:
    virtual ~IDspVertexDeclaration() = default;
    virtual const std::vector<VertexElement>& GetElements() const = 0;
};

// Shaders are GLSL sources in the place of the byte code. A vertex source defines `void VertexMain()` writing
// gl_Position and its outputs; its inputs are named by semantic (VertexInputName). A pixel source defines
// `vec4 PixelMain()`; extra colour outputs are `layout(location = n) out vec4 oCn`. Both see the constant
// registers `vc[256]` and `pc[256]` and the samplers `s0` to `s15` they declare themselves.
class IDspVertexShader {
public:
    virtual ~IDspVertexShader() = default;
};
class IDspPixelShader {
public:
    virtual ~IDspPixelShader() = default;
};

// Effect files of the post procedures: looked up by name; techniques and parameters are named handles (0 = none).
class IDspEffect {
public:
    virtual ~IDspEffect() = default;
    virtual const std::string& GetName() const = 0;
    virtual std::uint32_t GetTechniqueByName(const std::string& name) = 0;
    virtual std::uint32_t GetParameterByName(const std::string& name) = 0;
    virtual Result SetTechnique(std::uint32_t technique) = 0;
    virtual Result SetTexture(std::uint32_t parameter, std::shared_ptr<IDspTexture> texture) = 0;
    virtual Result SetFloat(std::uint32_t parameter, float value) = 0;
    virtual Result GetFloat(std::uint32_t parameter, float& value) const = 0;
};

// What the device answers for a simulated loss (TestCooperativeLevel).
enum class SimulatedLoss { None, Lost, NotReset };

// One texel of a procedural fill: texture coordinate of the texel centre and the texel size, RGBA out.
struct TexelFillInput {
    float u, v, w;
    float sizeU, sizeV, sizeW;
};
using TexelFillFunction = std::function<void(const TexelFillInput& in, float rgbaOut[4])>;

class IDspDevice {
public:
    virtual ~IDspDevice() = default;

    // Device.
    virtual Caps GetDeviceCaps() const = 0;
    virtual Result TestCooperativeLevel() = 0;
    // Fails with kErrInvalidCall while default-pool resources other than the back buffer are alive, and with
    // kErrDeviceLost while the device is lost and cannot be reset yet. Clears every binding.
    virtual Result Reset(const PresentParameters& params) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Present() = 0;
    virtual std::uint64_t GetPresentCount() const = 0;
    virtual Result CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                             std::shared_ptr<IDspSurface>& out) = 0;
    virtual Result SetDepthStencilSurface(std::shared_ptr<IDspSurface> surface) = 0;
    virtual void SetGammaRamp(const GammaRamp& ramp) = 0;
    virtual void GetGammaRamp(GammaRamp& out) const = 0;
    virtual Result SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                                       const std::shared_ptr<IDspSurface>& image) = 0;
    virtual bool ShowCursor(bool show) = 0;  // → previous visibility
    virtual void SetCursorPosition(std::int32_t x, std::int32_t y) = 0;
    // Clears the bound targets inside the viewport (and the scissor rectangle when enabled), or inside the given
    // rectangles. The colour is A8R8G8B8 and written as these bytes, whatever the sRGB write state.
    virtual Result Clear(const std::vector<Rect>& rects, std::uint32_t flags, std::uint32_t color, float z,
                         std::uint32_t stencil) = 0;
    virtual Result GetBackBuffer(std::shared_ptr<IDspSurface>& out) = 0;

    // Targets and draws.
    virtual Result SetRenderTarget(std::uint32_t index, std::shared_ptr<IDspSurface> surface) = 0;
    virtual std::shared_ptr<IDspSurface> GetRenderTarget(std::uint32_t index) const = 0;
    // Viewport and scissor take the Direct3D top value unchanged (row 0 is the top of every target).
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Viewport GetViewport() const = 0;
    virtual Result SetScissorRect(const Rect& rect) = 0;
    virtual Result SetClipPlane(std::uint32_t index, const float plane[4]) = 0;
    virtual Result StretchRect(const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect,
                               const std::shared_ptr<IDspSurface>& dest, const Rect* destRect,
                               TextureFilter filter) = 0;
    virtual Result SetStreamSource(std::uint32_t stream, std::shared_ptr<IDspVertexBuffer> buffer,
                                   std::uint32_t offset, std::uint32_t stride) = 0;
    virtual Result SetIndices(std::shared_ptr<IDspIndexBuffer> buffer) = 0;
    virtual Result SetVertexDeclaration(std::shared_ptr<IDspVertexDeclaration> declaration) = 0;
    virtual Result DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex, std::uint32_t minIndex,
                                        std::uint32_t numVertices, std::uint32_t startIndex,
                                        std::uint32_t primitiveCount) = 0;
    virtual Result DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) = 0;

    // States.
    virtual Result SetRenderState(RenderState state, std::uint32_t value) = 0;
    virtual std::uint32_t GetRenderState(RenderState state) const = 0;
    virtual Result SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) = 0;
    virtual std::uint32_t GetSamplerState(std::uint32_t sampler, SamplerState state) const = 0;
    // Stage states are kept for the shaders that read them; the programmable pipeline has no fixed stages.
    virtual Result SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) = 0;
    virtual Result SetTexture(std::uint32_t sampler, std::shared_ptr<IDspTexture> texture) = 0;
    virtual Result SetVertexShaderConstantF(std::uint32_t startRegister, const float* data,
                                            std::uint32_t vector4Count) = 0;
    virtual Result SetPixelShaderConstantF(std::uint32_t startRegister, const float* data,
                                           std::uint32_t vector4Count) = 0;
    virtual Result GetVertexShaderConstantF(std::uint32_t startRegister, float* data,
                                            std::uint32_t vector4Count) const = 0;
    virtual Result GetPixelShaderConstantF(std::uint32_t startRegister, float* data,
                                           std::uint32_t vector4Count) const = 0;

    // Buffers.
    virtual Result CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool,
                                      std::shared_ptr<IDspVertexBuffer>& out) = 0;
    virtual Result CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                     std::shared_ptr<IDspIndexBuffer>& out) = 0;

    // Textures. levels 0 = the full chain; render targets live in the default pool.
    virtual Result CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                 std::uint32_t usage, Format format, Pool pool,
                                 std::shared_ptr<IDspTexture>& out) = 0;
    virtual Result CreateCubeTexture(std::uint32_t edgeLength, std::uint32_t levels, std::uint32_t usage,
                                     Format format, Pool pool, std::shared_ptr<IDspTexture>& out) = 0;
    virtual Result CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                       std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                                       std::shared_ptr<IDspTexture>& out) = 0;
    virtual Result CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format, Pool pool,
                                               std::shared_ptr<IDspSurface>& out) = 0;
    // Copies a system-memory surface into a default-pool surface of the same format (whole surfaces when the
    // rectangle is null; destPoint is the top-left corner in the destination).
    virtual Result UpdateSurface(const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect,
                                 const std::shared_ptr<IDspSurface>& dest, std::int32_t destX,
                                 std::int32_t destY) = 0;
    // Reads a render target into a system-memory surface of the same size and format.
    virtual Result GetRenderTargetData(const std::shared_ptr<IDspSurface>& renderTarget,
                                       const std::shared_ptr<IDspSurface>& dest) = 0;
    // Reads the depth (0 near … 1 far) of a depth-stencil surface over the rectangle (the whole surface when
    // null), rows top first, one float per pixel. Fails with kErrInvalidCall for a surface without depth or a
    // rectangle outside it. The recording device draws nothing, so it answers what its store holds (zeros).
    virtual Result GetDepthStencilData(const std::shared_ptr<IDspSurface>& depthStencil, const Rect* rect,
                                       std::vector<float>& out) = 0;
    // Procedural fill of every level (and face, and slice) on the CPU; the function is called per texel.
    virtual Result FillTexture(const std::shared_ptr<IDspTexture>& texture, const TexelFillFunction& function) = 0;

    // Shaders and declarations. A source that does not compile gives kErrFail and no object; the compiler's
    // message is kept for GetLastShaderLog.
    virtual Result CreateVertexShader(const std::string& source, std::shared_ptr<IDspVertexShader>& out) = 0;
    virtual Result CreatePixelShader(const std::string& source, std::shared_ptr<IDspPixelShader>& out) = 0;
    virtual const std::string& GetLastShaderLog() const = 0;
    virtual Result CreateVertexDeclaration(const std::vector<VertexElement>& elements,
                                           std::shared_ptr<IDspVertexDeclaration>& out) = 0;
    virtual Result SetVertexShader(std::shared_ptr<IDspVertexShader> shader) = 0;
    virtual Result SetPixelShader(std::shared_ptr<IDspPixelShader> shader) = 0;

    // Effects: loading by name always succeeds (the post procedures look their techniques up by name).
    virtual Result CreateEffectFromFile(const std::string& name, std::shared_ptr<IDspEffect>& out) = 0;

    // Test hook: device loss does not happen on this platform; this makes TestCooperativeLevel and Present
    // answer as a lost device would, until Reset succeeds.
    virtual void SetSimulatedLoss(SimulatedLoss loss) = 0;
};

// The mesh helper: vertex-cache order of an indexed triangle list, in place. The triangle set is
// kept; only the order changes.
void OptimizeVertexCache(std::uint16_t* indices, std::size_t indexCount, std::size_t vertexCount);
void OptimizeVertexCache(std::uint32_t* indices, std::size_t indexCount, std::size_t vertexCount);

// Mip-chain length of a texture: levels 0 means the full chain down to 1 × 1 (× 1).
std::uint32_t FullMipChain(std::uint32_t width, std::uint32_t height, std::uint32_t depth = 1);

}  // namespace gpu
