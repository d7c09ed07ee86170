/*
 * Records graphics calls instead of drawing: device and system methods write calls as text lines
 * into m_Calls, and state changes go on to CDspDeviceBase, which keeps the bindings. A device
 * method usually logs before it validates, so a rejected call can appear in the log as well.
 * Created buffers and textures share m_Tracker with the device, and Reset succeeds only once its
 * default-pool count is zero. CDspSystemRecorder answers adapter queries from plain tables, and
 * its CreateDevice hands over an owned device while noting a raw pointer to it in a slot that the
 * device's destructor clears.
 */
#include "DspDeviceRecorder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "DspResourceBase.h"

namespace gpu {

namespace {

// The attribute lets the compiler check arguments against the format string. It sits on a separate
// declaration because GCC does not accept it in this position on a function definition.
std::string Format_(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format_(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at 511 characters plus the terminator, so an overlong line is
    // shortened and never overruns the buffer.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace

// Appends one formatted line to m_Calls, with the same 511-character limit as Format_. With
// m_Logging off it returns before formatting, so the log stays untouched while the calls
// themselves still take effect.
void CDspDeviceRecorder::LogF(const char* format, ...) {
    if (!m_Logging) return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_Calls.emplace_back(buffer);
}

namespace {

// Enum values must become plain unsigned before they go through a variadic call, where %u expects
// exactly that type.
unsigned U(Format f) { return static_cast<unsigned>(f); }
unsigned U(Pool p) { return static_cast<unsigned>(p); }

// Returns copies of the matching lines in call order. The test is purely textual: "SetTexture"
// also matches "SetTextureStageState(0,1,4)", whereas "SetTexture(" does not. A line shorter than
// the prefix never matches, and an empty prefix matches every line.
std::vector<std::string> StartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

// Shader stand-ins that only remember their source.
class CRecordedVertexShader : public IDspVertexShader {
public:
    explicit CRecordedVertexShader(std::string source) : m_Source(std::move(source)) {}
    std::string m_Source;
};
class CRecordedPixelShader : public IDspPixelShader {
public:
    explicit CRecordedPixelShader(std::string source) : m_Source(std::move(source)) {}
    std::string m_Source;
};

// Inherits the base constructors, so the arguments from MakeTexture, including a null tracker,
// reach CDspTextureBase unchanged.
class CRecordedTexture : public CDspTextureBase {
public:
    using CDspTextureBase::CDspTextureBase;
};

}  // namespace

// The back buffer has to exist before ResetBindings, which takes its surface as the default
// binding. It is built through MakeTexture, which does not log, so no CreateTexture line appears
// for it.
CDspDeviceRecorder::CDspDeviceRecorder(const Caps& caps, const PresentParameters& params)
    : CDspDeviceBase(caps, params), m_Tracker(std::make_shared<DspResourceTracker>()) {
    // A zero size is raised to one, so 0x600 gives a 1x600 back buffer. The final false withholds
    // the tracker: the device holds this texture itself, and counting it would keep the
    // default-pool count from reaching the zero that Reset demands.
    MakeTexture(TextureKind::Texture2D, std::max(1u, params.backBufferWidth), std::max(1u, params.backBufferHeight), 1,
                1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, m_BackBuffer, false);
    ResetBindings();
    SetDefaultStates();
}

CDspDeviceRecorder::~CDspDeviceRecorder() {
    // Resources hold the tracker through shared ownership and may outlive the device, so the flag
    // tells them that the device is gone.
    m_Tracker->deviceAlive = false;
    // The slot is cleared only if it still names this device. If device A was created, then device
    // B, the slot points to B, and destroying A must leave it alone.
    if (m_LiveSlot && *m_LiveSlot == this) *m_LiveSlot = nullptr;
}

std::vector<std::string> CDspDeviceRecorder::CallsStartingWith(const std::string& prefix) const {
    return StartingWith(m_Calls, prefix);
}

std::uint32_t CDspDeviceRecorder::LiveDefaultPoolResources() const { return m_Tracker->defaultPoolCount; }

// An index at or beyond kMaxSamplers yields null, the same answer as an empty sampler.
std::shared_ptr<IDspTexture> CDspDeviceRecorder::GetTexture(std::uint32_t sampler) const {
    return sampler < kMaxSamplers ? m_Textures[sampler] : nullptr;
}

// Hands the base level 0 of the current back buffer, or null when there is none. It must run again
// whenever m_BackBuffer is replaced, or the base would go on using the old surface.
void CDspDeviceRecorder::ResetBindings() {
    CDspDeviceBase::ResetBindings(m_BackBuffer ? m_BackBuffer->GetSurfaceLevel(0) : nullptr);
}

Result CDspDeviceRecorder::TestCooperativeLevel() {
    Log("TestCooperativeLevel()");
    return CDspDeviceBase::TestCooperativeLevel();
}

// Imitates a device reset in a fixed order: log, injected failure, loss check, release of
// bindings, leak check, rebuild. The logged live count is taken before bindings are released, so
// it can be higher than the count tested further down.
Result CDspDeviceRecorder::Reset(const PresentParameters& params) {
    LogF("Reset(%ux%u,%s,live=%u)", params.backBufferWidth, params.backBufferHeight,
                params.windowed ? "windowed" : "fullscreen", m_Tracker->defaultPoolCount);
    // An injected failure is used once: it is cleared before being returned, so the next Reset
    // runs normally. This path leaves bindings, parameters and loss state as they were.
    if (m_NextResetFailure != kOk) {
        const Result r = m_NextResetFailure;
        m_NextResetFailure = kOk;
        return r;
    }
    if (m_Loss == SimulatedLoss::Lost) return kErrDeviceLost;
    // Bindings go first so that a resource held only by the device is freed before the count is
    // read. A default-pool texture that the caller still holds keeps the count at 1 or more, and
    // Reset fails. The bindings are already gone by then, though the old parameters and back
    // buffer remain.
    ResetBindings();
    if (m_Tracker->defaultPoolCount != 0) return kErrInvalidCall;
    m_Params = params;
    // From here on the reset is committed. The old back buffer is dropped, a new one is made with
    // the same minimum size of one, and the second ResetBindings switches the base over to the new
    // surface.
    m_BackBuffer.reset();
    MakeTexture(TextureKind::Texture2D, std::max(1u, params.backBufferWidth), std::max(1u, params.backBufferHeight), 1,
                1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, m_BackBuffer, false);
    ResetBindings();
    SetDefaultStates();
    // Loss state and scene flag change only on success, so a failed Reset leaves a lost device
    // lost.
    m_Loss = SimulatedLoss::None;
    m_InScene = false;
    return kOk;
}

Result CDspDeviceRecorder::BeginScene() {
    Log("BeginScene()");
    return CDspDeviceBase::BeginScene();
}

Result CDspDeviceRecorder::EndScene() {
    Log("EndScene()");
    return CDspDeviceBase::EndScene();
}

Result CDspDeviceRecorder::Present() {
    Log("Present()");
    // Any loss state blocks presenting, while Reset refuses only Lost. m_PresentCount therefore
    // counts successful presents, not the "Present()" lines in the log.
    if (m_Loss != SimulatedLoss::None) return kErrDeviceLost;
    ++m_PresentCount;
    return kOk;
}

// The surface is level 0 of a one-level default-pool texture, so it passes the same checks as any
// texture. On failure out is null and the code from MakeTexture is returned.
Result CDspDeviceRecorder::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                                     std::shared_ptr<IDspSurface>& out) {
    LogF("CreateDepthStencilSurface(%u,%u,%u)", width, height, U(format));
    out.reset();
    std::shared_ptr<IDspTexture> texture;
    const Result r = MakeTexture(TextureKind::Texture2D, width, height, 1, 1, kUsageDepthStencil, format, Pool::Default,
                                 texture);
    if (!Failed(r)) out = texture->GetSurfaceLevel(0);
    return r;
}

Result CDspDeviceRecorder::SetDepthStencilSurface(std::shared_ptr<IDspSurface> surface) {
    // The description is read for the log before the pointer is moved into the base call, because
    // the moved-from pointer is empty afterwards.
    if (surface) {
        const SurfaceDesc d = surface->GetDesc();
        LogF("SetDepthStencilSurface(%ux%u,%u)", d.width, d.height, U(d.format));
    } else {
        Log("SetDepthStencilSurface(null)");
    }
    return CDspDeviceBase::SetDepthStencilSurface(std::move(surface));
}

void CDspDeviceRecorder::SetGammaRamp(const GammaRamp& ramp) {
    // Only the first and last red entries are logged, as a short mark of the ramp; the base
    // receives the whole ramp.
    LogF("SetGammaRamp(%u..%u)", ramp.red[0], ramp.red[255]);
    CDspDeviceBase::SetGammaRamp(ramp);
}

Result CDspDeviceRecorder::SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                                               const std::shared_ptr<IDspSurface>& image) {
    // The null test must come first because the log line needs the image's size. A null image is
    // therefore refused without leaving an entry.
    if (!image) return kErrInvalidCall;
    const SurfaceDesc d = image->GetDesc();
    LogF("SetCursorProperties(%u,%u,%ux%u)", hotSpotX, hotSpotY, d.width, d.height);
    return kOk;
}

bool CDspDeviceRecorder::ShowCursor(bool show) {
    LogF("ShowCursor(%d)", show ? 1 : 0);
    return CDspDeviceBase::ShowCursor(show);
}

void CDspDeviceRecorder::SetCursorPosition(std::int32_t x, std::int32_t y) {
    // The position exists only in the log; nothing is stored on the device.
    LogF("SetCursorPosition(%d,%d)", x, y);
}

Result CDspDeviceRecorder::Clear(const std::vector<Rect>& rects, std::uint32_t flags, std::uint32_t color, float z,
                                 std::uint32_t stencil) {
    // Only the number of rectangles is logged, not their coordinates. One rectangle with flags 1,
    // colour 0xff000000, depth 1 and stencil 0 gives "Clear(1,1,0xff000000,1,0)". No pixels are
    // touched, and the result depends on the flags through CheckClear.
    LogF("Clear(%zu,%u,0x%08x,%g,%u)", rects.size(), flags, color, static_cast<double>(z), stencil);
    return CheckClear(flags);
}

// Returns the surface of the current back buffer. After a successful Reset the caller has to ask
// again, since the device then owns a new one.
Result CDspDeviceRecorder::GetBackBuffer(std::shared_ptr<IDspSurface>& out) {
    out = m_BackBuffer ? m_BackBuffer->GetSurfaceLevel(0) : nullptr;
    return out ? kOk : kErrInvalidCall;
}

// As with the depth surface, the size is logged before ownership moves to the base, and null is
// logged as such.
Result CDspDeviceRecorder::SetRenderTarget(std::uint32_t index, std::shared_ptr<IDspSurface> surface) {
    if (surface) {
        const SurfaceDesc d = surface->GetDesc();
        LogF("SetRenderTarget(%u,%ux%u)", index, d.width, d.height);
    } else {
        LogF("SetRenderTarget(%u,null)", index);
    }
    return CDspDeviceBase::SetRenderTarget(index, std::move(surface));
}

Result CDspDeviceRecorder::SetViewport(const Viewport& v) {
    LogF("SetViewport(%u,%u,%u,%u,%g,%g)", v.x, v.y, v.width, v.height, static_cast<double>(v.minZ),
                static_cast<double>(v.maxZ));
    return CDspDeviceBase::SetViewport(v);
}

Result CDspDeviceRecorder::SetScissorRect(const Rect& r) {
    LogF("SetScissorRect(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
    return CDspDeviceBase::SetScissorRect(r);
}

Result CDspDeviceRecorder::SetClipPlane(std::uint32_t index, const float plane[4]) {
    LogF("SetClipPlane(%u,%g,%g,%g,%g)", index, static_cast<double>(plane[0]), static_cast<double>(plane[1]),
                static_cast<double>(plane[2]), static_cast<double>(plane[3]));
    return CDspDeviceBase::SetClipPlane(index, plane);
}

Result CDspDeviceRecorder::StretchRect(const std::shared_ptr<IDspSurface>& source, const Rect*,
                                       const std::shared_ptr<IDspSurface>& dest, const Rect*, TextureFilter filter) {
    // Both rectangles are ignored and no pixels are copied; the call succeeds if both surfaces are
    // present.
    LogF("StretchRect(%u)", static_cast<unsigned>(filter));
    return source && dest ? kOk : kErrInvalidCall;
}

Result CDspDeviceRecorder::SetStreamSource(std::uint32_t stream, std::shared_ptr<IDspVertexBuffer> buffer,
                                           std::uint32_t offset, std::uint32_t stride) {
    // Buffers are logged only as "vb" or "null", which keeps the text the same from run to run
    // where a pointer value would not be.
    LogF("SetStreamSource(%u,%s,%u,%u)", stream, buffer ? "vb" : "null", offset, stride);
    return CDspDeviceBase::SetStreamSource(stream, std::move(buffer), offset, stride);
}

Result CDspDeviceRecorder::SetIndices(std::shared_ptr<IDspIndexBuffer> buffer) {
    LogF("SetIndices(%s)", buffer ? "ib" : "null");
    return CDspDeviceBase::SetIndices(std::move(buffer));
}

Result CDspDeviceRecorder::SetVertexDeclaration(std::shared_ptr<IDspVertexDeclaration> declaration) {
    // A null declaration is logged as 0, so the log cannot tell it from a declaration without
    // elements.
    LogF("SetVertexDeclaration(%zu)", declaration ? declaration->GetElements().size() : 0u);
    return CDspDeviceBase::SetVertexDeclaration(std::move(declaration));
}

Result CDspDeviceRecorder::DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex,
                                                std::uint32_t minIndex, std::uint32_t numVertices,
                                                std::uint32_t startIndex, std::uint32_t primitiveCount) {
    LogF("DrawIndexedPrimitive(%u,%d,%u,%u,%u,%u)", static_cast<unsigned>(type), baseVertexIndex, minIndex,
                numVertices, startIndex, primitiveCount);
    // The call is logged before the check, and only a draw that passes raises m_DrawCount, so the
    // log can hold more draw lines than the counter shows. Whatever code the check fails with, the
    // caller sees kErrInvalidCall.
    if (Failed(CheckDrawIndexed(type, startIndex, primitiveCount))) return kErrInvalidCall;
    ++m_DrawCount;
    return kOk;
}

Result CDspDeviceRecorder::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    LogF("DrawPrimitive(%u,%u,%u)", static_cast<unsigned>(type), startVertex, primitiveCount);
    // Follows the same rule as the indexed draw, but the check looks at the primitive type alone;
    // the vertex range is only logged.
    if (Failed(CheckDraw(type))) return kErrInvalidCall;
    ++m_DrawCount;
    return kOk;
}

Result CDspDeviceRecorder::SetRenderState(RenderState state, std::uint32_t value) {
    LogF("SetRenderState(%u,%u)", static_cast<unsigned>(state), value);
    return CDspDeviceBase::SetRenderState(state, value);
}

Result CDspDeviceRecorder::SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) {
    LogF("SetSamplerState(%u,%u,%u)", sampler, static_cast<unsigned>(state), value);
    return CDspDeviceBase::SetSamplerState(sampler, state, value);
}

Result CDspDeviceRecorder::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
    LogF("SetTextureStageState(%u,%u,%u)", stage, type, value);
    return CDspDeviceBase::SetTextureStageState(stage, type, value);
}

Result CDspDeviceRecorder::SetTexture(std::uint32_t sampler, std::shared_ptr<IDspTexture> texture) {
    LogF("SetTexture(%u,%s)", sampler, texture ? "texture" : "null");
    return CDspDeviceBase::SetTexture(sampler, std::move(texture));
}

Result CDspDeviceRecorder::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    // The log holds the register range, not the float values; those go to the base with the call.
    LogF("SetVertexShaderConstantF(%u,%u)", start, count);
    return CDspDeviceBase::SetVertexShaderConstantF(start, data, count);
}

Result CDspDeviceRecorder::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    LogF("SetPixelShaderConstantF(%u,%u)", start, count);
    return CDspDeviceBase::SetPixelShaderConstantF(start, data, count);
}

Result CDspDeviceRecorder::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, Pool pool,
                                              std::shared_ptr<IDspVertexBuffer>& out) {
    LogF("CreateVertexBuffer(%u,0x%x,%u)", length, usage, U(pool));
    // Clearing out before validation means that a failed call leaves null rather than the caller's
    // earlier buffer. That also drops the caller's reference through out, even when the new
    // request is refused.
    out.reset();
    if (length == 0) return kErrInvalidCall;
    // The tracker is passed for every pool, so the buffer receives both the pool and the shared
    // counter.
    out = std::make_shared<CDspCpuVertexBuffer>(length, usage, pool, m_Tracker);
    return kOk;
}

Result CDspDeviceRecorder::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                             std::shared_ptr<IDspIndexBuffer>& out) {
    LogF("CreateIndexBuffer(%u,0x%x,%u,%u)", length, usage, U(format), U(pool));
    out.reset();
    // An index buffer needs a non-zero length and one of the two index formats; any other format
    // is refused.
    if (length == 0 || (format != Format::Index16 && format != Format::Index32)) return kErrInvalidCall;
    out = std::make_shared<CDspCpuIndexBuffer>(length, usage, format, pool, m_Tracker);
    return kOk;
}

// Shared by all texture and surface creation here, including the internal back buffer. It does not
// log, so each public creator writes its own line first. The counted flag decides whether the
// texture gets the tracker.
Result CDspDeviceRecorder::MakeTexture(TextureKind kind, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t depth, std::uint32_t levels, std::uint32_t usage, Format format,
                                       Pool pool, std::shared_ptr<IDspTexture>& out, bool counted) {
    out.reset();
    // CheckTextureRequest fills in info, and it is dereferenced only after that check has
    // succeeded.
    const FormatInfo* info = nullptr;
    const Result r = CheckTextureRequest(width, height, depth, levels, usage, format, pool, info);
    if (Failed(r)) return r;
    // Cube faces must be square. CreateCubeTexture passes its edge length for both sides, so it
    // meets this rule by construction.
    if (kind == TextureKind::Cube && width != height) return kErrInvalidCall;
    out = std::make_shared<CRecordedTexture>(kind, width, height, depth, levels, usage, *info, pool,
                                             counted ? m_Tracker : nullptr);
    return kOk;
}

Result CDspDeviceRecorder::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                         std::uint32_t usage, Format format, Pool pool,
                                         std::shared_ptr<IDspTexture>& out) {
    LogF("CreateTexture(%u,%u,%u,0x%x,%u,%u)", width, height, levels, usage, U(format), U(pool));
    return MakeTexture(TextureKind::Texture2D, width, height, 1, levels, usage, format, pool, out);
}

Result CDspDeviceRecorder::CreateCubeTexture(std::uint32_t edgeLength, std::uint32_t levels, std::uint32_t usage,
                                             Format format, Pool pool, std::shared_ptr<IDspTexture>& out) {
    LogF("CreateCubeTexture(%u,%u,0x%x,%u,%u)", edgeLength, levels, usage, U(format), U(pool));
    return MakeTexture(TextureKind::Cube, edgeLength, edgeLength, 1, levels, usage, format, pool, out);
}

Result CDspDeviceRecorder::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                               std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                                               std::shared_ptr<IDspTexture>& out) {
    LogF("CreateVolumeTexture(%u,%u,%u,%u,0x%x,%u,%u)", width, height, depth, levels, usage, U(format),
                U(pool));
    return MakeTexture(TextureKind::Volume, width, height, depth, levels, usage, format, pool, out);
}

Result CDspDeviceRecorder::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format,
                                                       Pool pool, std::shared_ptr<IDspSurface>& out) {
    LogF("CreateOffscreenPlainSurface(%u,%u,%u,%u)", width, height, U(format), U(pool));
    out.reset();
    std::shared_ptr<IDspTexture> texture;
    // Made like a depth surface, with one level and depth 1, but with usage 0 and the caller's
    // pool. Such a surface takes part in the default-pool count only if the pool calls for it.
    const Result r = MakeTexture(TextureKind::Texture2D, width, height, 1, 1, 0, format, pool, texture);
    if (!Failed(r)) out = texture->GetSurfaceLevel(0);
    return r;
}

Result CDspDeviceRecorder::UpdateSurface(const std::shared_ptr<IDspSurface>& source, const Rect*,
                                         const std::shared_ptr<IDspSurface>& dest, std::int32_t destX,
                                         std::int32_t destY) {
    LogF("UpdateSurface(%d,%d)", destX, destY);
    // Nothing is copied and the source rectangle is ignored. Success means only that AsSurface
    // accepted both arguments.
    return AsSurface(source) && AsSurface(dest) ? kOk : kErrInvalidCall;
}

Result CDspDeviceRecorder::GetRenderTargetData(const std::shared_ptr<IDspSurface>& renderTarget,
                                               const std::shared_ptr<IDspSurface>& dest) {
    Log("GetRenderTargetData()");
    // The destination's contents stay as they were, so a caller reading it back does not get
    // rendered pixels.
    return AsSurface(renderTarget) && AsSurface(dest) ? kOk : kErrInvalidCall;
}

Result CDspDeviceRecorder::FillTexture(const std::shared_ptr<IDspTexture>& texture, const TexelFillFunction& function) {
    Log("FillTexture()");
    // Unlike the copy calls, this one does the work and runs the function over the texture on the
    // CPU. The cast gives null for a null texture as well as for a foreign type, so both end in
    // kErrInvalidCall.
    auto* base = dynamic_cast<CDspTextureBase*>(texture.get());
    return base ? FillTextureOnCpu(*base, function) : kErrInvalidCall;
}

Result CDspDeviceRecorder::CreateVertexShader(const std::string& source, std::shared_ptr<IDspVertexShader>& out) {
    // The log gets the length of the source, and the shader object keeps the text. Nothing is
    // compiled, so even empty or invalid source succeeds.
    LogF("CreateVertexShader(%zu)", source.size());
    out = std::make_shared<CRecordedVertexShader>(source);
    return kOk;
}

Result CDspDeviceRecorder::CreatePixelShader(const std::string& source, std::shared_ptr<IDspPixelShader>& out) {
    LogF("CreatePixelShader(%zu)", source.size());
    out = std::make_shared<CRecordedPixelShader>(source);
    return kOk;
}

Result CDspDeviceRecorder::CreateVertexDeclaration(const std::vector<VertexElement>& elements,
                                                   std::shared_ptr<IDspVertexDeclaration>& out) {
    LogF("CreateVertexDeclaration(%zu)", elements.size());
    // The elements are accepted without validation, and their number is what SetVertexDeclaration
    // logs later.
    out = std::make_shared<CDspVertexDeclarationData>(elements);
    return kOk;
}

Result CDspDeviceRecorder::SetVertexShader(std::shared_ptr<IDspVertexShader> shader) {
    LogF("SetVertexShader(%s)", shader ? "vs" : "null");
    return CDspDeviceBase::SetVertexShader(std::move(shader));
}

Result CDspDeviceRecorder::SetPixelShader(std::shared_ptr<IDspPixelShader> shader) {
    LogF("SetPixelShader(%s)", shader ? "ps" : "null");
    return CDspDeviceBase::SetPixelShader(std::move(shader));
}

Result CDspDeviceRecorder::CreateEffectFromFile(const std::string& name, std::shared_ptr<IDspEffect>& out) {
    // The line is built as a string rather than through LogF, so a long name is not cut at the
    // buffer size. That is why m_Logging has to be tested here.
    if (m_Logging) m_Calls.push_back("CreateEffectFromFile(" + name + ")");
    out = std::make_shared<CDspNamedEffect>(name);
    return kOk;
}

// ---- system ----

CDspSystemRecorder::CDspSystemRecorder() : m_LiveDevice(std::make_shared<CDspDeviceRecorder*>(nullptr)) {
    // One set of capabilities serves every adapter: GetDeviceCaps returns it and CreateDevice
    // passes it to the new device.
    caps.vertexShaderVersion = 0xFFFE0300u;
    caps.pixelShaderVersion = 0xFFFF0300u;
    caps.maxTextureBlendStages = 8;
    caps.maxSimultaneousTextures = 8;
    caps.numSimultaneousRTs = 4;
}

std::vector<std::string> CDspSystemRecorder::CallsStartingWith(const std::string& prefix) const {
    return StartingWith(m_Calls, prefix);
}

// Gives the most recently created device while it is alive. It is null before the first creation
// and after that device has been destroyed. The pointer carries no ownership.
CDspDeviceRecorder* CDspSystemRecorder::LastDevice() const { return *m_LiveDevice; }

Result CDspSystemRecorder::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                                AdapterIdentifier& out) const {
    // Queries are const yet still append to the log. The system log has no on/off switch like the
    // device's m_Logging.
    m_Calls.push_back(Format_("GetAdapterIdentifier(%u,%u)", adapter, flags));
    if (adapter >= adapters.size()) return kErrInvalidCall;
    out = adapters[adapter].identifier;
    return kOk;
}

// Counts only modes in the requested format, which gives the valid index range for
// EnumAdapterModes. An unknown adapter reports 0 rather than an error.
std::uint32_t CDspSystemRecorder::GetAdapterModeCount(std::uint32_t adapter, Format format) const {
    m_Calls.push_back(Format_("GetAdapterModeCount(%u,%u)", adapter, U(format)));
    if (adapter >= adapters.size()) return 0;
    const auto& modes = adapters[adapter].modes;
    return static_cast<std::uint32_t>(
        std::count_if(modes.begin(), modes.end(), [format](const DisplayMode& m) { return m.format == format; }));
}

Result CDspSystemRecorder::EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                                            DisplayMode& out) const {
    if (adapter >= adapters.size()) return kErrInvalidCall;
    // The index counts matching modes, not positions in the list. With formats X, Y, X and a
    // request for X, mode 1 returns the third entry and mode 2 fails, in line with a mode count of
    // 2. This call is not logged.
    std::uint32_t index = 0;
    for (const DisplayMode& m : adapters[adapter].modes) {
        if (m.format != format) continue;
        if (index++ == mode) {
            out = m;
            return kOk;
        }
    }
    return kErrInvalidCall;
}

Result CDspSystemRecorder::CheckDeviceFormat(std::uint32_t adapter, Format adapterFormat, std::uint32_t usage,
                                             ResourceType type, Format checkFormat) const {
    m_Calls.push_back(Format_("CheckDeviceFormat(%u,%u,0x%x,%u,%u)", adapter, U(adapterFormat), usage,
                              static_cast<unsigned>(type), U(checkFormat)));
    if (adapter >= adapters.size()) return kErrInvalidCall;
    // Depth formats work by permission: only those listed in depthFormats are available. Other
    // usages work by refusal: everything is available unless the exact pair of usage and format is
    // listed, so an entry for usage 0 does not refuse the same format under another usage. The
    // adapter format and resource type affect only the log.
    if (usage & kUsageDepthStencil) return depthFormats.count(checkFormat) ? kOk : kErrNotAvailable;
    return refusedFormats.count({usage, checkFormat}) ? kErrNotAvailable : kOk;
}

Result CDspSystemRecorder::CheckDepthStencilMatch(std::uint32_t adapter, Format adapterFormat, Format renderTargetFormat,
                                                  Format depthStencilFormat) const {
    m_Calls.push_back(Format_("CheckDepthStencilMatch(%u,%u,%u,%u)", adapter, U(adapterFormat), U(renderTargetFormat),
                              U(depthStencilFormat)));
    if (adapter >= adapters.size()) return kErrInvalidCall;
    // Uses the same depthFormats set as CheckDeviceFormat, so the two answers agree. The adapter
    // and render target formats are logged but do not influence the result.
    return depthFormats.count(depthStencilFormat) ? kOk : kErrNotAvailable;
}

Result CDspSystemRecorder::GetDeviceCaps(std::uint32_t adapter, Caps& out) const {
    if (adapter >= adapters.size()) return kErrInvalidCall;
    out = caps;
    return kOk;
}

Result CDspSystemRecorder::CreateDevice(std::uint32_t adapter, std::uint32_t behaviourFlags,
                                        const PresentParameters& params, std::unique_ptr<IDspDevice>& out) {
    m_Calls.push_back(Format_("CreateDevice(%u,0x%x,%ux%u,%u,%s,%u)", adapter, behaviourFlags, params.backBufferWidth,
                              params.backBufferHeight, U(params.backBufferFormat),
                              params.windowed ? "windowed" : "fullscreen", params.fullScreenRefreshRate));
    // Any device already in out is destroyed first, and its destructor clears the live slot if it
    // was the latest. A failed creation therefore leaves out null.
    out.reset();
    if (adapter >= adapters.size()) return kErrInvalidCall;
    // Unlike the device's one-time reset failure, this result is not cleared, so creation keeps
    // failing until the value is changed.
    if (Failed(createDeviceResult)) return createDeviceResult;
    auto device = std::make_unique<CDspDeviceRecorder>(caps, params);
    // The device shares ownership of the slot, so its destructor can still write to it if the
    // system object has gone first. The slot is filled while device still holds the pointer, since
    // the move below empties it.
    device->SetLiveSlot(m_LiveDevice);
    *m_LiveDevice = device.get();
    out = std::move(device);
    return kOk;
}

}  // namespace gpu
