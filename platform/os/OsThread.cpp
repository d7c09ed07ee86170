/*
 * Wraps one std::thread, whose joinable state is all that Start, Join and IsStarted go by.
 */
#include "OsThread.h"

#include <system_error>
#include <thread>

namespace os {

struct Thread::Impl {
    std::thread thread;
};

Thread::Thread() : m_Impl(std::make_unique<Impl>()) {}

Thread::~Thread() { Join(); }

bool Thread::Start(Function function, void* argument) {
    if (m_Impl->thread.joinable()) return false;
    try {
        m_Impl->thread = std::thread(function, argument);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// After the join the handle is no longer joinable, so Start may be called again.
void Thread::Join() {
    if (m_Impl->thread.joinable()) m_Impl->thread.join();
}

bool Thread::IsStarted() const { return m_Impl->thread.joinable(); }

}  // namespace os
