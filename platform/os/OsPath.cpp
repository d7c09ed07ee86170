#include "OsPath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "OsFile.h"

namespace os {
namespace {

std::string UpperAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// A listing younger than this relative to the folder's modification time may miss a change made within the
// same clock tick; such a listing is taken again when it lacks a name.
constexpr int64_t kRacyNanoseconds = 2'000'000'000;

int64_t Nanoseconds(const timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct CachedDirectory {
    int64_t modified = 0;
    int64_t scanned = 0;
    std::unordered_map<std::string, std::string> byUpperName;  // upper-case name -> name on disk
};

class DirectoryCache {
public:
    // The entry of `directory` (absolute) that equals `name` ignoring case; empty when none.
    std::string Find(const std::string& directory, const std::string& name) {
        struct stat st {};
        if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        const int64_t modified = Nanoseconds(st.st_mtim);
        const std::string key = UpperAscii(name);
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Directories.find(directory);
        if (it != m_Directories.end() && it->second.modified == modified) {
            auto hit = it->second.byUpperName.find(key);
            if (hit != it->second.byUpperName.end()) return hit->second;
            if (it->second.scanned - modified >= kRacyNanoseconds) return {};
        }
        CachedDirectory& entry = m_Directories[directory];
        Scan(directory, modified, entry);
        auto hit = entry.byUpperName.find(key);
        return hit == entry.byUpperName.end() ? std::string() : hit->second;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Directories.clear();
    }

private:
    static void Scan(const std::string& directory, int64_t modified, CachedDirectory& entry) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        entry.modified = modified;
        entry.scanned = Nanoseconds(now);
        entry.byUpperName.clear();
        DIR* dir = ::opendir(directory.c_str());
        if (!dir) return;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            auto [it, added] = entry.byUpperName.emplace(UpperAscii(name), name);
            if (!added && name < it->second) it->second = name;  // several case variants: deterministic pick
        }
        ::closedir(dir);
    }

    std::mutex m_Mutex;
    std::unordered_map<std::string, CachedDirectory> m_Directories;
};

DirectoryCache& Cache() {
    static DirectoryCache cache;
    return cache;
}

std::string Join(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool EntryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string ToNativeSeparators(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

bool IsAbsolutePath(const std::string& path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    const bool letter = (path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z');
    return path.size() >= 3 && letter && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

namespace {
// Drops "." and folds "name/.." without looking at the disk, as Windows does before it opens a path; a
// leading ".." stays, one above the root is dropped.
std::string FoldDots(const std::string& native) {
    const bool absolute = !native.empty() && native[0] == '/';
    const bool trailing = native.size() > 1 && native.back() == '/';
    std::vector<std::string> parts;
    size_t start = absolute ? 1 : 0;
    while (start < native.size()) {
        size_t end = native.find('/', start);
        if (end == std::string::npos) end = native.size();
        const std::string part = native.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    if (out.empty()) return absolute ? "/" : ".";
    if (trailing && out.back() != '/') out += '/';
    return out;
}
}  // namespace

std::string ResolvePath(const std::string& path) {
    if (path.empty()) return {};
    const std::string native = FoldDots(ToNativeSeparators(path));
    if (native.empty() || EntryExists(native)) return native;

    const bool absolute = native[0] == '/';
    std::string result = absolute ? "/" : "";
    // The folder being walked, absolute: the cache's key.
    std::string directory = absolute ? "/" : CurrentDirectory();
    if (directory.empty()) return native;

    size_t start = absolute ? 1 : 0;
    while (start <= native.size()) {
        size_t end = native.find('/', start);
        if (end == std::string::npos) end = native.size();
        const std::string component = native.substr(start, end - start);
        const bool last = end == native.size();
        std::string actual = component;
        if (!component.empty() && component != "." && component != ".." &&
            !EntryExists(Join(directory, component))) {
            actual = Cache().Find(directory, component);
            if (actual.empty()) {
                // No such entry in any case: the rest stays as given.
                result += native.substr(start);
                return result;
            }
        }
        result += actual;
        directory = Join(directory, actual);
        if (last) break;
        result += '/';
        start = end + 1;
    }
    return result;
}

void ForgetResolvedPaths() {
    Cache().Clear();
}

}  // namespace os
