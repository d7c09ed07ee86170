#pragma once

#include <cstdint>

namespace os {

// A monotonic counter with a known frequency: the high-resolution counter of the frame timer and the
// profiler. Tests replace it to drive time by hand.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual int64_t GetTicks() = 0;
    // Ticks per second; 0 means the counter cannot be converted to seconds.
    virtual int64_t GetFrequency() = 0;
};

// Reads the installed clock (the steady clock, nanosecond ticks, unless replaced).
int64_t GetClockTicks();
int64_t GetClockFrequency();

// Installs `clock` (not owned; nullptr restores the steady clock) and returns the previous override or
// nullptr. Install before other threads read the clock.
ClockSource* SetClockSource(ClockSource* clock);

}  // namespace os
