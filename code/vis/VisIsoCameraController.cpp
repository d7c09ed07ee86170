/*
 * Runs a camera that zooms in fixed steps. The zoom methods only choose m_Step, while rotation
 * sets yaw and roll at once. Update then moves distance, pitch and target towards their goals,
 * levels the yaw, builds the transform, adds any shake and applies the projection, in that order.
 * m_Step indexes both step tables unchecked, so whatever writes it must keep it from 0 to
 * m_StepCount − 1.
 */
#include "VisIsoCameraController.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "BaseStream.h"
#include "Config.h"
#include "VisDebugOverlay.h"
#include "VisTime.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

CVisIsoCameraController::CVisIsoCameraController(CDspView* view, const std::string& name, const CMatVector3& start)
    : CVisLookAtCameraController(KIND_ISO, view, name, start) {
    // The cast to a byte comes before the clamp: 20 ends as 9, but 256 wraps to 0 and ends as 1.
    const std::uint8_t configured = std::uint8_t(CConfig::GetInstance().GetInt("iso_camera", "distnum", 9));
    // The step tables have 9 entries: a count outside 1 to 9 would read past them.
    m_StepCount = std::clamp<std::uint8_t>(configured, 1, kTableSteps);
    m_Step = std::int8_t(m_StepCount - 1);
    // The callback captures this, so the page must not outlive the controller; holding it as a
    // member ensures that.
    m_DebugPage = std::make_unique<CVisDebugPage>([this](CDspView& v) { DrawDebugPage(v); });
    // Needs m_StepCount, since the range is laid over the steps in use.
    SetHeightSampleRange(0.0f, 15.0f);
    m_FieldOfView = 0.8f;
    // Distance and pitch start on the step's own values, so the camera does not glide in on its
    // first frames.
    m_Distance = GetStepDistance();
    m_Angles[0] = GetStepAngle();
    BuildRotation();
    ApplyProjection();
}

CVisIsoCameraController::~CVisIsoCameraController() = default;

int CVisIsoCameraController::GetDebugPageId() const { return m_DebugPage->GetId(); }

void CVisIsoCameraController::WriteState(CBaseStreamOutput& out) const {
    CVisLookAtCameraController::WriteState(out);
    // Order and types form the record: 4 + 4 + 4 + 1 + 4 bytes are the 17 that kStateBytes adds.
    // Changing a member's type changes the format.
    out << m_YawLevellingHeld << m_SlowMoveFactor << m_FastMoveFactor << m_Step << m_Notice;
}

void CVisIsoCameraController::SaveState(CBaseStreamOutput& out) const {
    CVisLookAtCameraController::SaveState(out);
    // Unlike WriteState, this puts a zero byte between the base record and the same five fields.
    out << std::uint8_t(0) << m_YawLevellingHeld << m_SlowMoveFactor << m_FastMoveFactor << m_Step << m_Notice;
}

float CVisIsoCameraController::GetMoveFactor() const {
    const float d0 = kStepDistances[0], dn = kStepDistances[m_StepCount - 1];
    // With a single step the nearest step is the farthest: the slow factor.
    if (dn == d0) return m_SlowMoveFactor;
    // Uses the gliding distance, not the step's, so speed changes smoothly during a zoom. With
    // nine steps, distance 40 is halfway from 18 to 62 and gives 1.0.
    return float(m_SlowMoveFactor + (double(m_Distance) - d0) / (double(dn) - d0) *
                                        (double(m_FastMoveFactor) - m_SlowMoveFactor));
}

void CVisIsoCameraController::Move(float dx, float dy, float dz) { MoveScaled(dx, dy, dz, GetMoveFactor()); }

void CVisIsoCameraController::Rotate(float /*dPitch*/, float dYaw, float dRoll, float /*spare*/) {
    SetAngles(m_Angles[0], m_Angles[1] + dYaw, m_Angles[2] + dRoll);
}

void CVisIsoCameraController::SetAngles(float /*pitch*/, float yaw, float roll) {
    // Corrects by one turn at most: 3.5 becomes about −2.78, but 10 would still lie outside the
    // range. The pitch is left to Update.
    if (yaw > kPi)
        yaw -= kTwoPi;
    else if (yaw < -kPi)
        yaw += kTwoPi;
    m_Angles[1] = yaw;
    m_Angles[2] = roll;
}

void CVisIsoCameraController::SetDistance(float distance) {
    // The last step is the default, so the loop need not test it. A distance of 30 stops at 32,
    // step 3; 62 with nine steps stops at step 7, the first of the two equal entries.
    std::uint32_t step = m_StepCount - 1u;
    for (std::uint32_t i = 0; i + 1 < m_StepCount; ++i) {
        if (distance <= kStepDistances[i]) {
            step = i;
            break;
        }
    }
    m_Step = std::int8_t(step);
}

void CVisIsoCameraController::SetZoomStep(int step) {
    // Narrowing comes first: 100 gives the last step, but 200 turns into −56 and gives step 0.
    const std::int8_t s = std::int8_t(step);
    m_Step = s < 0 ? std::int8_t(0) : std::int8_t(std::min<int>(s, m_StepCount - 1));
}

void CVisIsoCameraController::SetHeightSampleRange(float nearValue, float farValue) {
    const float d0 = kStepDistances[0], dn = kStepDistances[m_StepCount - 1];
    if (dn == d0) {
        m_HeightSampleScale = 0.0f;
        m_HeightSampleOffset = nearValue;
        return;
    }
    // Solves for a line in the distance: 0 to 15 over 18 to 62 gives a scale of about 0.341 and an
    // offset of about −6.14, so distance 40 yields 7.5.
    m_HeightSampleScale = float((double(farValue) - nearValue) / (double(dn) - d0));
    m_HeightSampleOffset = float(nearValue - double(d0) * m_HeightSampleScale);
}

void CVisIsoCameraController::Update() {
    const float t = GetFrameStep();
    // The goal is read from m_Step again in each call, so a step change in mid-glide simply
    // redirects it.
    m_Distance = ApproachValue(t, 0.3f, m_Distance, GetStepDistance());
    m_Angles[0] = std::clamp(ApproachValue(t, 0.3f, m_Angles[0], GetStepAngle()), -kTwoPi, kTwoPi);
    m_Target = ApproachVector(t, 0.05f, m_Target, m_DesiredTarget);
    if (m_Notice) {
        m_NoticeTime += t;
        if (m_NoticeTime >= 0.3) m_Notice = 0;
    }
    if (m_YawLevelling == 1 && m_YawLevellingHeld == 0) {
        // Back to 0, faster the farther the camera is turned.
        const float yaw = m_Angles[1];
        // The rate is twice the yaw, capped at 2 radians per second. A yaw of 0.5 with t 0.1 moves
        // by 0.1 to 0.4. A step that would reach or cross 0 ends on 0 exactly, so the camera
        // cannot swing back and forth.
        const float s = t * std::clamp(2.0f * std::fabs(yaw), 0.0f, 2.0f);
        if (yaw + s < 0.0f)
            m_Angles[1] = yaw + s;
        else if (yaw - s > 0.0f)
            m_Angles[1] = yaw - s;
        else
            m_Angles[1] = 0.0f;
    }
    UpdateTransform();
    if (CVisCameraShake::IsRunning()) {
        CVisCameraShake::Apply(m_ShakeOffset);
        const CMatVector3& o = m_ShakeOffset;
        // The shake runs along the camera's own axes and goes into the finished transform alone;
        // target and angles stay unshaken, so it does not build up in them.
        m_Transform.t += m_Transform.GetRow(0) * o.x + m_Transform.GetRow(1) * o.y + m_Transform.GetRow(2) * o.z;
    }
    ApplyProjection();
}

std::string CVisIsoCameraController::GetDebugText() const {
    constexpr double kDegrees = 57.29578;
    std::ostringstream text;
    // The classic locale keeps the decimal point a dot whatever the global locale is.
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(2);
    const CMatVector3 p = m_Transform.t;
    text << "ISO CAMERA DEBUG\npos:(" << p.x << "/" << p.y << "/" << p.z << ")\nlookAt:(" << m_Target.x << "/"
         << m_Target.y << "/" << m_Target.z << ")\nstep:" << int(m_Step) << " distance:" << GetStepDistance()
         << " angle:" << GetStepAngle() * kDegrees << "\nneuler angles:(" << m_Angles[0] * kDegrees << "/"
         << m_Angles[1] * kDegrees << "/" << m_Angles[2] * kDegrees << ")";
    return text.str();
}

void CVisIsoCameraController::DrawDebugPage(CDspView& view) {
    IVisDebugOverlay& overlay = IVisDebugOverlay::Get();
    overlay.DrawText(view, GetDebugText(), 0.0f, 0.0f, false);
    overlay.AddLabel("LookAt", {m_Target.x, m_Target.y + 2.0f, m_Target.z});
}
