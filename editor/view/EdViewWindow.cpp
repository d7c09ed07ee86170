/*
 * Creates a native window with its own OpenGL context and sits between the display device and the
 * engine widget. The device goes through it to make the context current, swap buffers, measure the
 * window and set the cursor. Input runs the other way: event() settles keyboard focus and pointer
 * confinement first, then hands the event to the owner's handlers. The constructor decides once
 * whether the context is usable, and MakeCurrent, HasWindow and SwapBuffers all depend on that
 * result.
 */
#include "EdViewWindow.h"

#include <algorithm>
#include <cstring>

#include <QCursor>
#include <QExposeEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPixmap>
#include <QScreen>
#include <QSurfaceFormat>

#include "EngineQTWidget.h"

CEdViewWindow::CEdViewWindow(CEngineQTWidget& owner) : m_Owner(owner) {
    setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);  // the device draws into its own back buffer and only blits colour here
    format.setSwapInterval(0);
    setFormat(format);
    // The native window exists from now on, so the context can be made current before the first show.
    create();

    m_Context = std::make_unique<QOpenGLContext>();
    m_Context->setFormat(format);
    if (!m_Context->create()) {
        m_ContextError = "no OpenGL context could be created";
    } else {
        // A driver may give another format than the one asked for, so the created context itself
        // is checked. Version pairs compare the major number first: 4.1 core passes, while 3.2
        // core and 3.3 compatibility are refused.
        const QSurfaceFormat made = m_Context->format();
        const bool core = made.profile() == QSurfaceFormat::CoreProfile;
        if (made.version() < qMakePair(3, 3) || !core || m_Context->isOpenGLES())
            m_ContextError = "the context offered is older than OpenGL 3.3 core";
        else if (!m_Context->makeCurrent(this))
            m_ContextError = "the context cannot be made current on the view window";
        else
            m_ContextValid = true;
    }
}

CEdViewWindow::~CEdViewWindow() {
    // Releases the context while the native window still exists. The context object is destroyed
    // after this body, and the QWindow base after that.
    if (m_Context && m_Context->isValid()) m_Context->doneCurrent();
}

bool CEdViewWindow::MakeCurrent() { return m_ContextValid && m_Context->makeCurrent(this); }

bool CEdViewWindow::HasWindow() const { return m_ContextValid && isExposed(); }

std::uint32_t CEdViewWindow::WindowFramebuffer() const { return m_Context ? m_Context->defaultFramebufferObject() : 0; }

void CEdViewWindow::SwapBuffers() {
    // An unexposed window is not swapped and not counted, so the counter tells how many swaps were
    // really issued.
    if (!HasWindow()) return;
    m_Context->swapBuffers(this);
    ++m_SwapCount;
}

void CEdViewWindow::GetClientSize(std::uint32_t& width, std::uint32_t& height) const {
    // Qt sizes are device-independent, so the ratio turns them into device pixels: 800 × 600 at
    // ratio 1.5 gives 1200 × 900. Clamping at 0 keeps a negative size from wrapping to a huge
    // unsigned value.
    const QSize pixels = size() * devicePixelRatio();
    width = static_cast<std::uint32_t>(std::max(pixels.width(), 0));
    height = static_cast<std::uint32_t>(std::max(pixels.height(), 0));
}

void CEdViewWindow::GetScreenSize(std::uint32_t& width, std::uint32_t& height) const {
    // Set first, so that a window without a screen reports 0 × 0.
    width = height = 0;
    if (const QScreen* s = screen()) {
        const QSize pixels = s->size() * s->devicePixelRatio();
        width = static_cast<std::uint32_t>(pixels.width());
        height = static_cast<std::uint32_t>(pixels.height());
    }
}

void CEdViewWindow::ClientToScreen(std::int32_t& x, std::int32_t& y) const {
    const QPoint global = mapToGlobal(QPoint(x, y));
    x = global.x();
    y = global.y();
}

// The right and bottom edges are exclusive, but QRect's two-point constructor includes both
// corners, hence the −1: left 100 and right 900 confine x to 100 to 899. An empty or inverted
// rectangle frees the pointer, just as release does.
void CEdViewWindow::ClipCursor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                               bool release) {
    // Qt has no pointer confinement; mouse moves pull the pointer back into the rectangle instead.
    if (release || right <= left || bottom <= top)
        m_Clip = QRect();
    else
        m_Clip = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Takes tightly packed 32-bit ARGB pixels and copies them, so the caller's buffer is not needed
// after the return. Null pixels or a zero size leave the present cursor as it is.
void CEdViewWindow::SetCursorImage(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t hotSpotX, std::uint32_t hotSpotY) {
    if (!pixels || width == 0 || height == 0) return;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    for (std::uint32_t row = 0; row < height; ++row)
        std::memcpy(image.scanLine(static_cast<int>(row)), pixels + row * width, width * 4);
    m_Cursor = std::make_unique<QCursor>(QPixmap::fromImage(image), static_cast<int>(hotSpotX),
                                         static_cast<int>(hotSpotY));
    // While the cursor is hidden the new image is only stored; SetCursorVisible(true) shows it
    // later.
    if (!m_CursorHidden) setCursor(*m_Cursor);
}

void CEdViewWindow::SetCursorVisible(bool visible) {
    m_CursorHidden = !visible;
    if (!visible)
        setCursor(Qt::BlankCursor);
    else if (m_Cursor)
        setCursor(*m_Cursor);
    else
        unsetCursor();
}

void CEdViewWindow::SetCursorPosition(std::int32_t x, std::int32_t y) { QCursor::setPos(screen(), x, y); }

// Returning true ends the handling of an input event here, so QWindow's own handlers see only the
// types left to the default branch.
bool CEdViewWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyRelease:
            // A held key repeats as release/press pairs on X11: the key stays held.
            if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) return true;
            m_Owner.ForwardWindowEvent(event);
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (!m_Owner.HasKeyboard()) {
                // A click out of a text field only moves the keyboard here; any other reaches the tool too.
                const bool fromText = CEngineQTWidget::IsTextEntry(QApplication::focusWidget());
                // The focus widget has to be examined before this call, which moves the focus away
                // from the text field.
                m_Owner.TakeKeyboard();
                if (fromText) {
                    m_FocusClickButtons |= button;
                    return true;
                }
            }
            // The mark is kept per button and lasts until that button's release. With the left
            // button marked and still held, a right press is forwarded once the view has the
            // keyboard.
            if (m_FocusClickButtons & button) return true;
            m_Owner.ForwardWindowEvent(event);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            // The press was withheld, so its release is too; otherwise a tool would get a release
            // without a press.
            if (m_FocusClickButtons & button) {
                m_FocusClickButtons &= ~button;
                return true;
            }
            m_Owner.ForwardWindowEvent(event);
            return true;
        }
        case QEvent::MouseMove:
            // Hovering takes the keyboard only where MayTakeKeyboard agrees, so moving across the
            // view does not interrupt typing. A click does not ask.
            if (!m_Owner.HasKeyboard() && m_Owner.MayTakeKeyboard()) m_Owner.TakeKeyboard();
            if (!m_Clip.isNull()) {
                const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                // QRect's right() and bottom() are the last pixels inside, which suits clamp's
                // inclusive bounds: with x confined to 100 to 899, a pointer at 950 goes back to
                // 899.
                const QPoint inside(std::clamp(global.x(), m_Clip.left(), m_Clip.right()),
                                    std::clamp(global.y(), m_Clip.top(), m_Clip.bottom()));
                if (inside != global) QCursor::setPos(screen(), inside);
            }
            // The forwarded event still carries the position it arrived with, not the clamped one.
            m_Owner.ForwardWindowEvent(event);
            return true;
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::Enter:
        case QEvent::Leave:
            m_Owner.ForwardWindowEvent(event);
            return true;
        default: return QWindow::event(event);
    }
}

void CEdViewWindow::exposeEvent(QExposeEvent* /*event*/) {
    // Qt sends expose events on hiding as well, and those must not start a frame.
    if (isExposed()) m_Owner.RunFrame();
}
