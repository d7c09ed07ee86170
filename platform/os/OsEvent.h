#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace os {

// A manual-reset event: once set it stays set, releasing every waiter, until reset. Thread-safe.
class Event {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    explicit Event(bool signalled = false) : m_Signalled(signalled) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set or `timeoutMs` passed (kInfinite: no time-out). True when it is set.
    bool Wait(uint32_t timeoutMs);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Signalled;
};

}  // namespace os
