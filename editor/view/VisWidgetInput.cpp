// The view widget's keys, wheel, key poll and camera slots.

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QWheelEvent>

#include "BaseTimer.h"
#include "EdCameraManager.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "VisWidget.h"

namespace {
// World units per second of held arrow and page keys (scaled by the frame time); turns are per poll.
constexpr float kMoveRate = 55.0f;
constexpr float kLiftRate = 20.0f;
constexpr float kZoomStep = 20.0f;
constexpr float kTurnStep = 0.05f;
constexpr float kFieldOfViewStep = 0.01f;
constexpr float kWheelFactor = -0.1f;
}  // namespace

bool CVisWidget::IsCameraKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Delete:
        case Qt::Key_Insert:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            return true;
        default:
            return false;
    }
}

bool CVisWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    // Keys held by the view's container are the view's (its own filter).
    if (CEngineQTWidget::eventFilter(watched, event)) return true;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* receiver = qobject_cast<QWidget*>(watched);
    // The view's own keys (its window's come as a window's events) take their usual way.
    if (!receiver || receiver == this || isAncestorOf(receiver)) return false;
    if (type == QEvent::KeyRelease) {
        // A key pressed in the view is let go in the view, wherever the keyboard went meanwhile (the container
        // hands it to the view's window on the press).
        if (IsKeyPressed(key->key()) != 1) return false;
        if (!key->isAutoRepeat()) keyReleaseEvent(key);
        return true;
    }
    const bool functionKey = IsFunctionKey(key->key());
    if (!functionKey && !IsCameraKey(key->key())) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    // Only the keys of the view's own window and of the docks floating off it.
    const QWidget* top = receiver->window();
    while (top && top != window()) top = top->parentWidget() ? top->parentWidget()->window() : nullptr;
    if (!top) return false;
    if (functionKey) {
        // A key a text field let pass on to its parents is still typed into the field.
        if (IsTextEntry(QApplication::focusWidget())) return false;
    } else {
        const bool pointerOver = rect().contains(mapFromGlobal(QCursor::pos()));
        if (!pointerOver && IsTextEntry(receiver)) return false;
    }
    keyPressEvent(key);
    return true;
}

bool CVisWidget::IsFunctionKey(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F12;
}

void CVisWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    m_KeyStates[key] = 1;
    if (IsCameraKey(key)) m_TappedKeys.insert(key);
    if (!m_CameraManager) return;
    if (IsKeyPressed(Qt::Key_C) == 1)
        CentreCamera();
    else if (IsKeyPressed(Qt::Key_N) == 1)
        m_CameraManager->NextCamera();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (IsKeyPressed(Qt::Key_Control) == 1)
            StoreCameraSlot(key - Qt::Key_0);
        else
            RestoreCameraSlot(key - Qt::Key_0);
    }
}

void CVisWidget::keyReleaseEvent(QKeyEvent* event) {
    m_KeyStates[event->key()] = 0;
    // A listener may remove itself while it is told.
    const std::vector<CEdKeyEventListener*> listeners = m_KeyListeners;
    for (CEdKeyEventListener* listener : listeners) listener->OnKeyEvent(event);
}

void CVisWidget::wheelEvent(QWheelEvent* event) {
    if (m_CameraManager)
        m_CameraManager->Zoom(static_cast<float>(event->angleDelta().y()) * m_CameraSpeed * kWheelFactor);
}

void CVisWidget::CentreCamera() {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world) return;
    const CGeoHeightField& field = world->GetHeightField();
    const float columns = static_cast<float>(field.GetColumns()), rows = static_cast<float>(field.GetRows());
    if (columns <= 0.0f || rows <= 0.0f) return;
    // Half the world's cells, as a share of the height field's samples times the field's extent.
    const CMatVector3 target(static_cast<float>(world->GetWorldSizeX() / 2) / columns * columns * field.GetCellSizeX(),
                             5.0f,
                             static_cast<float>(world->GetWorldSizeY() / 2) / rows * rows * field.GetCellSizeZ());
    m_CameraManager->GoTo(target, 5.0f);
}

void CVisWidget::StoreCameraSlot(int n) {
    SCameraSlot& slot = m_CameraSlots[n];
    const CEdCameraManager::SState state = m_CameraManager->GetState();
    slot.valid = 1;
    slot.target = state.target;
    slot.position = state.position;
    std::copy(std::begin(state.orientation), std::end(state.orientation), slot.orientation);
    slot.distance = state.distance;
}

void CVisWidget::RestoreCameraSlot(int n) {
    const SCameraSlot& slot = m_CameraSlots[n];
    if (!slot.valid) return;
    CEdCameraManager::SState state;
    state.target = slot.target;
    state.position = slot.position;
    std::copy(std::begin(slot.orientation), std::end(slot.orientation), state.orientation);
    state.distance = slot.distance;
    m_CameraManager->SetState(state);
}

void CVisWidget::OnEvent() {
    CollectMapReports([this] { PollKeys(); });
}

void CVisWidget::PollKeys() {
    if (CEdCameraManager* cameras = m_CameraManager.get()) {
        const float s = m_CameraSpeed;
        const float t = CBaseTimer::GetInstance().GetFrameTime();
        const bool debug = cameras->GetCurrentKind() == CEdCameraManager::CAMERA_DEBUG;
        // The debug camera turns the other way round.
        const float sign = debug ? -1.0f : 1.0f;
        auto held = [this](int key) { return IsKeyPressed(key) == 1 || m_TappedKeys.count(key) != 0; };
        if (held(Qt::Key_Up)) cameras->Move(0.0f, 0.0f, t * s * kMoveRate);
        if (held(Qt::Key_Down)) cameras->Move(0.0f, 0.0f, -t * s * kMoveRate);
        if (held(Qt::Key_Left)) cameras->Move(-t * s * kMoveRate, 0.0f, 0.0f);
        if (held(Qt::Key_Right)) cameras->Move(t * s * kMoveRate, 0.0f, 0.0f);
        if (held(Qt::Key_PageUp)) {
            if (debug)
                cameras->Move(0.0f, t * s * kLiftRate, 0.0f);
            else
                cameras->Zoom(-kZoomStep * s);
        }
        if (held(Qt::Key_PageDown)) {
            if (debug)
                cameras->Move(0.0f, -t * s * kLiftRate, 0.0f);
            else
                cameras->Zoom(kZoomStep * s);
        }
        if (held(Qt::Key_Delete)) cameras->Rotate(0.0f, sign * s * kTurnStep, 0.0f, 0.0f);
        if (held(Qt::Key_Insert)) cameras->Rotate(0.0f, -sign * s * kTurnStep, 0.0f, 0.0f);
        if (held(Qt::Key_End)) cameras->Rotate(-sign * s * kTurnStep, 0.0f, 0.0f, 0.0f);
        if (held(Qt::Key_Home)) cameras->Rotate(sign * s * kTurnStep, 0.0f, 0.0f, 0.0f);
        if (debug && held(Qt::Key_Plus)) cameras->NarrowFieldOfView(s * kFieldOfViewStep);
        if (debug && held(Qt::Key_Minus)) cameras->WidenFieldOfView(s * kFieldOfViewStep);
    }
    m_TappedKeys.clear();
    OnTick();
}
