#pragma once

#include <cstdint>

#include "OsClock.h"

// A counter that stands still (1000 ticks per second), installed for the scope: the frame timer then
// advances only by its fixed delta.
class CVisTestClock : public os::ClockSource {
public:
    CVisTestClock() : m_Previous(os::SetClockSource(this)) {}
    ~CVisTestClock() override { os::SetClockSource(m_Previous); }
    CVisTestClock(const CVisTestClock&) = delete;
    CVisTestClock& operator=(const CVisTestClock&) = delete;

    int64_t GetTicks() override { return 0; }
    int64_t GetFrequency() override { return 1000; }

private:
    os::ClockSource* m_Previous;
};
