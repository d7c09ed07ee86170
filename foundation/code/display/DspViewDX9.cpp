/*
 * Implements a view on a Direct3D 9 style device: Begin activates it and pushes it on the
 * display's stack, the draw calls use the buffers bound through it, and End pops it and activates
 * the view beneath. One binding cache serves all views and skips repeated binds, so it is cleared
 * whenever a view is activated or ended. World, view and glow constants go to the shared render
 * state, which is applied at the start of each draw. Viewports are stored with y from the bottom
 * edge and converted to the device's top-based y when they are sent.
 */
#include "DspViewDX9.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "BaseAssert.h"
#include "DspBaseMainDX9.h"
#include "DspBufferDX9.h"
#include "DspDevice.h"
#include "DspDisplayServices.h"
#include "DspFormats.h"
#include "DspRenderState.h"

namespace {

// One set of binding caches for the device, shared by every view.
struct SBindingCache {
    // −1 stands for nothing known to be bound; SetStreamSource rejects that handle, so an empty
    // slot cannot match a request.
    std::int32_t streams[4] = {-1, -1, -1, -1};
    std::uint32_t offsets[4] = {0, 0, 0, 0};
    std::int32_t indices = -1;
    // Counted in indices, not bytes. It comes from the latest SetIndices call and is passed on by
    // DrawIndexed.
    std::uint32_t startIndex = 0;
    std::int32_t declaration = -1;
};
SBindingCache g_Cache;

CDspBaseMainDX9* Display() {
    return CDspBaseMainDX9::GetInstance();
}

// Top value of a rectangle given from the bottom, held at 0 (a rectangle above the target starts at its top).
std::uint32_t TopFromBottom(std::uint32_t targetHeight, std::uint32_t y, std::uint32_t height) {
    // Signed 64-bit arithmetic lets the result go below 0 instead of wrapping: target 600, y 100,
    // height 200 gives 300, while y 500 with height 200 gives −100 and is held at 0.
    const std::int64_t top = static_cast<std::int64_t>(targetHeight) - y - height;
    return top > 0 ? static_cast<std::uint32_t>(top) : 0u;
}

}  // namespace

// Also returns the start index to 0, so indices have to be set again after a view is activated or
// ended.
void CDspViewDX9::ForgetBindings() {
    g_Cache = SBindingCache{};
}

// Clears each stream that holds the handle, so that a later bind of the same handle value reaches
// the device instead of being taken for a repeat. The offsets can stay, since a match needs both.
void CDspViewDX9::ForgetVertexBuffer(std::int32_t handle) {
    for (std::int32_t& stream : g_Cache.streams)
        if (stream == handle) stream = -1;
}

void CDspViewDX9::ForgetIndexBuffer(std::int32_t handle) {
    if (g_Cache.indices == handle) g_Cache.indices = -1;
}

CDspViewDX9::CDspViewDX9(std::string name, gpu::IDspDevice* device, std::int32_t texture,
                         std::uint32_t cubeFace)
    : m_Name(std::move(name)),
      m_TargetKind(texture >= 0 ? TARGET_TEXTURE : TARGET_BACKBUFFER),
      m_Texture(texture),
      m_CubeFace(cubeFace),
      m_Device(device) {
    // Reads the target kind, texture and face, so those members must already be set.
    TakeTargetSize();
    BindDevice();
    g_Cache.startIndex = 0;
    // Needed for a texture target, whose viewport BindDevice leaves alone; for the back buffer it
    // only repeats the size set there.
    m_Viewport = CDspViewport{0, 0, m_TargetWidth, m_TargetHeight};
    m_Camera.SetTargetSize(m_Viewport.width, m_Viewport.height);
}

CDspViewDX9::CDspViewDX9(std::string name, gpu::IDspDevice* device, std::uint32_t x, std::uint32_t y,
                         std::uint32_t width, std::uint32_t height, std::int32_t texture,
                         std::uint32_t cubeFace)
    : m_Name(std::move(name)),
      m_TargetKind(texture >= 0 ? TARGET_TEXTURE_RECT : TARGET_BACKBUFFER_RECT),
      m_Texture(texture),
      m_CubeFace(cubeFace),
      m_Device(device) {
    TakeTargetSize();
    // Here y counts from the top, and the conversion is its own inverse: target 600, y 50, height
    // 100 is stored as 450, and Activate turns 450 back into 50. The target height must be known
    // first.
    m_Viewport = CDspViewport{x, TopFromBottom(m_TargetHeight, y, height), width, height};
    BindDevice();
    g_Cache.startIndex = 0;
    m_Camera.SetTargetSize(m_Viewport.width, m_Viewport.height);
}

CDspViewDX9::~CDspViewDX9() = default;

std::shared_ptr<gpu::IDspSurface> CDspViewDX9::TargetSurface() const {
    if (m_Texture >= 0 && (m_TargetKind == TARGET_TEXTURE || m_TargetKind == TARGET_TEXTURE_RECT))
        return DspGetDisplayServices().textureService->GetSurface(m_Texture, 0, m_CubeFace);
    // Stays null without a device, so callers have to test the result.
    std::shared_ptr<gpu::IDspSurface> backBuffer;
    if (m_Device) m_Device->GetBackBuffer(backBuffer);
    return backBuffer;
}

void CDspViewDX9::TakeTargetSize() {
    if (const std::shared_ptr<gpu::IDspSurface> surface = TargetSurface()) {
        const gpu::SurfaceDesc desc = surface->GetDesc();
        m_TargetWidth = desc.width;
        m_TargetHeight = desc.height;
    } else {
        m_TargetWidth = m_TargetHeight = 0;
    }
}

void CDspViewDX9::Release() {
    if (CDspBaseMainDX9* display = Display()) {
        // The table entry is removed only while it still refers to this view, so an index now held
        // by another view is left alone.
        if (m_TableIndex >= 0 && display->GetViews().Get(m_TableIndex) == this)
            display->GetViews().Remove(m_TableIndex);
        // A released view must not stay behind on the stack.
        std::deque<CDspViewDX9*>& stack = display->GetViewStack();
        stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    }
    m_TableIndex = -1;
    // Must stay the last statement, because no member may be touched after it. The view beneath is
    // not activated here; End does that.
    delete this;
}

void CDspViewDX9::BindDevice() {
    // The display's current device takes precedence over the one given at construction; without
    // one the old pointer is kept.
    if (CDspBaseMainDX9* display = Display())
        if (display->GetDevice()) m_Device = display->GetDevice();
    // Texture targets and rectangles keep the viewport they were given; only a view of the whole
    // back buffer follows its size.
    if (m_TargetKind != TARGET_BACKBUFFER) return;
    TakeTargetSize();
    m_Viewport.width = m_TargetWidth;
    m_Viewport.height = m_TargetHeight;
    // The same formula as SetProjection, for the extents that are negative (the others keep their entry).
    if (m_ExtentX < 0.0f || m_ExtentY < 0.0f) {
        const CMatMatrix44 fitted =
            DspPerspectiveProjection(m_ExtentX, m_ExtentY, m_Viewport.width, m_Viewport.height);
        // Starting from the current matrix keeps the entries that are not fitted. With the default
        // extents (1, −1) on 800 × 600 only m11 changes, to 800 / 600 ≈ 1.333.
        CMatMatrix44 projection = m_Camera.GetProjectionMatrix();
        if (m_ExtentX < 0.0f) projection.m[0][0] = fitted.m[0][0];
        if (m_ExtentY < 0.0f) projection.m[1][1] = fitted.m[1][1];
        m_Camera.SetProjectionMatrix(projection);
    }
    m_Frustum.SetProjection(m_Camera.GetViewProjectionMatrix());
    UpdateMatrices();
}

void CDspViewDX9::SetStreamSource(std::uint32_t stream, std::int32_t handle, std::uint32_t offset,
                                  std::uint32_t stride) {
    if (handle == -1 || stream >= 4 || !m_Device) return;
    // The stride is not compared: handle and offset alone decide whether the bind is a repeat.
    if (g_Cache.streams[stream] == handle && g_Cache.offsets[stream] == offset) return;
    CDspBufferDX9* buffers = CDspBufferDX9::GetInstance();
    if (!buffers || !buffers->SetStreamSource(*m_Device, handle, stream, offset, stride)) return;
    // Recorded only after the bind succeeded, so a failed one is tried again on the next call.
    g_Cache.streams[stream] = handle;
    g_Cache.offsets[stream] = offset;
}

void CDspViewDX9::ResetStreamCache() {
    // Clearing the handles is enough to force the next bind of each stream, whatever its offset.
    std::fill(std::begin(g_Cache.streams), std::end(g_Cache.streams), -1);
}

bool CDspViewDX9::SetVertexDeclaration(std::int32_t handle) {
    if (handle == g_Cache.declaration) return true;
    const bool set = DspGetDisplayServices().shaderManager->SetVertexDeclaration(handle);
    // A refused declaration leaves the cache unchanged, so the next request for it goes to the
    // shader manager again.
    if (set) g_Cache.declaration = handle;
    return set;
}

void CDspViewDX9::SetIndices(std::int32_t handle, std::uint32_t byteOffset) {
    if (handle != g_Cache.indices && m_Device) {
        CDspBufferDX9* buffers = CDspBufferDX9::GetInstance();
        if (buffers && buffers->SetIndices(*m_Device, handle)) g_Cache.indices = handle;
    }
    // Set even when the buffer is already bound, since several meshes can share one buffer: byte
    // offset 600 starts at index 300.
    g_Cache.startIndex = byteOffset / 2;  // 16-bit indices
}

void CDspViewDX9::SetWorldMatrix(const CMatMatrix43& w) {
    m_Camera.SetWorldMatrix(w);
    CDspRenderState* rs = DspGetRenderState();
    if (!rs) return;
    // The root of the summed squares times 0.57735 (about 1/√3) is the scale of a uniformly scaled
    // rotation. For scale 2 the sum is 12, the root 3.4641, the product 2 and the constant 0.5.
    // Unequal scales give their root mean square. The 3 × 3 part must not be all zero, as the
    // result is a divisor.
    double squares = 0.0;
    for (const auto& row : w.m)
        for (float v : row) squares += static_cast<double>(v) * v;
    // Each register holds the factors of one world coordinate, so its dot product with (x, y, z,
    // 1) yields that coordinate.
    const float registers[3][4] = {{w.m[0][0], w.m[1][0], w.m[2][0], w.t.x},
                                   {w.m[0][1], w.m[1][1], w.m[2][1], w.t.y},
                                   {w.m[0][2], w.m[1][2], w.m[2][2], w.t.z}};
    const float inverseScale[4] = {static_cast<float>(1.0 / (std::sqrt(squares) * 0.57735)), 0.0f, 0.0f,
                                   0.0f};
    rs->SetVertexConstants(0, registers[0], 3);
    rs->SetVertexConstants(8, inverseScale, 1);
}

void CDspViewDX9::SetViewport(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    m_Viewport = CDspViewport{x, y, width, height};
    // A view that is not begun only stores the rectangle; Activate sends it later. Camera and
    // projection stay as they are until matrices are set again.
    if (IsBegun() && m_Device)
        m_Device->SetViewport(
            gpu::Viewport{x, TopFromBottom(m_TargetHeight, y, height), width, height, 0.0f, 1.0f});
}

void CDspViewDX9::SetScissorRect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                 std::uint32_t height) {
    if (!m_Device) return;
    const std::int64_t th = m_TargetHeight;
    // The device takes edges, not a size: target height 600, y 100 and height 200 give top 300 and
    // bottom 500. Nothing is clamped here, so a rectangle reaching above the target gets a
    // negative top.
    const gpu::Rect rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(th - y - height),
                         static_cast<std::int32_t>(static_cast<std::int64_t>(x) + width),
                         static_cast<std::int32_t>(th - y)};
    m_Device->SetScissorRect(rect);
}

void CDspViewDX9::EnableScissor(bool enable) {
    if (m_Device) m_Device->SetRenderState(gpu::RenderState::ScissorTestEnable, enable ? 1u : 0u);
}

bool CDspViewDX9::Activate(std::uint32_t passKind) {
    if (CDspRenderState* rs = DspGetRenderState()) {
        // Textures selected for the previous target are dropped, because Direct3D 9 does not allow
        // sampling from a texture that is being rendered to. Only slots that held one are marked
        // as changed.
        for (std::uint32_t slot = 0; slot < CDspRenderState::kSamplerSlots; ++slot)
            if (rs->samplers[slot].texture != -1) {
                rs->samplers[slot].texture = -1;
                rs->changedSamplers |= 1u << slot;
            }
        // Depth bias and wireframe settings of the previous view must not carry over into this
        // one; the raster flag is raised only on a real change.
        if (rs->depthBias != 0.0f || rs->slopeScaledDepthBias != 0.0f) {
            rs->depthBias = rs->slopeScaledDepthBias = 0.0f;
            rs->rasterChanged = true;
        }
        if (rs->fillMode != DSP_FILL_SOLID) {
            rs->fillMode = DSP_FILL_SOLID;
            rs->rasterChanged = true;
        }
    }
    ForgetBindings();
    if (CDspBaseMainDX9* display = Display()) m_Device = display->GetDevice();
    // Without a device or surface the pass kind is left as it was, so a view not yet begun reports
    // false and Begin does not push it.
    if (!m_Device) return IsBegun();

    const std::shared_ptr<gpu::IDspSurface> surface = TargetSurface();
    if (!surface) return IsBegun();
    const gpu::SurfaceDesc desc = surface->GetDesc();
    // The back buffer may have another size since the last activation, so it is measured again. A
    // rectangle on it keeps its viewport; a whole-buffer view takes the new size.
    if (m_TargetKind == TARGET_BACKBUFFER || m_TargetKind == TARGET_BACKBUFFER_RECT || m_Texture < 0) {
        m_TargetWidth = desc.width;
        m_TargetHeight = desc.height;
        if (m_TargetKind == TARGET_BACKBUFFER) m_Viewport = CDspViewport{0, 0, m_TargetWidth, m_TargetHeight};
    }
    // Direct3D 9 resets the viewport to the full surface when target 0 is set, so the view's own
    // viewport has to be sent after this.
    m_Device->SetRenderTarget(0, surface);
    // The first activation clears the colour to 0. The viewport covers the whole surface for it
    // because a clear is limited to the viewport. Later activations keep the contents while
    // m_Cleared is set, which lets End return to a half-drawn view.
    if (!m_Cleared) {
        m_Device->SetViewport(gpu::Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f});
        m_Device->Clear({}, gpu::kClearTarget, 0, 1.0f, 0);
        m_Cleared = true;
    }

    // The viewport clipped to the surface.
    gpu::Viewport viewport;
    // The origin is limited first, so the subtractions below cannot wrap: on a surface 800 wide, x
    // 700 with width 200 is cut to width 100.
    viewport.x = std::min(m_Viewport.x, desc.width);
    viewport.y = std::min(TopFromBottom(m_TargetHeight, m_Viewport.y, m_Viewport.height), desc.height);
    viewport.width = std::min(m_Viewport.width, desc.width - viewport.x);
    viewport.height = std::min(m_Viewport.height, desc.height - viewport.y);
    m_Device->SetViewport(viewport);
    m_TargetHeight = desc.height;

    if (CDspRenderState* rs = DspGetRenderState()) {
        // These neutral values are written when glow is off too, so that another view's glow does
        // not persist. The default parameters give c0 = (0.125, 0.175, 0.1, 8/255) and c1 =
        // (−0.0625, −0.0875, −0.05, 0).
        float glow[2][4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
        if (m_Glow) {
            const CDspGlowParameters& g = m_GlowParameters;
            glow[0][0] = g.w0 * g.scale;
            glow[0][1] = g.w1 * g.scale;
            glow[0][2] = g.w2 * g.scale;
            glow[0][3] = g.offset;
            for (int i = 0; i < 3; ++i) glow[1][i] = -0.5f * glow[0][i];
        }
        rs->SetPixelConstants(0, glow[0], 2);
    }
    m_Device->SetRenderState(gpu::RenderState::FogEnable, 0);
    m_Device->SetRenderState(gpu::RenderState::StencilEnable, 0);

    m_PassKind = passKind;
    UpdateMatrices();
    return passKind != 0;
}

bool CDspViewDX9::Begin(std::uint32_t passKind) {
    const bool begun = Activate(passKind);
    // Only a view that really began goes on the stack; a pass kind of 0 returns false and pushes
    // nothing.
    if (begun)
        if (CDspBaseMainDX9* display = Display()) display->GetViewStack().push_back(this);
    return begun;
}

void CDspViewDX9::End() {
    // Remembered here because the pass kind is cleared before the stack check needs it.
    const bool wasBegun = IsBegun();
    if (wasBegun && m_Device) {
        std::uint32_t width = m_TargetWidth, height = m_TargetHeight;
        // Puts the back buffer in place of the texture, so that the texture is no longer a render
        // target and can be sampled by later draws.
        if (m_TargetKind == TARGET_TEXTURE || m_TargetKind == TARGET_TEXTURE_RECT) {
            std::shared_ptr<gpu::IDspSurface> backBuffer;
            m_Device->GetBackBuffer(backBuffer);
            if (backBuffer) {
                m_Device->SetRenderTarget(0, backBuffer);
                width = backBuffer->GetDesc().width;
                height = backBuffer->GetDesc().height;
            }
        }
        m_Device->SetViewport(gpu::Viewport{0, 0, width, height, 0.0f, 1.0f});
        // The clip plane switch is device state and would otherwise go on cutting whatever is
        // drawn next.
        m_Device->SetRenderState(gpu::RenderState::ClipPlaneEnable, 0);
    }
    m_PassKind = 0;
    ForgetBindings();

    CDspBaseMainDX9* display = Display();
    if (!display) return;
    std::deque<CDspViewDX9*>& stack = display->GetViewStack();
    if (wasBegun && (stack.empty() || stack.back() != this))
        AssertFailedMsg(".\\DspViewDX9.cpp", __LINE__, "CDspViewDX9::End",
                        "View '%s' is not the current view", m_Name.c_str());
    // Only this view leaves the stack, wherever it is; the view then on top binds its target again.
    const auto found = std::find(stack.rbegin(), stack.rend(), this);
    if (found == stack.rend()) return;
    // A reverse iterator's base is one element past it, hence the step: in [A, B, C] with B found,
    // found.base() is at C and std::next(found).base() is at B.
    stack.erase(std::next(found).base());
    // Runs even if the removed view was not on top, since the target and bindings were reset
    // above. The view resumes with its own pass kind.
    if (!stack.empty()) stack.back()->Activate(stack.back()->GetPassKind());
}

void CDspViewDX9::DrawIndexed(std::uint32_t vertexCount, std::uint32_t primitiveCount,
                              std::int32_t baseVertex, std::uint32_t kind) {
    // Pending state and constants have to reach the device before the draw that depends on them.
    DspGetDisplayServices().renderState->Apply();
    if (CDspBaseMainDX9* display = Display()) {
        CDspFrameStatistics& statistics = display->GetFrameStatistics();
        ++statistics.drawCalls;
        statistics.primitives += primitiveCount;
        // With no vertex count given, three vertices per primitive are assumed: 100 primitives
        // count as 300.
        statistics.vertices += vertexCount != 0 ? vertexCount : 3 * primitiveCount;
    }
    if (m_Device)
        m_Device->DrawIndexedPrimitive(DspPrimitiveToD3D(kind), baseVertex, 0, vertexCount,
                                       g_Cache.startIndex, primitiveCount);
}

void CDspViewDX9::Draw(std::uint32_t primitiveCount, std::uint32_t startVertex, std::uint32_t kind) {
    DspGetDisplayServices().renderState->Apply();
    if (CDspBaseMainDX9* display = Display()) {
        CDspFrameStatistics& statistics = display->GetFrameStatistics();
        ++statistics.drawCalls;
        statistics.primitives += primitiveCount;
        // Three per primitive for every kind, so a strip of 10 triangles counts as 30 vertices,
        // not 12.
        statistics.vertices += 3 * primitiveCount;
    }
    if (m_Device) m_Device->DrawPrimitive(DspPrimitiveToD3D(kind), startVertex, primitiveCount);
}

void CDspViewDX9::SetRenderTarget(std::int32_t texture, std::uint32_t cubeFace) {
    // Only the view's own record changes here; the device gets the new target at the next
    // activation. Texture, face and kind come first because measuring the target reads them.
    m_Texture = texture;
    m_CubeFace = cubeFace;
    m_TargetKind = texture >= 0 ? TARGET_TEXTURE : TARGET_BACKBUFFER;
    TakeTargetSize();
    BindDevice();
    // Set after BindDevice, which may measure the back buffer again on a newer device.
    m_Viewport = CDspViewport{0, 0, m_TargetWidth, m_TargetHeight};
    g_Cache.startIndex = 0;
}

void CDspViewDX9::SetRenderTargetRect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                      std::uint32_t height, std::int32_t texture, std::uint32_t cubeFace) {
    m_Texture = texture;
    m_CubeFace = cubeFace;
    m_TargetKind = texture >= 0 ? TARGET_TEXTURE_RECT : TARGET_BACKBUFFER_RECT;
    TakeTargetSize();
    // The conversion needs the height just measured. BindDevice may follow, as it leaves the
    // viewport of a rectangle target alone.
    m_Viewport = CDspViewport{x, TopFromBottom(m_TargetHeight, y, height), width, height};
    BindDevice();
    g_Cache.startIndex = 0;
}

void CDspViewDX9::SetRenderTargetViewport(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                          std::uint32_t height, std::int32_t texture,
                                          std::uint32_t cubeFace) {
    m_Texture = texture;
    m_CubeFace = cubeFace;
    m_TargetKind = texture >= 0 ? TARGET_TEXTURE_RECT : TARGET_BACKBUFFER_RECT;
    TakeTargetSize();
    m_Viewport = CDspViewport{x, y, width, height};
    BindDevice();
    g_Cache.startIndex = 0;
}

void CDspViewDX9::UpdateMatrices() {
    if (CDspRenderState* rs = DspGetRenderState()) {
        const CMatMatrix44 vp = m_Camera.GetViewProjectionMatrix();
        float c[5][4];
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 4; ++i) c[r][i] = vp.m[i][r];  // one register per clip coordinate
        // Moves the output half a pixel left and up to match Direct3D 9's pixel centres with texel
        // centres. At width 800 a pixel spans 2/800 = 0.0025 after the divide, and the shift is
        // 1/800 = 0.00125. Only the constants are shifted, not the camera's matrices. An empty
        // viewport is skipped to avoid dividing by 0.
        if (m_Viewport.width != 0 && m_Viewport.height != 0) {
            const float w = static_cast<float>(m_Viewport.width), h = static_cast<float>(m_Viewport.height);
            for (int i = 0; i < 4; ++i) {
                c[0][i] -= c[3][i] / w;
                c[1][i] += c[3][i] / h;
            }
        }
        const CMatVector3& eye = m_Camera.GetCameraMatrix().t;
        c[4][0] = eye.x;
        c[4][1] = eye.y;
        c[4][2] = eye.z;
        c[4][3] = 1.0f;
        const CMatMatrix43& v = m_Camera.GetViewMatrix();
        // The view matrix's z column: its dot product with a world position (x, y, z, 1) is the
        // depth along the viewing axis.
        const float depthPlane[4] = {v.m[0][2], v.m[1][2], v.m[2][2], v.t.z};
        rs->SetVertexConstants(3, c[0], 5);
        rs->SetVertexConstants(9, depthPlane, 1);
    }
    if (!m_Device) return;
    if (m_ClipPlaneOn) {
        // With vertex shaders Direct3D 9 expects the plane in clip space. As point = clip ·
        // inverse, each clip-space coefficient is the dot product of one row of the inverse with
        // the world plane.
        const CMatMatrix44& inverse = m_Camera.GetInverseViewProjectionMatrix();
        const float plane[4] = {m_ClipPlane.x, m_ClipPlane.y, m_ClipPlane.z, m_ClipPlane.w};
        float clip[4];
        for (int i = 0; i < 4; ++i)
            clip[i] =
                static_cast<float>(double(inverse.m[i][0]) * plane[0] + double(inverse.m[i][1]) * plane[1] +
                                   double(inverse.m[i][2]) * plane[2] + double(inverse.m[i][3]) * plane[3]);
        m_Device->SetClipPlane(0, clip);
        m_Device->SetRenderState(gpu::RenderState::ClipPlaneEnable, 1);
    } else {
        // Switched off explicitly, so a plane enabled by an earlier view does not cut this one.
        m_Device->SetRenderState(gpu::RenderState::ClipPlaneEnable, 0);
    }
}
