#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Steps timed in a fresh process of the benchmark program, so that no heap pages, caches or driver state of an
// earlier step are left (a user's first Open, a start). The parent sets `variable` to "<what> <fd> <argument>"
// and runs the program with only the child benchmark `childName` selected; the child, registered from that
// variable alone, does the step, writes its seconds to the pipe and ends without its teardown.

// Runs `what` on `argument` in a fresh process; returns its seconds.
inline double BenchTimeInFreshProcess(const char* variable, const char* childName, const char* what,
                                      const std::string& argument) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe");
    const std::string prefix = std::string(variable) + "=";
    const std::string child = prefix + what + " " + std::to_string(fds[1]) + " " + argument;
    std::vector<char*> env{const_cast<char*>(child.c_str())};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind(prefix, 0) != 0) env.push_back(*e);
    env.push_back(nullptr);
    std::string filter = std::string("--benchmark_filter=^") + childName + "/";
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, exe, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    double seconds = -1.0;
    if (!failed && read(fds[0], &seconds, sizeof seconds) != ssize_t(sizeof seconds)) seconds = -1.0;
    close(fds[0]);
    int status = 0;
    if (!failed) waitpid(pid, &status, 0);
    if (failed || seconds < 0.0) throw std::runtime_error(std::string("the fresh process's ") + what + " failed");
    return seconds;
}

// In the child: the step's `timed(what, argument)` gives its seconds, which go to the parent's pipe.
template <typename FTimed>
bool BenchRegisterFreshProcessChild(const char* variable, const char* childName, FTimed timed) {
    const char* request = std::getenv(variable);
    if (!request) return false;
    char what[16] = {};
    int fd = -1, at = 0;
    if (std::sscanf(request, "%15s %d %n", what, &fd, &at) < 2) return false;
    benchmark::RegisterBenchmark(childName, [timed, fd, what = std::string(what), argument = std::string(request + at)](
                                                benchmark::State& state) {
        for (auto _ : state) {
            const double seconds = timed(what, argument);
            (void)!write(fd, &seconds, sizeof seconds);
            std::_Exit(0);  // the step's teardown is not part of it
        }
    })->Iterations(1);
    return true;
}
