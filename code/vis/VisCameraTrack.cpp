/*
 * Keeps a camera track's keys, converts their positions between tag-relative and world form, and
 * plays back the stepped and script-tag tracks. Playback calls pass a time; the stepped tracks
 * move a shared current key with it, copy that key and run the copy through ToWorld, so the stored
 * keys stay unchanged. ToWorld refreshes the cached entity frame on each tagged call and falls
 * back on the last one. Whether a stored position is an offset depends on the tag, so tag and keys
 * have to change in step.
 */
#include "VisCameraTrack.h"

#include "BaseStream.h"
#include "GdEntityPositioned.h"
#include "GdIdAdministration.h"
#include "VisManager.h"
#include "VisNode.h"

namespace {
const CVisNode* FindEntityNode(const CGdEntity& entity) {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return nullptr;
    const auto& nodes = manager->GetEntityNodes();
    const auto it = nodes.find({entity.GetCategory(), entity.GetSubCategory(), entity.GetID()});
    return it == nodes.end() ? nullptr : it->second;
}
}  // namespace

CVisCameraTrack::CVisCameraTrack(int pathResolution) { m_PathSpline.SetResolution(pathResolution); }

CVisCameraTrack::~CVisCameraTrack() = default;

void CVisCameraTrack::WriteState(CBaseStreamOutput& out) {
    out << m_ScriptTag << m_RelativeRotation << m_Duration << m_TimeFactor;
}

void CVisCameraTrack::SaveState(CBaseStreamOutput& out) {
    out << static_cast<unsigned char>(1);
    // The qualified call bypasses overrides of WriteState, so the record keeps the same layout for
    // each track type.
    CVisCameraTrack::WriteState(out);
    // The count is one byte: more keys than it can hold are not written, so the record stays readable.
    const std::size_t count = m_KeyFrames.size() < 255 ? m_KeyFrames.size() : 255;
    // The cap matters because a plain cast would wrap: 300 keys would be announced as 44.
    out << static_cast<unsigned char>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SKeyFrame& key = m_KeyFrames[i];
        out << key.position.x << key.position.y << key.position.z << key.time;
    }
}

CMatVector3 CVisCameraTrack::GetKeyPosition(int index) {
    if (index < 0 || index >= static_cast<int>(m_KeyFrames.size())) return {};
    CMatVector3 p = m_KeyFrames[index].position;
    ToWorld(p);
    return p;
}

// The first rebuild turns offsets into world positions while the old tag is still set; the second
// turns them into offsets from the new entity. Without relative rotation this works because T − v
// is its own inverse: on one axis, offset 3 from an entity at 10 is world 7, which becomes offset
// 5 from an entity at 12, and ToWorld gives 12 − 5 = 7 again.
void CVisCameraTrack::SetScriptTag(const std::string& tag) {
    if (tag == m_ScriptTag) return;
    RebuildSpline();
    m_ScriptTag = tag;
    if (!m_ScriptTag.empty()) RebuildSpline();
}

// Only the interpolated track overrides this, so retiming leaves the key times of the other types
// alone.
void CVisCameraTrack::RetimeKeys(float, bool) {}

void CVisCameraTrack::SelectKey(int) {}

void CVisCameraTrack::AssignScriptTag(const std::string& tag) { m_ScriptTag = tag; }

void CVisCameraTrack::SetKeyPosition(int index, const CMatVector3& position, bool convert) {
    if (index < 0 || index >= static_cast<int>(m_KeyFrames.size())) return;
    CMatVector3 p = position;
    if (convert) ToWorld(p);
    m_KeyFrames[index].position = p;
    m_PathSpline.SetKey(index, position);
}

void CVisCameraTrack::SetKeyTime(int index, float time) {
    if (index < 0 || index >= static_cast<int>(m_KeyFrames.size())) return;
    m_KeyFrames[index].time = time;
    // The last key's time is the track's duration, which NextKeyTime builds on. Times are not
    // compared with the neighbours', so callers have to keep them ascending for AdvanceCurrentKey.
    if (index + 1 == static_cast<int>(m_KeyFrames.size())) m_Duration = time;
}

void CVisCameraTrack::SetKeyFieldOfView(int index, float value) {
    if (index < 0 || index >= static_cast<int>(m_KeyFrames.size())) return;
    m_KeyFrames[index].fieldOfView = value;
}

void CVisCameraTrack::SetKeyFrame(int index, const SKeyFrame& frame) {
    if (index < 0 || index >= static_cast<int>(m_KeyFrames.size())) return;
    m_KeyFrames[index] = frame;
}

void CVisCameraTrack::ToWorld(CMatVector3& v) {
    if (m_ScriptTag.empty()) return;
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (CGdEntity* entity = ids ? ids->GetEntityByTag(m_ScriptTag) : nullptr) {
        // The visual node takes precedence over the entity's own transform. An entity with neither
        // a node nor a position leaves the previous frame in place.
        if (const CVisNode* node = FindEntityNode(*entity))
            m_RelativeFrame = node->GetWorldTransform();
        else if (const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(entity))
            m_RelativeFrame = positioned->GetTransform();
    }
    const CMatVector3& T = m_RelativeFrame.t;
    // With rows (0,1,0), (−1,0,0), (0,0,1), T = (10,0,0) and v = (3,0,0), the rotated form gives
    // (10,−3,0) and the plain one (7,0,0). The sums run in double, so each component is rounded to
    // float once.
    if (m_RelativeRotation) {
        const CMatVector3 r0 = m_RelativeFrame.GetRow(0), r1 = m_RelativeFrame.GetRow(1), r2 = m_RelativeFrame.GetRow(2);
        v = {static_cast<float>(-double(v.x) * r0.x - double(v.y) * r1.x - double(v.z) * r2.x + T.x),
             static_cast<float>(-double(v.x) * r0.y - double(v.y) * r1.y - double(v.z) * r2.y + T.y),
             static_cast<float>(-double(v.x) * r0.z - double(v.y) * r1.z - double(v.z) * r2.z + T.z)};
    } else {
        v = T - v;
    }
}

// Overwrites the stored positions, so each further call converts them again; SetScriptTag depends
// on running it once per tag.
void CVisCameraTrack::RebuildSpline() {
    if (m_ScriptTag.empty()) return;
    for (std::size_t i = 0; i < m_KeyFrames.size(); ++i) {
        ToWorld(m_KeyFrames[i].position);
        m_PathSpline.SetKey(static_cast<int>(i), m_KeyFrames[i].position);
    }
}

// --- stepped (fixed position and jump cut) ---

void CVisCameraTrackStepped::AdvanceCurrentKey(float time) {
    if (m_KeyFrames.empty()) return;
    // At most one step per call: with keys at 0, 2 and 4 and the current key at 0, time 5 needs
    // two calls to reach the last key. A time equal to the next key's does not step yet, and an
    // earlier time does not step back; SelectKey does that.
    if (m_Current >= m_KeyFrames.size()) m_Current = 0;
    else if (m_Current + 1 < m_KeyFrames.size() && m_KeyFrames[m_Current + 1].time < time) ++m_Current;
}

CVisCameraTrack::SKeyFrame CVisCameraTrackStepped::GetKeyFrameAt(float time) {
    // GetPosition advances the current key too, so calling both for one time can move two keys.
    AdvanceCurrentKey(time);
    if (m_Current >= m_KeyFrames.size()) return {};
    SKeyFrame key = m_KeyFrames[m_Current];
    ToWorld(key.position);
    if (m_Current + 1 < m_KeyFrames.size()) {
        const SKeyFrame& next = m_KeyFrames[m_Current + 1];
        const double t0 = key.time, t1 = next.time, t = time;
        // Two keys at the same time would divide by zero, so the current key's values stand.
        // Otherwise, halfway between 0.8 and 0.4 the field of view is 0.6.
        if (t1 != t0) {
            key.fieldOfView = static_cast<float>(((t1 - t) * key.fieldOfView + (t - t0) * next.fieldOfView) / (t1 - t0));
            key.roll = static_cast<float>(((t1 - t) * key.roll + (t - t0) * next.roll) / (t1 - t0));
        }
    }
    return key;
}

void CVisCameraTrackStepped::SelectKey(int index) {
    m_Current = index >= 0 && index < static_cast<int>(m_KeyFrames.size()) ? std::size_t(index) : m_KeyFrames.size();
}

float CVisCameraTrackStepped::NextKeyTime(const CMatVector3& p) const {
    if (m_KeyFrames.empty()) return 0.0f;
    // Measures from the last key, so it has to run before the new key is appended. Distance 100,
    // duration 2 and factor 0.1 give 10.2.
    return static_cast<float>((double(p.Distance(m_KeyFrames.back().position)) + m_Duration) * m_TimeFactor);
}

// --- fixed position ---

void CVisCameraTrackFixedPosition::AddKeyFrame(const CMatVector3& position, float fieldOfView, float roll) {
    CMatVector3 p = position;
    ToWorld(p);
    if (m_KeyFrames.empty()) {
        m_KeyFrames.push_back({p, 0.0f, fieldOfView, roll});
        m_PathSpline.AddKey(p);
    } else {
        // The passed position only determines the time; the key itself stores the first key's
        // position. With the first key at the origin, duration 0 and factor 0.1, a position 30
        // away gives time 3.
        const float time = NextKeyTime(p);
        m_KeyFrames.push_back({m_KeyFrames.front().position, time, fieldOfView, roll});
    }
    m_Current = 0;
    m_Duration = m_KeyFrames.back().time;
}

CMatVector3 CVisCameraTrackFixedPosition::GetPosition(float time) {
    // The position does not depend on the current key, but the step keeps field of view and roll
    // moving in GetKeyFrameAt.
    AdvanceCurrentKey(time);
    if (m_KeyFrames.empty()) return {};
    CMatVector3 p = m_KeyFrames.front().position;
    ToWorld(p);
    return p;
}

void CVisCameraTrackFixedPosition::SetKeyPosition(int index, const CMatVector3& position, bool convert) {
    if (index < 0 || index >= static_cast<int>(m_KeyFrames.size())) return;
    CMatVector3 p = position;
    if (convert) ToWorld(p);
    m_KeyFrames[index].position = p;
    // AddKeyFrame gives the path spline a point for the first key only, so 0 is its one index.
    m_PathSpline.SetKey(0, p);
}

// --- jump cut ---

void CVisCameraTrackJumpCut::AddKeyFrame(const CMatVector3& position, float fieldOfView, float roll) {
    CMatVector3 p = position;
    // Converted first, so that NextKeyTime compares two positions in stored form.
    ToWorld(p);
    const float time = NextKeyTime(p);
    m_KeyFrames.push_back({p, time, fieldOfView, roll});
    m_PathSpline.AddKey(p);
    m_Current = 0;
    m_Duration = time;
}

CMatVector3 CVisCameraTrackJumpCut::GetPosition(float time) {
    AdvanceCurrentKey(time);
    if (m_Current >= m_KeyFrames.size()) return {};
    CMatVector3 p = m_KeyFrames[m_Current].position;
    ToWorld(p);
    return p;
}

// --- script tag ---

CMatVector3 CVisCameraTrackScriptTag::GetPosition(float) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    // Reads the entity's world position directly, so ToWorld and the relative rotation play no
    // part. An empty tag, an unknown tag or an entity without a position gives the zero vector.
    CGdEntity* entity = ids && !m_ScriptTag.empty() ? ids->GetEntityByTag(m_ScriptTag) : nullptr;
    if (const auto* positioned = dynamic_cast<const CGdEntityPositioned*>(entity)) return positioned->GetWorldPosition();
    return {};
}

CVisCameraTrack::SKeyFrame CVisCameraTrackScriptTag::GetKeyFrameAt(float time) {
    // Only the position is filled in; time, field of view and roll keep the defaults of 0, 0.8 and
    // 0.
    SKeyFrame key;
    key.position = GetPosition(time);
    return key;
}
