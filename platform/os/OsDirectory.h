#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Directory search with the Windows rules: the pattern is a path whose last component may hold the
// wildcards "*" and "?", matched without regard to ASCII case, with the DOS refinements the Windows search
// applies ("*.*" matches every name, "*." the names without a dot, "?" may match nothing at a dot or the
// end of the name, "x.*" also matches "x").
namespace os {

struct DirectoryEntry {
    std::string name;  // without the directory
    bool directory = false;
    bool readOnly = false;  // no owner-write bit
    uint64_t size = 0;
    int64_t created = 0;  // seconds since 1970-01-01 00:00 UTC
    int64_t written = 0;
    int64_t accessed = 0;
};

enum class FindResult {
    Found,
    NothingFound,  // the folder is missing or nothing in it matches
    InvalidPath,  // the pattern is not a valid path (empty, forbidden characters, wildcards in a folder name)
};

// Hits in Windows order: "." and ".." first (when they match), then by name compared in upper case.
FindResult FindFiles(const std::string& pattern, std::vector<DirectoryEntry>& entries);

// The Windows name match of one name against one pattern component.
bool MatchWindowsWildcard(const std::string& name, const std::string& pattern);

}  // namespace os
