/*
 * Turns steady clock ticks into the millisecond time and delta shared by the sound layer.
 */
#include "SonoClock.h"

#include "OsClock.h"

uint32_t CSonoClock::s_Time = 0;
uint32_t CSonoClock::s_Delta = 0;

uint32_t CSonoClock::Tick() {
    const int64_t frequency = os::GetClockFrequency();
    // Whole seconds and remainder are converted separately, so large tick counts do not overflow
    // when multiplied by 1000.
    const int64_t ticks = os::GetClockTicks();
    // Milliseconds wrap at 32 bits like the system's millisecond timer.
    const auto now =
        uint32_t(frequency > 0 ? ticks / frequency * 1000 + ticks % frequency * 1000 / frequency : 0);
    s_Delta = s_Time == 0 ? 0 : now - s_Time;
    s_Time = now;
    return now;
}
