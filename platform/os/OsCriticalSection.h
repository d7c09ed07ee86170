#pragma once

#include <mutex>

namespace os {

// A re-entrant lock: the owning thread may enter it again; each Enter needs its Leave.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_Mutex.lock(); }
    void Leave() { m_Mutex.unlock(); }
    bool TryEnter() { return m_Mutex.try_lock(); }

private:
    std::recursive_mutex m_Mutex;
};

}  // namespace os
