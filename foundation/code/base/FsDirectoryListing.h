#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BaseStringList.h"

struct CFsDirectoryEntry {
    std::string name;  // without the directory
    bool directory = false;
    bool readOnly = false;
    uint64_t size = 0;
    int64_t created = 0;  // seconds since 1970-01-01 00:00 UTC; 0 for packed entries
    int64_t written = 0;
    int64_t accessed = 0;
};

// What a directory holds that matches a pattern (base\map\*.map): the disk's hits in the platform's order,
// merged with the pak archives' sub-directories and matching files (read-only, no times). When the pak
// registry knows the directory, the whole list is sorted by upper-case name; a name already listed (ignoring
// case) is not added twice.
class CFsDirectoryListing {
public:
    // Throws CFsException 5 "Invalid path" when the disk finds the pattern invalid and no pak directory
    // matches it. A pattern that matches nothing gives an empty list.
    explicit CFsDirectoryListing(const std::string& pattern);

    const std::vector<CFsDirectoryEntry>& GetEntries() const { return m_Entries; }
    CBaseStringList GetEntryNames() const;

private:
    // True when the pak registry holds the pattern's directory.
    bool AddPakEntries();

    std::string m_Pattern;
    std::vector<CFsDirectoryEntry> m_Entries;
};

// Byte-wise, case-sensitive: "?" matches one byte, "*" any run; the match covers the whole name.
bool MatchWildcard(const std::string& name, const std::string& pattern);
