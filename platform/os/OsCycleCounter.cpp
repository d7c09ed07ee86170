#include "OsCycleCounter.h"

#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(_M_X64)
#include <x86intrin.h>
#endif

namespace os {
namespace {
std::atomic<CycleSource*> g_Override{nullptr};
}  // namespace

uint64_t ReadCycleCounter() {
    if (CycleSource* source = g_Override.load(std::memory_order_acquire)) return source->GetCycles();
#if defined(__x86_64__) || defined(_M_X64)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
#endif
}

CycleSource* SetCycleSource(CycleSource* source) { return g_Override.exchange(source, std::memory_order_acq_rel); }

}  // namespace os
