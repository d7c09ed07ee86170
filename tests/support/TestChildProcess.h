#pragma once

#include <functional>

// How a child process ended.
struct TestChildResult {
    bool signaled = false;
    int signal = 0;  // when signaled
    bool exited = false;
    int exitCode = 0;  // when exited
};

// Runs `body` in a forked child (no core file) and waits for it. A body that returns ends the child with
// exit code 0. Call from a single-threaded test.
TestChildResult TestRunChild(const std::function<void()>& body);
