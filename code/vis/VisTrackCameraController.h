#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "VisCameraController.h"

class CVisCameraTake;
class CVisCameraTrack;

// Plays the takes of the cutscene being edited: one take, or every take in name order around and around. The
// camera sits on the current take's source track and looks at its target track at the time played so far;
// time is the visualisation clock (CVisTime seconds, 0 without a clock). Owns the takes. GUI thread only;
// nothing here throws.
class CVisTrackCameraController : public CVisLookAtCameraController {
public:
    static constexpr std::uint32_t kStateBytes = CVisLookAtCameraController::kStateBytes + 12;

    CVisTrackCameraController(CDspView* view, const std::string& name, const CMatVector3& start);
    ~CVisTrackCameraController() override;

    // Look-at record, then playing all, elapsed and duration; SaveState puts a version byte 0 before them.
    void WriteState(CBaseStreamOutput& out) const override;
    void SaveState(CBaseStreamOutput& out) const override;
    // Advances the play, then places the camera from the current tracks (also when nothing plays, so the view
    // holds the picture at the elapsed time). Without current tracks the view is left as it is.
    void Update() override;

    // A new take of two fixed-position tracks under the name (an existing take of that name is replaced); the
    // only take becomes the current one. The take's own name is not set.
    CVisCameraTake* AddTake(const std::string& name);
    // Null for an unknown name; the takes are left as they are.
    CVisCameraTake* GetTake(const std::string& name) const;
    CVisCameraTake* FindTake(const std::string& name) const;
    // An unknown name changes nothing.
    void SelectTake(const std::string& name);
    // Destroys the take and clears the current tracks; removing the current take also stops the play.
    void RemoveTake(const std::string& name);
    void RemoveAllTakes();
    // From the first take in name order; nothing without takes.
    void PlayAllTakes();
    // Selects the take (an unknown name plays the current one; nothing without a current take).
    void PlayTake(const std::string& name);
    // Stops at once and rewinds.
    void ResetTrack();
    // Stops where the play is: the elapsed time stays, so the view holds that picture.
    void Pause();

    bool IsPlayingAll() const { return m_PlayingAll; }
    bool IsPlayingOne() const { return m_PlayingOne; }
    float GetElapsed() const { return m_Elapsed; }
    float GetDuration() const { return m_Duration; }
    std::size_t GetTakeCount() const { return m_Takes.size(); }
    // Null without a current take.
    CVisCameraTake* GetCurrentTake() const;
    // Empty without a current take.
    std::string GetCurrentTakeName() const;
    CVisCameraTrack* GetSourceTrack() const { return m_SourceTrack; }
    CVisCameraTrack* GetTargetTrack() const { return m_TargetTrack; }
    const std::map<std::string, std::unique_ptr<CVisCameraTake>>& GetTakes() const { return m_Takes; }

private:
    using TTakes = std::map<std::string, std::unique_ptr<CVisCameraTake>>;

    bool m_PlayingAll = false;
    bool m_PlayingOne = false;
    float m_Elapsed = 0.0f;
    float m_Duration = 0.0f;
    float m_LastClock = 0.0f;
    TTakes m_Takes;
    TTakes::iterator m_Current = m_Takes.end();
    CVisCameraTrack* m_SourceTrack = nullptr;
    CVisCameraTrack* m_TargetTrack = nullptr;

    static float Now();
    // The current take's tracks and duration (none and 0 without a current take).
    void TakeCurrentTracks();
    void StartPlay();
};
