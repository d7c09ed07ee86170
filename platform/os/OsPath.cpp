#include "OsPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "OsFile.h"

namespace os {
namespace {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Compares two names as their upper-case forms, then as they are: among the case variants of a name the
// lowest in byte order comes first.
int CompareIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char ua = UpperAscii(*a), ub = UpperAscii(*b);
        if (ua != ub) return (unsigned char)ua < (unsigned char)ub ? -1 : 1;
        if (!*a) return 0;
    }
}

int CompareNames(const char* a, const char* b) {
    if (const int folded = CompareIgnoringCase(a, b)) return folded;
    return std::strcmp(a, b);
}

// A listing younger than this relative to the folder's modification time may miss a change made within the
// same clock tick; such a listing is taken again when it lacks a name.
constexpr int64_t kRacyNanoseconds = 2'000'000'000;

int64_t Nanoseconds(const timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

thread_local uint64_t t_LookupWork = 0;

// A folder is the same folder under every name that leads to it ("/usr/bin", "/proc/self/root/usr/bin"):
// the cache knows it by its device and inode, so a folder's names cannot multiply its listing.
struct FolderIdHash {
    size_t operator()(const FolderId& id) const {
        return std::hash<uint64_t>()(uint64_t(id.inode) * 0x9E3779B97F4A7C15ull ^ uint64_t(id.device));
    }
};

// A folder's names in one block, each ended by a zero byte, and their offsets in name order (CompareNames).
struct Listing {
    std::string names;
    std::vector<uint32_t> order;

    // The entry equal to `name` ignoring case (the lowest case variant); empty when none.
    std::string Find(const std::string& name) const {
        const auto at = std::lower_bound(order.begin(), order.end(), name, [this](uint32_t offset, const std::string& key) {
            return CompareIgnoringCase(names.data() + offset, key.c_str()) < 0;
        });
        if (at == order.end() || CompareIgnoringCase(names.data() + *at, name.c_str()) != 0) return {};
        return std::string(names.data() + *at);
    }
};

// What an entry of the cache holds besides its names: its place in the map and in the age list.
constexpr size_t kFolderOverheadBytes = 160;

struct CachedFolder {
    int64_t modified = 0;
    int64_t scanned = 0;
    Listing listing;
    std::list<FolderId>::iterator age;
    size_t Bytes() const {
        return kFolderOverheadBytes + listing.names.capacity() + listing.order.capacity() * sizeof(uint32_t);
    }
};

// Lists `directory` into `listing`, sorted. False when it holds more than `maxBytes` of names (the listing is
// then left empty) or cannot be read.
bool ListFolder(const std::string& directory, size_t maxBytes, Listing& listing) {
    listing = Listing();
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return false;
    bool fits = true;
    while (const dirent* e = ::readdir(dir)) {
        ++t_LookupWork;
        const size_t length = std::strlen(e->d_name);
        if (listing.names.size() + length + 1 + (listing.order.size() + 1) * sizeof(uint32_t) > maxBytes) {
            fits = false;
            break;
        }
        listing.order.push_back(uint32_t(listing.names.size()));
        listing.names.append(e->d_name, length + 1);
    }
    ::closedir(dir);
    if (!fits) {
        listing = Listing();
        return false;
    }
    listing.names.shrink_to_fit();
    listing.order.shrink_to_fit();
    const char* base = listing.names.data();
    std::sort(listing.order.begin(), listing.order.end(),
              [base](uint32_t a, uint32_t b) { return CompareNames(base + a, base + b) < 0; });
    return true;
}

// The entry of a folder too large to keep that equals `name` ignoring case, searched entry by entry.
std::string SearchFolder(const std::string& directory, const std::string& name) {
    std::string found;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return found;
    while (const dirent* e = ::readdir(dir)) {
        ++t_LookupWork;
        if (CompareIgnoringCase(e->d_name, name.c_str()) == 0 && (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0))
            found = e->d_name;
    }
    ::closedir(dir);
    return found;
}

class DirectoryCache {
public:
    // The entry of `directory` that equals `name` ignoring case; empty when none.
    std::string Find(const std::string& directory, const std::string& name) {
        struct stat st {};
        if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
        const FolderId id{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        const int64_t modified = Nanoseconds(st.st_mtim);
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Folders.find(id);
        if (it != m_Folders.end()) {
            CachedFolder& folder = it->second;
            m_Ages.splice(m_Ages.begin(), m_Ages, folder.age);
            if (folder.modified == modified) {
                std::string hit = folder.listing.Find(name);
                if (!hit.empty() || folder.scanned - modified >= kRacyNanoseconds) return hit;
            }
            Drop(it);
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        CachedFolder folder;
        // A folder whose names alone would take a quarter of the cache is searched, never kept.
        if (!ListFolder(directory, m_Limits.bytes / 4, folder.listing)) return SearchFolder(directory, name);
        folder.modified = modified;
        folder.scanned = Nanoseconds(now);
        std::string hit = folder.listing.Find(name);
        m_Ages.push_front(id);
        folder.age = m_Ages.begin();
        m_Bytes += folder.Bytes();
        m_Folders.emplace(id, std::move(folder));
        while (m_Folders.size() > m_Limits.folders || m_Bytes > m_Limits.bytes) Drop(m_Folders.find(m_Ages.back()));
        return hit;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Folders.clear();
        m_Ages.clear();
        m_Bytes = 0;
    }

    ResolveCacheUse Use() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return {m_Folders.size(), m_Bytes};
    }

    ResolveCacheLimits SetLimits(const ResolveCacheLimits& limits) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const ResolveCacheLimits old = m_Limits;
        m_Limits = limits;
        while (!m_Folders.empty() && (m_Folders.size() > m_Limits.folders || m_Bytes > m_Limits.bytes))
            Drop(m_Folders.find(m_Ages.back()));
        return old;
    }

private:
    using FolderMap = std::unordered_map<FolderId, CachedFolder, FolderIdHash>;

    void Drop(FolderMap::iterator it) {
        m_Bytes -= it->second.Bytes();
        m_Ages.erase(it->second.age);
        m_Folders.erase(it);
    }

    std::mutex m_Mutex;
    ResolveCacheLimits m_Limits;
    FolderMap m_Folders;
    // Most recently used first.
    std::list<FolderId> m_Ages;
    size_t m_Bytes = 0;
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
        // Each component checked asks the disk about the whole path up to it.
        ++t_LookupWork;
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

ResolveCacheUse ResolvedPathCacheUse() {
    return Cache().Use();
}

ResolveCacheLimits SetResolvedPathCacheLimits(const ResolveCacheLimits& limits) {
    return Cache().SetLimits(limits);
}

uint64_t PathLookupWork() {
    return t_LookupWork;
}

namespace {

// The kernel's own bounds on a walk: links followed, and (about) the components a path of its longest can
// hold.
constexpr int kWalkMaxLinks = 40;
constexpr int kWalkMaxSteps = 4096;

// Puts the components of a native path, in order, before those `left` holds.
void PushComponents(std::deque<std::string>& left, const std::string& path) {
    std::vector<std::string> parts;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    left.insert(left.begin(), parts.begin(), parts.end());
}

// True, with `target`, when `name` in `folder` is a link; else false with errno (EINVAL: no link).
bool ReadLinkAt(int folder, const std::string& name, std::string& target) {
    char buffer[PATH_MAX + 1];
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return false;
    if (size_t(length) >= sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.assign(buffer, size_t(length));
    return true;
}

}  // namespace

namespace {

bool FolderIdOfHandle(int handle, FolderId& id) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

bool Contains(const std::vector<FolderId>& ids, const FolderId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Calls `visit` with the identity of the held folder and of each folder above it, nearest first, up to the
// file system's root, found by opening ".." from handle to handle (a folder's place now, whatever its names),
// until `visit` returns true (then true). At most kWalkMaxSteps folders; each one is walked work.
template <typename Visit>
bool WalkUp(int folder, Visit visit) {
    FolderId id;
    if (!FolderIdOfHandle(folder, id)) return false;
    int at = -1;
    bool found = false;
    for (int step = 0; step < kWalkMaxSteps; ++step) {
        ++t_LookupWork;
        if (visit(id)) {
            found = true;
            break;
        }
        const int up = ::openat(at >= 0 ? at : folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        FolderId above;
        const bool known = up >= 0 && FolderIdOfHandle(up, above);
        if (at >= 0) ::close(at);
        at = up;
        if (!known || above == id) break;  // the top: its ".." is itself
        id = above;
    }
    if (at >= 0) ::close(at);
    return found;
}

}  // namespace

bool FolderIdOf(const std::string& path, FolderId& id) {
    const std::string resolved = ResolvePath(path);
    if (resolved.empty()) return false;
    const int folder = ::open(resolved.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool known = FolderIdOfHandle(folder, id);
    ::close(folder);
    return known;
}

bool PathFence::AddRoot(const std::string& path) {
    const std::string resolved = ResolvePath(path);
    if (resolved.empty()) return false;
    const int folder = ::open(resolved.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    FolderId root;
    if (FolderIdOfHandle(folder, root) && !Contains(m_Roots, root)) {
        m_Roots.push_back(root);
        WalkUp(folder, [&](const FolderId& id) {
            if (!(id == root) && !Contains(m_Above, id)) m_Above.push_back(id);
            return false;
        });
    }
    ::close(folder);
    return true;
}

bool PathFence::Holds(int folder, int* depth) const {
    int below = 0;
    const bool held = WalkUp(folder, [&](const FolderId& id) { return IsRoot(id) || (++below, false); });
    if (depth) *depth = below;
    return held;
}

bool PathFence::IsRoot(const FolderId& id) const {
    return Contains(m_Roots, id);
}

bool PathFence::IsAbove(const FolderId& id) const {
    return Contains(m_Above, id);
}

PathWalk::~PathWalk() {
    if (folder >= 0) ::close(folder);
}

namespace {

// Where a fenced walk stands: inside a root (so many folders below it), or above one on the way down. Inside,
// steps down and up are counted; where the count would leave a root, and wherever the walk stands above, the
// folder handle is judged afresh.
class FenceStanding {
public:
    explicit FenceStanding(const PathFence* fence) : m_Fence(fence) {}

    bool Fenced() const { return m_Fence != nullptr; }
    bool Inside() const { return !m_Fence || m_Inside; }
    // Links are followed inside, and above only before the walk has been inside: a link inside the data
    // may lead into it by its whole name, not through a link outside.
    bool FollowsLinks() const { return !m_Fence || m_Inside || !m_Entered; }

    // Where the held folder stands now; false when the fence does not hold it or a root below it.
    bool Judge(int folder) {
        if (!m_Fence) return true;
        m_Inside = m_Fence->Holds(folder, &m_Depth);
        m_Entered = m_Entered || m_Inside;
        FolderId id;
        return m_Inside || (FolderIdOfHandle(folder, id) && m_Fence->IsAbove(id));
    }

    // After a step down into the held folder.
    bool Down(int folder) {
        if (!m_Fence) return true;
        if (m_Inside) {
            ++m_Depth;
            return true;
        }
        FolderId id;
        if (!FolderIdOfHandle(folder, id)) return false;
        if (m_Fence->IsRoot(id)) {
            m_Inside = m_Entered = true;
            m_Depth = 0;
            return true;
        }
        return m_Fence->IsAbove(id);
    }

    // After a step up by ".." into the held folder: stepping out of a root leaves the data even where a
    // root holds the folder above it.
    bool Up(int folder) {
        if (!m_Fence) return true;
        if (m_Inside && m_Depth > 0) {
            --m_Depth;
            return true;
        }
        const bool wasInside = m_Inside;
        return Judge(folder) && (m_Inside || !wasInside);
    }

private:
    const PathFence* m_Fence;
    bool m_Inside = false;
    bool m_Entered = false;
    int m_Depth = 0;
};

}  // namespace

void WalkPath(const std::string& path, PathWalk& walk, const PathFence* fence) {
    if (walk.folder >= 0) ::close(walk.folder);
    walk.folder = -1;
    walk.leaf.clear();
    walk.leadsTo.clear();
    walk.error = 0;
    const std::string resolved = ResolvePath(path);
    if (resolved.empty()) {
        walk.error = ENOENT;
        return;
    }
    std::deque<std::string> left;
    // The folder reached, by its components from the root, and a handle on it.
    std::vector<std::string> real;
    int folder = -1;
    FenceStanding standing(fence);
    const auto start = [&](bool absolute) {
        if (folder >= 0) ::close(folder);
        real.clear();
        if (absolute) {
            folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            return folder >= 0;
        }
        const std::string working = CurrentDirectory();
        if (working.empty()) return false;
        std::deque<std::string> parts;
        PushComponents(parts, working);
        real.assign(parts.begin(), parts.end());
        folder = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        return folder >= 0;
    };
    // Starts again from the root or the working folder; the error that stops the walk, or 0.
    const auto restart = [&](bool absolute) {
        if (!start(absolute)) return errno;
        return standing.Judge(folder) ? 0 : EXDEV;
    };
    PushComponents(left, resolved);
    int error = restart(resolved[0] == '/');
    int links = 0, steps = 0;
    while (!error && !left.empty()) {
        if (++steps > kWalkMaxSteps) {
            error = ELOOP;
            break;
        }
        std::string name = std::move(left.front());
        left.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            const int up = ::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (up < 0) {
                error = errno;
                left.push_front(name);
                break;
            }
            ::close(folder);
            folder = up;
            if (!real.empty()) real.pop_back();
            if (!standing.Up(folder)) error = EXDEV;
            continue;
        }
        std::string target;
        if (ReadLinkAt(folder, name, target)) {
            if (!standing.FollowsLinks()) {
                error = EXDEV;
                left.push_front(name);
                break;
            }
            if (++links > kWalkMaxLinks || target.empty()) {
                error = target.empty() ? ENOENT : ELOOP;
                left.push_front(name);
                break;
            }
            PushComponents(left, target);
            if (target[0] == '/') error = restart(true);
            continue;
        }
        if (errno != EINVAL) {
            // Missing, or not to be walked.
            error = errno;
            left.push_front(name);
            break;
        }
        if (left.empty()) {
            walk.leaf = name;
            break;
        }
        const int next = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            error = errno;
            // Made a link since it was read: walked again.
            if ((error == ENOTDIR || error == ELOOP) && ReadLinkAt(folder, name, target)) error = 0;
            left.push_front(name);
            continue;
        }
        ::close(folder);
        folder = next;
        real.push_back(name);
        if (!standing.Down(folder)) error = EXDEV;
    }
    // Where the walk ends, found or not, the fence must hold its folder as the handle finds it now: a count
    // of steps cannot see a folder renamed under the walk.
    if (standing.Fenced() && error != EXDEV && (!standing.Inside() || (folder >= 0 && !fence->Holds(folder))))
        error = EXDEV;
    t_LookupWork += uint64_t(steps);
    std::string leads;
    for (const std::string& part : real) leads += "/" + part;
    if (!walk.leaf.empty()) leads += "/" + walk.leaf;
    for (const std::string& part : left) leads += "/" + part;
    walk.leadsTo = leads.empty() ? "/" : leads;
    walk.error = error;
    if (!error && !walk.leaf.empty()) {
        walk.folder = folder;
        folder = -1;
    } else {
        walk.leaf.clear();
    }
    if (folder >= 0) ::close(folder);
}

std::string PathLeadsTo(const std::string& path) {
    PathWalk walk;
    WalkPath(path, walk);
    return walk.leadsTo;
}

}  // namespace os
