#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// One file mapped into this process (an executable or a shared library), from /proc/self/maps.
struct ModuleInfo {
    std::string name;  // file name without folder
    std::string path;
    uintptr_t base = 0;  // lowest mapped address
    uintptr_t size = 0;  // from the lowest to the highest mapped byte
};

// The file-backed mappings of this process, one per file, in order of base address.
std::vector<ModuleInfo> GetLoadedModules();

// A shared library's version from its real file name ("libz.so.1.2.13" gives 1, 2, 13, 0). ELF files carry
// no version resource; false when the name has none.
bool GetModuleVersion(const std::string& path, int version[4]);

struct ProcessInfo {
    std::string name;
    uint32_t threads = 0;
    uint32_t id = 0;
};

// The processes the system lists under /proc, by id.
std::vector<ProcessInfo> GetProcesses();

}  // namespace os
