/*
 * Keeps a device's whole pipeline state in ordinary members, so getters and checks answer from
 * memory without asking the graphics API. Setters that can refuse a call do so before they store
 * anything, so a failed call leaves the earlier state in place. Many setters then raise a dirty
 * flag for a whole group of state, while shader constants track a register range instead. Flags
 * are raised here and never lowered, which is left to the device that applies the state.
 * ResetBindings and SetDefaultStates together restore the starting state; the constructor calls
 * neither, so a derived device has to.
 */
#include "DspDeviceBase.h"

#include <algorithm>
#include <cstring>

#include "DspResourceBase.h"

namespace gpu {

namespace {

// Render states are 32-bit integers, so a float state is stored as its bit pattern: 1.0f becomes
// 0x3F800000. Copying the bytes avoids the undefined behaviour of reading a float through an
// integer pointer.
std::uint32_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Shared by the vertex and pixel setters. Registers hold four floats each, and the dirty range is
// half open, counted in registers and empty when begin is not below end.
Result SetConstants(std::array<float, kShaderConstantCount * 4>& registers, std::uint32_t& dirtyBegin,
                    std::uint32_t& dirtyEnd, std::uint32_t start, const float* data, std::uint32_t count) {
    // The room left is found by subtraction, because start + count could wrap around for a huge
    // count and pass. Once start is known to be in range, the subtraction cannot go below zero.
    if (!data || start > kShaderConstantCount || count > kShaderConstantCount - start) return kErrInvalidCall;
    std::memcpy(registers.data() + start * 4, data, count * 4 * sizeof(float));
    if (dirtyBegin >= dirtyEnd) {
        dirtyBegin = start;
        dirtyEnd = start + count;
    } else {
        // One range has to cover every change, so it grows over gaps. Writing registers 4 and 5
        // gives [4, 6); writing register 10 next gives [4, 11). Registers 6 to 9 are then marked
        // too, which is harmless because the array holds their current values.
        dirtyBegin = std::min(dirtyBegin, start);
        dirtyEnd = std::max(dirtyEnd, start + count);
    }
    return kOk;
}

Result GetConstants(const std::array<float, kShaderConstantCount * 4>& registers, std::uint32_t start, float* data,
                    std::uint32_t count) {
    if (!data || start > kShaderConstantCount || count > kShaderConstantCount - start) return kErrInvalidCall;
    std::memcpy(data, registers.data() + start * 4, count * 4 * sizeof(float));
    return kOk;
}

}  // namespace

// The gamma ramp starts as the identity: multiplying by 257 spreads 8 bits over 16, so 0 stays 0,
// 128 becomes 32896 and 255 becomes 65535.
CDspDeviceBase::CDspDeviceBase(const Caps& caps, const PresentParameters& params) : m_Caps(caps), m_Params(params) {
    for (std::size_t i = 0; i < 256; ++i)
        m_Gamma.red[i] = m_Gamma.green[i] = m_Gamma.blue[i] = static_cast<std::uint16_t>(i * 257);
}

// Only reports the simulated state. Asking does not change it, so the answer stays the same until
// m_Loss is set again.
Result CDspDeviceBase::TestCooperativeLevel() {
    switch (m_Loss) {
    case SimulatedLoss::Lost: return kErrDeviceLost;
    case SimulatedLoss::NotReset: return kErrDeviceNotReset;
    default: return kOk;
    }
}

// Scenes do not nest: a second begin without an end fails, as does an end without a begin. The
// draw checks below do not look at this flag.
Result CDspDeviceBase::BeginScene() {
    if (m_InScene) return kErrInvalidCall;
    m_InScene = true;
    return kOk;
}

Result CDspDeviceBase::EndScene() {
    if (!m_InScene) return kErrInvalidCall;
    m_InScene = false;
    return kOk;
}

bool CDspDeviceBase::ShowCursor(bool show) {
    const bool previous = m_CursorVisible;
    m_CursorVisible = show;
    return previous;
}

Result CDspDeviceBase::SetRenderTarget(std::uint32_t index, std::shared_ptr<IDspSurface> surface) {
    // Slots above 0 may be emptied with null, but slot 0 may not, since the viewport and scissor
    // are sized from it.
    if (index >= kMaxRenderTargets || (index == 0 && !surface)) return kErrInvalidCall;
    if (surface) {
        // A surface has no usage of its own; the render-target flag is read from the texture that
        // owns it.
        const CDspTextureSurface* s = AsSurface(surface);
        if (!s || !(s->Texture().GetUsage() & kUsageRenderTarget)) return kErrInvalidCall;
    }
    m_Targets[index] = std::move(surface);
    m_TargetsDirty = true;
    if (index == 0) {
        // The size is read through m_Targets[0] because `surface` was moved from above and is now
        // null. A caller that wants a smaller viewport must set it after the target, or this
        // overwrites it.
        const SurfaceDesc desc = m_Targets[0]->GetDesc();
        m_Viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
        m_Scissor = Rect{0, 0, static_cast<std::int32_t>(desc.width), static_cast<std::int32_t>(desc.height)};
        m_RenderStatesDirty = true;
    }
    return kOk;
}

std::shared_ptr<IDspSurface> CDspDeviceBase::GetRenderTarget(std::uint32_t index) const {
    return index < kMaxRenderTargets ? m_Targets[index] : nullptr;
}

// Null passes and unbinds the depth surface. Unlike setting target 0, this leaves viewport and
// scissor as they are.
Result CDspDeviceBase::SetDepthStencilSurface(std::shared_ptr<IDspSurface> surface) {
    if (surface) {
        const CDspTextureSurface* s = AsSurface(surface);
        if (!s || !s->Texture().Info().depth) return kErrInvalidCall;
    }
    m_DepthStencil = std::move(surface);
    m_TargetsDirty = true;
    return kOk;
}

// Reads the raw image of the surface's level and face, then turns each texel into a fraction from
// 0 to 1. Every check comes before `out` is cleared, so a refused call leaves the caller's vector
// untouched.
Result CDspDeviceBase::GetDepthStencilData(const std::shared_ptr<IDspSurface>& depthStencil, const Rect* rect,
                                           std::vector<float>& out) {
    const CDspTextureSurface* s = AsSurface(depthStencil);
    if (!s || !s->Texture().Info().depth) return kErrInvalidCall;
    CDspTextureBase& texture = s->Texture();
    const std::int32_t w = static_cast<std::int32_t>(texture.LevelWidth(s->Level()));
    const std::int32_t h = static_cast<std::int32_t>(texture.LevelHeight(s->Level()));
    // Right and bottom are exclusive. The rectangle left 2, top 1, right 5, bottom 3 covers
    // columns 2 to 4 of rows 1 and 2, giving 3 × 2 = 6 floats.
    const Rect r = rect ? *rect : Rect{0, 0, w, h};
    if (!ValidRect(r, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h))) return kErrInvalidCall;
    const std::vector<std::uint8_t>& bytes = texture.ReadImage(s->Face(), s->Level());
    const std::size_t pitch = texture.ImagePitch(s->Level());
    const std::uint32_t texelBytes = texture.Info().bytesPerBlock;
    const Format format = texture.GetFormat();
    out.clear();
    out.reserve(static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(r.bottom - r.top));
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        // Rows are stepped by the image pitch, not by width times texel size, so any padding at
        // the end of a row is skipped.
        const std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * pitch;
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const std::uint8_t* texel = row + static_cast<std::size_t>(x) * texelBytes;
            if (format == Format::D16) {
                // Copied out bytewise because the image is a byte array. The largest value, 65535,
                // maps to exactly 1.0.
                std::uint16_t v;
                std::memcpy(&v, texel, 2);
                out.push_back(static_cast<float>(v) / 65535.0f);
            } else {
                // For the 24-bit formats, 0x800000FF shifted right by 8 is 8388608, and divided by
                // 16777215 gives about 0.5; the stencil value 0xFF drops out. D32 divides in
                // double because a float cannot hold 4294967295 exactly.
                std::uint32_t v;
                std::memcpy(&v, texel, 4);
                // D32 is a full 32-bit fraction; the 24-bit formats keep the stencil in the low byte.
                out.push_back(format == Format::D32 ? static_cast<float>(static_cast<double>(v) / 4294967295.0)
                                                    : static_cast<float>(v >> 8) / 16777215.0f);
            }
        }
    }
    return kOk;
}

Result CDspDeviceBase::SetViewport(const Viewport& viewport) {
    // An empty viewport is refused and the old one kept. The size is not compared with the bound
    // target here.
    if (viewport.width == 0 || viewport.height == 0) return kErrInvalidCall;
    m_Viewport = viewport;
    m_RenderStatesDirty = true;
    return kOk;
}

Result CDspDeviceBase::SetScissorRect(const Rect& rect) {
    m_Scissor = rect;
    m_RenderStatesDirty = true;
    return kOk;
}

Result CDspDeviceBase::SetClipPlane(std::uint32_t index, const float plane[4]) {
    if (index >= m_ClipPlanes.size() || !plane) return kErrInvalidCall;
    // The four coefficients are copied, so the caller's array need not outlive the call. The
    // change travels under the render-state flag, as clip planes have none of their own.
    std::copy(plane, plane + 4, m_ClipPlanes[index].begin());
    m_RenderStatesDirty = true;
    return kOk;
}

// Buffer, offset and stride are replaced together. The stored pointer shares ownership, so a bound
// buffer stays alive until its stream is set again or the bindings are reset; null empties the
// stream.
Result CDspDeviceBase::SetStreamSource(std::uint32_t stream, std::shared_ptr<IDspVertexBuffer> buffer,
                                       std::uint32_t offset, std::uint32_t stride) {
    if (stream >= kMaxStreams) return kErrInvalidCall;
    m_Streams[stream] = Stream{std::move(buffer), offset, stride};
    m_InputsDirty = true;
    return kOk;
}

// Raises no dirty flag, so code that draws has to look at m_Indices itself, as CheckDrawIndexed
// does.
Result CDspDeviceBase::SetIndices(std::shared_ptr<IDspIndexBuffer> buffer) {
    m_Indices = std::move(buffer);
    return kOk;
}

Result CDspDeviceBase::SetVertexDeclaration(std::shared_ptr<IDspVertexDeclaration> declaration) {
    m_Declaration = std::move(declaration);
    m_InputsDirty = true;
    return kOk;
}

// Shaders share the inputs flag with streams and the declaration, so changing any of them marks
// the whole group.
Result CDspDeviceBase::SetVertexShader(std::shared_ptr<IDspVertexShader> shader) {
    m_VertexShader = std::move(shader);
    m_InputsDirty = true;
    return kOk;
}

Result CDspDeviceBase::SetPixelShader(std::shared_ptr<IDspPixelShader> shader) {
    m_PixelShader = std::move(shader);
    m_InputsDirty = true;
    return kOk;
}

Result CDspDeviceBase::SetRenderState(RenderState state, std::uint32_t value) {
    const auto i = static_cast<std::size_t>(state);
    // The state is used directly as an array index, and this single unsigned comparison guards the
    // write.
    if (i >= kRenderStateCount) return kErrInvalidCall;
    m_RenderStates[i] = value;
    m_RenderStatesDirty = true;
    return kOk;
}

// An unknown state reads as 0, which a caller cannot tell from a stored 0.
std::uint32_t CDspDeviceBase::GetRenderState(RenderState state) const {
    const auto i = static_cast<std::size_t>(state);
    return i < kRenderStateCount ? m_RenderStates[i] : 0u;
}

// Sampler number and state index are both checked before the two-level lookup. No dirty flag is
// raised for sampler states, nor for stage states or textures below.
Result CDspDeviceBase::SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) {
    const auto i = static_cast<std::size_t>(state);
    if (sampler >= kMaxSamplers || i >= kSamplerStateCount) return kErrInvalidCall;
    m_SamplerStates[sampler][i] = value;
    return kOk;
}

std::uint32_t CDspDeviceBase::GetSamplerState(std::uint32_t sampler, SamplerState state) const {
    const auto i = static_cast<std::size_t>(state);
    return sampler < kMaxSamplers && i < kSamplerStateCount ? m_SamplerStates[sampler][i] : 0u;
}

Result CDspDeviceBase::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
    if (stage >= m_StageStates.size() || type >= kTextureStageStateCount) return kErrInvalidCall;
    m_StageStates[stage][type] = value;
    return kOk;
}

Result CDspDeviceBase::SetTexture(std::uint32_t sampler, std::shared_ptr<IDspTexture> texture) {
    if (sampler >= kMaxSamplers) return kErrInvalidCall;
    // Null is accepted and empties the slot. A bound texture is kept alive by this reference.
    m_Textures[sampler] = std::move(texture);
    return kOk;
}

Result CDspDeviceBase::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    return SetConstants(m_VertexConstants, m_VertexDirtyBegin, m_VertexDirtyEnd, start, data, count);
}

Result CDspDeviceBase::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    return SetConstants(m_PixelConstants, m_PixelDirtyBegin, m_PixelDirtyEnd, start, data, count);
}

Result CDspDeviceBase::GetVertexShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const {
    return GetConstants(m_VertexConstants, start, data, count);
}

Result CDspDeviceBase::GetPixelShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const {
    return GetConstants(m_PixelConstants, start, data, count);
}

Result CDspDeviceBase::CheckClear(std::uint32_t flags) const {
    // A clear of colour alone needs no depth surface and passes at once.
    if (!(flags & (kClearZBuffer | kClearStencil))) return kOk;
    const CDspTextureSurface* depth = AsSurface(m_DepthStencil);
    if (!depth) return kErrInvalidCall;
    if ((flags & kClearStencil) && !depth->Texture().Info().stencil) return kErrInvalidCall;
    return kOk;
}

Result CDspDeviceBase::CheckDraw(PrimitiveType type) {
    // A range test, which relies on the primitive types being numbered without gaps from point
    // list to triangle fan.
    return type >= PrimitiveType::PointList && type <= PrimitiveType::TriangleFan ? kOk : kErrInvalidCall;
}

Result CDspDeviceBase::CheckDrawIndexed(PrimitiveType type, std::uint32_t startIndex,
                                        std::uint32_t primitiveCount) const {
    if (Failed(CheckDraw(type))) return kErrInvalidCall;
    // Must come before the size test: VertexCount gives 1 or 2 for strips and fans even with no
    // primitives, so an empty draw could otherwise be refused.
    if (primitiveCount == 0) return kOk;
    if (!m_Indices) return kErrInvalidCall;
    const std::uint32_t indexSize = m_Indices->GetFormat() == Format::Index32 ? 4 : 2;
    // The end is in bytes, worked out in 64 bits so that adding startIndex and scaling cannot
    // wrap. Two listed triangles from index 6 with 16-bit indices end at (6 + 6) × 2 = 24, so a
    // 24-byte buffer is just enough.
    const std::uint64_t end = (static_cast<std::uint64_t>(startIndex) + VertexCount(type, primitiveCount)) * indexSize;
    return end > m_Indices->GetLength() ? kErrInvalidCall : kOk;
}

// Lists use fresh vertices for every primitive, while strips and fans reuse earlier ones. Four
// triangles take 12 vertices as a list but 6 as a strip or fan; both of those reach the default
// case.
std::uint32_t CDspDeviceBase::VertexCount(PrimitiveType type, std::uint32_t primitives) {
    switch (type) {
    case PrimitiveType::PointList: return primitives;
    case PrimitiveType::LineList: return primitives * 2;
    case PrimitiveType::LineStrip: return primitives + 1;
    case PrimitiveType::TriangleList: return primitives * 3;
    default: return primitives + 2;
    }
}

void CDspDeviceBase::ResetBindings(std::shared_ptr<IDspSurface> backBuffer) {
    m_Targets.fill(nullptr);
    // The size must be read before the pointer is moved into slot 0 on the next line.
    const SurfaceDesc desc = backBuffer ? backBuffer->GetDesc() : SurfaceDesc{};
    m_Targets[0] = std::move(backBuffer);
    m_DepthStencil.reset();
    m_TargetsDirty = true;
    m_Viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    m_Scissor = Rect{0, 0, static_cast<std::int32_t>(desc.width), static_cast<std::int32_t>(desc.height)};
    m_RenderStatesDirty = true;
    // Assigning empty values drops the device's references, so resources nobody else holds are
    // released here. Render states, sampler states and constants are not touched; SetDefaultStates
    // handles those.
    for (Stream& s : m_Streams) s = Stream{};
    m_Indices.reset();
    m_Declaration.reset();
    m_VertexShader.reset();
    m_PixelShader.reset();
    m_Textures.fill(nullptr);
    m_InputsDirty = true;
}

// Writes the array directly instead of calling SetRenderState, which is virtual and may be
// overridden. ZEnable depends on m_Params, so new presentation parameters must be stored before
// this runs.
void CDspDeviceBase::SetDefaultStates() {
    m_RenderStates.fill(0);
    auto set = [this](RenderState s, std::uint32_t v) { m_RenderStates[static_cast<std::size_t>(s)] = v; };
    set(RenderState::ZEnable, m_Params.enableAutoDepthStencil ? 1u : 0u);
    set(RenderState::FillMode, static_cast<std::uint32_t>(Fill::Solid));
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::One));
    set(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::Zero));
    set(RenderState::CullMode, static_cast<std::uint32_t>(Cull::Ccw));
    set(RenderState::ZFunc, static_cast<std::uint32_t>(Cmp::LessEqual));
    set(RenderState::AlphaFunc, static_cast<std::uint32_t>(Cmp::Always));
    set(RenderState::StencilFail, static_cast<std::uint32_t>(StencilOp::Keep));
    set(RenderState::StencilZFail, static_cast<std::uint32_t>(StencilOp::Keep));
    set(RenderState::StencilPass, static_cast<std::uint32_t>(StencilOp::Keep));
    set(RenderState::StencilFunc, static_cast<std::uint32_t>(Cmp::Always));
    set(RenderState::StencilMask, 0xFFFFFFFFu);
    set(RenderState::StencilWriteMask, 0xFFFFFFFFu);
    set(RenderState::PointSize, FloatBits(1.0f));
    set(RenderState::ColorWriteEnable, 0xF);
    set(RenderState::BlendOp, static_cast<std::uint32_t>(BlendOp::Add));
    set(RenderState::BlendFactor, 0xFFFFFFFFu);
    set(RenderState::SrcBlendAlpha, static_cast<std::uint32_t>(Blend::One));
    set(RenderState::DestBlendAlpha, static_cast<std::uint32_t>(Blend::Zero));
    set(RenderState::BlendOpAlpha, static_cast<std::uint32_t>(BlendOp::Add));
    m_RenderStatesDirty = true;
    // Everything not named here starts at 0, including any filled value left from earlier use.
    for (auto& sampler : m_SamplerStates) {
        sampler.fill(0);
        sampler[static_cast<std::size_t>(SamplerState::AddressU)] = static_cast<std::uint32_t>(TextureAddress::Wrap);
        sampler[static_cast<std::size_t>(SamplerState::AddressV)] = static_cast<std::uint32_t>(TextureAddress::Wrap);
        sampler[static_cast<std::size_t>(SamplerState::AddressW)] = static_cast<std::uint32_t>(TextureAddress::Wrap);
        sampler[static_cast<std::size_t>(SamplerState::MagFilter)] = static_cast<std::uint32_t>(TextureFilter::Point);
        sampler[static_cast<std::size_t>(SamplerState::MinFilter)] = static_cast<std::uint32_t>(TextureFilter::Point);
        sampler[static_cast<std::size_t>(SamplerState::MaxAnisotropy)] = 1;
    }
    for (auto& stage : m_StageStates) stage.fill(0);
    m_VertexConstants.fill(0.0f);
    m_PixelConstants.fill(0.0f);
    // Marks every register as changed, since the zeros just written replace whatever the device
    // applied before.
    m_VertexDirtyBegin = m_PixelDirtyBegin = 0;
    m_VertexDirtyEnd = m_PixelDirtyEnd = kShaderConstantCount;
    m_ClipPlanes = {};
}

}  // namespace gpu
