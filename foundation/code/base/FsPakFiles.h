#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BaseSingleton.h"
#include "IFsPakFiles.h"
#include "ThrCriticalSection.h"

class CFsFileInput;

// The registry of the open pak archives: maps every packed path (in normal form) to the archive and byte
// range that hold it, keeps the directory tree of the packed paths, and reads packed bytes through a 64 KiB
// cache per archive. Archives opened later override the same paths of earlier ones.
// Threading: every public operation runs under one re-entrant lock, so any thread may call them; the lock
// is never held when control returns to the caller. Creation (the file system's first use, RegisterPaks at
// start-up) and destruction happen on the main thread while no other thread reads.
class CFsPakFiles : public TBaseSingleton<CFsPakFiles>, public IFsPakFiles {
public:
    static constexpr uint32_t kCacheSize = 65536;
    static constexpr uint32_t kCacheAlignment = 4096;

    CFsPakFiles();
    ~CFsPakFiles() override;  // closes every archive

    // Opens and registers one archive (disk first, like every file input). Never throws for a file or
    // format error: those are logged at WARN in the module "PAK" and the archive is skipped; entries that
    // were registered before an error inside the table stay registered.
    void OpenPakFile(const std::string& path) override;

    // The query operations normalise a copy of their argument (NormalizePath).
    bool HasFile(const std::string& path) override;
    bool HasDirectory(const std::string& path) override;
    // Throws CFsException 6 when the path is not packed.
    SFsPakEntry GetEntry(const std::string& path) override;
    // A copy of the directory's record; throws CFsException 5 when no packed path lies in it.
    SFsPakDirectory GetDirectoryContents(const std::string& path) override;

    // Copies `count` bytes at absolute `offset` of archive `archive` into `buffer`. Throws the archive's
    // read error (CFsException 1) when the archive does not hold them, CFsException 6 for an unknown archive.
    void Read(int archive, uint32_t offset, void* buffer, uint32_t count) override;

    // Forgets every file and directory and closes every archive. Archive numbers are not reused.
    void CloseAll() override;

private:
    struct SArchive {
        std::unique_ptr<CFsFileInput> file;
        std::vector<uint8_t> cache;
        uint32_t cacheValid = 0;
        uint32_t cacheStart = 0;
    };

    void ReadTable(int number, const std::string& path, CFsFileInput& file);
    void RegisterFile(const std::string& normalisedPath, uint32_t size);
    void LogWarning(const std::string& text);

    std::unordered_map<std::string, SFsPakEntry> m_Files;
    std::unordered_map<std::string, SFsPakDirectory> m_Directories;
    std::map<int, SArchive> m_Archives;
    uint32_t m_ArchiveCounter = 0;
    CThrCriticalSection m_Lock;
};
