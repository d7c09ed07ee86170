/*
 * Reads this process's mappings and the system's process list from the text under /proc, and takes
 * library versions from file names. The functions share no state: each call reads afresh and
 * returns a snapshot. If /proc cannot be opened, both lists come back empty.
 */
#include "OsModuleList.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace os {

std::vector<ModuleInfo> GetLoadedModules() {
    // A file is usually mapped in several segments, one line each; keying by path merges them.
    std::map<std::string, ModuleInfo> byPath;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, path;
        fields >> range >> perms >> offset >> dev >> inode;
        // Reads to the end of the line, so a path with spaces stays whole.
        std::getline(fields >> std::ws, path);
        // Skips anonymous memory, which has no path, and entries such as "[heap]".
        if (path.empty() || path[0] != '/') continue;
        const size_t dash = range.find('-');
        if (dash == std::string::npos) continue;
        const uintptr_t start = std::strtoull(range.c_str(), nullptr, 16);
        const uintptr_t end = std::strtoull(range.c_str() + dash + 1, nullptr, 16);
        auto [it, inserted] = byPath.try_emplace(path);
        ModuleInfo& m = it->second;
        if (inserted) {
            m.path = path;
            m.name = path.substr(path.rfind('/') + 1);
            m.base = start;
            m.size = end - start;
        } else {
            // The old end is needed before the base moves. Segments 1000-3000 and 5000-6000 (hex)
            // give base 1000, size 5000, gap included.
            const uintptr_t top = std::max(m.base + m.size, end);
            m.base = std::min(m.base, start);
            m.size = top - m.base;
        }
    }
    std::vector<ModuleInfo> modules;
    for (auto& [path, module] : byPath) modules.push_back(std::move(module));
    std::sort(modules.begin(), modules.end(), [](const ModuleInfo& a, const ModuleInfo& b) { return a.base < b.base; });
    return modules;
}

bool GetModuleVersion(const std::string& path, int version[4]) {
    std::error_code ec;
    // Following links turns a short name such as "libz.so.1" into the real file's; if that fails,
    // the name is used as given.
    std::string name = std::filesystem::canonical(path, ec).filename().string();
    if (ec) name = std::filesystem::path(path).filename().string();
    const size_t so = name.find(".so.");
    if (so == std::string::npos) return false;
    for (int i = 0; i < 4; ++i) version[i] = 0;
    const char* p = name.c_str() + so + 4;
    for (int i = 0; i < 4; ++i) {
        // A part that is no number ends the version: "so.1.x" gives 1, 0, 0, 0, while "so.x" gives
        // false with the array zeroed.
        if (*p < '0' || *p > '9') return i > 0;
        char* end = nullptr;
        version[i] = int(std::strtol(p, &end, 10));
        p = end;
        if (*p != '.') return true;
        ++p;
    }
    return true;
}

std::vector<ProcessInfo> GetProcesses() {
    std::vector<ProcessInfo> processes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string id = entry.path().filename().string();
        // Only all-digit names are processes; "self" and the like are skipped.
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status(entry.path() / "status");
        if (!status) continue;  // gone meanwhile
        ProcessInfo info;
        info.id = uint32_t(std::strtoul(id.c_str(), nullptr, 10));
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) {
                const size_t at = line.find_first_not_of(" \t", 5);
                info.name = at == std::string::npos ? std::string() : line.substr(at);
            } else if (line.rfind("Threads:", 0) == 0) info.threads = uint32_t(std::strtoul(line.c_str() + 8, nullptr, 10));
        }
        processes.push_back(std::move(info));
    }
    std::sort(processes.begin(), processes.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.id < b.id; });
    return processes;
}

}  // namespace os
