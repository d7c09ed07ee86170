/*
 * Gives callers a running count and deadlines on it, taken from one atomic override pointer when a
 * source is installed and otherwise from the hardware counter or steady clock.
 */
#include "OsCycleCounter.h"

#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(_M_X64)
#include <x86intrin.h>
#endif

namespace os {
namespace {
std::atomic<CycleSource*> g_CycleOverride{nullptr};
}  // namespace

uint64_t ReadCycleCounter() {
    if (CycleSource* source = g_CycleOverride.load(std::memory_order_acquire)) return source->GetCycles();
#if defined(__x86_64__) || defined(_M_X64)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
#endif
}

uint64_t CycleDeadline(uint32_t budgetLow, uint32_t budgetHigh) {
    const uint64_t budget = (static_cast<uint64_t>(budgetHigh) << 32) | budgetLow;
    const uint64_t now = ReadCycleCounter();
    // Comparing with the room left avoids a wrapping sum: at now = 10, a budget of UINT64_MAX - 5
    // exceeds UINT64_MAX - 10, so the deadline becomes UINT64_MAX.
    return budget > UINT64_MAX - now ? UINT64_MAX : now + budget;
}

CycleSource* SetCycleSource(CycleSource* source) {
    return g_CycleOverride.exchange(source, std::memory_order_acq_rel);
}

}  // namespace os
