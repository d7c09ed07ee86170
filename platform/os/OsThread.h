#pragma once

#include <memory>

namespace os {

// One thread of the process, started explicitly and joined before the object goes.
class Thread {
public:
    using Function = void (*)(void* argument);

    Thread();
    ~Thread();  // joins a thread still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs `function(argument)` on a new thread. False when the system cannot start one (or this object
    // already has one); nothing runs then.
    bool Start(Function function, void* argument);
    // Waits for the thread to end; does nothing when none was started.
    void Join();
    bool IsStarted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace os
