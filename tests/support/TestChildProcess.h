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
// exit code 0, one that throws with exit code 1. Call from a single-threaded test.
TestChildResult TestRunChild(const std::function<void()>& body);

// In a child of TestRunChild: hides /proc from this process, as a container or a chroot without it has none
// (a mount namespace of its own with an empty file system over /proc; a user namespace too where the process
// may not make one otherwise). False where the system allows neither.
bool TestHideProc();
