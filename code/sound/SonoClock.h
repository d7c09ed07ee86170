#pragma once

#include <cstdint>

// The sound layer's frame clock: one process-wide millisecond time of the last tick and the delta of that
// tick, read from the replaceable steady clock (os::SetClockSource). Drives every fade and timer of the
// layer.
class CSonoClock {
public:
    // Reads the clock: delta = now - last (0 when last is 0), last = now; answers now.
    static uint32_t Tick();
    static uint32_t GetTime() { return s_Time; }
    static uint32_t GetDelta() { return s_Delta; }
    static void Reset() { s_Time = s_Delta = 0; }

private:
    static uint32_t s_Time;
    static uint32_t s_Delta;
};
