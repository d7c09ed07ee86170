/*
 * Lists what a path pattern matches by merging disk hits with the contents of pak archives, and
 * holds the wildcard matcher used for packed files. The constructor collects the disk's hits
 * first, then AddPakEntries adds only names not yet listed, so a disk entry wins over a packed one
 * of the same name.
 */
#include "FsDirectoryListing.h"

#include <algorithm>

#include "BaseStreamException.h"
#include "BaseStringConversion.h"
#include "IFsPakFiles.h"
#include "OsDirectory.h"

bool MatchWildcard(const std::string& name, const std::string& pattern) {
    // Past its end the pattern reads as a zero byte, which no name byte equals.
    auto at = [&pattern](size_t i) { return i < pattern.size() ? pattern[i] : '\0'; };
    size_t n = 0, p = 0;
    while (n < name.size() && at(p) != '*') {
        if (at(p) != name[n] && at(p) != '?') return false;
        ++n, ++p;
    }
    size_t starPattern = 0, starName = 0;
    while (n < name.size()) {
        if (at(p) == '*') {
            if (++p >= pattern.size()) return true;
            // Marks where to resume: on a mismatch the latest star swallows one more name byte and
            // matching restarts behind it. For "*.map" and "a.b.map", the try at the first dot
            // fails on "b" against "m", and the one at the second dot succeeds.
            starPattern = p;
            starName = n + 1;
        } else if (at(p) == name[n] || at(p) == '?') {
            ++n, ++p;
        } else {
            p = starPattern;
            n = starName++;
        }
    }
    while (at(p) == '*') ++p;
    return p >= pattern.size();
}

CFsDirectoryListing::CFsDirectoryListing(const std::string& pattern) : m_Pattern(pattern) {
    std::vector<os::DirectoryEntry> hits;
    const bool diskInvalid = os::FindFiles(pattern, hits) == os::FindResult::InvalidPath;
    for (const os::DirectoryEntry& hit : hits)
        m_Entries.push_back(
            {hit.name, hit.directory, hit.readOnly, hit.size, hit.created, hit.written, hit.accessed});
    // AddPakEntries stands first so that it runs even when the disk search succeeded.
    if (!AddPakEntries() && diskInvalid) throw CFsException(5, pattern, "Invalid path");
}

bool CFsDirectoryListing::AddPakEntries() {
    std::string normal = m_Pattern;
    IFsPakFiles::NormalizePath(normal);
    // A normalized "base\map\*.map" splits into the directory "base\map" and the file pattern
    // "*.map"; without a backslash the directory is empty.
    const size_t split = normal.rfind('\\');
    const std::string directory = split == std::string::npos ? std::string() : normal.substr(0, split);
    const std::string filePattern = split == std::string::npos ? normal : normal.substr(split + 1);
    IFsPakFiles& paks = FsGetPakFiles();
    if (!paks.HasDirectory(directory)) return false;
    const SFsPakDirectory contents = paks.GetDirectoryContents(directory);

    auto listed = [this](const std::string& name) {
        const std::string upper = ToUpper(name);
        return std::any_of(m_Entries.begin(), m_Entries.end(),
                           [&upper](const CFsDirectoryEntry& e) { return ToUpper(e.name) == upper; });
    };
    // Sub-directories are added whatever the file pattern says; only files are matched against it.
    for (const std::string& sub : contents.subDirectories)
        if (!listed(sub)) m_Entries.push_back({sub, true, true, 0, 0, 0, 0});
    for (const auto& [name, size] : contents.files)
        if (MatchWildcard(name, filePattern) && !listed(name))
            m_Entries.push_back({name, false, true, size, 0, 0, 0});
    // Being stable, the sort keeps names that differ only in case in the order they were added.
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [](const CFsDirectoryEntry& a, const CFsDirectoryEntry& b) {
                         return ToUpper(a.name) < ToUpper(b.name);
                     });
    return true;
}

CBaseStringList CFsDirectoryListing::GetEntryNames() const {
    CBaseStringList names;
    for (const CFsDirectoryEntry& entry : m_Entries) names.Add(entry.name);
    return names;
}
