#pragma once

#include <cstdint>

namespace os {

// The counter that meters work spread over frames (fog of war, sun-shadow sweep): the processor's
// time-stamp counter on x86-64, steady-clock nanoseconds elsewhere. Only differences count, so the unit
// is the machine's; tests replace the source to give fixed budgets.
class CycleSource {
public:
    virtual ~CycleSource() = default;
    // May be called from any thread.
    virtual uint64_t GetCycles() = 0;
};

// Reads the installed source (the hardware counter unless replaced).
uint64_t ReadCycleCounter();

// The counter value `budget` cycles from now (budgetHigh:budgetLow as one 64-bit count); the largest value
// when the sum would wrap.
uint64_t CycleDeadline(uint32_t budgetLow, uint32_t budgetHigh);

// Installs `source` (not owned; nullptr restores the hardware counter) and returns the previous override.
// Install before other threads read the counter.
CycleSource* SetCycleSource(CycleSource* source);

}  // namespace os
