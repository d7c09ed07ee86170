#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseStreamInput;

// One track of an animation: a run of keys in the key tables. A joint track writes output element
// 2 × joint + slot (slot 0 translation, 1 rotation); its target key is the CRC-32 of the joint name (register
// 0, no final inversion). In a pose-weight animation the target key's four bytes, least significant first,
// are the pose ids driven by the value's x, y, z and w.
struct SSkTrack {
    uint32_t firstKey = 0;
    uint32_t keyCount = 0;
    uint32_t slot = 0;
    uint32_t targetKey = 0;
};
static_assert(sizeof(SSkTrack) == 16);

// Value (translation x, y, z and an unused fourth, or a quaternion x, y, z, w) and its tangent per unit of
// normalised time.
struct SSkKey {
    float value[4] = {0, 0, 0, 0};
    float tangent[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SSkKey) == 32);

// A timed text event: its text is the pool's substring [textOffset, textOffset + textLength).
struct SSkEvent {
    float time = 0.0f;  // normalised
    uint16_t textOffset = 0;
    uint16_t textLength = 0;
};
static_assert(sizeof(SSkEvent) == 8);

// A keyframe animation read from a ".ska" file; never changes after loading. File form (little-endian):
// u32 magic 0xA7148107, u32 version 1-6, u32 track count T, T tracks, u32 key count K, K f32 times, K keys,
// then the tail of the version: 2 adds f32 duration, 3 the u32 address mode, 4 the u32 interpolation and
// u32 pose count, 5 u32 N and N u32 pose ids, 6 u32 E and E events, u32 L and L bytes of event text.
// Fields a version does not carry keep the defaults: duration 1.0, Loop, Hermite, pose count 0.
class CSkAnimation {
public:
    enum EAddressMode : uint32_t { Clamp = 0, Loop = 1 };
    enum EInterpolation : uint32_t { Step = 0, Linear = 1, Hermite = 2 };
    static constexpr uint32_t kMagic = 0xA7148107u;
    // The target key of the weight track (the CRC-32 of "alpha").
    static constexpr uint32_t kWeightTrackKey = 0x16C2CE77u;

    // An empty animation: no tracks, keys, pose ids or events.
    CSkAnimation() = default;
    // Reads the file. A wrong magic reports "Corrupted file data (File: <path>)" (source "SkAnimation") and
    // reading goes on. Throws CFsException 7 when the file cannot be opened.
    explicit CSkAnimation(const std::string& path);
    // Reads the body from a stream positioned after the magic, without a magic check.
    explicit CSkAnimation(CBaseStreamInput& in);
    // Both reading constructors: a version outside 1-6 gives an empty animation with the default header
    // without a report; keys outside the key tables, a track without keys, descending times within a track
    // or an event text outside the pool report "Corrupted file data (File: <path>)" (empty path for a
    // stream) and leave the animation empty. Short data and counts the data cannot hold throw the stream's
    // read error.

    // The key k of a track with time[k] <= t < time[k + 1]: the last key at or past the last time, -1 before
    // the first time (and for a track that does not exist).
    int FindKey(float t, unsigned track) const;

    uint32_t GetTrackCount() const { return uint32_t(m_Tracks.size()); }
    const std::vector<SSkTrack>& GetTracks() const { return m_Tracks; }
    const std::vector<float>& GetKeyTimes() const { return m_KeyTimes; }
    const std::vector<SSkKey>& GetKeys() const { return m_Keys; }
    float GetDuration() const { return m_Duration; }
    uint32_t GetPoseCount() const { return m_PoseCount; }
    uint32_t GetAddressMode() const { return m_AddressMode; }
    uint32_t GetInterpolation() const { return m_Interpolation; }
    const std::vector<uint32_t>& GetPoseIds() const { return m_PoseIds; }
    const std::vector<SSkEvent>& GetEvents() const { return m_Events; }
    const std::string& GetEventText() const { return m_EventText; }
    // The text of an event of this animation.
    std::string GetEventText(const SSkEvent& event) const;

private:
    void ReadBody(CBaseStreamInput& in, const std::string& path);
    void ReadKeyBlock(CBaseStreamInput& in);
    void ReadPoseIds(CBaseStreamInput& in);
    void ReadEvents(CBaseStreamInput& in);
    bool IsConsistent() const;

    std::vector<SSkTrack> m_Tracks;
    std::vector<float> m_KeyTimes;
    std::vector<SSkKey> m_Keys;
    float m_Duration = 1.0f;
    uint32_t m_PoseCount = 0;
    uint32_t m_AddressMode = Loop;
    uint32_t m_Interpolation = Hermite;
    std::vector<uint32_t> m_PoseIds;
    std::vector<SSkEvent> m_Events;
    std::string m_EventText;
};
