/*
 * Serves ticks and their frequency from the installed clock, or from the steady clock when none is
 * installed.
 */
#include "OsClock.h"

#include <chrono>

namespace os {
namespace {
ClockSource* g_ClockOverride = nullptr;
}  // namespace

int64_t GetClockTicks() {
    if (g_ClockOverride) return g_ClockOverride->GetTicks();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t GetClockFrequency() {
    if (g_ClockOverride) return g_ClockOverride->GetFrequency();
    // Must agree with the nanosecond cast in GetClockTicks, or times in seconds come out wrong.
    return 1'000'000'000;
}

ClockSource* SetClockSource(ClockSource* clock) {
    ClockSource* previous = g_ClockOverride;
    g_ClockOverride = clock;
    return previous;
}

}  // namespace os
