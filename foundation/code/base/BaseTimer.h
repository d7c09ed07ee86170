#pragma once

#include <cstdint>

#include "BaseSingleton.h"

// The process-wide frame clock over the high-resolution counter (os::GetClockTicks, replaceable in tests).
// Each Update measures the interval since the previous one, scales it, clamps it to 0.25 s and averages
// the last three steps; the first Update after creation measures 0, and the three remembered steps start
// at 1 s, so the first frame times are 2/3 s and 1/3 s. Threading: GUI thread only.
class CBaseTimer : public TBaseSingleton<CBaseTimer> {
public:
    void Update();

    // The latest smoothed step and the sum of all of them since creation, in seconds.
    float GetFrameTime() const { return m_FrameTime; }
    float GetTotalTime() const { return m_TotalTime; }

    // Factor on measured intervals (not on a fixed step).
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    float GetTimeScale() const { return m_TimeScale; }

    // From now on every step is `seconds` (still clamped to 0.25 s) until ClearFixedDelta.
    void SetFixedDelta(float seconds) {
        m_FixedStep = seconds;
        m_UseFixedStep = true;
    }
    void ClearFixedDelta() { m_UseFixedStep = false; }

    // The raw counter, without touching the timer.
    static int64_t GetTicks();

private:
    friend class TBaseSingleton<CBaseTimer>;
    CBaseTimer();

    bool m_FirstUpdate = true;
    float m_TotalTime = 0.0f;
    float m_FrameTime = 0.0f;
    float m_TimeScale = 1.0f;
    int64_t m_LastCounter = 0;
    double m_SecondsPerTick = 0.0;  // stays 0 when the counter reports no frequency
    double m_MeanStep = 1.0;
    double m_LatestSteps[3] = {1.0, 1.0, 1.0};  // oldest first
    double m_MaxStep = 0.25;
    float m_FixedStep = 0.0f;
    bool m_UseFixedStep = false;
};
