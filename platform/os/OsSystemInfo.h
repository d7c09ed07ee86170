#pragma once

#include <cstdint>

namespace os {

// Processors the process may run on; at least 1.
uint32_t GetProcessorCount();

// Installed physical memory in bytes; 0 when the system does not say.
uint64_t GetTotalPhysicalMemory();

// The kernel's major and minor version; both 0 when the system does not answer.
struct OSVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
};
OSVersion GetOSVersion();

// The processor identification instruction for `leaf` (sub-leaf 0): eax, ebx, ecx, edx. False on a processor
// that has no such instruction; the registers are then 0.
bool CpuId(uint32_t leaf, uint32_t registers[4]);

}  // namespace os
