#pragma once

#include <QWidget>
#include <memory>
#include <set>
#include <string>

class CEdViewWindow;
class QTimer;

// The widget the one display device of the process lives on, and the editor's frame loop. The device draws
// with the OpenGL context of an embedded view window (CEdViewWindow); a draw timer runs one frame per tick. A resize
// resets the device once, before the next frame (or at the resize timer's tick when no frame runs), so a frame
// always fills the window at its size and resize events between two frames cost one reset. It knows nothing of maps or cameras:
// subclasses draw in Render and adapt in OnResize and OnDeviceReset. The editor has exactly one (the central
// view); the first engine widget creates the display and destroying it destroys the display. GUI thread only.
class CEngineQTWidget : public QWidget {
    Q_OBJECT
public:
    // `name` may be null. width × height is the base size and the first back buffer. A failed context or
    // device is not thrown: frames are then skipped and the view stays blank (the failed context is reported
    // once through the message box).
    CEngineQTWidget(QWidget* parent, const char* name, Qt::WindowFlags flags, int width, int height);
    ~CEngineQTWidget() override;

    // 0 stops the draw timer; 1 to 1000 run it every 1000 / rate ms (integer division); above 1000 every 1 ms.
    void SetFrameRate(unsigned rate);

    // The base size: the first back buffer.
    QSize sizeHint() const override { return baseSize(); }

    // The draw timer's interval in ms, or −1 while it is stopped.
    int GetDrawInterval() const;
    // Draws every frame at `size` (device pixels) whatever the view's size: the frame shows whole in the view,
    // centred, scaled down where the view is smaller, on black. An empty size draws at the view's size again (the
    // default). The device is reset before the next frame when the size changes.
    void SetFrameSize(const QSize& size);
    const QSize& GetFrameSize() const { return m_FrameSize; }
    // The frame's pixel under a point of the widget (as mouse events give it): the point itself while the frame is
    // the view's size; outside the frame's rectangle the answer lies outside the frame.
    QPointF FramePoint(const QPointF& widgetPoint) const;
    CEdViewWindow* GetViewWindow() const { return m_Window; }
    QWidget* GetViewContainer() const { return m_Container; }
    bool IsResizePending() const { return m_ResizePending != 0; }
    // Set while a frame is being drawn, in any engine widget.
    static bool IsFrameInProgress() { return s_FrameInProgress != 0; }
    // A widget that takes typed text: a line edit, spin box, text edit or editable combo box (or a part of one).
    static bool IsTextEntry(const QWidget* widget);
    // Whether the view may take the keyboard now: its window (or a dock floating off it) is active, no dialog or
    // menu is open and no text field has the keyboard.
    bool MayTakeKeyboard() const;
    // Whether the view has the keyboard: its window has the focus, or the widget (or its window's container) is
    // the focus widget of the active window.
    bool HasKeyboard() const;
    // Gives the view the keyboard.
    void TakeKeyboard();

public slots:
    // Applies a pending resize: one device reset, then OnResize and OnDeviceReset. Every frame starts with it.
    void OnResizeTimer();
    // One frame.
    void OnDrawTimer();

protected:
    // One frame between frame begin and frame end.
    virtual void Render() = 0;
    // The device was reset for a new window size.
    virtual void OnResize() = 0;
    // The device was reset or restored: re-create what lives on it.
    virtual void OnDeviceReset() = 0;

    // Runs a frame as the draw timer does.
    void paintEvent(QPaintEvent* event) override;
    // Only marks the resize as pending.
    void resizeEvent(QResizeEvent* event) override;
    // Keys that reach the view's container instead of its window are the view's keys all the same, and so is
    // the release of such a key that lands on the top-level window once the view's window took the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CEdViewWindow;
    // Frames never nest: a frame asked for while one runs is dropped. A throwing Render still ends the frame.
    void RunFrame();
    // The view window's input events, given to this widget's handlers.
    void ForwardWindowEvent(QEvent* event);

    int m_ResizePending = 0;
    // Empty: frames follow the view's size.
    QSize m_FrameSize;
    // The view window's size at the last device reset.
    QSize m_ResetWindowSize;
    int m_Width;
    int m_Height;
    std::string m_TextureFolder;
    std::unique_ptr<QTimer> m_ResizeTimer;
    std::unique_ptr<QTimer> m_DrawTimer;
    CEdViewWindow* m_Window = nullptr;  // owned by the container
    QWidget* m_Container = nullptr;     // child of this widget
    std::set<int> m_ContainerKeys;      // pressed through the container, not yet released
    static int s_FrameInProgress;
};
