/*
 * Turns camera angles, a target and a distance into the transform a view draws with. Input methods
 * change the angles and the desired target or, for a direct placement, the eye itself;
 * UpdateTransform then rebuilds the rotation, puts the eye behind the current target and above the
 * ground, and ApplyProjection passes the result to the view. The terrain is read through one
 * shared height field pointer, and the width and depth helpers report 0 when it is absent or
 * empty. BuildRotation and LookAtPoint must agree on the sign of pitch and yaw.
 */
#include "VisCameraController.h"

#include <algorithm>
#include <cmath>

#include "BaseStream.h"
#include "BaseTimer.h"
#include "DspView.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "MatScalar.h"

namespace {
void WriteVector(CBaseStreamOutput& out, const CMatVector3& v) { out << v.x << v.y << v.z; }

// Works on a copy, so callers can pass temporaries. A vector too short to normalise comes back as
// it was.
CMatVector3 NormalizedAboveEpsilon(CMatVector3 v) {
    v.Normalize();
    return v;
}
}  // namespace

// --- CVisCameraController ---

CVisCameraController::CVisCameraController(std::uint8_t kind, CDspView* view, const std::string& /*name*/,
                                           const CMatVector3& start)
    : m_View(view), m_Kind(kind) {
    m_Transform.t = start;
    if (CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer())
        if (const CGdWorld* world = ids->GetWorld()) m_HeightField = &world->GetHeightField();
}

CVisCameraController::~CVisCameraController() = default;

// Writes 4 angles, 12 transform values and the field of view, 17 floats that make up the 68 bytes
// of kStateBytes.
void CVisCameraController::WriteState(CBaseStreamOutput& out) const {
    for (float a : m_Angles) out << a;
    for (const auto& row : m_Transform.m)
        for (float v : row) out << v;
    WriteVector(out, m_Transform.t);
    out << m_FieldOfView;
}

const CMatVector3& CVisCameraController::GetTarget() const {
    // Static, so the returned reference stays valid after the call.
    static const CMatVector3 kZero;
    return kZero;
}

void CVisCameraController::Rotate(float dPitch, float dYaw, float dRoll, float /*spare*/) {
    // Goes through the virtual SetAngles, so the limits of a derived controller also apply to
    // relative turns.
    SetAngles(m_Angles[0] + dPitch, m_Angles[1] + dYaw, m_Angles[2] + dRoll);
}

void CVisCameraController::SaveState(CBaseStreamOutput& out) const {
    out << std::uint8_t(0);
    // The qualified call keeps this record to the base fields. A virtual call would write a
    // derived controller's fields here, and its SaveState would then append them a second time.
    CVisCameraController::WriteState(out);
}

void CVisCameraController::SetOrientation(const float values[4]) { std::copy(values, values + 4, m_Angles); }

void CVisCameraController::SetPosition(const CMatVector3& point) { m_Transform.t = point; }

CGeoRay CVisCameraController::GetPickRay(std::uint32_t x, std::uint32_t y) const {
    const CMatVector3 direction =
        m_View ? m_View->GetCamera().ScreenToWorld(float(x), float(y)) : m_Transform.GetRow(2);
    return {m_Transform.t, direction * 10000.0f};
}

// Turns each unit axis in sequence and stores the result as a row. With yaw and roll 0, a pitch of
// -0.5 gives the viewing row (0, -0.479, 0.878), so negative pitch looks down; with pitch and roll
// 0, a positive yaw turns that row towards negative x.
void CVisCameraController::BuildRotation() {
    const double cp = std::cos(double(m_Angles[0])), sp = std::sin(double(m_Angles[0]));
    const double cy = std::cos(double(m_Angles[1])), sy = std::sin(double(m_Angles[1]));
    const double cr = std::cos(double(m_Angles[2])), sr = std::sin(double(m_Angles[2]));
    for (int i = 0; i < 3; ++i) {
        // Starts from axis i: the comparisons give 1 for the matching component and 0 for the
        // others.
        double x = i == 0, y = i == 1, z = i == 2;
        // About x by pitch.
        double y1 = y * cp + z * sp, z1 = z * cp - y * sp;
        y = y1;
        z = z1;
        // About y by yaw.
        double x1 = x * cy - z * sy;
        z1 = x * sy + z * cy;
        x = x1;
        z = z1;
        // About z by roll.
        x1 = x * cr + y * sr;
        y1 = y * cr - x * sr;
        m_Transform.SetRow(i, {float(x1), float(y1), float(z)});
    }
}

CMatMatrix43 CVisCameraController::MakeLookAt(const CMatVector3& position, const CMatVector3& target,
                                              const CMatVector3& up) {
    const CMatVector3 forward = NormalizedAboveEpsilon(target - position);
    const CMatVector3 right = NormalizedAboveEpsilon(up.Cross(forward));
    CMatMatrix43 m;
    // The two unit rows are perpendicular, so their cross product already has unit length. If the
    // view runs parallel to up, the right row is not normalised and this row degenerates with it.
    m.SetRows(right, forward.Cross(right), forward);
    m.t = position;
    return m;
}

float CVisCameraController::ApproachValue(float timeStep, float timeConstant, float current, float goal) {
    // A step of the whole time constant (or more) lands on the goal; so does a time constant of 0.
    if (!(timeStep < timeConstant) || current == goal) return goal;
    // Moves by the elapsed fraction of the way: step 0.1 with constant 0.5 takes 10 towards 20 as
    // far as 12. A negative step is clamped to 0 and changes nothing.
    const double f = std::clamp(double(timeStep) / timeConstant, 0.0, 1.0);
    return float(current + (double(goal) - current) * f);
}

CMatVector3 CVisCameraController::ApproachVector(float timeStep, float timeConstant, const CMatVector3& current,
                                                 const CMatVector3& goal) {
    // The goal is returned as it is, without interpolation, so the glide ends exactly on it.
    if (!(timeStep < timeConstant) || current == goal) return goal;
    const double f = std::clamp(double(timeStep) / timeConstant, 0.0, 1.0);
    const auto step = [f](float c, float g) { return float(c + (double(g) - c) * f); };
    return {step(current.x, goal.x), step(current.y, goal.y), step(current.z, goal.z)};
}

float CVisCameraController::GetFrameStep() {
    const CBaseTimer* timer = CBaseTimer::GetInstancePointer();
    return timer ? timer->GetFrameTime() : 0.0f;
}

void CVisCameraController::ApplyProjection() const {
    // A wider field of view gives a smaller scale: 0.8 radians give 1 / tan(0.4), about 2.37.
    if (m_View) m_View->SetProjection(m_Transform, float(1.0 / std::tan(double(m_FieldOfView) / 2.0)), -1.0f);
}

std::uint32_t CVisCameraController::GetFieldWidth() const {
    return m_HeightField && !m_HeightField->IsEmpty() ? m_HeightField->GetColumns() : 0;
}

std::uint32_t CVisCameraController::GetFieldDepth() const {
    return m_HeightField && !m_HeightField->IsEmpty() ? m_HeightField->GetRows() : 0;
}

CMatVector3 CVisCameraController::GetGroundRight() const {
    // Dropping y before normalising keeps the movement speed over the ground independent of the
    // pitch.
    return NormalizedAboveEpsilon({m_Transform.m[0][0], 0.0f, m_Transform.m[0][2]});
}

CMatVector3 CVisCameraController::GetGroundAhead() const {
    return NormalizedAboveEpsilon({m_Transform.m[2][0], 0.0f, m_Transform.m[2][2]});
}

// --- CVisLookAtCameraController ---

CVisLookAtCameraController::CVisLookAtCameraController(std::uint8_t kind, CDspView* view, const std::string& name,
                                                       const CMatVector3& start)
    : CVisCameraController(kind, view, name, start) {}

// Eleven floats, the 44 bytes that this class adds to kStateBytes. WriteState and SaveState share
// it, so both records keep the same field order.
void CVisLookAtCameraController::WriteOwnState(CBaseStreamOutput& out) const {
    out << m_Distance;
    WriteVector(out, m_Target);
    WriteVector(out, m_DesiredTarget);
    out << m_FalloffSlope << m_FalloffOffset << m_HeightSampleScale << m_HeightSampleOffset;
}

void CVisLookAtCameraController::WriteState(CBaseStreamOutput& out) const {
    CVisCameraController::WriteState(out);
    WriteOwnState(out);
}

void CVisLookAtCameraController::SaveState(CBaseStreamOutput& out) const {
    CVisCameraController::SaveState(out);
    out << std::uint8_t(1);
    WriteOwnState(out);
}

void CVisLookAtCameraController::SetOrientation(const float values[4]) {
    CVisCameraController::SetOrientation(values);
    PickTarget();
}

void CVisLookAtCameraController::SetPosition(const CMatVector3& point) {
    CVisCameraController::SetPosition(point);
    // The eye has to be moved first, because the picking ray starts there.
    PickTarget();
}

void CVisLookAtCameraController::SetTarget(const CMatVector3& point) {
    const float x = std::clamp(point.x, 0.0f, kCellSize * float(GetFieldWidth()));
    const float z = std::clamp(point.z, 0.0f, kCellSize * float(GetFieldDepth()));
    // GetHeight takes grid coordinates, hence the scaling by the inverse cell sizes.
    const float h = m_HeightField ? m_HeightField->GetHeight(x * m_HeightField->GetInvCellSizeX(),
                                                             z * m_HeightField->GetInvCellSizeZ())
                                  : 0.0f;
    m_DesiredTarget = {x, h, z};
    // Points from the new target back to the old one, with height left out so that slopes do not
    // count towards the 30 units.
    CMatVector3 d(m_Target.x - x, 0.0f, m_Target.z - z);
    if (d.Length() > 30.0f) {
        d.Normalize();
        // Shortens a long glide: with the old target at x = 100 and the new one at x = 20, the
        // target jumps to x = 50 and only 30 units remain. Its height is that of the new point.
        m_Target = m_DesiredTarget + d * 30.0f;
    }
}

void CVisLookAtCameraController::SetAngles(float pitch, float yaw, float roll) {
    m_Angles[0] = std::clamp(pitch, -1.4835298f, -0.17453292f);
    m_Angles[1] = MatFMod(yaw, 6.2831855f);
    m_Angles[2] = roll;
}

void CVisLookAtCameraController::LookAtPoint(const CMatVector3& point) {
    const CMatVector3 d = point - m_Transform.t;
    // Height over horizontal length: a point 10 units below and 10 units ahead gives -π/4. Only
    // the angles change here; the transform follows with the next rebuild.
    m_Angles[0] = float(std::atan2(double(d.y), std::sqrt(double(d.x) * d.x + double(d.z) * d.z)));
    // The minus sign matches BuildRotation, where positive yaw turns the view towards negative x.
    m_Angles[1] = float(std::atan2(-double(d.x), double(d.z)));
}

void CVisLookAtCameraController::MoveScaled(float dx, float /*dy*/, float dz, float factor) {
    // Only the desired target moves; the current target stays where it is.
    m_DesiredTarget += GetGroundRight() * (dx * factor) + GetGroundAhead() * (dz * factor);
    // Lower bound first: on a map narrower than 30 units the upper bound wins.
    const float maxX = kCellSize * float(GetFieldWidth()) - 15.0f;
    const float maxZ = kCellSize * float(GetFieldDepth()) - 15.0f;
    // On a field 100 samples wide the extent is 140 units, so x stays between 15 and 125.
    m_DesiredTarget.x = std::min(std::max(m_DesiredTarget.x, 15.0f), maxX);
    m_DesiredTarget.z = std::min(std::max(m_DesiredTarget.z, 15.0f), maxZ);
    // Sampled after the clamping, so the height belongs to the final x and z.
    m_DesiredTarget.y = GetSmoothedHeight(m_DesiredTarget);
}

void CVisLookAtCameraController::PickTarget() {
    const CGeoRay ray(m_Transform.t, m_Transform.GetRow(2) * 1000.0f);
    const CGeoHeightFieldHit hit = m_HeightField ? m_HeightField->IntersectRay(ray, 0) : CGeoHeightFieldHit{};
    if (hit.hit) {
        m_Target = hit.point;
        m_Target.y = GetSmoothedHeight(m_Target);
    } else {
        m_Target = m_Transform.t;
    }
    // Making both targets equal leaves nothing to glide, so the view does not drift after a direct
    // placement.
    m_DesiredTarget = m_Target;
}

float CVisLookAtCameraController::GetSmoothedHeight(const CMatVector3& point) const {
    const std::uint32_t width = GetFieldWidth(), depth = GetFieldDepth();
    // Also guards the dereference below, since a missing field reports a width of 0.
    if (width == 0 || depth == 0) return 0.0f;
    const CGeoHeightField& field = *m_HeightField;
    const float fx = point.x * field.GetInvCellSizeX(), fz = point.z * field.GetInvCellSizeZ();
    // Rounds to the nearest sample for indices of 0 and above. The signed 64-bit type lets the
    // range test see negative indices before they are cast to unsigned.
    const std::int64_t gx = MatTruncToInt(fx + 0.5f), gz = MatTruncToInt(fz + 0.5f);
    if (gx < 0 || gz < 0 || gx >= width || gz >= depth) return 0.0f;
    // GetSample masks the indices with the field's size.
    const float h0 = field.GetSample(std::uint32_t(gx), std::uint32_t(gz));

    // The window radius in samples: the view's half width at the camera's distance. It grows in proportion
    // to the distance; without a view or with a degenerate projection it is 0 and the window is empty.
    double radius = 0.0;
    if (m_View) {
        const double scale = m_View->GetCamera().GetProjectionMatrix().m[0][0];
        // Example: scale 2 at distance 28 sees 14 units to each side, which is 10 samples of 1.4
        // units.
        if (scale != 0.0) radius = (1.0 / scale) * m_Distance / kCellSize;
    }
    // Written as a negation so that a radius that is not a number also falls back to the single
    // sample.
    if (!(radius > 0.0)) return h0;

    double weights = 0.0, sum = 0.0;
    // At most 6 samples to each side, cut at the field's edge, so the cost stays bounded however
    // far away the camera is.
    const std::int64_t i0 = std::max<std::int64_t>(gx - 6, 0), i1 = std::min<std::int64_t>(gx + 6, width - 1);
    const std::int64_t j0 = std::max<std::int64_t>(gz - 6, 0), j1 = std::min<std::int64_t>(gz + 6, depth - 1);
    for (std::int64_t j = j0; j <= j1; ++j) {
        for (std::int64_t i = i0; i <= i1; ++i) {
            // The larger of the two axis distances, measured from the unrounded point, makes the
            // window square and lets it slide smoothly between samples.
            const double r = std::max(std::fabs(double(i) - fx), std::fabs(double(j) - fz));
            // With the default slope -5 and offset 2, the weight is 1 up to a fifth of the radius
            // and 0 from two fifths. At radius 10, a sample 3 away counts 0.5.
            const double w = std::clamp(m_FalloffOffset + m_FalloffSlope * r / radius, 0.0, 1.0);
            weights += w;
            // Sums differences from h0 rather than heights, so flat ground returns exactly h0.
            sum += w * (double(field.GetSample(std::uint32_t(i), std::uint32_t(j))) - h0);
        }
    }
    // With a small radius no sample may get any weight; the nearest sample then stands in and a
    // division by zero is avoided.
    return weights == 0.0 ? h0 : float(h0 + sum / weights);
}

void CVisLookAtCameraController::UpdateTransform() {
    // Must come first: the axes read below are the rows it writes.
    BuildRotation();
    const CMatVector3 forward = m_Transform.GetRow(2), up = m_Transform.GetRow(1);
    // With the default scale 1 and offset 0 this equals the distance, so the target's height is
    // sampled from the ground below the intended eye position.
    const float back = m_HeightSampleScale * m_Distance + m_HeightSampleOffset;
    m_Target.y = GetSmoothedHeight(m_Target - forward * back);

    // Uses the target height just set, so the eye rises and sinks together with the target.
    CMatVector3 position = m_Target - forward * m_Distance;
    float ground = 0.0f;
    if (m_HeightField && !m_HeightField->IsEmpty()) {
        const float gx = position.x * m_HeightField->GetInvCellSizeX();
        const float gz = position.z * m_HeightField->GetInvCellSizeZ();
        // Outside the field the ground counts as height 0, and GetHeight is not asked.
        if (gx >= 0.0f && gz >= 0.0f && gx < float(GetFieldWidth()) && gz < float(GetFieldDepth()))
            ground = m_HeightField->GetHeight(gx, gz);
    }
    const float clearance = position.y - ground;
    if (clearance < 5.0f) position -= up * float(std::sin(-double(m_Angles[0])) * (5.0 - clearance));
    // Applied after the shift along the up axis, with the ground height found before it.
    position.y = std::max(position.y, ground + 5.0f);
    // The eye may have moved since BuildRotation, so the rows are made again to point at the
    // target, with world y as up to keep the horizon level.
    m_Transform = MakeLookAt(position, m_Target, {0.0f, 1.0f, 0.0f});
}
