#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DspContextProvider.h"

namespace gpu {

// A 3.3 core OpenGL context on Mesa's surfaceless EGL platform, with no window: for tests, CI and tools.
// The "window" it reports is a configurable client and screen size; the cursor and clipping calls are kept so
// tests can read them. Create one per process and keep it for the process's life (drivers leak on teardown).
class CDspEglContext : public IDspContextProvider {
public:
    CDspEglContext();
    ~CDspEglContext() override;
    CDspEglContext(const CDspEglContext&) = delete;
    CDspEglContext& operator=(const CDspEglContext&) = delete;

    // Creates the display connection and the context and makes it current. False (with GetError) when EGL or the
    // surfaceless platform or a 3.3 core context is not available.
    bool Create();
    bool IsValid() const { return m_Context != nullptr; }
    const std::string& GetError() const { return m_Error; }

    void SetClientSize(std::uint32_t width, std::uint32_t height) { m_ClientWidth = width; m_ClientHeight = height; }
    void SetScreenSize(std::uint32_t width, std::uint32_t height) { m_ScreenWidth = width; m_ScreenHeight = height; }

    bool MakeCurrent() override;
    bool HasWindow() const override { return false; }
    std::uint32_t WindowFramebuffer() const override { return 0; }
    void SwapBuffers() override {}
    void GetClientSize(std::uint32_t& width, std::uint32_t& height) const override;
    void GetScreenSize(std::uint32_t& width, std::uint32_t& height) const override;
    void ClientToScreen(std::int32_t& x, std::int32_t& y) const override;
    void ClipCursor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    bool release) override;
    void SetCursorImage(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                        std::uint32_t hotSpotX, std::uint32_t hotSpotY) override;
    void SetCursorVisible(bool visible) override { m_CursorVisible = visible; }
    void SetCursorPosition(std::int32_t x, std::int32_t y) override { m_CursorX = x; m_CursorY = y; }

    // What the cursor calls left behind.
    struct CursorState {
        bool visible = false;
        std::int32_t x = 0, y = 0;
        bool clipped = false;
        std::int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
        std::uint32_t imageWidth = 0, imageHeight = 0, hotSpotX = 0, hotSpotY = 0;
        std::vector<std::uint32_t> image;
    };
    CursorState GetCursorState() const;

private:
    void* m_Display = nullptr;
    void* m_Context = nullptr;
    std::string m_Error;
    std::uint32_t m_ClientWidth = 0, m_ClientHeight = 0, m_ScreenWidth = 0, m_ScreenHeight = 0;
    bool m_CursorVisible = false;
    std::int32_t m_CursorX = 0, m_CursorY = 0;
    bool m_Clipped = false;
    std::int32_t m_Clip[4] = {0, 0, 0, 0};
    std::uint32_t m_ImageWidth = 0, m_ImageHeight = 0, m_HotX = 0, m_HotY = 0;
    std::vector<std::uint32_t> m_Image;
};

}  // namespace gpu
