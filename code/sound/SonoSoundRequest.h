#pragma once

#include <cstdint>
#include <string>

#include "SonoSampleData.h"

// What a request does when its file already plays: 0 plays regardless, 1 stops the channel playing it
// first, 2 is refused. Applied by the channel pool.
enum ESonoPlayMode : int32_t {
    kSonoPlayAlways = 0,
    kSonoPlayRestart = 1,
    kSonoPlayOnce = 2,
};

// A larger value takes a channel from a sound of a smaller one.
enum ESonoPriority : int32_t {
    kSonoPriorityHighest = 0,
    kSonoPriorityHigh = 1,
    kSonoPriorityNormal = 2,
    kSonoPriorityLow = 3,
    kSonoPriorityLowest = 4,
};

// "Highest" .. "Lowest"; "" outside the range.
const char* SonoPriorityName(int32_t priority);

// One sound to play: its values and its sample data, of which it holds one user. Channels copy the values
// when they start it.
class CSonoSoundRequest {
public:
    // Acquires the file's sample data (reading it on first use) and sets the defaults.
    CSonoSoundRequest(const std::string& name, ESonoChannelKind kind);
    ~CSonoSoundRequest();
    CSonoSoundRequest(const CSonoSoundRequest&) = delete;
    CSonoSoundRequest& operator=(const CSonoSoundRequest&) = delete;

    // The defaults again; the sample data stays.
    void Reset();
    // A stream, or a sample whose file was read.
    bool IsPlayable() const;

    // The kind it was made for, which picks the channel list it plays on.
    ESonoChannelKind GetKind() const { return m_Kind; }
    CSonoSampleData* GetSampleData() const { return m_SampleData; }

    ESonoPlayMode GetMode() const { return m_Mode; }
    void SetMode(ESonoPlayMode mode) { m_Mode = mode; }
    const float* GetPosition() const { return m_Position; }
    void SetPosition(float x, float y, float z) {
        m_Position[0] = x;
        m_Position[1] = y;
        m_Position[2] = z;
    }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance) { m_MinDistance = distance; }
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetPan() const { return m_Pan; }
    void SetPan(float pan) { m_Pan = pan; }
    float GetRate() const { return m_Rate; }
    void SetRate(float rate) { m_Rate = rate; }
    ESonoPriority GetPriority() const { return m_Priority; }
    void SetPriority(ESonoPriority priority) { m_Priority = priority; }
    uint32_t GetGroups() const { return m_Groups; }
    void SetGroups(uint32_t groups) { m_Groups = groups; }
    // 0 = endless.
    int32_t GetLoops() const { return m_Loops; }
    void SetLoops(int32_t loops) { m_Loops = loops; }

private:
    ESonoPlayMode m_Mode = kSonoPlayRestart;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_MaxDistance = 5.0f;
    float m_MinDistance = 0.0f;
    float m_Volume = 1.0f;
    float m_Pan = 0.5f;
    float m_Rate = 1.0f;
    ESonoPriority m_Priority = kSonoPriorityNormal;
    uint32_t m_Groups = 0;
    int32_t m_Loops = 1;
    CSonoSampleData* m_SampleData = nullptr;
    ESonoChannelKind m_Kind;
};
