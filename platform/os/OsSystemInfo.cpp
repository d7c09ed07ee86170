/*
 * Answers questions about the machine from system calls and the cpuid instruction, each function
 * on its own and without shared state. Failures come back as fallback values, not as errors.
 */
#include "OsSystemInfo.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace os {

uint32_t GetProcessorCount() {
    // The affinity mask is what the process may actually use (containers and taskset narrow it).
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<uint32_t>(count);
    }
    // Reached when the mask cannot be read, for instance because the kernel's is larger than
    // cpu_set_t.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1u;
}

uint64_t GetTotalPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which must not reach the unsigned product.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

OSVersion GetOSVersion() {
    OSVersion version;
    utsname name{};
    if (uname(&name) != 0) return version;
    unsigned major = 0, minor = 0;
    // A release such as "6.8.0-generic" gives 6 and 8. Both numbers must parse, or both stay 0.
    if (std::sscanf(name.release, "%u.%u", &major, &minor) == 2) {
        version.major = major;
        version.minor = minor;
    }
    return version;
}

bool CpuId(uint32_t leaf, uint32_t registers[4]) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, 0, a, b, c, d);
    registers[0] = a;
    registers[1] = b;
    registers[2] = c;
    registers[3] = d;
    return true;
#else
    (void)leaf;
    registers[0] = registers[1] = registers[2] = registers[3] = 0;
    return false;
#endif
}

}  // namespace os
