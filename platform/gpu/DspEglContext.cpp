/*
 * Brings up an OpenGL 3.3 core context through EGL without a window or a display server, and
 * stands in for a window by storing sizes and cursor settings. Create must succeed before
 * MakeCurrent can; it walks through display, API, config and context in that order and leaves a
 * message in m_Error at the step that fails. The destructor copes with a Create that stopped
 * halfway. The size and cursor methods only touch members and work without a context.
 */
#include "DspEglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace gpu {

namespace {
std::string EglErrorText(const char* what) {
    char buffer[96];
    // eglGetError returns the error of this thread's latest EGL call and resets it, so this must
    // run before any other EGL call follows the failed one.
    std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%x)", what, static_cast<unsigned>(eglGetError()));
    return buffer;
}
}  // namespace

CDspEglContext::CDspEglContext() = default;

CDspEglContext::~CDspEglContext() {
    if (m_Display) {
        // The context is released first, because EGL puts off destroying one that is still
        // current.
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Context) eglDestroyContext(m_Display, m_Context);
        eglTerminate(m_Display);
    }
}

bool CDspEglContext::Create() {
    if (m_Context) return true;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        m_Error = EglErrorText("eglGetPlatformDisplay(surfaceless)");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        m_Error = EglErrorText("eglInitialize");
        return false;
    }
    // Stored only once eglInitialize has succeeded, so the destructor terminates an initialised
    // display even when a later step fails.
    m_Display = display;
    // EGL starts out with OpenGL ES as the current API; without this call eglCreateContext would
    // not make a desktop OpenGL context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        m_Error = EglErrorText("eglBindAPI");
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    // Any config will do (nothing is drawn to an EGL surface); without one, ask for a config-less context.
    EGLConfig config = nullptr;
    EGLint count = 0;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) config = EGL_NO_CONFIG_KHR;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // A config was found but the context was refused with it: try once more without a config. If
    // the first try had none, repeating it would change nothing.
    if (context == EGL_NO_CONTEXT && config != EGL_NO_CONFIG_KHR)
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        m_Error = EglErrorText("eglCreateContext(3.3 core)");
        return false;
    }
    // Must be set before MakeCurrent, which returns false while m_Context is null.
    m_Context = context;
    if (!MakeCurrent()) {
        m_Error = EglErrorText("eglMakeCurrent");
        return false;
    }
    return true;
}

bool CDspEglContext::MakeCurrent() {
    if (!m_Context) return false;
    // The current context is per thread, so this skips the bind only if this very thread already
    // has it.
    if (eglGetCurrentContext() == m_Context) return true;
    return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context) == EGL_TRUE;
}

void CDspEglContext::GetClientSize(std::uint32_t& width, std::uint32_t& height) const {
    width = m_ClientWidth;
    height = m_ClientHeight;
}

void CDspEglContext::GetScreenSize(std::uint32_t& width, std::uint32_t& height) const {
    width = m_ScreenWidth;
    height = m_ScreenHeight;
}

void CDspEglContext::ClientToScreen(std::int32_t&, std::int32_t&) const {
    // The headless window sits at the screen's origin.
}

// Releasing zeroes the stored rectangle whatever the arguments are, so an old clip area cannot be
// mistaken for an active one.
void CDspEglContext::ClipCursor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                bool release) {
    m_Clipped = !release;
    m_Clip[0] = release ? 0 : left;
    m_Clip[1] = release ? 0 : top;
    m_Clip[2] = release ? 0 : right;
    m_Clip[3] = release ? 0 : bottom;
}

void CDspEglContext::SetCursorImage(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t hotSpotX, std::uint32_t hotSpotY) {
    // Takes a copy of width * height tightly packed pixels, so the caller may free its own. The
    // cast makes the product size_t instead of 32-bit.
    m_Image.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
    m_ImageWidth = width;
    m_ImageHeight = height;
    m_HotX = hotSpotX;
    m_HotY = hotSpotY;
}

CDspEglContext::CursorState CDspEglContext::GetCursorState() const {
    CursorState s;
    s.visible = m_CursorVisible;
    s.x = m_CursorX;
    s.y = m_CursorY;
    s.clipped = m_Clipped;
    s.clipLeft = m_Clip[0];
    s.clipTop = m_Clip[1];
    s.clipRight = m_Clip[2];
    s.clipBottom = m_Clip[3];
    s.imageWidth = m_ImageWidth;
    s.imageHeight = m_ImageHeight;
    s.hotSpotX = m_HotX;
    s.hotSpotY = m_HotY;
    s.image = m_Image;
    return s;
}

}  // namespace gpu
