#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// The folder entries the calling thread's look-ups have read so far (listings taken and folders searched):
// whoever answers for another's look-ups (a script's) charges the difference.
uint64_t FolderEntriesListed();

}  // namespace os
