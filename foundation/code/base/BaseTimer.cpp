/*
 * Smooths measured or fixed steps over the last three updates and publishes their mean as the
 * frame time.
 */
#include "BaseTimer.h"

#include "OsClock.h"

CBaseTimer::CBaseTimer() {
    const int64_t frequency = os::GetClockFrequency();
    if (frequency != 0) m_SecondsPerTick = 1.0 / double(frequency);
}

int64_t CBaseTimer::GetTicks() { return os::GetClockTicks(); }

void CBaseTimer::Update() {
    int64_t previous = m_LastCounter;
    // Read even in fixed-step mode, so that returning to measured time does not count the whole
    // fixed period as one step.
    m_LastCounter = os::GetClockTicks();
    if (m_FirstUpdate) {
        m_FirstUpdate = false;
        previous = m_LastCounter;
    }

    double step = m_UseFixedStep ? double(m_FixedStep)
                                 : double(m_LastCounter - previous) * double(m_TimeScale) * m_SecondsPerTick;
    if (step > m_MaxStep) step = m_MaxStep;

    m_LatestSteps[0] = m_LatestSteps[1];
    m_LatestSteps[1] = m_LatestSteps[2];
    m_LatestSteps[2] = step;
    // Steps of 0.01, 0.01 and 0.04 s give 0.02 s, so a single slow frame is spread over three.
    m_MeanStep = (m_LatestSteps[0] + m_LatestSteps[1] + m_LatestSteps[2]) * (1.0 / 3.0);

    m_FrameTime = float(m_MeanStep);
    m_TotalTime += float(m_MeanStep);
}
