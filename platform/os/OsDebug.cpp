/*
 * Asks the kernel's status text whether a tracer is attached, and raises the breakpoint signal.
 */
#include "OsDebug.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace os {

bool IsDebuggerPresent() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            const char* p = line + 10;
            while (*p == ' ' || *p == '\t') ++p;
            // The pid is written in decimal without leading zeros, so a first digit of 0 means no
            // tracer.
            traced = *p != '0' && *p != '\0' && *p != '\n';
            break;
        }
    }
    std::fclose(f);
    return traced;
}

void DebugBreak() { std::raise(SIGTRAP); }

}  // namespace os
