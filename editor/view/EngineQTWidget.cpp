#include "EngineQTWidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "BaseTimer.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspGpuTypes.h"
#include "EdViewWindow.h"
#include "OsMessageBox.h"

int CEngineQTWidget::s_FrameInProgress = 0;

namespace {
// Display-mode kind of the first windowed device.
constexpr std::uint32_t kDeviceFormat = 2;
}  // namespace

CEngineQTWidget::CEngineQTWidget(QWidget* parent, const char* name, Qt::WindowFlags flags, int width, int height)
    : QWidget(parent, flags),
      m_Width(width),
      m_Height(height),
      m_ResizeTimer(std::make_unique<QTimer>()),
      m_DrawTimer(std::make_unique<QTimer>()) {
    if (name) setObjectName(QString::fromLatin1(name));
    setBaseSize(m_Width, m_Height);

    m_Window = new CEdViewWindow(*this);
    // The window starts at the first back buffer's size: a windowed device finds its mode at the window's size.
    m_Window->resize(m_Width, m_Height);
    m_Container = QWidget::createWindowContainer(m_Window, this);
    // Focus given to the widget goes to the container, which activates the window: keys reach the window.
    m_Container->setFocusPolicy(Qt::WheelFocus);
    setFocusProxy(m_Container);
    // The container holds the focus before its window is active (the first key after the main window took
    // the focus lands there): such keys go to the view's handlers too.
    m_Container->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Container);

    if (!m_Window->IsContextValid()) {
        os::MessageBoxRequest box;
        box.title = "Error";
        box.text = std::string("The 3D view needs OpenGL 3.3 (core profile), which is not available here (") +
                   m_Window->GetContextError() + "). The view stays empty.";
        box.icon = os::MessageBoxIcon::Error;
        os::ShowMessageBox(box);
    }
    // A second engine widget shares the display (and its device) of the first.
    if (CreateDisplay(0, m_Window, 0, 0)) DspGetDisplay()->CreateDevice(kDeviceFormat, m_Width, m_Height, false);
    if (CDspBaseTextures* textures = DspGetTextures()) textures->SetSearchPath(m_TextureFolder, 0);

    connect(m_ResizeTimer.get(), &QTimer::timeout, this, &CEngineQTWidget::OnResizeTimer);
    m_ResizeTimer->start(500);
    connect(m_DrawTimer.get(), &QTimer::timeout, this, &CEngineQTWidget::OnDrawTimer);
    m_DrawTimer->start(40);
}

CEngineQTWidget::~CEngineQTWidget() {
    m_DrawTimer->stop();
    m_ResizeTimer->stop();
    // The window (and its context) goes with the container after this, so the device still has its context.
    DestroyDisplay();
}

void CEngineQTWidget::SetFrameRate(unsigned rate) {
    if (rate == 0) {
        m_DrawTimer->stop();
        return;
    }
    m_DrawTimer->start(rate > 1000 ? 1 : static_cast<int>(1000 / rate));
}

int CEngineQTWidget::GetDrawInterval() const { return m_DrawTimer->isActive() ? m_DrawTimer->interval() : -1; }

void CEngineQTWidget::SetFrameSize(const QSize& size) {
    const QSize frame = size.isEmpty() ? QSize() : size;
    if (frame == m_FrameSize) return;
    m_FrameSize = frame;
    // 0 × 0: the window's size.
    if (CDspBaseMain* display = DspGetDisplay())
        display->SetFixedBackBufferSize(static_cast<std::uint32_t>(std::max(frame.width(), 0)),
                                        static_cast<std::uint32_t>(std::max(frame.height(), 0)));
    m_ResizePending = 1;
}

QPointF CEngineQTWidget::FramePoint(const QPointF& widgetPoint) const {
    if (m_FrameSize.isEmpty()) return widgetPoint;
    std::uint32_t clientWidth = 0, clientHeight = 0;
    m_Window->GetClientSize(clientWidth, clientHeight);
    const auto frameWidth = static_cast<std::uint32_t>(m_FrameSize.width());
    const auto frameHeight = static_cast<std::uint32_t>(m_FrameSize.height());
    const gpu::Rect shown = gpu::PresentRect(frameWidth, frameHeight, clientWidth, clientHeight);
    const QPointF pixel = widgetPoint * m_Window->devicePixelRatio();
    return {(pixel.x() - shown.left) * frameWidth / double(shown.right - shown.left),
            (pixel.y() - shown.top) * frameHeight / double(shown.bottom - shown.top)};
}

void CEngineQTWidget::OnDrawTimer() { RunFrame(); }

void CEngineQTWidget::paintEvent(QPaintEvent* /*event*/) { RunFrame(); }

void CEngineQTWidget::resizeEvent(QResizeEvent* /*event*/) {
    // A frame of a fixed size keeps its back buffer: the device shows it anew in the view at each frame.
    if (m_FrameSize.isEmpty()) m_ResizePending = 1;
}

void CEngineQTWidget::OnResizeTimer() {
    if (!m_ResizePending) return;
    if (CDspBaseMain* display = DspGetDisplay()) display->ResetDevice();
    m_ResizePending = 0;
    m_ResetWindowSize = m_Window->size();
    OnResize();
    OnDeviceReset();
}

void CEngineQTWidget::RunFrame() {
    if (s_FrameInProgress) return;
    CBaseTimer::GetInstance().Update();
    CDspBaseMain* display = DspGetDisplay();
    if (!display) return;
    // A frame is drawn at the window's new size at once: a back buffer of the old size would show the picture cut
    // or beside a black band, then jump when the resize timer came. The window system may confirm the view
    // window's size after the widget's resize, so the window's size is followed too.
    if (m_FrameSize.isEmpty() && m_Window->size() != m_ResetWindowSize) m_ResizePending = 1;
    OnResizeTimer();
    bool reset = false;
    if (!display->GetValidDevice(reset)) return;
    if (reset) OnDeviceReset();
    s_FrameInProgress = 1;
    try {
        Render();
    } catch (...) {
        display->EndFrame();
        s_FrameInProgress = 0;
        throw;
    }
    display->EndFrame();
    s_FrameInProgress = 0;
}

bool CEngineQTWidget::IsTextEntry(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
            return true;
        if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable()) return true;
    }
    return false;
}

bool CEngineQTWidget::MayTakeKeyboard() const {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    // The keyboard is not taken from another program, nor from a window that is not the view's or one of its
    // floating docks.
    const QWidget* active = QApplication::activeWindow();
    while (active && active != window()) active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    return active && !IsTextEntry(QApplication::focusWidget());
}

bool CEngineQTWidget::HasKeyboard() const {
    if (QGuiApplication::focusWindow() == m_Window) return true;
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus)) && QApplication::activeWindow() == window();
}

void CEngineQTWidget::TakeKeyboard() {
    // Asking the window manager to activate the window that is active already makes it focus the top-level
    // window again after the view's window took the keyboard: the keys would then reach no widget.
    if (QApplication::activeWindow() != window()) activateWindow();
    setFocus(Qt::MouseFocusReason);
    m_Window->requestActivate();
}

bool CEngineQTWidget::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress, release = event->type() == QEvent::KeyRelease;
    if (!press && !release) return QWidget::eventFilter(watched, event);
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // A held key repeats as release/press pairs on X11: the key stays held (as in the view's window).
    if (release && keyEvent->isAutoRepeat()) return watched == m_Container;
    if (watched == m_Container) {
        if (press) {
            m_ContainerKeys.insert(key);
            // The press activates the view's window, which takes the focus from the container: the release
            // may arrive at the top-level window.
            window()->installEventFilter(this);
        } else {
            m_ContainerKeys.erase(key);
        }
        ForwardWindowEvent(event);
        return true;
    }
    if (release && watched == window() && m_ContainerKeys.erase(key)) {
        ForwardWindowEvent(event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CEngineQTWidget::ForwardWindowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: keyPressEvent(static_cast<QKeyEvent*>(event)); break;
        case QEvent::KeyRelease: keyReleaseEvent(static_cast<QKeyEvent*>(event)); break;
        case QEvent::MouseButtonPress: mousePressEvent(static_cast<QMouseEvent*>(event)); break;
        case QEvent::MouseButtonRelease: mouseReleaseEvent(static_cast<QMouseEvent*>(event)); break;
        case QEvent::MouseButtonDblClick: mouseDoubleClickEvent(static_cast<QMouseEvent*>(event)); break;
        case QEvent::MouseMove: mouseMoveEvent(static_cast<QMouseEvent*>(event)); break;
        case QEvent::Wheel: wheelEvent(static_cast<QWheelEvent*>(event)); break;
        case QEvent::Enter: enterEvent(static_cast<QEnterEvent*>(event)); break;
        case QEvent::Leave: leaveEvent(event); break;
        default: break;
    }
}
