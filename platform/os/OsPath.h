#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Case-insensitive path resolution: the engine names files the Windows way ("Base\Texture\Grass.DDS"), the
// disk holds them in whatever case the data came in. Every file service of this layer resolves its paths
// here. Thread-safe.
namespace os {

// Backslashes become "/", runs of separators collapse to one.
std::string ToNativeSeparators(const std::string& path);

// True for paths from the root ("/x", "\x") and for Windows drive paths ("C:\x", "C:/x").
bool IsAbsolutePath(const std::string& path);

// The path as the disk spells it: native separators, and each component that does not exist in the given
// case replaced by the directory's entry that equals it ignoring ASCII case (the exact name wins; among
// several case variants the lowest in byte order). Components from the first one that has no match on are
// kept as given, so the result also serves for creating files. "." components are dropped and "x\.." folded
// first, without looking at the disk, as Windows does.
//
// Folder listings are cached by the folder itself (device and inode, so every name of a folder shares one
// listing) and checked against the folder's modification time, so a folder is listed once until it changes.
// The cache keeps the most recently used listings within its limits; a folder whose names alone would take a
// quarter of its bytes is searched entry by entry and never kept.
std::string ResolvePath(const std::string& path);

// Drops every cached directory (after changes made behind this layer's back within the clock's resolution).
void ForgetResolvedPaths();

struct ResolveCacheLimits {
    size_t folders = 4096;
    size_t bytes = size_t(8) << 20;
};
struct ResolveCacheUse {
    size_t folders = 0;
    size_t bytes = 0;
};
// What the listing cache holds now, its bookkeeping included.
ResolveCacheUse ResolvedPathCacheUse();
// Replaces the cache's limits (tests), dropping the oldest listings past them; returns the limits before.
ResolveCacheLimits SetResolvedPathCacheLimits(const ResolveCacheLimits& limits);

// The work of the calling thread's look-ups so far, in folder entries read (listings taken, folders searched)
// and components checked (a name's components not found at once) or walked (WalkPath): whoever answers for
// another's look-ups (a script's) charges the difference.
uint64_t PathLookupWork();

// A folder known by what it is (device and inode), whatever names lead to it.
struct FolderId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};
// The folder `path` leads to (resolved as ResolvePath does, links followed); false when it leads to none.
bool FolderIdOf(const std::string& path, FolderId& id);

// The folders a walk is kept to (its roots), known by what they are, not by their names. A fenced walk may
// stand in a root or below one, and in the folders above the roots on its way down to one (a path from the
// file system's root, a link's absolute target). Once it has stood inside, it may not step out by "..", nor
// follow a link while it stands above. Where it would stand anywhere else it stops (EXDEV) before it looks
// at anything there, also at a name that is missing, so whether a folder outside exists never shows. Where
// it stands is judged by its folder handles, walking up by "..", so a folder renamed meanwhile is found
// where it is, not where the walk's text says.
class PathFence {
public:
    // Keeps walks to the folder `path` leads to as well; false, and nothing kept, when it leads to none.
    bool AddRoot(const std::string& path);
    // Whether the folder held by the handle lies in a root now (a root itself or below one), and how many
    // folders below the nearest root. Thread-safe: each look-up walks fresh handles.
    bool Holds(int folder, int* depth = nullptr) const;
    bool IsRoot(const FolderId& id) const;
    // Whether the folder lies above a root (on the way down to one).
    bool IsAbove(const FolderId& id) const;

private:
    std::vector<FolderId> m_Roots;
    // Every folder above a root, up to the file system's root.
    std::vector<FolderId> m_Above;
};

// Where a path leads on the disk, found without /proc: the path is resolved as ResolvePath does, then followed
// from the root (or the working folder) one component at a time through folder handles, every link on the
// way resolved (the last component's too, also one whose target is missing), at most 40 links and 4096
// components, as the kernel bounds its own walk. The result owns its folder handle.
struct PathWalk {
    // The absolute path the name leads to, every link resolved; from the first component that does not exist
    // (or cannot be walked) on, the rest as given.
    std::string leadsTo;
    // When the whole path exists: a handle (O_PATH) on the folder holding the last component, and that
    // component, which is no link. Else -1 and empty, and `error` says why (ENOENT for a missing component).
    int folder = -1;
    std::string leaf;
    int error = 0;

    PathWalk() = default;
    ~PathWalk();
    PathWalk(const PathWalk&) = delete;
    PathWalk& operator=(const PathWalk&) = delete;
};
// With a fence, the walk keeps to it (PathFence): where it would step out, or ends (found or not) where the
// fence does not hold, `error` is EXDEV.
void WalkPath(const std::string& path, PathWalk& walk, const PathFence* fence = nullptr);
// WalkPath's `leadsTo`; empty for an empty path.
std::string PathLeadsTo(const std::string& path);

}  // namespace os
