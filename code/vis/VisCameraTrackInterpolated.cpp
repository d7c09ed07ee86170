/*
 * Plays a camera path through three splines: the path spline gives a point for a length, the time
 * spline maps time to length and field of view, and the roll spline maps time to roll. A sample
 * therefore goes from time to length to position, while field of view and roll are read straight
 * from the time. Key i of each spline belongs to the same key frame, so the editing methods use
 * one index for all of them. Methods that move keys end in UpdateStartAcceleration, because the
 * start acceleration is derived from the second time key.
 */
#include "VisCameraTrack.h"

CVisCameraTrackInterpolated::CVisCameraTrackInterpolated() : CVisCameraTrack(10) {}

CVisCameraTrackInterpolated::~CVisCameraTrackInterpolated() = default;

// Solves length = a × t² / 2 for the second key, so the accelerated start meets the spline there.
// With the second key at time 2 and length 6, a = 2 × 6 / 4 = 3; at time 1 the length is 1.5 and
// at time 2 it is 6.
void CVisCameraTrackInterpolated::UpdateStartAcceleration() {
    if (!m_Acceleration || !m_TimeSpline || m_TimeSpline->GetKeyCount() < 2) return;
    const CMatVector3& second = m_TimeSpline->GetKeys()[1].point;
    const double t1Squared = double(second.x) * second.x;
    // A second key at time 0 would divide by zero, so the previous acceleration is kept.
    if (t1Squared != 0.0) m_StartAcceleration = static_cast<float>(2.0 * second.y / t1Squared);
}

void CVisCameraTrackInterpolated::SetAcceleration(int value) {
    // Stored first, because UpdateStartAcceleration returns early while this is 0.
    m_Acceleration = value;
    UpdateStartAcceleration();
}

void CVisCameraTrackInterpolated::AddKeyFrame(const CMatVector3& position, float fieldOfView, float roll) {
    CMatVector3 p = position;
    ToWorld(p);
    m_PathSpline.AddKey(p);
    if (!m_TimeSpline) m_TimeSpline = std::make_unique<CMatKeyPointSpline>(CMatKeyPointSpline::KIND_FIRST_COORDINATE);
    if (!m_RollSpline) m_RollSpline = std::make_unique<CMatKeyPointSpline>(CMatKeyPointSpline::KIND_FIRST_COORDINATE);
    // Read after the point has been added, so it includes the new stretch. With a time factor of
    // 0.5 and a path grown to length 8, the new key gets time 4.
    const float length = m_PathSpline.GetTotal();
    const float time = m_TimeFactor * length;
    m_TimeSpline->AddKey({time, length, fieldOfView});
    m_RollSpline->AddKey({0.0f, 0.0f, roll});
    m_Duration = time;
    UpdateStartAcceleration();
}

// Refills one member list and returns a reference to it, so the next call overwrites the contents,
// and changes made to the list do not reach the splines. A key without a time or roll entry keeps
// the defaults of SKeyFrame.
std::vector<CVisCameraTrack::SKeyFrame>& CVisCameraTrackInterpolated::GetKeyFrames() {
    m_KeyFrames.clear();
    const auto& points = m_PathSpline.GetKeys();
    for (std::size_t i = 0; i < points.size(); ++i) {
        SKeyFrame key;
        key.position = points[i].point;
        if (m_TimeSpline && i < m_TimeSpline->GetKeys().size()) {
            key.time = m_TimeSpline->GetKeys()[i].point.x;
            key.fieldOfView = m_TimeSpline->GetKeys()[i].point.z;
        }
        if (m_RollSpline && i < m_RollSpline->GetKeys().size()) key.roll = m_RollSpline->GetKeys()[i].point.z;
        m_KeyFrames.push_back(key);
    }
    return m_KeyFrames;
}

CMatVector3 CVisCameraTrackInterpolated::GetPosition(float time) {
    // A single key spans no time to interpolate over, so fewer than two keys give a default
    // vector.
    if (!m_TimeSpline || m_TimeSpline->GetKeyCount() < 2) return {};
    float length = m_TimeSpline->Evaluate(time, true).y;
    // Starting from rest: the length grows with the square of the time up to the second key.
    if (m_Acceleration && time < m_TimeSpline->GetKeys()[1].point.x)
        length = static_cast<float>(double(m_StartAcceleration) * time * time / 2.0);
    CMatVector3 p = m_PathSpline.Evaluate(length, true);
    ToWorld(p);
    return p;
}

CVisCameraTrack::SKeyFrame CVisCameraTrackInterpolated::GetKeyFrameAt(float time) {
    SKeyFrame key;
    if (!m_TimeSpline || m_TimeSpline->GetKeyCount() < 2) return key;
    const CMatVector3 sample = m_TimeSpline->Evaluate(time, true);
    // The accelerated start affects only the position; field of view and roll follow the plain
    // time.
    key.position = GetPosition(time);
    key.time = sample.x;
    key.fieldOfView = sample.z;
    key.roll = m_RollSpline->Evaluate(time, true).z;
    return key;
}

CMatVector3 CVisCameraTrackInterpolated::GetKeyPosition(int index) {
    if (index < 0 || index >= m_PathSpline.GetKeyCount()) return {};
    CMatVector3 p = m_PathSpline.GetKeys()[index].point;
    ToWorld(p);
    return p;
}

// With useLength a key's time becomes factor × its path table value, so 0.5 and 10 give 5;
// otherwise its present time is scaled, and repeated calls multiply up.
void CVisCameraTrackInterpolated::RetimeKeys(float factor, bool useLength) {
    if (!m_TimeSpline) return;
    for (int i = 0; i < m_PathSpline.GetKeyCount() && i < m_TimeSpline->GetKeyCount(); ++i) {
        const float base = useLength ? m_PathSpline.GetKeys()[i].tableValue : m_TimeSpline->GetKeys()[i].point.x;
        SetKeyTime(i, factor * base);
    }
    m_Duration = factor * m_PathSpline.GetTotal();
    UpdateStartAcceleration();
}

void CVisCameraTrackInterpolated::SetKeyPosition(int index, const CMatVector3& position, bool convert) {
    if (index < 0 || index >= m_PathSpline.GetKeyCount()) return;
    CMatVector3 p = position;
    if (convert) ToWorld(p);
    m_PathSpline.SetKey(index, p);
    if (m_TimeSpline && index < m_TimeSpline->GetKeyCount()) {
        CMatVector3 point = m_TimeSpline->GetKeys()[index].point;
        // Taken from the path after SetKey, so that the time key carries the length belonging to
        // the moved point.
        point.y = m_PathSpline.GetKeys()[index].tableValue;
        m_TimeSpline->SetKey(index, point);
    }
    UpdateStartAcceleration();
}

void CVisCameraTrackInterpolated::SetKeyTime(int index, float time) {
    if (!m_TimeSpline || index < 0 || index >= m_TimeSpline->GetKeyCount()) return;
    CMatVector3 point = m_TimeSpline->GetKeys()[index].point;
    point.x = time;
    m_TimeSpline->SetKey(index, point);
    if (index < m_RollSpline->GetKeyCount()) {
        CMatVector3 roll = m_RollSpline->GetKeys()[index].point;
        roll.x = time;
        m_RollSpline->SetKey(index, roll);
    }
    // The last key's time is also the duration of the track.
    if (index + 1 == m_TimeSpline->GetKeyCount()) m_Duration = time;
    UpdateStartAcceleration();
}

void CVisCameraTrackInterpolated::SetKeyFieldOfView(int index, float value) {
    if (!m_TimeSpline || index < 0 || index >= m_TimeSpline->GetKeyCount()) return;
    CMatVector3 point = m_TimeSpline->GetKeys()[index].point;
    point.z = value;
    m_TimeSpline->SetKey(index, point);
}

void CVisCameraTrackInterpolated::RebuildSpline() {
    for (int i = 0; i < m_PathSpline.GetKeyCount(); ++i) {
        CMatVector3 p = m_PathSpline.GetKeys()[i].point;
        ToWorld(p);
        m_PathSpline.SetKey(i, p);
    }
}
