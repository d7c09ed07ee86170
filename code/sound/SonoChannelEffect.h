#pragma once

#include <cstdint>

class CSonoChannel;

// How a sound's volume is shaped when it starts or changes: a constant factor, a fade-in or a fade-out
// (which stops the sound when it ends). Short-lived values passed by reference.
class CSonoChannelEffect {
public:
    enum EKind : int32_t { kConstant = 0, kFadeIn = 1, kFadeOut = 2 };

    virtual ~CSonoChannelEffect() = default;
    EKind GetKind() const { return m_Kind; }
    float GetValue() const { return m_Value; }
    bool HasValue() const { return m_Value > -1.0f; }
    // Fade length in ms (0 for a constant).
    uint32_t GetDuration() const { return m_Duration; }

protected:
    CSonoChannelEffect(EKind kind, float value, uint32_t duration)
        : m_Kind(kind), m_Value(value), m_Duration(duration) {}

private:
    EKind m_Kind;
    float m_Value;
    uint32_t m_Duration;
};

// A constant factor: `value`, or 0 without one (value -1).
class CSonoChannelEffectNone : public CSonoChannelEffect {
public:
    explicit CSonoChannelEffectNone(float value = 1.0f) : CSonoChannelEffect(kConstant, value, 0) {}
};

class CSonoChannelEffectFadeIn : public CSonoChannelEffect {
public:
    CSonoChannelEffectFadeIn(uint32_t duration, float value = -1.0f)
        : CSonoChannelEffect(kFadeIn, value, duration) {}
};

class CSonoChannelEffectFadeOut : public CSonoChannelEffect {
public:
    CSonoChannelEffectFadeOut(uint32_t duration, float value = -1.0f)
        : CSonoChannelEffect(kFadeOut, value, duration) {}
};

// The fade machine of one channel, scaling its volume. A caller that keeps a playing sound holds this
// (CSonoSoundSystem::Play answers it) and fades the sound out by setting a fade-out effect. Fades run on
// the sound clock (CSonoClock); the first step of a fade only records its start.
class CSonoChannelEffectState {
public:
    enum EMode : int32_t { kModeConstant = 0, kModeFadeIn = 1, kModeFadeOut = 2 };
    enum EStatus : int32_t { kRunning = 0, kFadedOut = 1, kIdle = 2 };

    explicit CSonoChannelEffectState(CSonoChannel* channel) : m_Channel(channel) {}

    // Starts the effect (status running). A fade keeps the current factor until its first step; a fade of
    // 0 ms sets its end value at once: 1 for a fade-in, 0 for a fade-out, which does not stop the sound.
    void SetEffect(const CSonoChannelEffect& effect);
    // Per frame, from the channel while it plays. A finished fade-out leaves status 1 (the channel stops).
    void Step();

    float GetFactor() const { return m_Factor; }
    int32_t GetStatus() const { return m_Status; }
    int32_t GetMode() const { return m_Mode; }
    uint32_t GetDuration() const { return m_Duration; }
    uint32_t GetStartTime() const { return m_StartTime; }
    CSonoChannel* GetChannel() const { return m_Channel; }
    void SetIdle() { m_Status = kIdle; }
    void SetRunning() { m_Status = kRunning; }

private:
    void StepFade();

    int32_t m_Mode = kModeConstant;
    int32_t m_Status = kIdle;
    CSonoChannel* m_Channel;
    uint32_t m_Duration = 2000;
    uint32_t m_StartTime = 0;
    float m_Factor = 1.0f;
};
