#pragma once

#include <cstdint>

struct CMatVector3;

// The one clock of the visualisation: follows the frame timer but never runs ahead of the game's step clock.
// Visuals read its step fraction, seconds, steps, time of day and frame count. One instance, created with
// CreateInstance and reached through GetInstance. GUI thread only.
class CVisTime {
public:
    virtual ~CVisTime() = default;

    // Creates the instance (replacing none: an existing one is deleted first) and stores it; with realTime set
    // the seconds and steps follow the frame timer instead of the clock.
    static CVisTime* CreateInstance(bool realTime);
    static void DestroyInstance();
    // Null when none exists.
    static CVisTime* GetInstance() { return s_Instance; }
    // The instance's seconds; 0 while there is none.
    static float SecondsOrZero() { return s_Instance ? s_Instance->GetSeconds() : 0.0f; }

    // Back to the creation values, keeping the real-time flag and the step rate.
    void Init();
    // now and stepZeroTime in seconds; the clock moves towards now − stepZeroTime but never past the end of
    // the step, and never backwards.
    void Update(double now, std::uint32_t step, double stepZeroTime, float stepRate);

    // The frame timer's total seconds with real time, else the clock.
    float GetSeconds() const;
    // GetSeconds × step rate.
    float GetStepTime() const;
    // Time of day in [0, 1): (world day time + offset) × speed, modulo 1.
    float GetTime() const;
    // Stores the offset that makes the world's present day time read as t.
    void SetTime(float t);

    std::uint32_t GetFrameCount() const { return m_FrameCount; }
    float GetStepFraction() const { return m_StepFraction; }
    float GetLastDelta() const { return m_LastDelta; }
    float GetClock() const { return m_Clock; }
    float GetStepRate() const { return m_StepRate; }
    float GetTimeOfDayOffset() const { return m_TimeOfDayOffset; }
    float GetTimeOfDaySpeed() const { return m_TimeOfDaySpeed; }
    void SetTimeOfDaySpeed(float speed) { m_TimeOfDaySpeed = speed; }
    bool IsRealTime() const { return m_RealTime; }

    // The world's time of day (the trigger manager's, or that of step 0 without one).
    static float GetWorldDayTime();

private:
    explicit CVisTime(bool realTime) : m_RealTime(realTime) {}

    static inline CVisTime* s_Instance = nullptr;

    bool m_RealTime;
    float m_StepRate = 0.0f;
    float m_Clock = 0.0f;
    float m_LastDelta = 0.0f;
    float m_TimeOfDayOffset = 0.0f;
    float m_TimeOfDaySpeed = 1.0f;
    float m_StepFraction = 0.0f;
    bool m_FirstUpdate = true;
    std::uint32_t m_FrameCount = 0;
};

// The screen shake figures start and the camera applies: one global record while a shake runs.
class CVisCameraShake {
public:
    // Starts a shake, or restarts the running one with the new duration (seconds).
    static void Start(double duration);
    // At most once per clock frame: advances the shake by the clock's seconds since the last call and sets
    // offset.x and offset.y to the shake's swing (z untouched). Once the duration is exceeded the record goes
    // and the offset is left as it is. Needs the clock instance; without one nothing happens.
    static void Apply(CMatVector3& offset);
    static bool IsRunning();
    // Ends a running shake at once.
    static void Stop();

    double elapsed = 0.0;
    double duration = 0.0;
    std::uint64_t lastFrame = 0;
    double lastTime = 0.0;
};
