#pragma once

#include <QWindow>
#include <memory>

#include "DspContextProvider.h"

class CEngineQTWidget;
class QOpenGLContext;

// The native OpenGL window of the 3D view, embedded in its engine widget through a window container. It owns
// the view's OpenGL context (made at construction, 3.3 core) and hands it to the display as its context
// provider; it receives the key, mouse, wheel and enter events of the view and passes them to the engine
// widget's handlers, and runs a frame when it becomes exposed. The pointer over the window takes the keyboard for
// the view (CEngineQTWidget::MayTakeKeyboard); a click that takes the keyboard out of a text field reaches no tool,
// so leaving a field for the view never edits the map. Frames draw into the device's back buffer
// whether or not the window shows; they reach the window only while it is exposed. GUI thread only.
class CEdViewWindow : public QWindow, public gpu::IDspContextProvider {
    Q_OBJECT
public:
    // The owner outlives the window (the window is its container's child).
    explicit CEdViewWindow(CEngineQTWidget& owner);
    ~CEdViewWindow() override;

    // False when no 3.3 core context could be made on this window; GetContextError says why.
    bool IsContextValid() const { return m_ContextValid; }
    const char* GetContextError() const { return m_ContextError; }
    QOpenGLContext* GetContext() const { return m_Context.get(); }
    int GetSwapCount() const { return m_SwapCount; }

    // --- gpu::IDspContextProvider ---
    bool MakeCurrent() override;
    bool HasWindow() const override;
    std::uint32_t WindowFramebuffer() const override;
    void SwapBuffers() override;
    void GetClientSize(std::uint32_t& width, std::uint32_t& height) const override;
    void GetScreenSize(std::uint32_t& width, std::uint32_t& height) const override;
    void ClientToScreen(std::int32_t& x, std::int32_t& y) const override;
    void ClipCursor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    bool release) override;
    void SetCursorImage(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                        std::uint32_t hotSpotX, std::uint32_t hotSpotY) override;
    void SetCursorVisible(bool visible) override;
    void SetCursorPosition(std::int32_t x, std::int32_t y) override;

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    CEngineQTWidget& m_Owner;
    std::unique_ptr<QOpenGLContext> m_Context;
    bool m_ContextValid = false;
    const char* m_ContextError = "";
    int m_SwapCount = 0;
    // Buttons whose press only gave the view the keyboard: their release and double click are not the tools'.
    Qt::MouseButtons m_FocusClickButtons;
    bool m_CursorHidden = false;
    // The cursor set through SetCursorImage, shown again when the cursor becomes visible.
    std::unique_ptr<QCursor> m_Cursor;
    // Confinement rectangle in screen pixels (empty: free); the window keeps the pointer inside it.
    QRect m_Clip;
};
