/*
 * Plays camera takes against the visualisation clock and turns the current take's two tracks into
 * a view transform and a field of view. m_Current points into the take map, and TakeCurrentTracks
 * derives the raw track pointers and the duration from it, so it has to run again whenever that
 * take changes or is replaced. The play calls set a flag and go through StartPlay; Update then
 * adds the clock time, moves on at a take's end and places the camera. The track pointers are
 * borrowed from the take and must not outlive it.
 */
#include "VisTrackCameraController.h"

#include <cmath>
#include <iterator>

#include "BaseStream.h"
#include "DspView.h"
#include "VisCameraTake.h"
#include "VisTime.h"

CVisTrackCameraController::CVisTrackCameraController(CDspView* view, const std::string& name, const CMatVector3& start)
    : CVisLookAtCameraController(KIND_TRACK, view, name, start) {}

// Defined here because destroying the map's unique_ptrs needs the complete CVisCameraTake, which
// the header only forward-declares.
CVisTrackCameraController::~CVisTrackCameraController() = default;

void CVisTrackCameraController::WriteState(CBaseStreamOutput& out) const {
    CVisLookAtCameraController::WriteState(out);
    // These three values are the 12 bytes that kStateBytes adds to the base record, so a new field
    // must change that constant too.
    out << std::int32_t(m_PlayingAll ? 1 : 0) << m_Elapsed << m_Duration;
}

void CVisTrackCameraController::SaveState(CBaseStreamOutput& out) const {
    CVisLookAtCameraController::SaveState(out);
    out << std::uint8_t(0) << std::int32_t(m_PlayingAll ? 1 : 0) << m_Elapsed << m_Duration;
}

float CVisTrackCameraController::Now() {
    const CVisTime* time = CVisTime::GetInstance();
    return time ? time->GetSeconds() : 0.0f;
}

CVisCameraTake* CVisTrackCameraController::AddTake(const std::string& name) {
    auto& slot = m_Takes[name];
    slot = std::make_unique<CVisCameraTake>();
    // A replaced current take must not leave its destroyed tracks behind.
    if (m_Takes.size() == 1 || m_Current == m_Takes.find(name)) {
        m_Current = m_Takes.find(name);
        TakeCurrentTracks();
    }
    return slot.get();
}

CVisCameraTake* CVisTrackCameraController::GetTake(const std::string& name) const {
    const auto it = m_Takes.find(name);
    return it == m_Takes.end() ? nullptr : it->second.get();
}

// Walks the entries instead of using the map's lookup; the keys are unique, so it finds the same
// take as GetTake.
CVisCameraTake* CVisTrackCameraController::FindTake(const std::string& name) const {
    for (const auto& [takeName, take] : m_Takes)
        if (takeName == name) return take.get();
    return nullptr;
}

void CVisTrackCameraController::SelectTake(const std::string& name) {
    const auto it = m_Takes.find(name);
    if (it == m_Takes.end()) return;
    m_Current = it;
    TakeCurrentTracks();
}

void CVisTrackCameraController::RemoveTake(const std::string& name) {
    const auto it = m_Takes.find(name);
    if (it == m_Takes.end()) return;
    if (it == m_Current) {
        // Playing on would read the destroyed take.
        m_Current = m_Takes.end();
        m_PlayingAll = m_PlayingOne = false;
        m_Elapsed = 0.0f;
        m_Duration = 0.0f;
    }
    // By now m_Current no longer points at this entry: erasing a map element invalidates the
    // iterators to that element only.
    m_Takes.erase(it);
    m_SourceTrack = m_TargetTrack = nullptr;
}

void CVisTrackCameraController::RemoveAllTakes() {
    m_PlayingAll = m_PlayingOne = false;
    m_Elapsed = 0.0f;
    m_SourceTrack = m_TargetTrack = nullptr;
    m_Takes.clear();
    m_Current = m_Takes.end();
}

void CVisTrackCameraController::StartPlay() {
    TakeCurrentTracks();
    if (m_SourceTrack) m_SourceTrack->SelectKey(0);
    if (m_TargetTrack) m_TargetTrack->SelectKey(0);
    // Taking the clock here makes the first Update add only the time since the start, not the time
    // since an earlier play.
    m_LastClock = Now();
    m_Elapsed = 0.0f;
}

void CVisTrackCameraController::PlayAllTakes() {
    if (m_Takes.empty()) return;
    m_PlayingAll = true;
    m_Current = m_Takes.begin();
    StartPlay();
}

void CVisTrackCameraController::PlayTake(const std::string& name) {
    SelectTake(name);
    if (m_Current == m_Takes.end()) return;
    // m_PlayingAll is left as it is. If all takes were playing, both flags are now set and Update
    // runs on from this take to the last one, then stops.
    m_PlayingOne = true;
    StartPlay();
}

void CVisTrackCameraController::ResetTrack() {
    m_Elapsed = 0.0f;
    m_PlayingAll = m_PlayingOne = false;
}

void CVisTrackCameraController::Pause() {
    m_PlayingAll = m_PlayingOne = false;
}

CVisCameraTake* CVisTrackCameraController::GetCurrentTake() const {
    return m_Current == m_Takes.end() ? nullptr : m_Current->second.get();
}

std::string CVisTrackCameraController::GetCurrentTakeName() const {
    return m_Current == m_Takes.end() ? std::string() : m_Current->first;
}

void CVisTrackCameraController::TakeCurrentTracks() {
    const CVisCameraTake* take = GetCurrentTake();
    m_SourceTrack = take ? take->GetSourceTrack() : nullptr;
    m_TargetTrack = take ? take->GetTargetTrack() : nullptr;
    m_Duration = 0.0f;
    if (m_SourceTrack) m_Duration = m_SourceTrack->GetDuration();
    // The target track's length counts only when the source track has none: lengths 3 and 8 give
    // 3, while 0 and 8 give 8.
    if (m_Duration == 0.0f && m_TargetTrack) m_Duration = m_TargetTrack->GetDuration();
}

void CVisTrackCameraController::Update() {
    if (m_PlayingAll || m_PlayingOne) {
        const float now = Now();
        m_Elapsed += now - m_LastClock;
        m_LastClock = now;
        // The time beyond the end is dropped, not carried over: at 5.02 of a 5 second take the
        // next one starts at 0.
        if (m_Elapsed > m_Duration) {
            if (m_PlayingOne && !m_PlayingAll) {
                m_PlayingOne = false;
                // A single take rewinds when it ends, so the view goes back to its first picture.
                m_Elapsed = 0.0f;
            } else if (m_Current != m_Takes.end()) {
                ++m_Current;
            }
            if (m_Current == m_Takes.end()) {
                if (m_PlayingAll && m_PlayingOne) {
                    // A single take asked for while all played: stop on the last take.
                    m_Current = m_Takes.empty() ? m_Takes.end() : std::prev(m_Takes.end());
                    m_PlayingAll = m_PlayingOne = false;
                } else {
                    // Playing all wraps around to the first take in name order.
                    m_Current = m_Takes.begin();
                }
            }
            TakeCurrentTracks();
            // When the play has just stopped on the last take, the elapsed time stays past the end
            // instead of rewinding.
            if (m_PlayingAll || m_PlayingOne) m_Elapsed = 0.0f;
        }
    }
    if (!m_SourceTrack || !m_TargetTrack) return;
    const CVisCameraTrack::SKeyFrame key = m_SourceTrack->GetKeyFrameAt(m_Elapsed);
    const CMatVector3 target = m_TargetTrack->GetPosition(m_Elapsed);
    // The roll tilts the up vector in the world's XY plane: 0 gives (0, 1, 0), a quarter turn
    // gives about (1, 0, 0).
    const CMatVector3 up = key.roll == 0.0f ? CMatVector3(0.0f, 1.0f, 0.0f)
                                            : CMatVector3(std::sin(key.roll), std::cos(key.roll), 0.0f);
    m_Transform = MakeLookAt(key.position, target, up);
    m_FieldOfView = key.fieldOfView;
    ApplyProjection();
}
