/*
 * Implements three cameras that share one pattern: input changes desired values, and Update,
 * called per frame, moves the current ones and applies the projection. The free camera eases its
 * distance and target around a look-at point, the debug camera eases its own position and angles,
 * and the screenshot camera recomputes its view at once without easing. The first two each own a
 * debug page that prints their current, not desired, values.
 */
#include "VisFreeCameraController.h"

#include <algorithm>
#include <iomanip>
#include <locale>
#include <sstream>

#include "BaseStream.h"
#include "VisDebugOverlay.h"

namespace {
constexpr double kDegrees = 57.29578;
constexpr float kThirtyDegreesDown = -0.5235988f;

std::ostringstream DebugStream() {
    std::ostringstream text;
    // The classic locale keeps a point as the decimal separator whatever the global locale is.
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(2);
    return text;
}

// Rotation rows go first and the translation last; a reader of the stream must take them in the
// same order.
void WriteTransform(CBaseStreamOutput& out, const CMatMatrix43& m) {
    for (const auto& row : m.m)
        for (float v : row) out << v;
    out << m.t.x << m.t.y << m.t.z;
}
}  // namespace

// --- CVisFreeCameraController ---

CVisFreeCameraController::CVisFreeCameraController(CDspView* view, const std::string& name, const CMatVector3& start)
    : CVisLookAtCameraController(KIND_FREE, view, name, start) {
    m_Distance = 30.0f;
    // Equal to the current distance, so the first updates have nothing to ease.
    m_DesiredDistance = 30.0f;
    // The pitch must be in place before BuildRotation turns the angles into the transform.
    m_Angles[0] = kThirtyDegreesDown;
    BuildRotation();
    ApplyProjection();
    PickTarget();
    // The callback captures this, which holds because the controller owns the page through
    // m_DebugPage.
    m_DebugPage = std::make_unique<CVisDebugPage>(
        [this](CDspView& v) { IVisDebugOverlay::Get().DrawText(v, GetDebugText(), 0.0f, 0.0f, false); });
}

CVisFreeCameraController::~CVisFreeCameraController() = default;

int CVisFreeCameraController::GetDebugPageId() const { return m_DebugPage->GetId(); }

void CVisFreeCameraController::WriteState(CBaseStreamOutput& out) const {
    CVisLookAtCameraController::WriteState(out);
    out << m_Carried << m_DesiredDistance << std::int32_t(GetDebugPageId());
}

void CVisFreeCameraController::SaveState(CBaseStreamOutput& out) const {
    CVisLookAtCameraController::SaveState(out);
    // Unlike WriteState, a zero byte separates the base's data from these fields, so the two
    // layouts are not interchangeable.
    out << std::uint8_t(0) << m_Carried << m_DesiredDistance << std::int32_t(GetDebugPageId());
}

void CVisFreeCameraController::Update() {
    const float t = GetFrameStep();
    // Distance and target are eased before UpdateTransform, so the transform is built from this
    // frame's values.
    m_Distance = ApproachValue(t, 0.3f, m_Distance, m_DesiredDistance);
    m_Target = ApproachVector(t, 0.05f, m_Target, m_DesiredTarget);
    UpdateTransform();
    ApplyProjection();
}

// Only the goal changes here; Update brings the camera there. Negative input becomes 0, so -5 asks
// for distance 0.
void CVisFreeCameraController::SetDistance(float distance) { m_DesiredDistance = distance < 0.0f ? 0.0f : distance; }

std::string CVisFreeCameraController::GetDebugText() const {
    std::ostringstream text = DebugStream();
    const CMatVector3 p = m_Transform.t;
    // Angles are held in radians and shown in degrees: the starting pitch of -0.5235988 × 57.29578
    // prints as -30.00.
    text << "FREE CAMERA DEBUG\npos:(" << p.x << "/" << p.y << "/" << p.z << ")\nlookAt:(" << m_Target.x << "/"
         << m_Target.y << "/" << m_Target.z << ")\neuler angles:(" << m_Angles[0] * kDegrees << "/"
         << m_Angles[1] * kDegrees << "/" << m_Angles[2] * kDegrees << ")";
    return text.str();
}

// --- CVisDebugCameraController ---

CVisDebugCameraController::CVisDebugCameraController(CDspView* view, const std::string& name,
                                                     const CMatVector3& start)
    : CVisCameraController(KIND_DEBUG, view, name, start) {
    m_DebugPage = std::make_unique<CVisDebugPage>(
        [this](CDspView& v) { IVisDebugOverlay::Get().DrawText(v, GetDebugText(), 0.0f, 0.0f, false); });
    m_Angles[0] = m_DesiredAngles[0] = kThirtyDegreesDown;
    // The goal starts at the current transform; otherwise the first Update would pull the camera
    // away from its start.
    m_Desired = m_Transform;
    ApplyProjection();
}

CVisDebugCameraController::~CVisDebugCameraController() = default;

int CVisDebugCameraController::GetDebugPageId() const { return m_DebugPage->GetId(); }

void CVisDebugCameraController::WriteState(CBaseStreamOutput& out) const {
    CVisCameraController::WriteState(out);
    for (float a : m_DesiredAngles) out << a;
    WriteTransform(out, m_Desired);
}

void CVisDebugCameraController::SaveState(CBaseStreamOutput& out) const {
    CVisCameraController::SaveState(out);
    out << std::uint8_t(0);
    for (float a : m_DesiredAngles) out << a;
    WriteTransform(out, m_Desired);
}

void CVisDebugCameraController::Move(float dx, float dy, float dz) {
    // Height is added along the world's y axis, so Move(0, 2, 0) raises the goal by 2 whatever the
    // camera's pitch.
    m_Desired.t += GetGroundRight() * dx + CMatVector3(0.0f, 1.0f, 0.0f) * dy + GetGroundAhead() * dz;
}

void CVisDebugCameraController::Update() {
    const float t = GetFrameStep();
    m_Transform.t = ApproachVector(t, 0.05f, m_Transform.t, m_Desired.t);
    for (int i = 0; i < 3; ++i) m_Angles[i] = ApproachValue(t, 0.05f, m_Angles[i], m_DesiredAngles[i]);
    // The rotation is derived from the eased angles each frame; of m_Desired only the translation
    // steers the camera.
    BuildRotation();
    ApplyProjection();
}

void CVisDebugCameraController::Rotate(float dPitch, float dYaw, float dRoll, float /*spare*/) {
    // Deltas are subtracted: from the starting pitch of about -0.52, a dPitch of 0.1 gives about
    // -0.62, further down.
    m_DesiredAngles[0] -= dPitch;
    m_DesiredAngles[1] -= dYaw;
    m_DesiredAngles[2] -= dRoll;
}

void CVisDebugCameraController::SetOrientation(const float values[4]) {
    CVisCameraController::SetOrientation(values);
    // The goal takes the same values, or the next Update would ease the camera back to its former
    // angles.
    std::copy(values, values + 4, m_DesiredAngles);
}

void CVisDebugCameraController::SetAngles(float pitch, float yaw, float roll) {
    m_Angles[0] = pitch;
    m_Angles[1] = yaw;
    m_Angles[2] = roll;
}

void CVisDebugCameraController::SetPosition(const CMatVector3& point) {
    CVisCameraController::SetPosition(point);
    // Moves the goal along with the camera, so that Update does not drift back to the old
    // position.
    m_Desired.t = point;
}

std::string CVisDebugCameraController::GetDebugText() const {
    std::ostringstream text = DebugStream();
    const CMatVector3 p = m_Transform.t;
    // This camera has no target of its own, so the printed look-at point is the position plus the
    // transform's third row.
    const CMatVector3 ahead = p + m_Transform.GetRow(2);
    text << "DEBUG CAMERA DEBUG\npos:(" << p.x << "/" << p.y << "/" << p.z << ")\neuler angles:("
         << m_Angles[0] * kDegrees << "/" << m_Angles[1] * kDegrees << "/" << m_Angles[2] * kDegrees
         << "\nlookAt:(" << ahead.x << "/" << ahead.y << "/" << ahead.z << ")";
    return text.str();
}

// --- CVisScreenshotCameraController ---

CVisScreenshotCameraController::CVisScreenshotCameraController(CDspView* view, const std::string& name)
    : CVisLookAtCameraController(KIND_SCREENSHOT, view, name, {1.0f, 5.0f, 1.0f}) {
    // With the eye at (1, 5, 1), this target makes the initial view point straight down.
    m_Target = m_DesiredTarget = {1.0f, 0.0f, 1.0f};
}

void CVisScreenshotCameraController::SaveState(CBaseStreamOutput& out) const {
    CVisLookAtCameraController::SaveState(out);
    out << std::uint8_t(0);
}

void CVisScreenshotCameraController::Update() {
    // The up vector is the z axis because the initial view runs along y, where a y up vector would
    // be parallel to it and define no roll.
    m_Transform = MakeLookAt(m_Transform.t, m_Target, {0.0f, 0.0f, 1.0f});
    ApplyProjection();
}

// Both values are set together, so the new target takes full effect at the next Update.
void CVisScreenshotCameraController::SetTarget(const CMatVector3& point) { m_Target = m_DesiredTarget = point; }
