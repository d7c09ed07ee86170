#pragma once

#include <cstdint>

namespace gpu {

// The OpenGL context a device draws with and the window it presents to: EGL surfaceless for tests and tools
// (CDspEglContext), the view window's context in the editor. The device never sees the window system itself.
class IDspContextProvider {
public:
    virtual ~IDspContextProvider() = default;
    // Makes the context current on the calling thread; false when it cannot.
    virtual bool MakeCurrent() = 0;
    // True when there is a window to present to (else Present only counts frames).
    virtual bool HasWindow() const = 0;
    // The framebuffer object that stands for the window (0 for the default framebuffer).
    virtual std::uint32_t WindowFramebuffer() const = 0;
    virtual void SwapBuffers() = 0;
    // Size of the window's client area in pixels (0 × 0 without a window).
    virtual void GetClientSize(std::uint32_t& width, std::uint32_t& height) const = 0;
    // Size of the screen the window is on (0 × 0 when unknown).
    virtual void GetScreenSize(std::uint32_t& width, std::uint32_t& height) const = 0;
    // Window services of the cursor: client to screen coordinates and confinement (width or height 0 frees it).
    virtual void ClientToScreen(std::int32_t& x, std::int32_t& y) const = 0;
    virtual void ClipCursor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            bool release) = 0;
    // The hardware cursor: image (A8R8G8B8 rows, top first), hot spot, visibility and position in screen pixels.
    virtual void SetCursorImage(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                                std::uint32_t hotSpotX, std::uint32_t hotSpotY) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetCursorPosition(std::int32_t x, std::int32_t y) = 0;
};

}  // namespace gpu
