#pragma once

#include <atomic>
#include <cstdint>

#include "OsCycleCounter.h"

// Installs a cycle counter that advances by `step` on every read, so sliced work gets a fixed number of units
// per budget; restores the hardware counter when it goes.
class TestCycleSource : public os::CycleSource {
public:
    explicit TestCycleSource(std::uint64_t step = 1) : m_Step(step) { m_Previous = os::SetCycleSource(this); }
    ~TestCycleSource() override { os::SetCycleSource(m_Previous); }
    TestCycleSource(const TestCycleSource&) = delete;
    TestCycleSource& operator=(const TestCycleSource&) = delete;

    std::uint64_t GetCycles() override { return m_Now.fetch_add(m_Step); }
    std::uint64_t Reads() const { return m_Now.load() / m_Step; }

private:
    std::atomic<std::uint64_t> m_Now{0};
    std::uint64_t m_Step;
    os::CycleSource* m_Previous = nullptr;
};
