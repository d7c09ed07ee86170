/*
 * Sets up the GL context for Direct3D-style rendering and handles the frame around the draws: back
 * buffer, targets, clears, surface copies, cursor and presentation. Create checks the context and
 * makes the long-lived framebuffers, vertex array and uniform buffers, then CreateBackBuffer makes
 * the texture that frames are drawn into. Setters record targets, and BindTargets attaches them to
 * m_Fbo when a draw or clear needs them. Code that changes GL state directly raises
 * m_RenderStatesDirty, and where needed m_TargetsDirty, so that the next draw reapplies what was
 * overwritten. Type checks in the setters let later code cast surfaces to their GL classes.
 */
#include "DspDeviceGL.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cstring>

#include "DspContextProvider.h"
#include "DspGlObjects.h"

// Device, frame, targets and copies. States, shaders and draws: DspDeviceGLPipeline.cpp.
namespace gpu {

namespace {

// Needs a current context. A core profile lists extensions one by one through glGetStringi, and
// comparing whole names keeps a name from matching a longer one that starts the same way.
bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))), name) == 0)
            return true;
    return false;
}

// Gives null both for a missing surface and for one whose texture is not a GL texture, so callers
// can use one test for "nothing usable here".
CDspTextureGL* GlTextureOf(const std::shared_ptr<IDspSurface>& surface) {
    CDspTextureSurface* s = AsSurface(surface);
    return s ? dynamic_cast<CDspTextureGL*>(&s->Texture()) : nullptr;
}

// Attaches a surface to the bound framebuffer's attachment point (0 name detaches).
void Attach(GLenum framebuffer, GLenum attachment, const CDspTextureSurface* surface) {
    if (!surface) {
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, 0, 0);
        return;
    }
    // The cast is unchecked. It holds because SetRenderTarget, SetDepthStencilSurface and
    // StretchRect turn away surfaces that GlTextureOf does not accept.
    auto& texture = static_cast<CDspTextureGL&>(surface->Texture());
    glFramebufferTexture2D(framebuffer, attachment, texture.FaceTarget(surface->Face()), texture.Name(),
                           static_cast<GLint>(surface->Level()));
}

// Areas that do not overlap give a rectangle with right <= left or bottom <= top: 0..10 against
// 20..30 becomes left 20, right 10. Clear relies on this to skip them.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

}  // namespace

// Makes no GL call, so the device can be built before the context is usable. Create does the GL
// work and must succeed before anything is drawn.
CDspDeviceGL::CDspDeviceGL(IDspContextProvider& context, const Caps& caps)
    : CDspDeviceBase(caps, PresentParameters{}), m_Context(context), m_Shared(std::make_shared<DspGlShared>()) {}

// Without a current context no GL name can be deleted, so the flag shared with the resources is
// cleared and the rest is left to the context's own end.
CDspDeviceGL::~CDspDeviceGL() {
    if (!m_Context.MakeCurrent()) {
        m_Shared->deviceAlive = false;
        return;
    }
    ResetBindings();
    m_BackBuffer.reset();
    // Programs that failed to link are still in the map with a valid name, so they are deleted
    // here too.
    for (auto& [key, program] : m_Shared->programs)
        if (program.program) glDeleteProgram(program.program);
    m_Shared->programs.clear();
    for (auto& [key, sampler] : m_SamplerObjects) glDeleteSamplers(1, &sampler);
    const GLuint framebuffers[3] = {m_Fbo, m_ReadFbo, m_DrawFbo};
    glDeleteFramebuffers(3, framebuffers);
    glDeleteVertexArrays(1, &m_Vao);
    const GLuint buffers[3] = {m_VertexUbo, m_PixelUbo, m_FixedUbo};
    glDeleteBuffers(3, buffers);
    // Resources still held by the engine keep their names until the context goes.
    m_Shared->deviceAlive = false;
}

// All capability checks come before the first glGen call, so a refusal leaves no GL objects
// behind. The state set afterwards is set once for the life of the device, and the back buffer
// comes last because it needs all of it.
Result CDspDeviceGL::Create(const PresentParameters& params) {
    if (!m_Context.MakeCurrent()) return kErrNotAvailable;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Both clip control and texture storage are core from 4.5 on. A 4.4 context must list the two
    // extensions, while 4.5 or 4.6 passes without the lookup.
    const bool gl45 = major > 4 || (major == 4 && minor >= 5);
    if (!gl45 && !(HasExtension("GL_ARB_clip_control") && HasExtension("GL_ARB_texture_storage")))
        return kErrNotAvailable;
    // S3TC is not part of any core version, so it is looked up whatever the version number says.
    if (!HasExtension("GL_EXT_texture_compression_s3tc")) return kErrNotAvailable;

    // Direct3D's conventions: depth 0 to 1, row 0 at the top of every target.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGenFramebuffers(1, &m_Fbo);
    glGenFramebuffers(1, &m_ReadFbo);
    glGenFramebuffers(1, &m_DrawFbo);
    glGenVertexArrays(1, &m_Vao);
    // A core profile has no usable default vertex array, so attribute and index bindings need this
    // one. PrepareDraw binds it again before each draw.
    glBindVertexArray(m_Vao);
    // One constant is four floats, 16 bytes. ApplyConstants computes its upload offsets as
    // register times 16 and depends on this layout.
    const GLsizeiptr constantBytes = kShaderConstantCount * 4 * sizeof(float);
    glGenBuffers(1, &m_VertexUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, m_VertexUbo);
    glBufferData(GL_UNIFORM_BUFFER, constantBytes, nullptr, GL_DYNAMIC_DRAW);
    glGenBuffers(1, &m_PixelUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, m_PixelUbo);
    glBufferData(GL_UNIFORM_BUFFER, constantBytes, nullptr, GL_DYNAMIC_DRAW);
    glGenBuffers(1, &m_FixedUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, m_FixedUbo);
    // The 64 bytes are the four 16-byte vectors that ApplyRenderStates uploads. The two sizes must
    // change together, or glBufferSubData would write past the end and fail.
    glBufferData(GL_UNIFORM_BUFFER, 64, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // Binding points 0, 1 and 2 must match the order of the block names in ApplyProgram, which
    // ties each program's blocks to these numbers.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_VertexUbo);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, m_PixelUbo);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, m_FixedUbo);
    // The point size now comes from the vertex shader, so ApplyRenderStates passes the PointSize
    // state through the fixed uniform block instead of calling glPointSize.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    return CreateBackBuffer(params);
}

// Used by both Create and Reset. A zero width or height is taken from the client area, each on its
// own, and raised to at least 1: a request of 0 by 600 in a 1280 by 720 window gives 1280 by 600,
// and a window with no client area still gives a valid texture.
Result CDspDeviceGL::CreateBackBuffer(const PresentParameters& params) {
    m_Params = params;
    if (m_Params.backBufferWidth == 0 || m_Params.backBufferHeight == 0) {
        std::uint32_t w = 0, h = 0;
        m_Context.GetClientSize(w, h);
        if (m_Params.backBufferWidth == 0) m_Params.backBufferWidth = std::max(1u, w);
        if (m_Params.backBufferHeight == 0) m_Params.backBufferHeight = std::max(1u, h);
    }
    // The old buffer goes before the new one is made, so the two need not exist together. If
    // creation then fails, m_BackBuffer stays null, GetBackBuffer reports an error and Present has
    // nothing to copy.
    m_BackBuffer.reset();
    std::shared_ptr<CDspTextureGL> backBuffer;
    // The final false keeps this texture out of the resource tracker. Reset refuses to run while
    // defaultPoolCount is not zero, and the device's own back buffer must not block it.
    const Result r = CreateTextureOfKind(TextureKind::Texture2D, m_Params.backBufferWidth, m_Params.backBufferHeight,
                                         1, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, backBuffer, false);
    if (Failed(r)) return r;
    m_BackBuffer = backBuffer;
    // Must follow the assignment above, because ResetBindings reads m_BackBuffer to choose the
    // default render target.
    ResetBindings();
    SetDefaultStates();
    return kOk;
}

// Hides the base version that takes a surface and supplies the back buffer's top level as the
// default target, or null when there is no back buffer.
void CDspDeviceGL::ResetBindings() {
    CDspDeviceBase::ResetBindings(m_BackBuffer ? m_BackBuffer->GetSurfaceLevel(0) : nullptr);
}

// Refuses while the loss is still Lost; other loss states go through and are cleared by a
// successful reset. The bindings are reset before the later checks, so they are gone even when the
// call then fails.
Result CDspDeviceGL::Reset(const PresentParameters& params) {
    if (m_Loss == SimulatedLoss::Lost) return kErrDeviceLost;
    if (!m_Context.MakeCurrent()) return kErrDeviceLost;
    // Comes before the count, so that resources kept alive by nothing but the device's bindings
    // are released and not counted.
    ResetBindings();
    if (m_Shared->defaultPoolCount != 0) return kErrInvalidCall;
    const Result r = CreateBackBuffer(params);
    if (Failed(r)) return r;
    m_InScene = false;
    // Reached only after the new back buffer exists, so a failed reset leaves the loss state as it
    // was and Present keeps reporting it.
    m_Loss = SimulatedLoss::None;
    return kOk;
}

// Copies the back buffer to the window framebuffer and swaps. Any simulated loss stops it before
// the frame is counted, while a device without a window still counts the frame and returns kOk.
Result CDspDeviceGL::Present() {
    if (m_Loss != SimulatedLoss::None) return kErrDeviceLost;
    ++m_PresentCount;
    if (!m_Context.HasWindow() || !m_BackBuffer) return kOk;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_BackBuffer->Name(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_Context.WindowFramebuffer());
    // The scissor test would cut both the clear and the blit, and the sRGB switch could convert
    // the colours on the way. The colour mask matters for the clear below, since blits ignore it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLint w = static_cast<GLint>(m_Params.backBufferWidth), h = static_cast<GLint>(m_Params.backBufferHeight);
    std::uint32_t clientWidth = 0, clientHeight = 0;
    m_Context.GetClientSize(clientWidth, clientHeight);
    const Rect to = PresentRect(m_Params.backBufferWidth, m_Params.backBufferHeight, clientWidth, clientHeight);
    // Flips the rows: in a window 720 high, a target rectangle from top 60 to bottom 660 is
    // written from y 660 down to y 60. A client height of 0 falls back to the back buffer's
    // height.
    const GLint windowHeight = clientHeight ? static_cast<GLint>(clientHeight) : h;
    if (to != Rect{0, 0, static_cast<std::int32_t>(clientWidth), static_cast<std::int32_t>(clientHeight)}) {
        // A back buffer of another size than the window (a frame of a fixed size) stands on black.
        const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glClearBufferfv(GL_COLOR, 0, black);
    }
    // At equal size GL_NEAREST copies texel for texel; filtering is needed when the sizes differ.
    const bool scaled = to.right - to.left != w || to.bottom - to.top != h;
    // The window's row 0 is its bottom edge; the back buffer's is its top.
    glBlitFramebuffer(0, 0, w, h, to.left, windowHeight - to.top, to.right, windowHeight - to.bottom,
                      GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    m_Context.SwapBuffers();
    // The scissor, sRGB and colour mask settings were changed outside ApplyRenderStates, which
    // would skip its work if the flag stayed clear.
    m_TargetsDirty = true;
    m_RenderStatesDirty = true;
    return kOk;
}

// A depth surface is level 0 of a single-level texture, which lets Attach and StretchRect treat it
// like any other surface. On failure out is null.
Result CDspDeviceGL::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                               std::shared_ptr<IDspSurface>& out) {
    out.reset();
    std::shared_ptr<CDspTextureGL> texture;
    const Result r = CreateTextureOfKind(TextureKind::Texture2D, width, height, 1, 1, kUsageDepthStencil, format,
                                         Pool::Default, texture);
    if (Failed(r)) return r;
    out = texture->GetSurfaceLevel(0);
    return kOk;
}

// Null is allowed and unbinds. Anything else must be a GL texture, because BindTargets passes it
// to Attach, which casts without a check.
Result CDspDeviceGL::SetDepthStencilSurface(std::shared_ptr<IDspSurface> surface) {
    if (surface && !GlTextureOf(surface)) return kErrInvalidCall;
    return CDspDeviceBase::SetDepthStencilSurface(std::move(surface));
}

// The image must be A8R8G8B8, and the hot spot is zero-based and must lie inside it: for a 32 by
// 32 image, 31 is the last accepted coordinate.
Result CDspDeviceGL::SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                                         const std::shared_ptr<IDspSurface>& image) {
    CDspTextureSurface* surface = AsSurface(image);
    if (!surface || surface->Texture().GetFormat() != Format::A8R8G8B8) return kErrInvalidCall;
    const SurfaceDesc desc = surface->GetDesc();
    if (hotSpotX >= desc.width || hotSpotY >= desc.height) return kErrInvalidCall;
    const std::vector<std::uint8_t>& bytes = surface->Texture().ReadImage(surface->Face(), surface->Level());
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(desc.width) * desc.height);
    // Takes all rows in one copy, so it relies on the image rows following each other without
    // padding. A 32 by 32 cursor is 1024 pixels, 4096 bytes.
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    m_Context.SetCursorImage(pixels.data(), desc.width, desc.height, hotSpotX, hotSpotY);
    return kOk;
}

bool CDspDeviceGL::ShowCursor(bool show) {
    m_Context.SetCursorVisible(show);
    return CDspDeviceBase::ShowCursor(show);
}

void CDspDeviceGL::SetCursorPosition(std::int32_t x, std::int32_t y) { m_Context.SetCursorPosition(x, y); }

Result CDspDeviceGL::GetBackBuffer(std::shared_ptr<IDspSurface>& out) {
    out = m_BackBuffer ? m_BackBuffer->GetSurfaceLevel(0) : nullptr;
    return out ? kOk : kErrInvalidCall;
}

// Null passes through to the base. A texture without a GL name is refused, since attaching name 0
// would detach the slot instead.
Result CDspDeviceGL::SetRenderTarget(std::uint32_t index, std::shared_ptr<IDspSurface> surface) {
    if (surface) {
        CDspTextureGL* texture = GlTextureOf(surface);
        if (!texture || !texture->Name()) return kErrInvalidCall;
    }
    return CDspDeviceBase::SetRenderTarget(index, std::move(surface));
}

// Returns whether target 0 is set; Clear and PrepareDraw give up without it. The framebuffer is
// bound on every call because Present and StretchRect bind others, but attachments are redone only
// when m_TargetsDirty is raised.
bool CDspDeviceGL::BindTargets() {
    glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
    if (!m_TargetsDirty) return m_Targets[0] != nullptr;
    m_TargetsDirty = false;
    GLenum drawBuffers[kMaxRenderTargets];
    for (std::uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        // Empty slots are detached as well, or a target from an earlier setup would stay attached.
        // Their draw buffer is GL_NONE, so shader output for them is dropped.
        Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, AsSurface(m_Targets[i]));
        drawBuffers[i] = m_Targets[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glDrawBuffers(kMaxRenderTargets, drawBuffers);
    const CDspTextureSurface* depth = AsSurface(m_DepthStencil);
    // Clears depth and stencil together first. Otherwise a change from a depth-stencil surface to
    // a depth-only one would leave the old stencil attached.
    Attach(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, nullptr);
    if (depth) Attach(GL_FRAMEBUFFER, depth->Texture().Info().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth);
    return m_Targets[0] != nullptr;
}

// Tells every bound colour and depth texture that the GPU has written to it. Each path that
// renders into the bound targets must end here; StretchRect marks its destination itself.
void CDspDeviceGL::AfterDraw() {
    for (const auto& target : m_Targets)
        if (CDspTextureGL* texture = GlTextureOf(target)) texture->MarkDrawn();
    if (CDspTextureGL* texture = GlTextureOf(m_DepthStencil)) texture->MarkDrawn();
}

// Clears the given rectangles, or the whole area when the list is empty. The area is the viewport,
// cut by the scissor when that is enabled: a viewport of 800 by 600 with a scissor from 100,100 to
// 200,200 leaves 100 by 100 pixels.
Result CDspDeviceGL::Clear(const std::vector<Rect>& rects, std::uint32_t flags, std::uint32_t color, float z,
                           std::uint32_t stencil) {
    if (Failed(CheckClear(flags)) || !BindTargets()) return kErrInvalidCall;
    Rect area{static_cast<std::int32_t>(m_Viewport.x), static_cast<std::int32_t>(m_Viewport.y),
              static_cast<std::int32_t>(m_Viewport.x + m_Viewport.width),
              static_cast<std::int32_t>(m_Viewport.y + m_Viewport.height)};
    if (m_RenderStates[static_cast<std::size_t>(RenderState::ScissorTestEnable)]) area = Intersect(area, m_Scissor);
    std::vector<Rect> areas;
    if (rects.empty())
        areas.push_back(area);
    else
        for (const Rect& r : rects) areas.push_back(Intersect(r, area));

    // The colour's bytes are written as they are: no sRGB encoding, no write masks.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // glClearBuffer has no rectangle argument, so the scissor test is what limits each clear.
    glEnable(GL_SCISSOR_TEST);
    // The colour is packed as ARGB with alpha in the top byte: 0x80FF0000 becomes red 1.0, green
    // 0, blue 0, alpha about 0.502.
    const float rgba[4] = {static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                           static_cast<float>(color >> 24) / 255.0f};
    for (const Rect& r : areas) {
        // An empty intersection must be skipped, because glScissor rejects a negative width or
        // height and would keep the previous rectangle.
        if (r.right <= r.left || r.bottom <= r.top) continue;
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (flags & kClearTarget)
            for (GLint i = 0; i < static_cast<GLint>(kMaxRenderTargets); ++i)
                if (m_Targets[static_cast<std::size_t>(i)]) glClearBufferfv(GL_COLOR, i, rgba);
        const GLint s = static_cast<GLint>(stencil & 0xFF);
        if ((flags & kClearZBuffer) && (flags & kClearStencil))
            glClearBufferfi(GL_DEPTH_STENCIL, 0, z, s);
        else if (flags & kClearZBuffer)
            glClearBufferfv(GL_DEPTH, 0, &z);
        else if (flags & kClearStencil)
            glClearBufferiv(GL_STENCIL, 0, &s);
    }
    // The masks, scissor and sRGB switch set above belong to this clear. The next draw must put
    // the render states back.
    m_RenderStatesDirty = true;
    AfterDraw();
    return kOk;
}

// Copies between two textures through the two copy framebuffers, scaling when the rectangles
// differ. A null rectangle means the whole surface.
Result CDspDeviceGL::StretchRect(const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect,
                                 const std::shared_ptr<IDspSurface>& dest, const Rect* destRect,
                                 TextureFilter filter) {
    CDspTextureGL* from = GlTextureOf(source);
    CDspTextureGL* to = GlTextureOf(dest);
    // Compares textures, not surfaces, so a copy between two levels or faces of one texture is
    // refused too.
    if (!from || !to || !from->Name() || !to->Name() || from == to) return kErrInvalidCall;
    if (from->Info().depth != to->Info().depth) return kErrInvalidCall;
    const SurfaceDesc sd = source->GetDesc(), dd = dest->GetDesc();
    const Rect s = sourceRect ? *sourceRect : Rect{0, 0, static_cast<std::int32_t>(sd.width), static_cast<std::int32_t>(sd.height)};
    const Rect d = destRect ? *destRect : Rect{0, 0, static_cast<std::int32_t>(dd.width), static_cast<std::int32_t>(dd.height)};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_DrawFbo);
    const bool depth = from->Info().depth;
    const GLenum attachment = depth ? (from->Info().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                                    : GL_COLOR_ATTACHMENT0;
    Attach(GL_READ_FRAMEBUFFER, attachment, AsSurface(source));
    Attach(GL_DRAW_FRAMEBUFFER, attachment, AsSurface(dest));
    if (!depth) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &drawBuffer);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLbitfield mask = depth ? (GL_DEPTH_BUFFER_BIT | (from->Info().stencil ? GL_STENCIL_BUFFER_BIT : 0u))
                                  : GL_COLOR_BUFFER_BIT;
    // GL accepts only GL_NEAREST for depth and stencil blits, so the requested filter counts for
    // colour alone.
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, mask,
                      (!depth && filter >= TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST);
    // Detached so that a depth attachment from this copy does not linger beside the colour
    // attachment of the next one.
    Attach(GL_READ_FRAMEBUFFER, attachment, nullptr);
    Attach(GL_DRAW_FRAMEBUFFER, attachment, nullptr);
    to->MarkDrawn();
    m_TargetsDirty = true;
    m_RenderStatesDirty = true;
    return kOk;
}

// Copies a rectangle from a system-memory surface to a default-pool one without scaling or
// conversion. The formats must match, depth is refused, and the rectangle must fit at the
// destination position.
Result CDspDeviceGL::UpdateSurface(const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect,
                                   const std::shared_ptr<IDspSurface>& dest, std::int32_t destX, std::int32_t destY) {
    CDspTextureSurface* from = AsSurface(source);
    CDspTextureSurface* to = AsSurface(dest);
    if (!from || !to || from->Texture().GetPool() != Pool::SystemMem || to->Texture().GetPool() != Pool::Default ||
        from->Texture().GetFormat() != to->Texture().GetFormat() || from->Texture().Info().depth)
        return kErrInvalidCall;
    const SurfaceDesc sd = source->GetDesc(), dd = dest->GetDesc();
    const Rect s = sourceRect ? *sourceRect : Rect{0, 0, static_cast<std::int32_t>(sd.width), static_cast<std::int32_t>(sd.height)};
    if (!ValidRect(s, sd.width, sd.height)) return kErrInvalidCall;
    const std::int32_t w = s.right - s.left, h = s.bottom - s.top;
    if (destX < 0 || destY < 0 ||
        destX + w > static_cast<std::int32_t>(dd.width) || destY + h > static_cast<std::int32_t>(dd.height))
        return kErrInvalidCall;
    const FormatInfo& info = from->Texture().Info();
    // Compressed data is stored in blocks of 4 by 4 pixels, so every corner must be a multiple of
    // 4. Joining the values tests all four at once: 8, 4, 0 and 6 give 14, whose low two bits are
    // 2, so the call fails.
    if (info.compressed && ((s.left | s.top | destX | destY) & 3)) return kErrInvalidCall;
    const std::vector<std::uint8_t>& bytes = from->Texture().ReadImage(from->Face(), from->Level());
    const std::uint32_t pitch = from->Texture().ImagePitch(from->Level());
    // Turns the pixel position into a row and byte column of the stored image. With 8-byte blocks,
    // left 4 and top 8 give row 2, column 8; with 4 bytes per pixel, left 10 gives column 40.
    const std::uint32_t row = info.compressed ? static_cast<std::uint32_t>(s.top) / 4 : static_cast<std::uint32_t>(s.top);
    const std::uint32_t column = info.compressed ? static_cast<std::uint32_t>(s.left) / 4 * info.bytesPerBlock
                                                 : static_cast<std::uint32_t>(s.left) * info.bytesPerBlock;
    to->Texture().WriteImage(to->Face(), to->Level(), Rect{destX, destY, destX + w, destY + h},
                             bytes.data() + static_cast<std::size_t>(row) * pitch + column, pitch);
    return kOk;
}

// Reads a whole render target back into a system-memory surface of the same size and format. There
// is no scaling, so any size difference is an error.
Result CDspDeviceGL::GetRenderTargetData(const std::shared_ptr<IDspSurface>& renderTarget,
                                         const std::shared_ptr<IDspSurface>& dest) {
    CDspTextureSurface* from = AsSurface(renderTarget);
    CDspTextureSurface* to = AsSurface(dest);
    if (!from || !to || !(from->Texture().GetUsage() & kUsageRenderTarget) ||
        to->Texture().GetPool() != Pool::SystemMem || from->Texture().GetFormat() != to->Texture().GetFormat())
        return kErrInvalidCall;
    const SurfaceDesc sd = renderTarget->GetDesc(), dd = dest->GetDesc();
    if (sd.width != dd.width || sd.height != dd.height) return kErrInvalidCall;
    const std::vector<std::uint8_t>& bytes = from->Texture().ReadImage(from->Face(), from->Level());
    to->Texture().WriteImage(to->Face(), to->Level(),
                             Rect{0, 0, static_cast<std::int32_t>(sd.width), static_cast<std::int32_t>(sd.height)},
                             bytes.data(), from->Texture().ImagePitch(from->Level()));
    return kOk;
}

}  // namespace gpu
