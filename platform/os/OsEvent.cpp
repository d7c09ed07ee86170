#include "OsEvent.h"

#include <chrono>

namespace os {

void Event::Set() {
    // Notified under the lock: a waiter released by this Set may destroy the event as soon as it returns,
    // and it cannot return before the lock is free.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = true;
    m_Condition.notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signalled = false;
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (timeoutMs == kInfinite) {
        m_Condition.wait(lock, [this] { return m_Signalled; });
        return true;
    }
    return m_Condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_Signalled; });
}

}  // namespace os
