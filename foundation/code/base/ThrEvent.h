#pragma once

#include <cstdint>
#include <memory>

namespace os {
class Event;
}

// A manual-reset event, created not signalled. Set, Reset and Wait may be called from any thread; Close
// only while no other thread uses the event. A failed creation is reported as a critical error and leaves
// the event without a handle: Set and Reset then do nothing and Wait returns at once.
class CThrEvent {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    CThrEvent();
    ~CThrEvent();
    CThrEvent(const CThrEvent&) = delete;
    CThrEvent& operator=(const CThrEvent&) = delete;

    void Set();
    void Reset();
    // True unless `timeoutMs` (kInfinite: none) expired before the event was set.
    bool Wait(uint32_t timeoutMs);
    void Close();
    bool HasHandle() const { return m_Handle != nullptr; }

private:
    std::unique_ptr<os::Event> m_Handle;
};
