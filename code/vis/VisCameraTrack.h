#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MatKeyPointSpline.h"
#include "MatMatrix43.h"
#include "MatVector3.h"

class CBaseStreamOutput;

// A camera track of a cutscene take: key frames (position, time, field of view, roll) and how the camera moves
// between them. Positions may be offsets from a tagged entity of the world (the script tag); ToWorld turns
// them into world positions with the entity's frame as last looked up. GUI thread only.
class CVisCameraTrack {
public:
    struct SKeyFrame {
        CMatVector3 position;
        float time = 0.0f;          // seconds from the start of the take
        float fieldOfView = 0.8f;   // vertical, radians
        float roll = 0.0f;          // radians about the world z axis
    };

    enum EType : std::uint8_t { TYPE_FIXED_POSITION = 0, TYPE_INTERPOLATED = 1, TYPE_JUMP_CUT = 2, TYPE_SCRIPT_TAG = 3 };

    // pathResolution: samples per segment of the path spline's length table.
    explicit CVisCameraTrack(int pathResolution);
    virtual ~CVisCameraTrack();
    CVisCameraTrack(const CVisCameraTrack&) = delete;
    CVisCameraTrack& operator=(const CVisCameraTrack&) = delete;

    virtual void AddKeyFrame(const CMatVector3& position, float fieldOfView, float roll) = 0;
    // Tag, relative rotation, duration and time factor, without a version byte.
    virtual void WriteState(CBaseStreamOutput& out);
    virtual std::vector<SKeyFrame>& GetKeyFrames() { return m_KeyFrames; }
    virtual int GetKeyFrameCount() { return static_cast<int>(m_KeyFrames.size()); }
    virtual CMatVector3 GetPosition(float time) = 0;
    virtual SKeyFrame GetKeyFrameAt(float time) = 0;
    // ToWorld of the key's position; the zero vector for an index outside the keys.
    virtual CMatVector3 GetKeyPosition(int index);
    virtual std::uint8_t GetType() const = 0;
    // Equal tag: nothing. Otherwise the keys are rebuilt with the old tag, the tag stored and, when not empty,
    // the keys rebuilt with the new one.
    virtual void SetScriptTag(const std::string& tag);
    // Version byte 1, the WriteState fields, the key count (one byte: at most the first 255 keys) and each
    // key's position and time.
    virtual void SaveState(CBaseStreamOutput& out);
    virtual void RetimeKeys(float factor, bool useLength);
    virtual void SelectKey(int index);
    // Stores the tag, nothing else.
    virtual void AssignScriptTag(const std::string& tag);
    // The key's position becomes the position (through ToWorld when convert is set); the path spline's point
    // gets the position as passed. Indices outside the keys change nothing.
    virtual void SetKeyPosition(int index, const CMatVector3& position, bool convert);
    virtual void SetKeyTime(int index, float time);
    virtual void SetKeyFieldOfView(int index, float value);
    virtual void SetKeyFrame(int index, const SKeyFrame& frame);
    // Stored position → world position: unchanged without a tag; otherwise with the tagged entity's frame
    // (its visual node's world transform, or the entity's own transform when it has no node; the last frame
    // when no entity carries the tag): (−v)·R + T with relative rotation, T − v without.
    virtual void ToWorld(CMatVector3& position);
    // With a tag, every key position becomes ToWorld of itself, also in the path spline.
    virtual void RebuildSpline();

    const std::string& GetScriptTag() const { return m_ScriptTag; }
    int GetRelativeRotation() const { return m_RelativeRotation; }
    void SetRelativeRotation(int value) { m_RelativeRotation = value; }
    float GetDuration() const { return m_Duration; }
    float GetTimeFactor() const { return m_TimeFactor; }
    void SetTimeFactor(float factor) { m_TimeFactor = factor; }
    CMatKeyPointSpline& GetPathSpline() { return m_PathSpline; }
    const CMatMatrix43& GetRelativeFrame() const { return m_RelativeFrame; }

protected:
    std::vector<SKeyFrame> m_KeyFrames;
    std::string m_ScriptTag;
    int m_RelativeRotation = 0;
    float m_Duration = 0.0f;
    float m_TimeFactor = 0.1f;
    CMatKeyPointSpline m_PathSpline{CMatKeyPointSpline::KIND_ARC_LENGTH};
    CMatMatrix43 m_RelativeFrame;
};

// What the fixed position and the jump cut share: a current key that playback steps through by at most one key
// per call (from the end back to the first key), the current key's frame blended towards the next one, and the
// times given to new keys.
class CVisCameraTrackStepped : public CVisCameraTrack {
public:
    using CVisCameraTrack::CVisCameraTrack;
    // The current key through ToWorld, field of view and roll interpolated linearly in time towards the next
    // key; a default key without keys.
    SKeyFrame GetKeyFrameAt(float time) override;
    // An index outside the keys puts the current key at the end.
    void SelectKey(int index) override;
    // The key count stands for the end (also "none yet").
    std::size_t GetCurrentKey() const { return m_Current; }

protected:
    std::size_t m_Current = 0;

    void AdvanceCurrentKey(float time);
    // (|p − last key's position| + duration) × time factor: the time a new key gets (0 for the first key).
    float NextKeyTime(const CMatVector3& p) const;
};

// The camera stays at the first key; later keys only carry times, fields of view and rolls.
class CVisCameraTrackFixedPosition : public CVisCameraTrackStepped {
public:
    CVisCameraTrackFixedPosition() : CVisCameraTrackStepped(0) {}
    void AddKeyFrame(const CMatVector3& position, float fieldOfView, float roll) override;
    CMatVector3 GetPosition(float time) override;
    std::uint8_t GetType() const override { return TYPE_FIXED_POSITION; }
    void SetKeyPosition(int index, const CMatVector3& position, bool convert) override;
};

// The camera jumps from key to key at the keys' times.
class CVisCameraTrackJumpCut : public CVisCameraTrackStepped {
public:
    CVisCameraTrackJumpCut() : CVisCameraTrackStepped(1) {}
    void AddKeyFrame(const CMatVector3& position, float fieldOfView, float roll) override;
    CMatVector3 GetPosition(float time) override;
    std::uint8_t GetType() const override { return TYPE_JUMP_CUT; }
};

// A smooth path: the path spline holds the positions; the time spline one point per key (time, path length
// at the key, field of view) keyed by time; the roll spline (time, 0, roll). With acceleration on the camera
// starts from rest and reaches the second key at its time.
class CVisCameraTrackInterpolated : public CVisCameraTrack {
public:
    CVisCameraTrackInterpolated();
    ~CVisCameraTrackInterpolated() override;

    void AddKeyFrame(const CMatVector3& position, float fieldOfView, float roll) override;
    // Rebuilt from the splines on every call.
    std::vector<SKeyFrame>& GetKeyFrames() override;
    int GetKeyFrameCount() override { return m_PathSpline.GetKeyCount(); }
    // With fewer than two keys the zero vector, or a default key.
    CMatVector3 GetPosition(float time) override;
    SKeyFrame GetKeyFrameAt(float time) override;
    CMatVector3 GetKeyPosition(int index) override;
    std::uint8_t GetType() const override { return TYPE_INTERPOLATED; }
    void RetimeKeys(float factor, bool useLength) override;
    void SetKeyPosition(int index, const CMatVector3& position, bool convert) override;
    void SetKeyTime(int index, float time) override;
    void SetKeyFieldOfView(int index, float value) override;
    // Every path point becomes ToWorld of itself, whatever the tag.
    void RebuildSpline() override;
    virtual int GetAcceleration() const { return m_Acceleration; }
    virtual void SetAcceleration(int value);

    float GetStartAcceleration() const { return m_StartAcceleration; }
    // Null until the first key.
    CMatKeyPointSpline* GetTimeSpline() const { return m_TimeSpline.get(); }
    CMatKeyPointSpline* GetRollSpline() const { return m_RollSpline.get(); }

private:
    int m_Acceleration = 0;
    float m_StartAcceleration = 0.0f;
    std::unique_ptr<CMatKeyPointSpline> m_TimeSpline;
    std::unique_ptr<CMatKeyPointSpline> m_RollSpline;

    // a = 2·L1 ÷ T1² from the time spline's second point, when acceleration is on.
    void UpdateStartAcceleration();
};

// Follows the tagged entity's position; keeps no keys.
class CVisCameraTrackScriptTag : public CVisCameraTrack {
public:
    CVisCameraTrackScriptTag() : CVisCameraTrack(10) {}
    void AddKeyFrame(const CMatVector3&, float, float) override {}
    CMatVector3 GetPosition(float time) override;
    SKeyFrame GetKeyFrameAt(float time) override;
    std::uint8_t GetType() const override { return TYPE_SCRIPT_TAG; }
    void SetKeyPosition(int, const CMatVector3&, bool) override {}
    void SetKeyTime(int, float) override {}
};
