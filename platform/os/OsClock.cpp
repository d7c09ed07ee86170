#include "OsClock.h"

#include <chrono>

namespace os {
namespace {
ClockSource* g_Override = nullptr;
}  // namespace

int64_t GetClockTicks() {
    if (g_Override) return g_Override->GetTicks();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t GetClockFrequency() {
    if (g_Override) return g_Override->GetFrequency();
    return 1'000'000'000;
}

ClockSource* SetClockSource(ClockSource* clock) {
    ClockSource* previous = g_Override;
    g_Override = clock;
    return previous;
}

}  // namespace os
